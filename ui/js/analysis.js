// The formula analysis dashboard: the inclusion rates, weights and rates of a
// given mix typed in, with its nutrition, costing and quality factors following
// at once; the plant's fixed values; save, update and delete in the Feed Store;
// the tool windows it shares with the formulation; and its three prints. The
// HTML comes from analysis_view.js; this module holds the events.

import { RESELECT } from './cells.js';
import { api, call } from './client.js';
import { msgbox, openDialog } from './dialogs.js';
import { $, $$ } from './dom.js';
import { analysisChoiceHtml, analysisParts, fixedDialogHtml, fixedRowsHtml, frameHtml } from './analysis_view.js';
import { analysisPrint } from './fprint.js';
import { chooseFromList } from './choose.js';
import { printDocument } from './print.js';
import { show } from './stage.js';
import { catChips, fitRows } from './widgets.js';

/** @type {[number, number]} */
const size = [1791, 1180];
/** @type {import('./stage.js').Band} */
const band = { height: 104, color: '#081B36', rule: [101, 104, '#D4AA48'] };

/** @typedef {import('./analysis_view.js').AnalView} AnalView */

/** The refusal of a rate outside the usual range, which the user may overrule. */
const RATE_RANGE = "This rate is outside the worksheet's usual range of 0 to 10,000,000,000.";

/** @type {?HTMLElement} */
let root = null;
/** @type {?AnalView} */
let view = null;

/**
 * @param {HTMLElement} el
 * @param {{view?: AnalView}} params
 */
async function render(el, params) {
  root = el;
  view = params.view || (await call('analysis'));
  if (!view) {
    show('amodels');
    return;
  }
  el.innerHTML = frameHtml();
  paint();
  el.addEventListener('change', onChange);
  el.addEventListener('click', onClick);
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
  const p = analysisParts(v);
  /** An element of the frame. @param {string} sel */
  const at = (sel) => /** @type {HTMLElement} */ ($(sel, el));
  for (const [role, text] of Object.entries(p.text)) at(`[data-role="${role}"]`).textContent = text;
  for (const [role, html] of Object.entries(p.html)) at(`[data-role="${role}"]`).innerHTML = html;
  for (const [f, value] of Object.entries(p.entries)) /** @type {HTMLInputElement} */ (at(`[data-field="${f}"]`)).value = value;
  /** @type {HTMLTableElement} */ (at('[data-role="nuts"]').closest('table')).classList.toggle('no-ratio', !p.ratios);
  /** @type {HTMLSelectElement} */ (at('[data-set="sort"]')).value = p.sort;
  /** @type {HTMLInputElement} */ (at('[data-set="rounding"]')).value = p.rounding;
  $$('.tbl-wrap', el).forEach(fitRows);
  if (keep) {
    const [t, code, f] = keep.split('|');
    const again = /** @type {?HTMLInputElement} */ ($(`input[data-target="${t}"][data-field="${f}"]${code ? `[data-code="${code}"]` : ''}`, el));
    again?.focus();
    again?.dispatchEvent(new Event(RESELECT, { bubbles: true }));
  }
}

/**
 * Sends one edit. A rate outside the usual range is asked about, and sent again
 * with force when the user keeps it.
 * @param {HTMLInputElement} t
 * @returns {Promise<?AnalView>}
 */
async function edit(t) {
  const body = { target: t.dataset.target, code: Number(t.dataset.code || 0), field: t.dataset.field, value: t.value };
  if (t.dataset.field !== 'rate') return call('analysis/edit', body);
  /** @type {?import('./api.js').Envelope} */
  let env = null;
  try {
    env = await api('analysis/edit', body);
  } catch {
    // No answer: sent again through call, which says so.
    return call('analysis/edit', body);
  }
  if (env?.ok) return env.data;
  const text = env?.message || env?.error || '';
  if (text !== RATE_RANGE) {
    await msgbox(text, ['OK'], env?.message ? 'info' : 'error');
    return null;
  }
  const keep = await msgbox(`${text}\nKeep this rate anyway?`, ['Keep', 'Cancel'], 'question', 'RATE', 1);
  if (keep !== 'Keep') return null;
  return call('analysis/edit', { ...body, force: true });
}

/** @param {Event} e */
async function onChange(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (t instanceof HTMLInputElement && t.dataset.target) {
    const r = await edit(t);
    if (r) view = r;
    paint();
    return;
  }
  const set = t.dataset.set;
  if (!set) return;
  const r = await call('analysis/settings', { [set]: /** @type {HTMLInputElement} */ (t).value });
  if (r) view = r;
  paint();
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const tool = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-tool]'))?.dataset.tool;
  if (tool) return void show(tool, { host: 'analysis' });
  const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
  if (act === 'print') await printAnalysis();
  else if (act === 'close') await closeAnalysis();
  else if (act === 'save') await saveMenu();
  else if (act === 'choose-ing') await choose('ing');
  else if (act === 'choose-nut') await choose('nut');
  else if (act === 'fixed') await fixedValues();
  else if (act === 'ratios') await ratios();
}

/** The choice of ingredients or nutrients of the analysis. @param {'ing'|'nut'} kind */
async function choose(kind) {
  /** @type {import('./formulation_view.js').Choice[]} */
  const items = await call('analysis/choices?kind=' + kind);
  if (!Array.isArray(items)) return;
  await chooseFromList(kind, items, (code, on) => call('analysis/select', { kind, code, on }), (r) => {
    view = r;
    paint();
  });
}

/** The plant's fixed values: each box is kept as soon as it is left. */
async function fixedValues() {
  /** @type {import('./analysis_view.js').FixedRow[]} */
  const rows = await call('fixedvalues');
  if (!Array.isArray(rows)) return;
  const { panel, close } = openDialog(fixedDialogHtml(), 'choose list-overlay fixed-values');
  const box = /** @type {HTMLInputElement} */ ($('.search-box', panel));
  const paintList = () => {
    /** @type {HTMLElement} */ ($('.choose-list', panel)).innerHTML = fixedRowsHtml(rows, box.value);
  };
  box.addEventListener('input', paintList);
  paintList();
  box.focus();
  // Enter in a box keeps its value and goes to the next box, rather than closing the dialog.
  panel.addEventListener('keydown', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    if (e.key !== 'Enter' || !(t instanceof HTMLInputElement) || !t.dataset.fixed) return;
    e.preventDefault();
    const boxes = /** @type {HTMLInputElement[]} */ ($$('input[data-fixed]', panel));
    const next = boxes[boxes.indexOf(t) + 1];
    if (next) next.focus();
    else t.blur();
  });
  panel.addEventListener('change', async (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (!t.dataset.fixed) return;
    const code = Number(t.dataset.fixed);
    const row = rows.find((x) => x.code === code);
    const r = await call('fixedvalues', { code, value: t.value });
    if (r === undefined) {
      t.value = row?.value === null || row?.value === undefined ? '' : String(row.value);
      return;
    }
    if (row) {
      const typed = t.value.trim().replace(',', '.');
      row.value = typed === '' ? null : Number(typed);
    }
  });
  await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-close]')) resolve(undefined);
    });
  });
  close();
}

async function ratios() {
  const r = await call('analysis/ratios', {});
  if (r) {
    view = r;
    paint();
  }
}

/** SAVE: a new analysis in the Feed Store; one opened from there can also be updated or deleted. */
async function saveMenu() {
  if (!view) return;
  let choice = 'Save New';
  if (view.saved) {
    choice = await msgbox('This analysis is kept in the Feed Store. Save it as a new analysis, write it over the saved ' +
      'file, or delete the saved file?', ['Save New', 'Update', 'Delete', 'Cancel'], 'question', 'SAVE ANALYSIS', 0);
  } else {
    choice = await msgbox('Save this analysis in the Feed Store? The analysis closes once it is saved.',
      ['Save New', 'Cancel'], 'question', 'SAVE ANALYSIS', 0);
  }
  /** @type {*} */
  let r;
  if (choice === 'Save New') r = await call('analysis/save', {});
  else if (choice === 'Update') r = await call('analysis/update', {});
  else if (choice === 'Delete') {
    const c = await msgbox('Delete the saved analysis from the Feed Store? This cannot be undone, and the analysis closes.',
      ['Delete', 'Cancel'], 'warn', 'DELETE ANALYSIS', 1);
    if (c !== 'Delete') return;
    r = await call('analysis/delete', {});
    if (r === undefined) return;
    await msgbox('The analysis was deleted from the Feed Store.', ['OK'], 'info', 'DELETE ANALYSIS');
    return void show('amodels');
  } else return;
  if (!r) return;
  await msgbox(`The analysis was ${choice === 'Update' ? 'updated' : 'saved'} in the Feed Store as\n${r.file}`, ['OK'], 'info', 'SAVE ANALYSIS');
  show('amodels');
}

/** PRINT: the forms chosen, once inclusion rates are entered; the choice is kept. */
async function printAnalysis() {
  const p = await call('analysis/print');
  if (!p) return;
  if (p.empty) {
    await msgbox('Please enter the inclusion rates or weights of the ingredients first.', ['OK'], 'info', 'PRINT');
    return;
  }
  const choice = await askChoice(p.choice || {});
  if (!choice) return;
  const saved = await call('analysis/printchoice', choice);
  if (saved === undefined) return;
  const doc = analysisPrint(p, choice);
  await printDocument(doc.title, doc.pages);
}

/**
 * The analysis print choice dialog. Gives the whole choice, or null when cancelled.
 * @param {import('./fprint.js').AnalysisChoice} last
 * @returns {Promise<?import('./fprint.js').AnalysisChoice>}
 */
function askChoice(last) {
  const { panel, close } = openDialog(analysisChoiceHtml(last), 'print-choice');
  let cats = last.cats || [];
  /** @type {HTMLElement} */ ($('[data-role="chips"]', panel)).append(catChips((c) => {
    cats = c;
  }, cats));
  panel.addEventListener('change', (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    const area = /** @type {?HTMLElement} */ (t.closest('[data-form]'));
    if (area && t.dataset.tick === area.dataset.form) area.classList.toggle('on', t.checked);
  });
  /** @type {?HTMLElement} */ ($('[data-act="go"]', panel))?.focus();
  return new Promise((resolve) => {
    /** @param {?import('./fprint.js').AnalysisChoice} v */
    const done = (v) => {
      close();
      resolve(v);
    };
    /** @param {string} k */
    const ticked = (k) => !!(/** @type {?HTMLInputElement} */ ($(`[data-tick="${k}"]`, panel)))?.checked;
    panel.addEventListener('click', (e) => {
      const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (act === 'cancel') done(null);
      if (act !== 'go') return;
      done({
        production: ticked('production'), costing: ticked('costing'), nutrition: ticked('nutrition'),
        prodPct: ticked('prodPct'), prodPellet: ticked('prodPellet'), costTable: ticked('costTable'),
        nutRatios: ticked('nutRatios'), nutCosting: ticked('nutCosting'), byCategory: ticked('byCategory'), cats,
      });
    });
  });
}

/** CLOSE: the analysis is dropped (it lives in memory only until saved). */
async function closeAnalysis() {
  const c = await msgbox('Close this analysis? What is not saved in the Feed Store is lost.',
    ['Close', 'Cancel'], 'question', 'CLOSE ANALYSIS', 0);
  if (c !== 'Close') return;
  const r = await call('analysis/exit', {});
  if (r !== undefined) show('amodels');
}

function closeRequested() {
  closeAnalysis();
}

function leave() {
  root = null;
  view = null;
}

export { size, band, render, leave, closeRequested };
