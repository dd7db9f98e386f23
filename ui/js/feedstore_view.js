// The HTML of the Feed Store screens: the hub, the Formulation Store and the
// Analysis Store with their filters and preview, and the store navigation.

import { BAND, bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtPrint } from './numbers.js';

/**
 * @typedef {Object} StoreRow
 * @property {string} file
 * @property {string} name
 * @property {string} remarks
 * @property {string} date
 * @property {string} suffix
 * @property {number} [slot]
 * @property {boolean} [current]
 */

/**
 * @typedef {Object} StoreList  the answer of store/formulations or store/analyses
 * @property {string} plant
 * @property {string} folder
 * @property {Array<{slot: number, name: string, code: string, on: boolean}>} [models]
 * @property {string} search
 * @property {string} [month]
 * @property {string[]} [months]
 * @property {string} [year]
 * @property {boolean} current
 * @property {StoreRow[]} rows
 */

/**
 * @typedef {Object} PreviewData
 * @property {Array<{code: number, name: string, ir: ?number, weight: ?number}>} rows
 * @property {number} totalIR
 * @property {number} totalWeight
 */

const TITLES = { ration: 'FORMULATION STORE', analysis: 'ANALYSIS STORE' };

/** @param {string} label @param {string} act @param {string} ic @param {string} [cls] */
const button = (label, act, ic, cls = 'ghost') =>
  `<button type="button" class="btn ${cls}" data-act="${act}">${icon(ic, 22)} ${label}</button>`;

/**
 * The hub: the two stores and the current formulations print.
 * @param {string} folder
 */
function hubHtml(folder) {
  return bandHtml(`<div><h1>FEED STORE</h1><div class="sub">${esc(folder)}</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`) +
    `<div class="page-body"><section class="card store-hub"><h3 class="card-title"><span class="bar"></span>SAVED RATIONS</h3>
      <div class="store-hub-buttons">
        ${button('FORMULATION STORE', 'rations', 'flask', 'primary')}
        ${button('ANALYSIS STORE', 'analyses', 'analysis', 'primary')}
        ${button('CURRENT FORMULATIONS', 'cfp', 'print')}
      </div></section></div>`;
}

/**
 * One store: filters, the list of files, the preview and the actions.
 * @param {'ration'|'analysis'} kind
 * @param {StoreList} d
 * @param {{pick?: {label: string}}} how  with pick, the screen chooses a file for another screen
 */
function storeHtml(kind, d, how) {
  const filters = kind === 'ration'
    ? `<div class="store-models">${(d.models || []).map((m) =>
      `<label class="chip-tick"><input type="checkbox" data-slot="${m.slot}"${m.on ? ' checked' : ''}> ${esc(m.name)} <span class="muted">${esc(m.code)}</span></label>`).join('')}
        <button type="button" class="btn small ghost" data-act="all-on">ALL</button>
        <button type="button" class="btn small ghost" data-act="all-off">NONE</button></div>`
    : `<label>Month <select data-role="month">${(d.months || []).map((m) =>
      `<option${m === d.month ? ' selected' : ''}>${esc(m)}</option>`).join('')}</select></label>
       <label>Year <input data-role="year" size="6" value="${esc(d.year || '')}"></label>`;
  const actions = how.pick
    ? button(how.pick.label, 'pick', 'check', 'primary')
    : button('OPEN', 'open', 'folder', 'primary') + button('DELETE', 'delete', 'close', 'danger');
  return bandHtml(`<div><h1>${TITLES[kind]}</h1><div class="sub">${esc(d.plant)} · ${esc(d.folder)}</div></div>`,
    `<button type="button" class="btn on-navy" data-act="back">${icon('up', 22)} BACK</button>`) +
    `<div class="page-body store-page">
      <div class="store-filters card">
        <label>Search <input data-role="search" value="${esc(d.search || '')}" placeholder="name, remarks, date or tag"></label>
        ${filters}
        <label class="chip-tick"><input type="checkbox" data-role="current"${d.current ? ' checked' : ''}> Current only</label>
      </div>
      <div class="store-main">
        <section class="card store-list"><h3 class="card-title"><span class="bar"></span>${TITLES[kind]}
          <span class="right">${d.rows.length} file${d.rows.length === 1 ? '' : 's'}</span></h3>
          <div class="tbl-wrap">${rowsTable(d.rows)}</div>
          <div class="store-actions">${button('PREVIEW', 'preview', 'search')}${actions}</div>
        </section>
        <section class="card store-preview"><h3 class="card-title"><span class="bar"></span>PREVIEW</h3>
          <div class="tbl-wrap" data-role="preview"><p class="hint">Select a file and press PREVIEW.</p></div>
        </section>
      </div>
    </div>`;
}

/** @param {StoreRow[]} rows */
function rowsTable(rows) {
  if (!rows.length) return '<p class="hint">No saved file matches.</p>';
  return `<table class="grid store-rows"><thead><tr><th>Formula name</th><th>Remarks</th><th>Date</th><th>Tag</th><th>Current</th></tr></thead><tbody>` +
    rows.map((r, i) => `<tr data-i="${i}" tabindex="-1"><td><b>${esc(r.name)}</b></td><td>${esc(r.remarks)}</td><td>${esc(r.date)}</td>` +
      `<td>${esc(r.suffix)}</td><td>${r.current ? 'CURRENT' : ''}</td></tr>`).join('') + '</tbody></table>';
}

/** @param {PreviewData} p */
function previewHtml(p) {
  return `<table class="grid"><thead><tr><th>Code</th><th>Ingredient</th><th class="num">IR %</th><th class="num">Weight Kg</th></tr></thead><tbody>` +
    p.rows.map((r) => `<tr><td>${r.code}</td><td>${esc(r.name)}</td><td class="num">${fmtPrint(r.ir, 3)}</td><td class="num">${fmtPrint(r.weight, 2)}</td></tr>`).join('') +
    `<tr class="total"><td></td><td><b>TOTAL</b></td><td class="num"><b>${fmtPrint(p.totalIR, 3)}</b></td><td class="num"><b>${fmtPrint(p.totalWeight, 2)}</b></td></tr></tbody></table>`;
}

/**
 * The store navigation: which store a ration is chosen from.
 * @param {string} what  the place being chosen, e.g. "RATION 2"
 */
function storeNavHtml(what) {
  return bandHtml(`<div><h1>STORE NAVIGATION</h1><div class="sub">Choose ${esc(what)} from a store</div></div>`, '') +
    `<div class="page-body"><section class="card store-hub"><h3 class="card-title"><span class="bar"></span>${esc(what)}</h3>
      <div class="store-hub-buttons">
        ${button('FORMULATION STORE', 'rations', 'flask', 'primary')}
        ${button('ANALYSIS STORE', 'analyses', 'analysis', 'primary')}
        ${button('BACK', 'back', 'up')}
      </div></section></div>`;
}

export { BAND, hubHtml, storeHtml, previewHtml, storeNavHtml };
