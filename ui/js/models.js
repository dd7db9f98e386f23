// Formula Models: the library of the plant's formula models, named, coded,
// copied and deleted, each with its market rate and its cost profile; and the
// plant's default cost profile that new models start from. The HTML comes
// from models_view.js.

import { call } from './client.js';
import { ask, toast } from './dialogs.js';
import { $, $$ } from './dom.js';
import { BAND } from './html.js';
import { costHtml, modelsBandHtml, modelsPrintPages, modelsTableHtml } from './models_view.js';
import { printDocument } from './print.js';
import { show } from './stage.js';

/** @typedef {import('./models_view.js').ModelsData} ModelsData */
/** @typedef {import('./models_view.js').CostView} CostView */

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} ModelsState
 * @property {HTMLElement} el
 * @property {ModelsData} data
 * @property {number} slot          the chosen model, 0 when none
 * @property {boolean} useDefault   the cost card shows the plant's default
 */

/** @type {?ModelsState} */
let state = null;

/** @param {HTMLElement} el */
async function render(el) {
  const data = await call('models');
  if (!data) {
    show('home');
    return;
  }
  const first = data.models.find((/** @type {{name: string}} */ m) => m.name.trim());
  state = { el, data, slot: first?.slot ?? 0, useDefault: !first };
  el.innerHTML = modelsBandHtml() +
    `<div class="pl-body md-body">
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS
        <span class="right" data-role="count"></span></h3>
        <div class="pl-table" data-role="models"></div>
        <div class="rt-foot"><p class="hint">Type a name in the last row to add a model. A market rate is dated when it is entered.</p>
          <button type="button" class="btn ghost" data-act="copy">COPY</button>
          <button type="button" class="btn ghost danger-text" data-act="delete">DELETE</button></div></section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span><span data-role="cost-title">COST PROFILE</span>
        <span class="pl-tabs"><button type="button" class="chip" data-view="model">MODEL</button>
        <button type="button" class="chip" data-view="default">PLANT DEFAULT</button></span></h3>
        <div class="pl-table" data-role="cost"></div>
        <div class="rt-foot"><p class="hint" data-role="cost-hint"></p>
          <button type="button" class="btn ghost" data-act="usedefault">USE DEFAULT</button></div></section>
    </div>`;
  el.addEventListener('click', onClick);
  el.addEventListener('change', onChange);
  paintModels();
  await paintCost();
}

function paintModels() {
  const s = state;
  if (!s) return;
  /** @type {HTMLElement} */ ($('[data-role="models"]', s.el)).innerHTML = modelsTableHtml(s.data, s.slot);
  /** @type {HTMLElement} */ ($('[data-role="count"]', s.el)).textContent = `${s.data.count} model${s.data.count === 1 ? '' : 's'}`;
  const has = s.data.models.some((m) => m.slot === s.slot && m.name.trim());
  for (const b of $$('[data-act="copy"], [data-act="delete"]', s.el)) /** @type {HTMLButtonElement} */ (b).disabled = !has;
}

async function paintCost() {
  const s = state;
  if (!s) return;
  const m = s.data.models.find((x) => x.slot === s.slot && x.name.trim());
  if (!m) s.useDefault = true;
  /** @type {?CostView} */
  const c = s.useDefault ? await call('models/cost?slot=default') : await call('models/cost?slot=' + s.slot);
  if (!c || state !== s) return;
  $$('[data-view]', s.el).forEach((b) => b.classList.toggle('on', (b.dataset.view === 'default') === s.useDefault));
  /** @type {HTMLButtonElement} */ ($('[data-view="model"]', s.el)).disabled = !m;
  /** @type {HTMLElement} */ ($('[data-role="cost-title"]', s.el)).textContent = s.useDefault
    ? 'DEFAULT COST PROFILE' : `COST PROFILE · ${m?.name.trim()}`;
  // A long model name ends in "…"; the whole title is its tooltip.
  /** @type {HTMLElement} */ ($('[data-role="cost-title"]', s.el)).title = s.useDefault ? '' : `COST PROFILE · ${m?.name.trim()}`;
  /** @type {HTMLElement} */ ($('[data-role="cost-hint"]', s.el)).textContent = s.useDefault
    ? 'New formula models of this plant start from these figures.' : 'USE DEFAULT copies the plant\'s default figures into this model.';
  /** @type {HTMLButtonElement} */ ($('[data-act="usedefault"]', s.el)).disabled = s.useDefault;
  /** @type {HTMLElement} */ ($('[data-role="cost"]', s.el)).innerHTML = costHtml(c, s.data.captions, s.data.currency);
}

/** Reads the models again, keeping the chosen one where it can. @param {number} [slot] */
async function reload(slot) {
  const s = state;
  if (!s) return;
  const data = await call('models');
  if (!data || state !== s) return;
  s.data = data;
  const want = slot ?? s.slot;
  s.slot = data.models.some((/** @type {{slot: number, name: string}} */ m) => m.slot === want && m.name.trim()) ? want
    : data.models.find((/** @type {{name: string}} */ m) => m.name.trim())?.slot ?? 0;
  paintModels();
  await paintCost();
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const view = /** @type {?HTMLElement} */ (t.closest('[data-view]'))?.dataset.view;
  if (view) {
    s.useDefault = view === 'default';
    return paintCost();
  }
  const a = /** @type {?HTMLElement} */ (t.closest('button[data-act]'))?.dataset.act;
  const m = s.data.models.find((x) => x.slot === s.slot);
  if (a === 'close') {
    state = null;
    show('home');
  } else if (a === 'print') {
    const def = await call('models/cost?slot=default');
    if (def) await printDocument('Formula Models', modelsPrintPages(s.data, def, new Date().toISOString().slice(0, 10)));
  } else if (a === 'copy') {
    const r = await call('models/action', { action: 'copy', slot: s.slot });
    if (r) {
      toast(`Copied as ${r.name}.`);
      s.useDefault = false;
      await reload(r.slot);
    }
  } else if (a === 'delete' && m) {
    if ((await ask(`Delete the formula model "${m.name.trim()}"? Its saved rations stay in the Feed Store.`, 'FORMULA MODELS')) !== 'Yes') return;
    if ((await call('models/action', { action: 'delete', slot: s.slot })) !== undefined) await reload();
  } else if (a === 'usedefault') {
    if ((await call('models/action', { action: 'usedefault', slot: s.slot })) !== undefined) await paintCost();
  } else if (!a) {
    const row = /** @type {?HTMLElement} */ (t.closest('tr.pickable'));
    const slot = Number(row?.dataset.slot);
    if (row && slot !== s.slot) {
      s.slot = slot;
      s.useDefault = false;
      $$('tr.pickable', s.el).forEach((r) => r.classList.toggle('sel', r === row));
      await paintCost();
    }
  }
}

/** @param {Event} e */
async function onChange(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLInputElement} */ (e.target);
  const f = t.dataset.field;
  const slot = Number(t.dataset.slot);
  if (f === 'name' || f === 'code') {
    const tr = /** @type {HTMLElement} */ (t.closest('tr'));
    const name = /** @type {HTMLInputElement} */ ($('[data-field="name"]', tr)).value;
    const code = /** @type {HTMLInputElement} */ ($('[data-field="code"]', tr)).value;
    // A code typed in the new row waits for its name.
    if (!name.trim() && tr.classList.contains('new-model')) return;
    const r = await call('models/action', { action: 'name', slot, name, code });
    await reload(r === undefined ? s.slot : slot);
  } else if (f === 'rate') {
    await call('models/action', { action: 'rate', slot, value: t.value, dated: true });
    const a = document.activeElement;
    const at = a instanceof HTMLInputElement && a.dataset.field === 'rate' ? a.dataset.slot : undefined;
    await reload();
    if (at !== undefined) /** @type {?HTMLElement} */ ($(`[data-field="rate"][data-slot="${at}"]`, s.el))?.focus();
  } else if (f === 'cost') {
    const body = { action: 'cost', slot: s.slot, default: s.useDefault, index: Number(t.dataset.index), value: t.value };
    const c = await call('models/action', body);
    if (c === undefined) await paintCost();
    else if (c && c.values) {
      // The cell the user went on to keeps the focus through the new drawing.
      const a = document.activeElement;
      const at = a instanceof HTMLInputElement && a.dataset.field === 'cost' ? a.dataset.index : undefined;
      /** @type {HTMLElement} */ ($('[data-role="cost"]', s.el)).innerHTML = costHtml(c, s.data.captions, s.data.currency);
      if (at !== undefined) /** @type {?HTMLElement} */ ($(`[data-field="cost"][data-index="${at}"]`, s.el))?.focus();
    }
  }
}

function closeRequested() {
  state = null;
  show('home');
}

function leave() {
  state = null;
}

export { size, band, render, leave, closeRequested };
