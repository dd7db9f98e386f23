// The HTML of the ration comparison screens and the pages of its print: the
// three places being chosen, and the rations side by side with their costs,
// price, margin, nutrients and ingredients. No DOM access.

import { BAND, bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtPrint } from './numbers.js';

/**
 * @typedef {Object} CompSetup
 * @property {Array<{loaded: boolean, kind: string, name: string, remarks: string, date: string}>} rations
 * @property {number} ready
 * @property {string} folder
 */

/**
 * @typedef {Object} RView
 * @property {boolean} shown
 * @property {string} kind
 * @property {string} name
 * @property {string} remarks
 * @property {string} date
 * @property {?number} material
 * @property {?number} foh
 * @property {?number} price
 * @property {?number} margin  price - material - foh: the savings of the dashboard
 * @property {number} totalIR
 * @property {number} totalWeight
 * @property {number} totalCost
 * @property {?number} [overheads]  factory overheads and admin & selling, from the file's costing table
 * @property {?number} [total]  material + overheads: the total cost per bag of the costing window
 * @property {string[]} [missing]  ingredients in the mix that today's list has no price for
 * @property {boolean} [repriced]  today's prices differ from those the file was saved with
 * @property {string} [savedList]  the price list the file was saved with
 */

/**
 * @typedef {Object} CompCell
 * @property {?number} ir
 * @property {?number} weight
 * @property {?number} cost
 * @property {number} index
 */

/**
 * @typedef {Object} CompData  the answer of comparison/view
 * @property {RView[]} rations
 * @property {Array<{code: number, name: string, rate: ?number, used: boolean, r: Array<?CompCell>}>} ings
 * @property {Array<{code: number, name: string, unit: string, v: Array<?number>}>} nuts
 * @property {string} profile
 * @property {string} priceList
 * @property {number} batch
 * @property {number} bag
 * @property {string} currency
 * @property {string} [status]
 */

/** @param {CompSetup} s */
function setupHtml(s) {
  const place = (/** @type {CompSetup['rations'][number]} */ r, /** @type {number} */ i) => `
    <section class="card comp-place${r.loaded ? ' loaded' : ''}"><h3 class="card-title"><span class="bar"></span>RATION ${i + 1}
      <span class="right">${r.loaded ? (r.kind === 'analysis' ? 'Analysis' : 'Formulation') : 'Not selected'}</span></h3>
      <div class="comp-place-body">${r.loaded
    ? `<div class="comp-name">${esc(r.name)}</div><div class="muted">${esc(r.remarks)}</div><div class="muted">${esc(r.date)}</div>`
    : '<p class="hint">Choose a saved ration or analysis from the Feed Store.</p>'}</div>
      <div class="store-actions">
        <button type="button" class="btn ghost" data-act="choose" data-n="${i + 1}">${icon('store', 22)} RATION ${i + 1}</button>
        ${r.loaded ? `<button type="button" class="btn ghost" data-act="remove" data-n="${i + 1}">${icon('close', 22)} REMOVE</button>` : ''}
      </div></section>`;
  return bandHtml(`<div><h1>FORMULA COMPARISON</h1><div class="sub">Up to three saved rations side by side</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`) +
    `<div class="page-body"><div class="comp-places">${s.rations.map(place).join('')}</div>
      <div class="store-actions">
        <button type="button" class="btn ghost" data-act="new">${icon('reset', 22)} NEW COMPARISON</button>
        <button type="button" class="btn primary" data-act="compare"${s.ready >= 2 ? '' : ' disabled'}>${icon('compare', 22)} COMPARE SELECTED RATIONS</button>
      </div></div>`;
}

const money = (/** @type {?number|undefined} */ v) => fmtPrint(v, 2, { thousands: true });

/**
 * What the user needs to know before reading the costs: which rations are
 * priced at today's list rather than at the prices they were saved with, and
 * which lack a price today (those have no total and no savings).
 * @param {CompData} v
 * @returns {string[]}
 */
function compNotes(v) {
  const today = v.priceList || 'No price list in use';
  /** @type {string[]} */
  const notes = [];
  v.rations.forEach((r, k) => {
    if (!r.shown) return;
    if (r.repriced) {
      notes.push(`Ration ${k + 1} is re-priced at today's list ${today}` +
        (r.savedList && r.savedList !== v.priceList ? `; it was saved with ${r.savedList}.` : '; its saved prices differ.'));
    }
    if (r.missing && r.missing.length) {
      notes.push(`Ration ${k + 1}: ${today} has no price for ${r.missing.join(', ')}; no total cost and no savings are shown.`);
    }
  });
  return notes;
}

/**
 * @param {CompData} v
 * @param {Array<{code: number, name: string, on: boolean}>} all  the nutrients that can be chosen
 */
function compareHtml(v, all) {
  const shown = v.rations.map((r, k) => ({ r, k })).filter((x) => x.r.shown);
  const head = shown.map(({ r, k }) => `<th colspan="3" class="comp-head">RATION ${k + 1}: ${esc(r.name)}<div class="muted">${esc(r.date)}</div></th>`).join('');
  const sub = shown.map(() => '<th class="num">IR %</th><th class="num">Kg</th><th class="num">Cost</th>').join('');
  const ingRows = v.ings.map((g) => `<tr><td>${g.code}</td><td>${esc(g.name.trim())}</td><td class="num">${fmtPrint(g.rate, 2)}</td>` +
    shown.map(({ k }) => {
      const c = g.r[k];
      if (!c) return '<td></td><td></td><td></td>';
      return `<td class="num"><input class="cell" data-field="ir" data-n="${k + 1}" data-index="${c.index}" value="${fmtPrint(c.ir, 3)}" size="6"></td>` +
        `<td class="num">${fmtPrint(c.weight, 2)}</td><td class="num">${money(c.cost)}</td>`;
    }).join('') + '</tr>').join('');
  const line = (/** @type {string} */ label, /** @type {(r: RView, k: number) => string} */ cell) =>
    `<tr class="total"><td></td><td><b>${label}</b></td><td></td>${shown.map(({ r, k }) => `<td colspan="3" class="num">${cell(r, k)}</td>`).join('')}</tr>`;
  const totals = line('TOTAL', (r) => `${fmtPrint(r.totalIR, 3)} % · ${fmtPrint(r.totalWeight, 2)} Kg`) +
    line(`Material cost per bag ${esc(v.currency)}`, (r) => money(r.material)) +
    line('Overheads per bag (factory + admin &amp; selling)', (r) => money(r.overheads)) +
    line('Total cost per bag', (r) => `<b>${money(r.total)}</b>`) +
    line('Overheads, discount &amp; output GST per bag', (r) => money(r.foh)) +
    line('Price per bag', (r, k) => `<input class="cell" data-field="price" data-n="${k + 1}" value="${fmtPrint(r.price, 2)}" size="10">`) +
    line('Savings per bag (after discount &amp; output GST)', (r) => `<b>${money(r.margin)}</b>`);
  const notes = compNotes(v);
  const nutRows = v.nuts.map((n) => `<tr><td>${n.code}</td><td>${esc(n.name)}</td><td>${esc(n.unit)}</td>` +
    shown.map(({ k }) => `<td class="num">${fmtPrint(n.v[k], 3)}</td>`).join('') +
    `<td><button type="button" class="btn small ghost" data-act="nut-off" data-code="${n.code}">${icon('close', 16)}</button></td></tr>`).join('');
  return bandHtml(`<div><h1>RATION COMPARISON</h1><div class="sub">${esc(v.profile)} · ${esc(v.priceList || 'No price list in use')}</div></div>`,
    `<button type="button" class="btn on-navy" data-act="back">${icon('up', 22)} BACK</button>`) +
    `<div class="page-body comp-page">
      <div class="card store-filters">
        <label>Batch Weight (Kg) <input class="cell" data-field="batch" value="${fmtPrint(v.batch, 3)}" size="8"></label>
        <label>Bag Weight (Kg) <input class="cell" data-field="bag" value="${fmtPrint(v.bag, 3)}" size="6"></label>
        <button type="button" class="btn primary" data-act="print">${icon('print', 22)} PRINT</button>
      </div>
      <section class="card comp-ings"><h3 class="card-title"><span class="bar"></span>RATION COMPARISON</h3>
        ${notes.length ? `<div class="comp-notes">${notes.map((n) => `<p>${icon('info', 18)} ${esc(n)}</p>`).join('')}</div>` : ''}
        <div class="tbl-wrap"><table class="grid"><thead><tr><th></th><th></th><th></th>${head}</tr>
          <tr><th>Code</th><th>Ingredient</th><th class="num">Rate</th>${sub}</tr></thead>
          <tbody>${ingRows}${totals}</tbody></table></div></section>
      <section class="card comp-nuts"><h3 class="card-title"><span class="bar"></span>NUTRIENTS
        <span class="right"><select data-role="nut-add"><option value="">Add a nutrient…</option>${all.filter((n) => !n.on)
    .map((n) => `<option value="${n.code}">${esc(n.name)}</option>`).join('')}</select></span></h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Nutrient</th><th>Unit</th>
          ${shown.map(({ k }) => `<th class="num">RATION ${k + 1}</th>`).join('')}<th></th></tr></thead><tbody>${nutRows}</tbody></table></div>
      </section>
      <div class="status-bar">${esc(v.status || 'Type a price, an inclusion rate or a weight to compare; the files stay as they are.')}</div>
    </div>`;
}

/**
 * The print of the comparison: the rations side by side, then the nutrients.
 * @param {CompData} v
 * @param {string} today
 * @returns {import('./print_view.js').PPage[]}
 */
function compPrintPages(v, today) {
  const shown = v.rations.map((r, k) => ({ r, k })).filter((x) => x.r.shown);
  const span = 3 + shown.length * 3;
  /** @type {(text: string, more?: Partial<import('./print_view.js').PCell>) => import('./print_view.js').PCell} */
  const th = (text, more = {}) => ({ text, bold: true, border: 'tbB', fill: '#E8EEF6', ...more });
  /** @type {import('./print_view.js').PRow[]} */
  const rows = [
    { height: 34, cells: [{ text: 'RATION COMPARISON', bold: true, size: 14, colspan: span - 2 }, { text: today, align: 'right', colspan: 2 }] },
    { cells: [{ text: `Batch ${fmtPrint(v.batch, 3)} Kg · Bag ${fmtPrint(v.bag, 3)} Kg · ${v.profile} · ${v.priceList}`, colspan: span }] },
    { height: 26, cells: [th('', { colspan: 3 }), ...shown.map(({ r, k }) => th(`RATION ${k + 1}: ${r.name}`, { colspan: 3, align: 'center' }))] },
    { height: 24, cells: [th('Code'), th('Ingredient'), th('Rate', { align: 'right' }),
      ...shown.flatMap(() => [th('IR %', { align: 'right' }), th('Kg', { align: 'right' }), th('Cost', { align: 'right' })])] },
    ...v.ings.map((g) => ({ cells: [{ text: String(g.code), border: 'b' }, { text: g.name.trim(), border: 'b' },
      { text: fmtPrint(g.rate, 2), align: /** @type {'right'} */ ('right'), border: 'b' },
      ...shown.flatMap(({ k }) => {
        const c = g.r[k];
        return [{ text: c ? fmtPrint(c.ir, 3) : '', align: /** @type {'right'} */ ('right'), border: 'b' },
          { text: c ? fmtPrint(c.weight, 2) : '', align: /** @type {'right'} */ ('right'), border: 'b' },
          { text: c ? money(c.cost) : '', align: /** @type {'right'} */ ('right'), border: 'b' }];
      })] })),
  ];
  for (const [label, f] of /** @type {Array<[string, (r: RView) => string]>} */ ([
    ['Total', (r) => `${fmtPrint(r.totalIR, 3)} % · ${fmtPrint(r.totalWeight, 2)} Kg`],
    [`Material cost ${v.currency}`, (r) => money(r.material)], ['Overheads (factory + admin & selling)', (r) => money(r.overheads)],
    ['Total cost', (r) => money(r.total)], ['Overheads, discount & output GST', (r) => money(r.foh)],
    ['Price', (r) => money(r.price)], ['Savings (after discount & output GST)', (r) => money(r.margin)]])) {
    rows.push({ cells: [{ text: label, bold: true, colspan: 3, border: 't' },
      ...shown.map(({ r }) => ({ text: f(r), bold: true, align: /** @type {'right'} */ ('right'), colspan: 3, border: 't' }))] });
  }
  for (const note of compNotes(v)) rows.push({ cells: [{ text: note, italic: true, colspan: span }] });
  if (v.nuts.length) {
    rows.push({ height: 16, cells: [{ colspan: span }] },
      { height: 24, cells: [th('Nutrient', { colspan: 2 }), th('Unit'), ...shown.map(({ k }) => th(`RATION ${k + 1}`, { colspan: 3, align: 'right' }))] },
      ...v.nuts.map((n) => ({ cells: [{ text: n.name, colspan: 2, border: 'b' }, { text: n.unit, border: 'b' },
        ...shown.map(({ k }) => ({ text: fmtPrint(n.v[k], 3), align: /** @type {'right'} */ ('right'), colspan: 3, border: 'b' }))] })));
  }
  return [{ cols: [50, 220, 70, ...shown.flatMap(() => [70, 80, 90])], orientation: 'landscape', header: 'Ration comparison', rows }];
}

export { BAND, setupHtml, compareHtml, compNotes, compPrintPages };
