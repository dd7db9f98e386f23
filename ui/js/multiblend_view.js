// The multiblend screen as HTML text: the formulas side by side, each with its
// limits as entry cells and its inclusion rates and values, one batch and one
// bag weight for all, the results of Formulate All and Save All. No DOM
// access, so that it runs under node --test.

import { esc } from './html.js';
import { icon } from './icons.js';
import { fmt, fmtLimit, fmtPrint } from './numbers.js';

/**
 * @typedef {Object} MItem  one formula: the formulation view and its place
 * @property {number} i
 * @property {number} slot
 * @property {string} name
 * @property {string} [modelName]
 * @property {string} [modelCode]
 * @property {string} state   "new", "changed", "saved", "ok" or "bad"
 * @property {string} status
 * @property {Array<{code: number, name: string, ir: ?number, min: ?number, max: ?number, minHit?: boolean, maxHit?: boolean}>} ings
 * @property {Array<{code: number, name: string, unit: string, value: number, min: ?number, max: ?number}>} nuts
 * @property {{material: number}} costing
 * @property {number} totalIR
 * @property {Array<import('./infeasible_view.js').Violation>} [violations]
 * @property {string} savedAs
 * @property {string} savedAt
 * @property {boolean} needSave
 * @property {string} [file]
 */

/**
 * @typedef {Object} MView
 * @property {{plant: string, profile: string, priceList: string}} context
 * @property {MItem[]} items
 * @property {number[]} ingOrder
 * @property {number[]} nutOrder
 * @property {number} seconds
 * @property {string} currency
 * @property {?number} batch
 * @property {?number} bag
 * @property {import('./fprint.js').PrintChoice} printChoice
 * @property {string} [note]
 */

/** @typedef {{i: number, ok: boolean, feasible?: boolean, violations?: number, file?: string, message?: string}} MResult */

const STATES = { new: 'New', changed: 'Changed', saved: 'Saved', ok: 'Formulated', bad: 'Not feasible' };

/** The frame of the screen, with the places a paint fills. */
function frameHtml() {
  return `<header class="band" style="height:104px">
      <div><h1>MULTIBLEND</h1><div class="sub" data-role="ctx"></div></div><span class="spacer"></span>
      <button type="button" class="btn on-navy" data-act="add">${icon('plus', 22)} ADD FORMULA</button>
      <button type="button" class="btn on-navy" data-act="close">${icon('close', 22)} CLOSE</button></header>
    <div class="mb">
      <section class="card mb-bar">
        <div class="field"><label>BATCH KG</label><input class="entry num right" data-weight="batch" aria-label="Batch weight"></div>
        <div class="field"><label>BAG KG</label><input class="entry num right" data-weight="bag" aria-label="Bag weight"></div>
        <button type="button" class="btn formulate" data-act="formulate-all">${icon('play', 24)} FORMULATE ALL</button>
        <span class="mb-took" data-role="took"></span>
        <button type="button" class="btn ghost small" data-act="rates">${icon('tag', 18)} RATES</button>
        <button type="button" class="btn ghost small" data-act="ratios">${icon('ratio', 18)} RATIOS</button>
        <button type="button" class="btn ghost" data-act="save-all">${icon('store', 20)} SAVE ALL</button>
        <button type="button" class="btn primary" data-act="print-all">${icon('print', 20)} PRINT ALL</button>
      </section>
      <section class="card mb-grid-card"><div class="tbl-wrap mb-wrap" data-role="grid"></div></section>
    </div>`;
}

/** @param {?number|undefined} v */
function limitText(v) {
  return v === null || v === undefined ? '' : fmtLimit(v);
}

/**
 * The grid: a column group per formula (Min, Max and the result), a row per
 * ingredient and nutrient that any formula uses.
 * @param {MView} v
 * @returns {string}
 */
function gridHtml(v) {
  const items = v.items;
  const names = new Map();
  for (const it of items) {
    for (const g of it.ings) names.set('i' + g.code, g.name);
    for (const n of it.nuts) names.set('n' + n.code, n.name + (n.unit ? ` (${n.unit})` : ''));
  }
  const head1 = items.map((it) => `<th colspan="3" class="mb-item" data-i="${it.i}">
      <div class="mb-name">${esc(it.modelName || it.name)}</div>
      <div class="mb-sub">Slot ${it.slot}${it.modelCode ? ' · ' + esc(it.modelCode) : ''}</div>
      <div class="mb-state ${esc(it.state)}" data-act="${it.state === 'bad' ? 'why' : ''}" data-i="${it.i}">${esc(/** @type {*} */ (STATES)[it.state] || it.state)}</div>
      <div class="mb-acts"><button type="button" class="btn ghost small" data-act="formulate" data-i="${it.i}" title="Formulate this formula">${icon('play', 16)}</button>
        <button type="button" class="btn ghost small" data-act="print" data-i="${it.i}" title="Print this formula">${icon('print', 16)}</button>
        <button type="button" class="btn ghost small" data-act="remove" data-i="${it.i}" title="Remove from the Multiblend">${icon('close', 16)}</button></div></th>`).join('');
  const sub = (/** @type {string} */ last) => items.map(() => `<th class="num">Min</th><th class="num">Max</th><th class="num">${last}</th>`).join('');
  /**
   * @param {'ing'|'nut'} target
   * @param {number} code
   */
  const row = (target, code) => {
    const cells = items.map((it) => {
      const r = target === 'ing' ? it.ings.find((g) => g.code === code) : it.nuts.find((n) => n.code === code);
      if (!r) return '<td class="off"></td><td class="off"></td><td class="off"></td>';
      const entry = (/** @type {'min'|'max'} */ f) => `<td class="ent"><input class="cell num" data-i="${it.i}" data-target="${target}" data-code="${code}" data-field="${f}" value="${esc(limitText(r[f]))}" aria-label="${f} ${code} formula ${it.i + 1}"></td>`;
      const result = target === 'ing'
        ? (/** @type {{ir: ?number}} */ (r).ir === null ? '' : fmt(/** @type {{ir: number}} */ (r).ir, 3))
        : fmt(/** @type {{value: number}} */ (r).value, 3);
      return entry('min') + entry('max') + `<td class="num res">${esc(result)}</td>`;
    }).join('');
    return `<tr data-row="${target}${code}"><td class="code">${code}</td><td class="nm">${esc(names.get((target === 'ing' ? 'i' : 'n') + code) || '')}</td>${cells}</tr>`;
  };
  const foot = (/** @type {string} */ label, /** @type {(it: MItem) => string} */ f, cls = '') =>
    `<tr class="foot ${cls}"><td></td><td class="nm">${esc(label)}</td>${items.map((it) => `<td colspan="3" class="num">${f(it)}</td>`).join('')}</tr>`;
  return `<table class="grid mb-grid">
    <thead><tr><th rowspan="2">Code</th><th rowspan="2">Ingredient / Nutrient</th>${head1}</tr><tr>${sub('IR %')}</tr></thead>
    <tbody>${v.ingOrder.map((c) => row('ing', c)).join('')}
      ${foot('IR total %', (it) => esc(fmtPrint(it.totalIR, 2)), 'total')}
      ${foot(`Cost / bag ${v.currency}`, (it) => esc(fmtPrint(it.costing.material, 2, { thousands: true })), 'cost')}
      <tr class="sep"><td colspan="${2 + 3 * items.length}">NUTRIENTS</td></tr>
      ${v.nutOrder.map((c) => row('nut', c)).join('')}
      ${foot('Message', (it) => `<span class="mb-status">${esc(it.status)}</span>`, 'status')}
      ${foot('Saved as', (it) => (it.savedAs ? `<span class="mb-file" title="${esc(it.savedAs)}">${esc(it.savedAt)} · ${esc(it.savedAs)}</span>` : (it.file ? `<span class="mb-file">${esc(it.file)}${it.needSave ? ' (formulated again)' : ''}</span>` : '')), 'saved')}
    </tbody></table>`;
}

/**
 * The text of the answer lines of Formulate All or Save All.
 * @param {MView} v
 * @param {MResult[]} results
 * @param {'formulate'|'save'} what
 */
function resultsText(v, results, what) {
  return results.map((r) => {
    const it = v.items[r.i];
    const name = it ? it.modelName || it.name : `Formula ${r.i + 1}`;
    if (!r.ok) return `${name}: ${r.message || 'failed'}`;
    if (what === 'save') return `${name}: saved as ${r.file}`;
    return `${name}: ${r.feasible ? 'formulated' : `not feasible (${r.violations || 0} limits broken)`}`;
  }).join('\n');
}

/**
 * The time Formulate All took, for the user.
 * @param {number} seconds
 */
function tookText(seconds) {
  if (!seconds) return '';
  return seconds < 1 ? `Formulated in ${(seconds * 1000).toFixed(1)} ms` : `Formulated in ${seconds.toFixed(2)} s`;
}

/**
 * The dialog of ADD FORMULA: the plant's models not yet in the multiblend.
 * @param {Array<{slot: number, name: string, code: string}>} models
 * @param {number[]} taken  slots already in
 */
function addHtml(models, taken) {
  const free = models.filter((m) => !taken.includes(m.slot));
  return `<div class="dialog-head"><span class="msg-icon info">${icon('plus', 26)}</span><h2>ADD FORMULA</h2></div>
    <div class="mb-pick">${free.length ? free.map((m) => `<label class="tick"><input type="radio" class="plain" name="mb-add" value="${m.slot}"> ${m.slot}. ${esc(m.name)} <small>${esc(m.code)}</small></label>`).join('')
    : '<p class="hint">Every formula model of the plant is in the Multiblend.</p>'}
    <label class="tick"><input type="checkbox" class="plain" data-role="saved"> Open its last saved formulation</label></div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="go" data-default>ADD</button>
    <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

/**
 * The dialog that fmodels opens for MULTIBLEND: the models to open together.
 * @param {Array<{slot: number, name: string, code: string, lastSaved?: string}>} models
 */
function pickHtml(models) {
  return `<div class="dialog-head"><span class="msg-icon info">${icon('blend', 26)}</span><h2>MULTIBLEND</h2></div>
    <p class="hint">Select the formula models to formulate side by side.</p>
    <div class="mb-pick">${models.map((m) => `<label class="tick"><input type="checkbox" class="plain" name="mb-slot" value="${m.slot}"> ${m.slot}. ${esc(m.name)} <small>${esc(m.code)}</small></label>`).join('')}
    <label class="tick"><input type="checkbox" class="plain" data-role="saved"> Open their last saved formulations</label></div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="go" data-default>OPEN</button>
    <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

export { STATES, frameHtml, gridHtml, resultsText, tookText, addHtml, pickHtml };
