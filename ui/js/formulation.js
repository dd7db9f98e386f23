// The formulation dashboard: setup row, RATION INGREDIENTS and RATION NUTRITION
// with their limits as entry cells, costing, quality factors, cost drivers,
// Formulate and the not-feasible window. The HTML comes from formulation_view.js;
// this module holds the events.

import { RESELECT } from './cells.js';
import { chooseFromList } from './choose.js';
import { call, showingWork } from './client.js';
import { msgbox, openDialog } from './dialogs.js';
import { $, $$ } from './dom.js';
import { formulationPrint } from './fprint.js';
import { printChoiceHtml } from './ftools_view.js';
import { formulationParts, frameHtml } from './formulation_view.js';
import { openInfeasible } from './infeasible.js';
import { fmtGeneral } from './numbers.js';
import { printDocument } from './print.js';
import { show } from './stage.js';
import { catChips, fitRows } from './widgets.js';

/** @type {[number, number]} */
const size = [1791, 1180];
/** @type {import('./stage.js').Band} */
const band = { height: 104, color: '#081B36', rule: [101, 104, '#D4AA48'] };

/** @typedef {import('./formulation_view.js').FormView} FormView */

/** @type {?HTMLElement} */
let root = null;
/** @type {?FormView} */
let view = null;
/** The result on the screen came from a formulation that broke limits (kept). */
let infeasible = false;

/**
 * @param {HTMLElement} el
 * @param {{view?: FormView}} params
 */
async function render(el, params) {
  root = el;
  view = params.view || (await call('formulation'));
  infeasible = false;
  if (!view) {
    show('fmodels');
    return;
  }
  el.innerHTML = frameHtml();
  paint();
  el.addEventListener('change', onChange);
  el.addEventListener('click', onClick);
  el.addEventListener('keydown', (e) => {
    if (e.key === 'F9') {
      e.preventDefault();
      formulate();
    }
  });
}

/** The cell that has the focus, as target/code/field, to focus it again after a paint. */
function focusKey() {
  const a = document.activeElement;
  if (!(a instanceof HTMLInputElement) || !root?.contains(a)) return '';
  return a.dataset.target ? `${a.dataset.target}|${a.dataset.code || ''}|${a.dataset.field}` : '';
}

/** Draws the view into the screen. */
function paint() {
  const el = root;
  const v = view;
  if (!el || !v) return;
  const keep = focusKey();
  showingWork(String(v.work ?? ''), refresh);
  const p = formulationParts(v, infeasible);
  /** An element of the frame, which has every one that a paint writes. @param {string} sel */
  const at = (sel) => /** @type {HTMLElement} */ ($(sel, el));
  for (const [role, text] of Object.entries(p.text)) at(`[data-role="${role}"]`).textContent = text;
  for (const [role, html] of Object.entries(p.html)) at(`[data-role="${role}"]`).innerHTML = html;
  for (const [f, value] of Object.entries(p.entries)) /** @type {HTMLInputElement} */ (at(`[data-field="${f}"]`)).value = value;
  // The ratio column shows only when a nutrient of the formula is governed by one.
  /** @type {HTMLTableElement} */ (at('[data-role="nuts"]').closest('table')).classList.toggle('no-ratio', !p.ratios);
  const st = at('[data-role="status"]');
  st.classList.toggle('ok', p.ok);
  st.classList.toggle('bad', p.bad);
  /** @type {HTMLSelectElement} */ (at('[data-set="sort"]')).value = p.sort;
  /** @type {HTMLInputElement} */ (at('[data-set="rounding"]')).value = p.rounding;
  /** @type {HTMLInputElement} */ (at('[data-set="auto"]')).checked = p.auto;
  $$('.tbl-wrap', el).forEach(fitRows);

  if (keep) {
    const [t, code, f] = keep.split('|');
    const again = /** @type {?HTMLInputElement} */ ($(`input[data-target="${t}"][data-field="${f}"]${code ? `[data-code="${code}"]` : ''}`, el));
    again?.focus();
    again?.dispatchEvent(new Event(RESELECT, { bubbles: true }));
  }
}

/** @param {Event} e */
async function onChange(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (t instanceof HTMLInputElement && t.dataset.target) {
    const r = await call('formulation/edit', { target: t.dataset.target, code: Number(t.dataset.code || 0), field: t.dataset.field, value: t.value });
    if (!r) {
      paint();
      return;
    }
    view = r;
    paint();
    if (view?.auto && (t.dataset.field === 'min' || t.dataset.field === 'max')) await formulate();
    return;
  }
  const set = t.dataset.set;
  if (!set) return;
  const body = set === 'auto' ? { auto: /** @type {HTMLInputElement} */ (t).checked }
    : { [set]: /** @type {HTMLInputElement} */ (t).value };
  const r = await call('formulation/settings', body);
  if (r && r.ings) {
    view = r;
    paint();
  } else if (!r) {
    paint();
  }
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const tool = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-tool]'))?.dataset.tool;
  if (tool) return void show(tool);
  const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
  if (act === 'formulate') await formulate();
  else if (act === 'print') await printFormulation();
  else if (act === 'close') await closeFormulation();
  else if (act === 'save') await saveMenu();
  else if (act === 'choose-ing') await choose('ing');
  else if (act === 'choose-nut') await choose('nut');
  else if (act === 'rates') show('prices', { back: 'formulation' });
  else if (act === 'ratios') show('ratios', { back: 'formulation', slot: view?.model });
  else if (act === 'parametric') show('parametrics');
}

/** Formulate; an infeasible result opens the not-feasible window. */
async function formulate() {
  const r = await call('formulation/formulate', {});
  if (!r) return;
  view = r.view;
  infeasible = !r.feasible;
  paint();
  if (r.feasible) return;
  const how = await openInfeasible({
    violations: r.violations || [],
    conflicts: r.view?.conflicts || [],
    solutions: (code, kind) => call('formulation/solutions', { code, kind }),
    apply: applySolution,
  });
  if (how === 'applied') return formulate();
  const k = await call('formulation/infeasible', { keep: how === 'keep' });
  if (k) {
    view = k;
    paint();
  }
}

/**
 * SET writes the new limit of an ingredient of the formula; ADD selects a database
 * ingredient and, when its maximum stands in the way, raises it.
 * @param {import('./infeasible_view.js').Source} src
 * @returns {Promise<boolean>}
 */
async function applySolution(src) {
  /** @param {'min'|'max'} field @param {number|undefined} value */
  const edit = (field, value) => call('formulation/edit', { target: 'ing', code: src.code, field, value: fmtGeneral(value) });
  let r;
  if (src.lever === 'add') {
    r = await call('formulation/select', { kind: 'ing', code: src.code, on: true });
    if (r && src.limit !== undefined && src.limit !== null) r = await edit('max', src.limit);
  } else {
    r = await edit(src.lever === 'min' ? 'min' : 'max', src.limit);
  }
  if (!r) return false;
  view = r;
  paint();
  return true;
}

/** The choice of ingredients or nutrients of the formulation. @param {'ing'|'nut'} kind */
async function choose(kind) {
  /** @type {import('./formulation_view.js').Choice[]} */
  const items = await call('formulation/choices?kind=' + kind);
  if (!Array.isArray(items)) return;
  await chooseFromList(kind, items, (code, on) => call('formulation/select', { kind, code, on }), (r) => {
    view = r;
    paint();
  });
}

/** The view as the program holds it now, painted. */
async function refresh() {
  const v = await call('formulation');
  if (v) {
    view = v;
    paint();
  }
}

/** SAVE: a new ration in the Feed Store; a ration saved before can also be updated or deleted. */
async function saveMenu() {
  if (!view) return;
  let choice = 'Save New';
  if (view.saved) {
    choice = await msgbox('This formulation is kept in the Feed Store. Save it as a new ration, write it over the saved ' +
      'ration, or delete the saved ration?', ['Save New', 'Update', 'Delete', 'Cancel'], 'question', 'SAVE RATION', 0);
  }
  if (choice === 'Save New') await saveNew();
  else if (choice === 'Update') await updateSaved();
  else if (choice === 'Delete') await deleteSaved();
}

async function saveNew() {
  const current = await msgbox('Make this ration the current ration of its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'SAVE AS NEW RATION', 0);
  if (current === 'Cancel') return;
  const limits = await msgbox('Also save the ingredient and nutrient limits of this formulation into its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'SAVE AS NEW RATION', 1);
  if (limits === 'Cancel') return;
  const r = await call('formulation/save', { model: limits === 'Yes', current: current === 'Yes', stay: true });
  if (!r) return;
  await refresh();  // the status line names the file
}

async function updateSaved() {
  const c = await msgbox('Write this formulation over the ration it was saved to? The saved ration keeps its name.',
    ['Update', 'Cancel'], 'question', 'UPDATE RATION', 0);
  if (c !== 'Update') return;
  const r = await call('formulation/update', { stay: true });
  if (!r) return;
  await refresh();
}

async function deleteSaved() {
  const c = await msgbox('Delete the saved ration from the Feed Store? This cannot be undone, and the formulation closes.',
    ['Delete', 'Cancel'], 'warn', 'DELETE RATION', 1);
  if (c !== 'Delete') return;
  const r = await call('formulation/delete', {});
  if (r === undefined) return;
  show('fmodels');
}

/**
 * PRINT: a formulated ration only; a ration formulated again since it was saved
 * is said to differ from its file; then the print choice, which is kept, and
 * the form it names.
 */
async function printFormulation() {
  /** @type {?import('./fprint.js').FormPrint} */
  const p = await call('formulation/print');
  if (!p) return;
  if (p.empty) {
    await msgbox('Please formulate the ration first: it prints once its inclusion rates add up to 100 % ' +
      '(between 99.95 and 100.15).', ['OK'], 'info', 'PRINT');
    return;
  }
  if (p.reformulated) {
    const go = await msgbox(`This ration was formulated again after it was saved, so the print will differ from ` +
      `the saved file "${p.file || ''}".`, ['Print', 'Cancel'], 'warn', 'PRINT', 0);
    if (go !== 'Print') return;
  }
  const choice = await askPrintChoice(p.choice || {});
  if (!choice) return;
  const saved = await call('formulation/printchoice', choice);
  if (saved === undefined) return;
  const doc = formulationPrint(p, choice);
  await printDocument(doc.title, doc.pages);
}

/**
 * The print choice dialog: the form (Production, Costing, Nutrition), its
 * ticks and the categories. Gives the whole choice, or null when cancelled.
 * @param {import('./fprint.js').PrintChoice} last
 * @returns {Promise<?import('./fprint.js').PrintChoice>}
 */
function askPrintChoice(last) {
  const { panel, close } = openDialog(printChoiceHtml(last), 'print-choice');
  let cats = last.cats || [];
  /** @type {HTMLElement} */ ($('[data-role="chips"]', panel)).append(catChips((c) => {
    cats = c;
  }, cats));
  /** @param {number} n */
  const markArea = (n) => panel.querySelectorAll('.print-area').forEach((a) =>
    a.classList.toggle('on', /** @type {HTMLElement} */ (a).dataset.area === String(n)));
  panel.addEventListener('change', (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (t.name === 'print-area') markArea(Number(t.value));
  });
  // A click anywhere on a form's box chooses that form.
  panel.addEventListener('click', (e) => {
    const a = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.print-area'));
    if (!a) return;
    const radio = /** @type {HTMLInputElement} */ ($('input[type="radio"]', a));
    radio.checked = true;
    markArea(Number(a.dataset.area));
  });
  /** @type {?HTMLElement} */ ($('[data-act="go"]', panel))?.focus();
  return new Promise((resolve) => {
    /** @param {?import('./fprint.js').PrintChoice} v */
    const done = (v) => {
      close();
      resolve(v);
    };
    const read = () => {
      /** @param {string} k */
      const ticked = (k) => !!(/** @type {?HTMLInputElement} */ ($(`[data-tick="${k}"]`, panel)))?.checked;
      const area = Number((/** @type {?HTMLInputElement} */ ($('input[name="print-area"]:checked', panel)))?.value || 1);
      return {
        area, prodPct: ticked('prodPct'), prodPellet: ticked('prodPellet'), costPct: ticked('costPct'), costTable: ticked('costTable'),
        nutRatios: ticked('nutRatios'), nutCosting: ticked('nutCosting'), nutLimits: ticked('nutLimits'), byCategory: ticked('byCategory'), cats,
      };
    };
    panel.addEventListener('click', (e) => {
      const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (act === 'go') done(read());
      else if (act === 'cancel') done(null);
    });
  });
}

/** CLOSE: asks whether the limits go back into the formula model, then leaves. */
async function closeFormulation() {
  const c = await msgbox('Save the ingredient and nutrient limits of this formulation into its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'CLOSE FORMULATION', 1);
  if (c === 'Cancel') return;
  const r = await call('formulation/exit', { saveLimits: c === 'Yes' });
  if (r) show('fmodels');
}

function closeRequested() {
  closeFormulation();
}

function leave() {
  root = null;
  view = null;
  showingWork('');
}

/** A reload of the page comes back to the open formulation. */
const resume = true;

export { size, band, render, leave, closeRequested, resume, askPrintChoice };
