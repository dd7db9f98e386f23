// Nutrient Ratios: the formula models of the plant and the ratio equations of
// the chosen one, edited as rows and saved whole, and the copy of one model's
// ratios to another. Opened from Home or from the formulation dashboard, which
// it goes back to with the ratios read again. The HTML comes from ratios_view.js.

import { call } from './client.js';
import { msgbox, openDialog, toast } from './dialogs.js';
import { $ } from './dom.js';
import { BAND } from './html.js';
import {
  changed, copyDialogHtml, emptyDraft, equationText, modelsHtml, ratioRowsHtml, ratiosBandHtml, saveBody, toDrafts,
} from './ratios_view.js';
import { show } from './stage.js';

/** @typedef {import('./ratios_view.js').RatioModel} RatioModel */
/** @typedef {import('./ratios_view.js').Ratio} Ratio */
/** @typedef {import('./ratios_view.js').RatioDraft} RatioDraft */

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} RatiosState
 * @property {HTMLElement} el
 * @property {RatioModel[]} models
 * @property {string[]} nutrients
 * @property {number} slot          the chosen model, 0 when none
 * @property {?Ratio[]} stored      its ratios as stored
 * @property {RatioDraft[]} drafts  its ratios as edited
 * @property {boolean} fromDashboard
 */

/** @type {?RatiosState} */
let state = null;

/**
 * @param {HTMLElement} el
 * @param {{back?: string, slot?: number}} params
 */
async function render(el, params) {
  const fromDashboard = params.back === 'formulation';
  const d = await call('ratios');
  if (!d) {
    if (fromDashboard) reloadDashboard();
    else show('home');
    return;
  }
  /** @type {RatioModel[]} */
  const models = d.models || [];
  const slot = models.some((m) => m.slot === params.slot) ? /** @type {number} */ (params.slot) : models[0]?.slot ?? 0;
  state = { el, models, nutrients: d.nutrients || [], slot: 0, stored: null, drafts: [], fromDashboard };
  el.innerHTML = ratiosBandHtml(fromDashboard) +
    `<div class="pl-body rt-body">
      <section class="card pl-lists"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS
        <span class="right">${models.length}</span></h3><div class="pl-rows" data-role="models"></div></section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span><span data-role="title">RATIOS</span>
        <span class="right" data-role="count"></span></h3>
        <div class="pl-table" data-role="rows"></div>
        <div class="rt-foot"><p class="hint">A ratio in use keeps the dependent nutrient at least (=&gt;) or at most (&lt;=)
          the factor times the source nutrient when the model is formulated.</p>
          <button type="button" class="btn ghost" data-act="add">ADD RATIO</button>
          <button type="button" class="btn ghost" data-act="copy">COPY TO…</button>
          <button type="button" class="btn primary" data-act="save">SAVE</button></div></section>
    </div>`;
  el.addEventListener('click', onClick);
  el.addEventListener('change', onChange);
  if (slot) await choose(slot);
  else paint();
}

/** Reads the chosen model's ratios and shows them. @param {number} slot */
async function choose(slot) {
  const s = state;
  if (!s) return;
  const d = await call('ratios?slot=' + slot);
  if (!d || state !== s) return;
  s.slot = slot;
  s.stored = d.ratios ?? null;
  s.drafts = toDrafts(s.stored);
  paint();
}

function paint() {
  const s = state;
  if (!s) return;
  const m = s.models.find((x) => x.slot === s.slot);
  /** @type {HTMLElement} */ ($('[data-role="models"]', s.el)).innerHTML = modelsHtml(s.models, s.slot);
  const title = /** @type {HTMLElement} */ ($('[data-role="title"]', s.el));
  title.textContent = m ? `RATIOS · ${m.name.trim()}` : 'RATIOS';
  title.title = title.textContent;
  const inUse = s.drafts.filter((d) => d.use).length;
  /** @type {HTMLElement} */ ($('[data-role="count"]', s.el)).textContent = m
    ? `${s.drafts.length} ratio${s.drafts.length === 1 ? '' : 's'}, ${inUse} in use` : '';
  /** @type {HTMLElement} */ ($('[data-role="rows"]', s.el)).innerHTML = m
    ? ratioRowsHtml(s.drafts, s.nutrients) : '<div class="tool-empty">There is no formula model to set ratios for.</div>';
  for (const b of /** @type {NodeListOf<HTMLButtonElement>} */ (s.el.querySelectorAll('.rt-foot .btn'))) b.disabled = !m;
}

/**
 * Offers to save edited rows before they would be lost; false when the user
 * stays.
 * @returns {Promise<boolean>}
 */
async function settled() {
  const s = state;
  if (!s || !s.slot || !changed(s.drafts, s.stored)) return true;
  const a = await msgbox('The ratios of this model have changed. Save them?', ['Save', 'Discard', 'Cancel'], 'question', 'NUTRIENT RATIOS');
  if (a === 'Save') return save();
  return a === 'Discard';
}

/** Saves the rows of the chosen model and shows them as stored. @returns {Promise<boolean>} */
async function save() {
  const s = state;
  if (!s || !s.slot) return false;
  const r = await call('ratios/save', { slot: s.slot, ratios: saveBody(s.drafts) });
  if (!r) return false;
  toast(`Ratios saved: ${r.inUse} in use.`);
  await choose(s.slot);
  return true;
}

async function back() {
  if (!(await settled())) return;
  const dash = state?.fromDashboard;
  state = null;
  if (dash) reloadDashboard();
  else show('home');
}

/** The dashboard again, with the ratios of its model read anew. */
async function reloadDashboard() {
  const view = await call('formulation/ratios', {});
  show('formulation', view ? { view } : {});
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const row = /** @type {?HTMLElement} */ (t.closest('.pl-row'));
  if (row) {
    const slot = Number(row.dataset.slot);
    if (slot !== s.slot && (await settled())) await choose(slot);
    return;
  }
  const b = /** @type {?HTMLElement} */ (t.closest('button[data-act]'));
  const a = b?.dataset.act;
  if (a === 'close') await back();
  else if (a === 'save') await save();
  else if (a === 'add') {
    s.drafts.push(emptyDraft());
    paint();
    /** @type {?HTMLElement} */ ($(`select[data-field="dependent"][data-i="${s.drafts.length - 1}"]`, s.el))?.focus();
  } else if (a === 'remove') {
    s.drafts.splice(Number(b?.dataset.i), 1);
    paint();
  } else if (a === 'copy') await copy();
}

/** @param {Event} e */
function onChange(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLInputElement|HTMLSelectElement} */ (e.target);
  const d = s.drafts[Number(t.dataset.i)];
  if (!d) return;
  const f = t.dataset.field;
  if (f === 'use') d.use = /** @type {HTMLInputElement} */ (t).checked;
  else if (f === 'dependent') d.dependent = t.value;
  else if (f === 'source') d.source = t.value;
  else if (f === 'relation') d.relation = Number(t.value);
  else if (f === 'factor') d.factor = t.value;
  else return;
  // The row's equation and the count follow; the row keeps its controls (and the focus).
  const eq = /** @type {?HTMLElement} */ ($(`tr[data-i="${t.dataset.i}"] td.eq`, s.el));
  if (eq) {
    eq.textContent = equationText(d);
    eq.classList.toggle('off', !d.use);
  }
  const inUse = s.drafts.filter((x) => x.use).length;
  /** @type {HTMLElement} */ ($('[data-role="count"]', s.el)).textContent = `${s.drafts.length} ratio${s.drafts.length === 1 ? '' : 's'}, ${inUse} in use`;
}

/** COPY TO…: the saved ratios of the chosen model replace those of another. */
async function copy() {
  const s = state;
  if (!s || !s.slot) return;
  if (changed(s.drafts, s.stored)) {
    if ((await msgbox('Save the changed ratios first? The copy takes the saved ratios.', ['Save', 'Cancel'], 'question', 'COPY RATIOS')) !== 'Save') return;
    if (!(await save())) return;
  }
  const from = /** @type {RatioModel} */ (s.models.find((m) => m.slot === s.slot));
  const { panel, close } = openDialog(copyDialogHtml(from, s.models), 'rt-copy-dialog');
  const to = await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      const a = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (a === 'cancel') resolve(0);
      if (a === 'copy') resolve(Number(/** @type {?HTMLInputElement} */ ($('input:checked', panel))?.value || 0));
    });
  });
  close();
  if (!to) return;
  const r = await call('ratios/copy', { from: s.slot, to });
  if (!r) return;
  const target = s.models.find((m) => m.slot === to);
  toast(`${r.count} ratio${r.count === 1 ? '' : 's'} copied to ${target?.name.trim() || 'the model'}, ${r.inUse} in use.`);
}

function closeRequested() {
  back();
}

function leave() {
  state = null;
}

export { size, band, render, leave, closeRequested };
