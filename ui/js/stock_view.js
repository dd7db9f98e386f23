// The HTML of the stock projection and of the current formulations print
// workspace, and the pages of their prints. No DOM access.

import { BAND, bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtPrint, fmtTrim } from './numbers.js';

/**
 * @typedef {Object} StockSlot
 * @property {number} slot
 * @property {string} label
 * @property {string} name
 * @property {string} code
 * @property {?number} share
 * @property {string} file
 * @property {string} date
 * @property {string} source
 * @property {number} [batches]
 * @property {boolean} current  the projection counts the model's current ration
 */

/**
 * @typedef {Object} StockRow
 * @property {number} code
 * @property {string} name
 * @property {number} daily
 * @property {number} [stock]
 * @property {number} [days]
 * @property {number} demand
 * @property {number} [need]
 * @property {string} [category]
 */

/**
 * @typedef {Object} StockData  the answer of stock
 * @property {string} plant
 * @property {StockSlot[]} slots
 * @property {StockRow[]} rows
 * @property {?number} batch
 * @property {?number} bag
 * @property {?number} production
 * @property {?number} days
 * @property {string} demandHead
 * @property {number} [totalBatches]
 * @property {number} coverage  % of the production that models with a current ration share
 * @property {number} shares    the shares of all the plan's models added up
 * @property {string} [warning] why the projection does not count the whole production
 * @property {string} [status]
 */

/**
 * @typedef {Object} StockPrintData  the answer of stock/print
 * @property {string} plant
 * @property {StockRow[]} rows
 * @property {string} demandHead
 * @property {string} date
 * @property {StockSlot[]} slots  the plan the rows rest on
 * @property {?number} batch
 * @property {?number} bag
 * @property {?number} production
 * @property {number} [totalBatches]
 * @property {number} coverage
 * @property {string} [warning]
 */

/**
 * @typedef {Object} CfpPrintData  the answer of stock/cfpprint
 * @property {string} plant
 * @property {string} printDate
 * @property {Array<{slot: number, code: string, date: string, time: string, batch: number}>} cols
 * @property {Array<{code: number, name: string, category?: string, daily?: number, vals: Array<?number>}>} rows
 */

const kg = (/** @type {?number|undefined} */ v) => fmtPrint(v, 0, { thousands: true });
/** @param {string} field @param {?number} v @param {string} [more] */
const box = (field, v, more = '') => `<input class="cell" ${more} data-field="${field}" value="${fmtPrint(v, 3)}" size="8">`;
/** A percentage as the plan states it: up to two decimals. @param {number} v */
const pct = (v) => `${fmtTrim(v, 2)} %`;
/** What a plan row says of its current ration. @param {StockSlot} s */
const rationText = (s) => (s.current ? s.file : 'No current ration');

/** @param {StockData} d */
function stockHtml(d) {
  const setting = (/** @type {string} */ label, /** @type {string} */ field, /** @type {?number} */ v) =>
    `<label>${label} ${box(field, v, 'data-target="setting"')}</label>`;
  const slotRows = d.slots.map((s) => `<tr><td>${s.slot}</td><td><b>${esc(s.label)}</b></td>
      <td class="num">${box('', s.share, `data-target="share" data-slot="${s.slot}"`)}</td>
      <td>${s.current ? esc(s.file) : `<span class="${(s.share ?? 0) > 0 ? 'plan-missing' : 'muted'}" data-role="no-ration">${esc(rationText(s))}</span>`}</td><td>${esc(s.source)}</td>
      <td class="num">${fmtPrint(s.batches, 2)}</td>
      <td><button type="button" class="btn small ghost" data-act="choose" data-slot="${s.slot}">RATION ${s.slot}</button>
        ${s.file ? `<button type="button" class="btn small ghost" data-act="remove" data-slot="${s.slot}">REMOVE</button>` : ''}</td></tr>`).join('');
  const rows = d.rows.filter((r) => r.daily !== 0 || r.stock !== undefined).map((r) => `<tr><td>${r.code}</td><td>${esc(r.name.trim())}</td>
      <td class="num">${kg(r.daily)}</td><td class="num">${box('', r.stock ?? null, `data-target="stock" data-code="${r.code}"`)}</td>
      <td class="num">${fmtPrint(r.days, 1)}</td><td class="num">${kg(r.demand)}</td><td class="num"><b>${kg(r.need)}</b></td></tr>`).join('');
  return bandHtml(`<div><h1>STOCK PROJECTION</h1><div class="sub">${esc(d.plant)}</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`) +
    `<div class="page-body comp-page">
      <div class="card store-filters">
        ${setting('Batch Weight (Kg)', 'batch', d.batch)}${setting('Bag Weight (Kg)', 'bag', d.bag)}
        ${setting('Daily Production (bags)', 'production', d.production)}${setting('Demand Days', 'days', d.days)}
        <span>Batches per day: <b data-role="batches">${fmtPrint(d.totalBatches, 2)}</b></span>
        <button type="button" class="btn primary" data-act="print">${icon('print', 22)} PRINT</button>
      </div>
      ${d.warning ? `<div class="plan-warning" role="alert" data-role="plan-warning">${esc(d.warning)}</div>` : ''}
      <section class="card comp-nuts"><h3 class="card-title"><span class="bar"></span>RATION PLAN
        <span class="right" data-role="coverage">Covers ${pct(d.coverage)} of the production</span></h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Slot</th><th>Formula model</th><th class="num">Share %</th>
          <th>Current ration</th><th>Store</th><th class="num">Batches / day</th><th></th></tr></thead><tbody>${slotRows}</tbody></table></div>
      </section>
      <section class="card comp-ings"><h3 class="card-title"><span class="bar"></span>INGREDIENT STOCK
        <span class="right">${esc(d.demandHead)}</span></h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Ingredient</th><th class="num">Daily Kg</th>
          <th class="num">Stock Kg</th><th class="num">Days</th><th class="num">Demand Kg</th><th class="num">Need Kg</th></tr></thead>
          <tbody>${rows}</tbody></table></div>
      </section>
      <div class="status-bar">${esc(d.status || 'Choose the current ration of each formula model and type its share of the production.')}</div>
    </div>`;
}

/**
 * The stock print: the plan the projection rests on (its weights and
 * production, each formula model's share and current ration, and what it
 * leaves out), then the ingredient rows.
 * @param {StockPrintData} p
 * @returns {import('./print_view.js').PPage[]}
 */
function stockPrintPages(p) {
  /** @type {(text: string, align?: 'left'|'right') => import('./print_view.js').PCell} */
  const th = (text, align = 'left') => ({ text, bold: true, border: 'tbB', fill: '#E8EEF6', align });
  const right = /** @type {'right'} */ ('right');
  /** @type {import('./print_view.js').PRow[]} */
  const rows = [
    { height: 34, cells: [{ text: 'STOCK PROJECTION', bold: true, size: 14, colspan: 4 }, { text: p.date, align: 'right', colspan: 3 }] },
    { cells: [{ text: p.plant, colspan: 4 }, { text: p.demandHead, bold: true, align: 'right', colspan: 3 }] },
    ...planPrintRows(p),
    { height: 26, cells: [th('Code'), th('Ingredient'), th('Daily Kg', 'right'), th('Stock Kg', 'right'), th('Days', 'right'),
      th('Demand Kg', 'right'), th('Need Kg', 'right')] },
    ...p.rows.map((r) => ({ cells: [{ text: String(r.code), border: 'b' }, { text: r.name.trim(), border: 'b' },
      { text: kg(r.daily), align: right, border: 'b' }, { text: kg(r.stock), align: right, border: 'b' },
      { text: fmtPrint(r.days, 1), align: right, border: 'b' }, { text: kg(r.demand), align: right, border: 'b' },
      { text: kg(r.need), align: right, bold: true, border: 'b' }] })),
  ];
  if (!p.rows.length) rows.push({ cells: [{ text: 'No ingredient is consumed by the current rations.', italic: true, colspan: 7 }] });
  return [{ cols: [60, 260, 110, 110, 80, 120, 120], header: 'Stock projection', rows }];
}

/**
 * The plan block of the stock print: seven columns like the ingredient rows.
 * @param {StockPrintData} p
 * @returns {import('./print_view.js').PRow[]}
 */
function planPrintRows(p) {
  /** @type {(text: string, align?: 'left'|'right', colspan?: number) => import('./print_view.js').PCell} */
  const th = (text, align = 'left', colspan = 1) => ({ text, bold: true, border: 'tbB', fill: '#E8EEF6', align, colspan });
  const right = /** @type {'right'} */ ('right');
  const weights = [`Batch ${kg(p.batch)} Kg`, `Bag ${kg(p.bag)} Kg`, `Production ${kg(p.production)} bags a day`,
    `${fmtPrint(p.totalBatches, 2) || '—'} batches a day`].join(' · ');
  /** @type {import('./print_view.js').PRow[]} */
  const rows = [
    { height: 30, cells: [{ text: 'RATION PLAN', bold: true, size: 12, colspan: 2 }, { text: weights, align: right, colspan: 5 }] },
    { height: 24, cells: [th('Slot'), th('Formula model'), th('Share %', 'right'), th('Current ration', 'left', 3), th('Batches / day', 'right')] },
    ...p.slots.map((s) => ({ cells: [{ text: String(s.slot), border: 'b' }, { text: s.label, border: 'b' },
      { text: fmtPrint(s.share, 2), align: right, border: 'b' },
      { text: rationText(s).replace(/\.xlsx$/i, ''), size: 9, italic: !s.current, bold: !s.current && (s.share ?? 0) > 0, colspan: 3, border: 'b' },
      { text: fmtPrint(s.batches, 2), align: right, border: 'b' }] })),
    { cells: [{ text: `Covers ${pct(p.coverage)} of the production`, bold: true, colspan: 7 }] },
  ];
  // A print cell keeps to one line: the warning breaks after its first clause.
  const warning = p.warning ? p.warning.split(/(?<=:) /) : [];
  if (warning.length) {
    rows.push({ cells: [{ text: warning[0], bold: true, color: '#92400E', colspan: 7 }] });
    if (warning.length > 1) rows.push({ cells: [{ text: warning.slice(1).join(' '), color: '#92400E', colspan: 7 }] });
  }
  rows.push({ height: 14, cells: [{ text: '', colspan: 7 }] });
  return rows;
}

/**
 * The current formulations print workspace.
 * @param {{slots: StockSlot[], batch: ?number, bag: ?number}} c
 * @param {Set<number>} ticked
 */
function cfpHtml(c, ticked) {
  return bandHtml(`<div><h1>CURRENT FORMULATIONS</h1><div class="sub">The current rations side by side, Kg per batch</div></div>`,
    `<button type="button" class="btn on-navy" data-act="back">${icon('up', 22)} BACK</button>`) +
    `<div class="page-body comp-page">
      <div class="card store-filters">
        <label>Batch Weight (Kg) ${box('batch', c.batch)}</label><label>Bag Weight (Kg) ${box('bag', c.bag)}</label>
        <button type="button" class="btn primary" data-act="print">${icon('print', 22)} PRINT</button>
      </div>
      <section class="card comp-ings"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS</h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Print</th><th>Formula model</th><th>Current ration</th><th>Date</th></tr></thead><tbody>
        ${c.slots.map((s) => `<tr><td><input type="checkbox" data-slot="${s.slot}"${ticked.has(s.slot) ? ' checked' : ''}${s.file ? '' : ' disabled'}></td>
          <td><b>${esc(s.label)}</b></td><td>${esc(s.file)}</td><td>${esc(s.date)}</td></tr>`).join('')}</tbody></table></div>
      </section></div>`;
}

/**
 * @param {CfpPrintData} p
 * @param {?number} bag
 * @returns {import('./print_view.js').PPage[]}
 */
function cfpPrintPages(p, bag) {
  const n = p.cols.length;
  const right = /** @type {'right'} */ ('right');
  /** @type {(text: string, more?: Partial<import('./print_view.js').PCell>) => import('./print_view.js').PCell} */
  const th = (text, more = {}) => ({ text, bold: true, border: 'tbB', fill: '#E8EEF6', align: right, ...more });
  /** @type {import('./print_view.js').PRow[]} */
  const rows = [
    { height: 34, cells: [{ text: 'CURRENT FORMULATIONS', bold: true, size: 14, colspan: 2 }, { text: p.printDate, align: right, colspan: Math.max(n, 1) }] },
    { cells: [{ text: p.plant + (bag ? ` · Bag ${fmtPrint(bag, 3)} Kg` : ''), colspan: 2 + Math.max(n, 1) }] },
    { height: 24, cells: [th('Code', { align: 'left' }), th('Ingredient', { align: 'left' }), ...p.cols.map((c) => th(c.code))] },
    { cells: [{ text: '', colspan: 2 }, ...p.cols.map((c) => ({ text: c.date, align: right }))] },
    { cells: [{ text: 'Kg per batch', italic: true, colspan: 2 }, ...p.cols.map((c) => ({ text: `${c.time} · ${fmtPrint(c.batch, 0)} Kg`, align: right }))] },
    ...p.rows.map((r) => ({ cells: [{ text: String(r.code), border: 'b' }, { text: r.name.trim(), border: 'b' },
      ...r.vals.map((v) => ({ text: fmtPrint(v, 3), align: right, border: 'b' }))] })),
  ];
  rows.push({ cells: [{ text: 'Total', bold: true, colspan: 2, border: 't' },
    ...p.cols.map((_, k) => ({ text: fmtPrint(p.rows.reduce((s, r) => s + (r.vals[k] ?? 0), 0), 3), bold: true, align: right, border: 't' }))] });
  return [{ cols: [60, 260, ...p.cols.map(() => 110)], orientation: n > 5 ? 'landscape' : 'portrait', header: 'Current formulations', rows }];
}

export { BAND, stockHtml, stockPrintPages, cfpHtml, cfpPrintPages };
