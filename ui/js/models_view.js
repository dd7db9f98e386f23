// The formula-model library as HTML text: the models of the plant with their
// names, codes and market rates, and a cost profile (a model's or the plant's
// default) with its totals. No DOM access, so that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtGeneral, fmtPrint } from './numbers.js';

/** @typedef {import('./print_view.js').PPage} PPage */
/** @typedef {import('./print_view.js').PRow} PRow */

/**
 * @typedef {Object} ModelRow
 * @property {number} slot
 * @property {string} name
 * @property {string} code
 * @property {?number} rate
 * @property {string} rateDate
 */

/**
 * @typedef {Object} ModelsData
 * @property {ModelRow[]} models
 * @property {number} count
 * @property {number} freeSlot
 * @property {number} lastSlot
 * @property {string[]} captions  the 24 places of a cost profile
 * @property {string} currency
 */

/**
 * @typedef {Object} CostView
 * @property {Array<?number>} values  24 places
 * @property {number} foh  places 1 to 11
 * @property {number} admin  places 12 to 21
 * @property {number} [discount]  place 22: it comes off the selling price, it is no cost
 * @property {number} perBag  foh + admin: what a bag costs beside its material, as the costing window adds it up
 */

/** The header band. */
function modelsBandHtml() {
  return bandHtml('<div><h1>FORMULA MODELS</h1><div class="sub">Names, market rates and cost profiles of the plant\'s formula models</div></div>',
    `<button type="button" class="btn on-navy" data-act="print">${icon('print', 22)} PRINT</button>` +
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`);
}

/**
 * The models, the chosen one marked, and a row for a new model in the free slot.
 * Names, codes and rates are entry cells.
 * @param {ModelsData} d
 * @param {number} slot  the chosen model
 */
function modelsTableHtml(d, slot) {
  const cur = d.currency ? ` (${esc(d.currency)})` : '';
  const named = d.models.filter((m) => m.name.trim());
  const rows = named.map((m) => `<tr class="pickable${m.slot === slot ? ' sel' : ''}" data-slot="${m.slot}">
    <td class="code"><span class="slot-badge">${m.slot}</span></td>
    <td class="mname"><input class="cell text" data-field="name" data-slot="${m.slot}" value="${esc(m.name.trim())}" spellcheck="false"></td>
    <td><input class="cell text short" data-field="code" data-slot="${m.slot}" value="${esc(m.code.trim())}" spellcheck="false"></td>
    <td class="num"><input class="cell" data-field="rate" data-slot="${m.slot}" value="${esc(fmtGeneral(m.rate))}"></td>
    <td class="date">${esc(m.rateDate)}</td></tr>`).join('');
  const fresh = `<tr class="new-model" data-slot="${d.freeSlot}"><td class="code"><span class="slot-badge">${d.freeSlot}</span></td>
    <td class="mname"><input class="cell text plain-new" data-field="name" data-slot="${d.freeSlot}" value="" placeholder="New formula model" spellcheck="false"></td>
    <td><input class="cell text short" data-field="code" data-slot="${d.freeSlot}" value="" placeholder="Code" spellcheck="false"></td>
    <td></td><td></td></tr>`;
  return `<div class="tbl-wrap"><table class="grid models-lib"><thead><tr><th>Slot</th><th>Formula name</th><th>Code</th>
    <th class="num">Market rate${cur}</th><th>Rate date</th></tr></thead><tbody>${rows}${fresh}</tbody></table></div>`;
}

/**
 * A cost profile: the 24 places as entry cells under their captions, the
 * overhead and admin places totalled per bag; the discount stands apart, as
 * the costing window deducts it from the selling price.
 * @param {CostView} c
 * @param {string[]} captions
 * @param {string} currency
 */
function costHtml(c, captions, currency) {
  /** @param {number} i */
  const row = (i) => `<tr><td class="cap">${esc(captions[i] || `Place ${i + 1}`)}</td>
    <td class="num"><input class="cell" data-field="cost" data-index="${i}" value="${esc(fmtGeneral(c.values[i]))}"></td></tr>`;
  /** @param {string} label @param {number} v */
  const total = (label, v) => `<tr class="total"><td>${label}</td><td class="num">${esc(currency)} ${fmtPrint(v, 2, { thousands: true })}</td></tr>`;
  const range = (/** @type {number} */ a, /** @type {number} */ b) => Array.from({ length: b - a }, (_, k) => row(a + k)).join('');
  return `<div class="tbl-wrap"><table class="grid cost-profile"><tbody>
    <tr class="section"><td colspan="2">FACTORY OVERHEADS PER BAG</td></tr>${range(0, 11)}${total('Total Factory Overheads', c.foh)}
    <tr class="section"><td colspan="2">ADMIN &amp; SELLING COST PER BAG</td></tr>${range(11, 21)}${total('Total Admin &amp; Selling Cost', c.admin)}
    <tr class="section"><td colspan="2">DEDUCTED FROM THE SELLING PRICE</td></tr>${range(21, 22)}
    <tr class="section"><td colspan="2">WEIGHTS</td></tr>${range(22, 24)}
    ${total('Overheads per bag (factory + admin &amp; selling)', c.perBag)}</tbody></table></div>`;
}

/**
 * The formula-model print: the plant's models with their codes and market
 * rates, then the plant's default cost profile with its totals, on one page.
 * @param {ModelsData} d
 * @param {CostView} def  the plant's default cost profile
 * @param {string} today
 * @returns {PPage[]}
 */
function modelsPrintPages(d, def, today) {
  const cur = d.currency ? ` (${d.currency})` : '';
  const money = (/** @type {?number} */ v) => fmtPrint(v, 2, { thousands: true });
  /** @type {(text: string) => import('./print_view.js').PCell} */
  const th = (text) => ({ text, bold: true, border: 'tbB', fill: '#E8EEF6' });
  const named = d.models.filter((m) => m.name.trim());
  /** @type {PRow[]} */
  const rows = [
    { height: 34, cells: [{ text: 'FORMULA MODELS', bold: true, size: 14, colspan: 4 }, { text: today, align: 'right', colspan: 1 }] },
    { height: 10, cells: [{ colspan: 5 }] },
    { height: 26, cells: [{ ...th('Slot'), align: 'center' }, th('Formula model'), th('Code'),
      { ...th(`Market rate${cur}`), align: 'right' }, { ...th('Rate date'), align: 'center' }] },
    ...named.map((m, j) => {
      const fill = j % 2 ? '#F6F9FC' : undefined;
      return { cells: [{ text: String(m.slot), align: /** @type {'center'} */ ('center'), border: 'b', fill },
        { text: m.name.trim(), border: 'b', fill }, { text: m.code.trim(), border: 'b', fill },
        { text: money(m.rate), align: /** @type {'right'} */ ('right'), border: 'b', fill },
        { text: m.rateDate, align: /** @type {'center'} */ ('center'), border: 'b', fill }] };
    }),
  ];
  if (!named.length) rows.push({ cells: [{ text: 'This plant has no formula models yet.', italic: true, colspan: 5, align: 'center' }] });
  rows.push({ height: 16, cells: [{ colspan: 5 }] },
    { height: 26, cells: [{ text: 'DEFAULT COST PROFILE', bold: true, size: 12, colspan: 5, border: 'B' }] });
  d.captions.forEach((caption, i) => {
    const v = def.values[i] ?? null;
    rows.push({ cells: [{ text: caption, colspan: 3, border: 'b' },
      { text: i >= 22 ? fmtPrint(v, 0, { thousands: true }) + (v === null ? '' : ' kg') : money(v), align: 'right', colspan: 2, border: 'b' }] });
  });
  for (const [label, v] of /** @type {Array<[string, number]>} */ ([['Factory overheads per bag', def.foh],
    ['Admin & selling per bag', def.admin], ['Discount / commission per bag', def.discount ?? 0],
    ['Overheads per bag (factory + admin & selling)', def.perBag]])) {
    rows.push({ cells: [{ text: label + cur, bold: true, colspan: 3, border: 't' }, { text: money(v), bold: true, align: 'right', colspan: 2, border: 't' }] });
  }
  return [{ cols: [60, 300, 140, 150, 120], header: 'Formula models', rows }];
}

export { modelsBandHtml, modelsTableHtml, costHtml, modelsPrintPages };
