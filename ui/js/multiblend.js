// The multiblend screen: several formula models side by side, edited,
// formulated one or all, saved all and printed all. The HTML comes from
// multiblend_view.js; this module holds the events.

import { call } from './client.js';
import { msgbox, openDialog } from './dialogs.js';
import { $, $$ } from './dom.js';
import { formulationPrint } from './fprint.js';
import { askPrintChoice } from './formulation.js';
import { openInfeasible } from './infeasible.js';
import { addHtml, frameHtml, gridHtml, pickHtml, resultsText, tookText } from './multiblend_view.js';
import { fmtGeneral, fmtLimit } from './numbers.js';
import { printDocument } from './print.js';
import { show } from './stage.js';

/** @typedef {import('./multiblend_view.js').MView} MView */
/** @typedef {import('./multiblend_view.js').MResult} MResult */

/** @type {[number, number]} */
const size = [1791, 1180];
/** @type {import('./stage.js').Band} */
const band = { height: 104, color: '#081B36', rule: [101, 104, '#D4AA48'] };

/** @type {?HTMLElement} */
let root = null;
/** @type {?MView} */
let view = null;

/**
 * @param {HTMLElement} el
 * @param {{view?: MView}} params
 */
async function render(el, params) {
  root = el;
  view = params.view || (await call('multi'));
  if (!view) {
    show('fmodels');
    return;
  }
  el.innerHTML = frameHtml();
  const note = view.note;
  paint();
  el.addEventListener('change', onChange);
  el.addEventListener('click', onClick);
  if (note) await msgbox(note, ['OK'], 'info', 'MULTIBLEND');
}

function paint() {
  const el = root;
  const v = view;
  if (!el || !v) return;
  /** @type {HTMLElement} */ ($('[data-role="ctx"]', el)).textContent =
    `${v.context.plant} · ${v.context.profile} · ${v.context.priceList || 'No price list in use'} · ${v.items.length} formulas`;
  /** @type {HTMLElement} */ ($('[data-role="grid"]', el)).innerHTML = gridHtml(v);
  /** @type {HTMLElement} */ ($('[data-role="took"]', el)).textContent = tookText(v.seconds);
  for (const f of /** @type {const} */ (['batch', 'bag'])) {
    /** @type {HTMLInputElement} */ ($(`[data-weight="${f}"]`, el)).value = v[f] === null ? '' : fmtLimit(v[f]);
  }
}

/** @param {?MView|undefined} v */
function take(v) {
  if (!v) return false;
  view = v;
  paint();
  return true;
}

/** @param {Event} e */
async function onChange(e) {
  const t = /** @type {HTMLInputElement} */ (e.target);
  if (t.dataset.weight) {
    if (!take(await call('multi/weights', { field: t.dataset.weight, value: t.value }))) paint();
    return;
  }
  if (!t.dataset.target) return;
  const r = await call('multi/edit', { i: Number(t.dataset.i), target: t.dataset.target, code: Number(t.dataset.code), field: t.dataset.field, value: t.value });
  if (!take(r)) paint();
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'));
  const act = b?.dataset.act;
  if (!act || !b) return;
  const i = Number(b.dataset.i);
  if (act === 'formulate-all') await formulate({ all: true });
  else if (act === 'formulate') await formulate({ i });
  else if (act === 'why') await notFeasible(i);
  else if (act === 'print') await printItems([i]);
  else if (act === 'print-all') await printItems(view ? view.items.map((it) => it.i) : []);
  else if (act === 'save-all') await saveAll();
  else if (act === 'remove') await remove(i);
  else if (act === 'add') await add();
  else if (act === 'rates') take(await call('multi/rates', {}));
  else if (act === 'ratios') take(await call('multi/ratios', {}));
  else if (act === 'close') await closeMulti();
}

/** @param {{all?: boolean, i?: number}} body */
async function formulate(body) {
  const r = await call('multi/formulate', body);
  if (!r) return;
  take(r.view);
  /** @type {MResult[]} */
  const results = r.results || [];
  const failed = results.filter((x) => !x.ok);
  if (failed.length && view) await msgbox(resultsText(view, failed, 'formulate'), ['OK'], 'error', 'FORMULATE');
  // One formula alone that breaks limits opens the not-feasible window.
  if (!body.all && results[0]?.ok && !results[0].feasible && body.i !== undefined) await notFeasible(body.i);
}

/** The not-feasible window of one formula. @param {number} i */
async function notFeasible(i) {
  const it = view?.items[i];
  if (!it) return;
  const how = await openInfeasible({
    violations: it.violations || [],
    solutions: (code, kind) => call('multi/solutions', { i, code, kind }),
    apply: (src) => applySolution(i, src),
  });
  if (how === 'applied') await formulate({ i });
  else if (how === 'clear') take(await call('multi/infeasible', { i }));
}

/**
 * SET or ADD of the not-feasible window on formula i.
 * @param {number} i
 * @param {import('./infeasible_view.js').Source} src
 */
async function applySolution(i, src) {
  /** @param {'min'|'max'} field @param {number|undefined} value */
  const edit = (field, value) => call('multi/edit', { i, target: 'ing', code: src.code, field, value: fmtGeneral(value) });
  let r;
  if (src.lever === 'add') {
    r = await call('multi/select', { i, kind: 'ing', code: src.code, on: true });
    if (r && src.limit !== undefined && src.limit !== null) r = await edit('max', src.limit);
  } else {
    r = await edit(src.lever === 'min' ? 'min' : 'max', src.limit);
  }
  return take(r);
}

/** SAVE ALL: each formula as a new ration, or over the ration it was saved to. */
async function saveAll() {
  if (!view) return;
  const current = await msgbox('Make the saved rations the current rations of their formula models?',
    ['Yes', 'No', 'Cancel'], 'question', 'SAVE ALL', 0);
  if (current === 'Cancel') return;
  const limits = await msgbox('Also save the ingredient and nutrient limits of each formula into its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'SAVE ALL', 1);
  if (limits === 'Cancel') return;
  const r = await call('multi/save', { items: view.items.map((it) => it.i), model: limits === 'Yes', current: current === 'Yes' });
  if (!r) return;
  take(r.view);
  /** @type {MResult[]} */
  const results = r.results || [];
  const bad = results.some((x) => !x.ok);
  await msgbox(resultsText(/** @type {MView} */ (view), results, 'save'), ['OK'], bad ? 'warn' : 'info', 'SAVE ALL');
}

/**
 * PRINT: the print choice (kept for the next print), then the formulated
 * formulas among those given, one after another in one document.
 * @param {number[]} which
 */
async function printItems(which) {
  if (!view) return;
  const choice = await askPrintChoice(view.printChoice || {});
  if (!choice) return;
  if ((await call('formulation/printchoice', choice)) === undefined) return;
  view.printChoice = choice;
  /** @type {import('./print_view.js').PPage[]} */
  const pages = [];
  const skipped = [];
  for (const i of which) {
    /** @type {?import('./fprint.js').FormPrint} */
    const p = await call('multi/print?i=' + i);
    if (!p) return;
    const it = view.items[i];
    if (p.empty) {
      skipped.push(it ? it.modelName || it.name : String(i + 1));
      continue;
    }
    pages.push(...formulationPrint(p, choice).pages);
  }
  if (skipped.length) {
    const go = await msgbox(`Not formulated, so not printed: ${skipped.join(', ')}.` +
      (pages.length ? '' : '\nPlease formulate first: a formula prints once its inclusion rates add up to 100 %.'),
    pages.length ? ['Print', 'Cancel'] : ['OK'], 'info', 'PRINT', 0);
    if (go !== 'Print') return;
  }
  await printDocument(`Multiblend - ${view.context.plant}`, pages);
}

/** @param {number} i */
async function remove(i) {
  const it = view?.items[i];
  if (!it) return;
  const c = await msgbox(`Remove ${it.modelName || it.name} from the Multiblend? Its formula model is not changed.`,
    ['Remove', 'Cancel'], 'question', 'REMOVE FORMULA', 1);
  if (c === 'Remove') take(await call('multi/remove', { i }));
}

/** ADD FORMULA: a formula model of the plant that is not in yet. */
async function add() {
  const d = await call('formulation/models');
  if (!d || !view) return;
  const { panel, close } = openDialog(addHtml(d.models || [], view.items.map((it) => it.slot)), 'mb-dialog');
  const pick = await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (act === 'cancel') resolve(null);
      if (act !== 'go') return;
      const slot = /** @type {?HTMLInputElement} */ ($('input[name="mb-add"]:checked', panel))?.value;
      resolve(slot ? { slot: Number(slot), saved: /** @type {HTMLInputElement} */ ($('[data-role="saved"]', panel)).checked } : null);
    });
  });
  close();
  if (!pick) return;
  const r = await call('multi/add', pick);
  if (take(r) && r.note) await msgbox(r.note, ['OK'], 'info', 'MULTIBLEND');
}

/** CLOSE: asks whether the limits go back into the formula models, then leaves. */
async function closeMulti() {
  const c = await msgbox('Save the ingredient and nutrient limits of every formula into its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'CLOSE MULTIBLEND', 1);
  if (c === 'Cancel') return;
  const r = await call('multi/close', { saveLimits: c === 'Yes' });
  if (r !== undefined) show('fmodels');
}

/**
 * MULTIBLEND of the model list: the models to open together, then the screen.
 * @param {Array<{slot: number, name: string, code: string}>} models
 */
async function pickAndOpen(models) {
  const { panel, close } = openDialog(pickHtml(models), 'mb-dialog');
  const pick = await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (act === 'cancel') resolve(null);
      if (act === 'go') {
        resolve({
          slots: $$('input[name="mb-slot"]:checked', panel).map((x) => Number(/** @type {HTMLInputElement} */ (x).value)),
          saved: /** @type {HTMLInputElement} */ ($('[data-role="saved"]', panel)).checked,
        });
      }
    });
  });
  close();
  if (!pick) return;
  const v = await call('multi/open', pick);
  if (v) show('multiblend', { view: v });
}

function closeRequested() {
  closeMulti();
}

function leave() {
  root = null;
  view = null;
}

/** A reload of the page comes back to the open multiblend. */
const resume = true;

export { size, band, render, leave, closeRequested, resume, pickAndOpen };
