// The price-list screen as HTML text: the lists of the plant with their marks,
// the prices of one list as entry cells, the comparison of all lists, and the
// pages of the price-list print. No DOM access, so that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtGeneral, fmtPrint } from './numbers.js';

/** @typedef {import('./print_view.js').PPage} PPage */
/** @typedef {import('./print_view.js').PRow} PRow */

/**
 * @typedef {Object} PriceList  a list of the plant; the last one of the answer is the new list (name empty)
 * @property {number} k        position, 0-based
 * @property {string} name
 * @property {boolean} inUse
 * @property {boolean} compare
 * @property {boolean} noGST
 */

/**
 * @typedef {Object} PricesData
 * @property {PriceList[]} lists
 * @property {string} active   the name of the list in use, empty when none
 * @property {string} currency
 */

/**
 * @typedef {Object} PriceRow
 * @property {number} code
 * @property {string} name
 * @property {?number} wo     the price without GST
 * @property {?number} gst    GST % of the list, null when none
 * @property {?number} inc    the price as stored, GST included
 * @property {string} date
 */

/**
 * @typedef {Object} PriceCompare
 * @property {string[]} lists
 * @property {Array<{code: number, name: string, prices: Array<?number>}>} rows
 */

/**
 * @typedef {Object} PricePrint
 * @property {string} list
 * @property {number} option
 * @property {Array<{code: number, name: string, rate: ?number, date: string, selected: boolean}>} rows
 */

/** The print options, by number. */
const PRINT_OPTIONS = [
  { option: 1, label: 'All ingredients' },
  { option: 2, label: 'Ingredients with a rate only' },
  { option: 3, label: 'Ingredients selected for formulation only' },
];

/** @param {string} name */
function shown(name) {
  return name.trim() !== '';
}

/**
 * The header band; the button goes back where the screen was opened from.
 * @param {PricesData} d
 * @param {boolean} fromDashboard
 */
function pricesBandHtml(d, fromDashboard) {
  return bandHtml(
    `<div><h1>INGREDIENT PRICES</h1><div class="sub">${d.active
      ? `Price list in use: <b>${esc(d.active)}</b>` : 'No price list in use'}</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${fromDashboard
      ? `${icon('flask', 22)} BACK TO FORMULATION` : `${icon('home', 22)} HOME`}</button>`);
}

/**
 * The lists of the plant, the chosen one marked; the last entry is the place
 * for a new list.
 * @param {PriceList[]} lists
 * @param {number} k  the chosen position
 */
function listsHtml(lists, k) {
  return lists.map((l) => {
    const marks = [l.inUse ? '<span class="badge ok">IN USE</span>' : '',
      l.compare ? '<span class="badge wait">COMPARE</span>' : '',
      l.noGST ? '<span class="badge plain">NO GST</span>' : ''].join('');
    return `<div class="pl-row${l.k === k ? ' sel' : ''}${shown(l.name) ? '' : ' new'}" data-k="${l.k}">
      <span class="slot-badge">${l.k + 1}</span>
      <span class="pl-name">${shown(l.name) ? esc(l.name) : `${icon('plus', 18)} New price list`}</span>
      <span class="pl-marks">${marks}</span></div>`;
  }).join('');
}

/**
 * The controls under the lists for the chosen list: its name, the marks and the
 * actions. A new list can only be named.
 * @param {PriceList} l
 */
function listToolsHtml(l) {
  const named = shown(l.name);
  const dis = named ? '' : ' disabled';
  return `<div class="pl-name-row"><input class="entry plain" data-role="list-name" maxlength="60" spellcheck="false"
      placeholder="Name of the new list" value="${esc(l.name)}">
    <button type="button" class="btn primary small" data-act="name">${named ? 'RENAME' : 'NAME'}</button></div>
    <div class="pl-ticks">
      <label class="tick"><input type="checkbox" data-act="compare"${l.compare ? ' checked' : ''}${dis}> Compare in costing</label>
      <label class="tick"><input type="checkbox" data-act="nogst"${l.noGST ? ' checked' : ''}${dis}> No GST</label>
    </div>
    <div class="pl-acts">
      <button type="button" class="btn ${l.inUse ? 'green' : 'ghost'} small" data-act="use"${named && !l.inUse ? '' : ' disabled'}>
        ${icon('check', 18)} ${l.inUse ? 'IN USE' : 'SET IN USE'}</button>
      <button type="button" class="btn ghost small" data-act="copy"${dis}>${icon('plus', 18)} COPY</button>
      <button type="button" class="btn ghost small danger-text" data-act="delete"${named && !l.inUse ? '' : ' disabled'}>${icon('close', 18)} DELETE</button>
    </div>`;
}

/** A figure for an entry cell: as stored, without trailing zeros. @param {?number} v */
function cellValue(v) {
  return fmtGeneral(v);
}

/**
 * The prices of one list: price with GST and GST % typed, the rate without
 * GST shown. A new list shows how to begin instead.
 * @param {PriceRow[]} rows
 * @param {PriceList} l
 * @param {string} currency
 */
function pricesHtml(rows, l, currency) {
  if (!shown(l.name)) {
    return `<div class="tool-empty">${icon('tag', 26)}<span>Type a name for the new price list and press NAME; its prices can then be typed here.</span></div>`;
  }
  if (!rows.length) return `<div class="tool-empty">${icon('info', 26)}<span>The database has no ingredients yet.</span></div>`;
  const cur = currency ? ` (${esc(currency)})` : '';
  return `<div class="tbl-wrap"><table class="grid prices"><thead><tr><th>Code</th><th>Ingredient</th>
    <th class="num">Price incl. GST${cur}</th><th class="num">GST %</th><th class="num">Rate without GST${cur}</th><th>Date</th></tr></thead>
    <tbody>${rows.map((r) => priceRowHtml(r, l)).join('')}</tbody></table></div>`;
}

/** @param {PriceRow} r @param {PriceList} l */
function priceRowHtml(r, l) {
  return `<tr data-code="${r.code}"><td class="code">${r.code}</td><td class="name">${esc(r.name)}</td>
    <td class="num"><input class="cell wide" data-field="inc" data-code="${r.code}" value="${esc(cellValue(r.inc))}"></td>
    <td class="num"><input class="cell" data-field="gst" data-code="${r.code}" value="${esc(cellValue(r.gst))}"${l.noGST
      ? ' disabled title="This list has no GST"' : ''}></td>
    <td class="num wo">${fmtPrint(r.wo, 2, { thousands: true })}</td><td class="date">${esc(r.date)}</td></tr>`;
}

/**
 * All named lists side by side, price with GST; a missing price is blank.
 * @param {PriceCompare} c
 */
function compareHtml(c) {
  if (!c.lists.length) return `<div class="tool-empty">${icon('info', 26)}<span>There are no price lists to compare yet.</span></div>`;
  return `<div class="tbl-wrap"><table class="grid compare"><thead><tr><th>Code</th><th>Ingredient</th>
    ${c.lists.map((n) => `<th class="num" title="${esc(n)}">${esc(n.trim())}</th>`).join('')}</tr></thead>
    <tbody>${c.rows.map((r) => `<tr><td class="code">${r.code}</td><td class="name">${esc(r.name)}</td>
      ${c.lists.map((_, i) => `<td class="num">${fmtPrint(r.prices[i] ?? null, 2, { thousands: true })}</td>`).join('')}</tr>`).join('')}
    </tbody></table></div>`;
}

/** The PRINT dialog: the three options, the given one chosen. @param {number} option */
function printChoiceDialogHtml(option) {
  return `<div class="dialog-head"><span class="msg-icon info">${icon('print', 26)}</span><div><h2>PRINT PRICE LIST</h2></div></div>
    <div class="form">${PRINT_OPTIONS.map((o) => `<label class="tick"><input type="radio" name="price-print" value="${o.option}"${
      o.option === option ? ' checked' : ''}> ${esc(o.label)}</label>`).join('')}</div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="print">PRINT</button>
    <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

/**
 * The rows that an option prints: 1 all, 2 those with a rate, 3 those selected
 * for formulation.
 * @param {PricePrint['rows']} rows
 * @param {number} option
 */
function printRows(rows, option) {
  if (option === 2) return rows.filter((r) => typeof r.rate === 'number');
  if (option === 3) return rows.filter((r) => r.selected);
  return rows;
}

/** Rows of ingredients on one printed page. */
const PRINT_ROWS_PER_PAGE = 44;

/**
 * The price-list print: a title, the list and the option, then a table of
 * code, ingredient, rate and date, continued over as many pages as it needs.
 * @param {PricePrint} p
 * @param {number} option
 * @param {string} currency
 * @param {string} today
 * @returns {PPage[]}
 */
function pricePrintPages(p, option, currency, today) {
  const rows = printRows(p.rows, option);
  const label = PRINT_OPTIONS.find((o) => o.option === option)?.label || PRINT_OPTIONS[0].label;
  /** @type {PRow} */
  const head = { height: 26, cells: [
    { text: 'Code', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'center' },
    { text: 'Ingredient', bold: true, border: 'tbB', fill: '#E8EEF6' },
    { text: `Rate${currency ? ' (' + currency + ')' : ''}`, bold: true, border: 'tbB', fill: '#E8EEF6', align: 'right' },
    { text: 'Date', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'center' }] };
  /** @type {PPage[]} */
  const pages = [];
  for (let i = 0; i === 0 || i < rows.length; i += PRINT_ROWS_PER_PAGE) {
    const part = rows.slice(i, i + PRINT_ROWS_PER_PAGE);
    const n = pages.length + 1;
    const total = Math.max(1, Math.ceil(rows.length / PRINT_ROWS_PER_PAGE));
    /** @type {PRow[]} */
    const body = part.map((r, j) => ({ cells: [
      { text: String(r.code), align: 'center', border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
      { text: r.name, border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
      { text: fmtPrint(r.rate, 2, { thousands: true }), align: 'right', border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
      { text: r.date, align: 'center', border: 'b', fill: j % 2 ? '#F6F9FC' : undefined }] }));
    if (!rows.length) body.push({ cells: [{ text: 'No ingredient matches this choice.', italic: true, colspan: 4, align: 'center' }] });
    pages.push({
      cols: [70, 380, 150, 130],
      header: `Page ${n} of ${total}`,
      rows: [
        { height: 34, cells: [{ text: 'INGREDIENT PRICE LIST', bold: true, size: 14, colspan: 4 }] },
        { height: 24, cells: [{ text: `Price list: ${p.list}`, bold: true, colspan: 2 }, { text: today, colspan: 2, align: 'right' }] },
        { height: 24, cells: [{ text: label, italic: true, colspan: 4, color: '#444' }] },
        { height: 10, cells: [{ colspan: 4 }] },
        head, ...body],
    });
  }
  return pages;
}

/**
 * The comparison print: every named list side by side, landscape, continued
 * over as many pages as the ingredients need, the heading on each page.
 * @param {PriceCompare} c
 * @param {string} currency
 * @param {string} today
 * @returns {PPage[]}
 */
function comparePrintPages(c, currency, today) {
  const n = c.lists.length;
  const span = n + 2;
  /** @type {PRow} */
  const head = { height: 30, cells: [
    { text: 'Code', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'center' },
    { text: 'Ingredient', bold: true, border: 'tbB', fill: '#E8EEF6' },
    ...c.lists.map((name) => ({ text: name.trim(), bold: true, border: 'tbB', fill: '#E8EEF6', align: /** @type {'right'} */ ('right') }))] };
  const perPage = 30;
  const total = Math.max(1, Math.ceil(c.rows.length / perPage));
  /** @type {PPage[]} */
  const pages = [];
  for (let i = 0; i === 0 || i < c.rows.length; i += perPage) {
    /** @type {PRow[]} */
    const body = c.rows.slice(i, i + perPage).map((r, j) => {
      const fill = j % 2 ? '#F6F9FC' : undefined;
      return { cells: [{ text: String(r.code), align: /** @type {'center'} */ ('center'), border: 'b', fill },
        { text: r.name.trim(), border: 'b', fill },
        ...r.prices.map((v) => ({ text: fmtPrint(v ?? null, 2, { thousands: true }), align: /** @type {'right'} */ ('right'), border: 'b', fill }))] };
    });
    if (!n) body.push({ cells: [{ text: 'There are no price lists to compare yet.', italic: true, colspan: span, align: 'center' }] });
    pages.push({
      orientation: 'landscape',
      cols: [60, 260, ...c.lists.map(() => 120)],
      header: `Page ${pages.length + 1} of ${total}`,
      rows: [
        { height: 34, cells: [{ text: 'PRICE LIST COMPARISON', bold: true, size: 14, colspan: span }] },
        { height: 24, cells: [{ text: `Prices including GST${currency ? ' (' + currency + ')' : ''}`, italic: true, colspan: Math.max(1, span - 1) },
          { text: today, align: 'right' }] },
        { height: 10, cells: [{ colspan: span }] },
        head, ...body],
    });
  }
  return pages;
}

export {
  comparePrintPages, PRINT_OPTIONS, pricesBandHtml, listsHtml, listToolsHtml, pricesHtml, priceRowHtml, compareHtml, printChoiceDialogHtml,
  printRows, pricePrintPages,
};
