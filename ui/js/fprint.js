// The printed forms of a formulation, as page models for the print frame: the
// Production, Costing and Nutrition sheets of the print choice, the shadow
// prices, the GST sheet and the complete profile. No DOM access, so that the
// forms can be checked under node --test.

import { fmt, fmtPrint } from './numbers.js';

/** @typedef {import('./print_view.js').PPage} PPage */
/** @typedef {import('./print_view.js').PRow} PRow */
/** @typedef {import('./print_view.js').PCell} PCell */

/**
 * @typedef {Object} PrintHead
 * @property {string} [plant]
 * @property {string} [name]
 * @property {string} [remarks]
 * @property {string} [date]
 * @property {?number} [batch]
 * @property {?number} [bag]
 * @property {string} [currency]
 * @property {Array<{name: string, value: number, status: string}>} [quality]
 * @property {number} [costKg]
 * @property {number} [costBatch]
 * @property {boolean} [complete]   an analysis: its rates make a whole batch
 * @property {number} [totalIR]
 * @property {number} [totalWeight]
 */

/**
 * @typedef {Object} PrintIng
 * @property {number} code
 * @property {string} name
 * @property {string} [category]
 * @property {?number} ir
 * @property {?number} weight
 * @property {?number} rate
 * @property {?number} cost
 */

/**
 * @typedef {Object} PrintNut
 * @property {number} code
 * @property {string} name
 * @property {?number} value
 * @property {?number} [min]
 * @property {?number} [max]
 * @property {string} [relation]
 * @property {number} [actual]
 */

/**
 * @typedef {Object} PrintCost
 * @property {string} label
 * @property {'head'|'section'|'item'|'total'|'margin'} kind
 * @property {?number} amount
 * @property {?number} pct
 */

/**
 * @typedef {Object} PrintChoice
 * @property {number} [area]  1 Production, 2 Costing, 3 Nutrition
 * @property {boolean} [prodPct]
 * @property {boolean} [prodPellet]
 * @property {boolean} [costPct]
 * @property {boolean} [costTable]
 * @property {boolean} [nutRatios]
 * @property {boolean} [nutCosting]
 * @property {boolean} [nutLimits]
 * @property {boolean} [byCategory]
 * @property {string[]} [cats]
 */

/**
 * @typedef {PrintHead & {
 *   empty?: boolean, reformulated?: boolean, file?: string, rounding?: ?number,
 *   ings: PrintIng[], nuts: PrintNut[], totalIR: number, totalWeight: number,
 *   tiles: {material: number, foh: number, market: number, savings: number, total?: number},
 *   costTable: PrintCost[], choice?: PrintChoice, categories?: string[], shadow?: ShadowView
 * }} FormPrint
 */

/**
 * @typedef {Object} ShIngRow
 * @property {number} code
 * @property {string} name
 * @property {string} a
 * @property {string} b
 * @property {string} [c]
 */

/**
 * @typedef {Object} ShNutRow
 * @property {string} name
 * @property {string} low
 * @property {string} set
 * @property {string} high
 * @property {string} property
 * @property {string} rate
 */

/**
 * @typedef {Object} ShadowView  every figure a text, formatted by the program
 * @property {string} name
 * @property {string} cost
 * @property {ShIngRow[]} rejected
 * @property {ShIngRow[]} maxRows
 * @property {ShIngRow[]} minRows
 * @property {ShIngRow[]} ranges
 * @property {ShNutRow[]} nuts
 */

/**
 * @typedef {Object} GstPrintRow
 * @property {number} code
 * @property {string} name
 * @property {?number} ir
 * @property {number} Weight
 * @property {number} WO
 * @property {number} GST
 * @property {number} Amount
 * @property {number} Inc
 * @property {number} Cost
 * @property {number} GSTBag
 */

/**
 * @typedef {Object} GstPrint
 * @property {PrintHead} head
 * @property {GstPrintRow[]} rows
 * @property {number} totalIR
 * @property {number} totalWeight
 * @property {number} totalCost
 * @property {number} totalGST
 * @property {?number} [rounding]
 * @property {number[]} savings
 * @property {Array<?number>} calc
 */

/**
 * @typedef {Object} ProfilePrint
 * @property {PrintHead} head
 * @property {PrintIng[]} ings
 * @property {Array<{code: number, name: string, value: ?number}>} nuts
 * @property {?number} [rounding]
 * @property {number} totalIR
 * @property {number} totalWeight
 */

const AREAS = ['', 'Production', 'Costing', 'Nutrition'];
const SAVING_NAMES = ['Cost/Bag INC GST', 'Over Heads', 'Market Rate', 'Output GST', 'Input GST', 'GST Diff/Payable', 'Savings'];
const CALC_NAMES = ['Market Price', 'Discount %', 'Discount Amount', 'Freight', 'Misc Less', 'Misc Add',
  'Net Price without GST', 'Net Price including GST', 'Output GST %', 'Output GST'];
const SHADE = '#E8EDF3';
const SECTION = '#D9E2EC';

// ---- figures ----

/** @param {?number|undefined} v money with thousands and negatives in parentheses */
function money(v) {
  return fmtPrint(v, 2, { thousands: true, parens: true });
}

/** @param {?number|undefined} v a share (a fraction) as a percentage */
function share(v) {
  return v === null || v === undefined ? '' : fmtPrint(v * 100, 2, { parens: true }) + ' %';
}

/**
 * The decimals of an inclusion rate and its weight: with a rounding setting,
 * rates at or above it show one decimal, all others three.
 * @param {?number|undefined} ir
 * @param {?number|undefined} rounding
 */
function irDecimals(ir, rounding) {
  return rounding !== null && rounding !== undefined && typeof ir === 'number' && ir >= rounding ? 1 : 3;
}

/** @param {?number|undefined} v */
function kg(v) {
  return fmtPrint(v, 2, { thousands: true });
}

/** @param {?number|undefined} v */
function given(v) {
  return typeof v === 'number' && !Number.isNaN(v);
}

// ---- building pages ----

/** @param {string} text @param {Partial<PCell>} [how] @returns {PCell} */
function c(text, how = {}) {
  return { text, ...how };
}

/** @param {PCell[]} cells @param {number} [height] @returns {PRow} */
function r(cells, height) {
  return height ? { cells, height } : { cells };
}

/** A blank row across n columns. @param {number} n @param {number} [height] */
function gap(n, height = 10) {
  return r([c('', { colspan: n })], height);
}

/**
 * A heading row of a block: its title across all columns on a shaded band.
 * @param {number} n
 * @param {string} title
 */
function blockTitle(n, title) {
  return r([c(title, { colspan: n, bold: true, size: 11, fill: SECTION, border: 'tb' })], 24);
}

/**
 * Column headings, shaded and ruled.
 * @param {Array<[string, ('left'|'center'|'right')]|string>} heads
 */
function headRow(heads) {
  return r(heads.map((x) => {
    const text = Array.isArray(x) ? x[0] : x;
    const align = Array.isArray(x) ? x[1] : 'left';
    return c(text, { bold: true, size: 9, fill: SHADE, border: 'b', align });
  }), 22);
}

/**
 * The head of every form: the plant, the form's name, then the ration's name,
 * remarks, date and weights, closed by a heavy rule.
 * @param {number} n  columns of the page (at least 4)
 * @param {PrintHead} head
 * @param {string} form
 * @returns {PRow[]}
 */
function headRows(n, head, form) {
  const wide = n - 3;
  const w = (/** @type {?number|undefined} */ v) => (given(v) ? fmtPrint(v, 2, { thousands: true }).replace(/\.00$/, '') + ' kg' : '');
  return [
    r([c(head.plant || '', { colspan: n, bold: true, size: 14, align: 'center' })], 28),
    r([c(form.toUpperCase(), { colspan: n, bold: true, size: 11, align: 'center', border: 'B' })], 24),
    r([c('Ration', { bold: true }), c(head.name || '', { colspan: wide, bold: true, size: 12 }), c('Batch', { bold: true, align: 'right' }), c(w(head.batch), { align: 'right' })], 22),
    r([c('Remarks', { bold: true }), c(head.remarks || '', { colspan: wide }), c('Bag', { bold: true, align: 'right' }), c(w(head.bag), { align: 'right' })]),
    r([c('Date', { bold: true, border: 'B' }), c(head.date || '', { colspan: wide, border: 'B' }), c('Currency', { bold: true, align: 'right', border: 'B' }), c(head.currency || '', { align: 'right', border: 'B' })]),
    ...incompleteRows(n, head, w),
    gap(n),
  ];
}

/**
 * The notice of an analysed mix that is not a whole batch; none for a whole
 * one or a formulation.
 * @param {number} n
 * @param {PrintHead} head
 * @param {(v: ?number|undefined) => string} w  a weight as the head writes it
 * @returns {PRow[]}
 */
function incompleteRows(n, head, w) {
  if (head.complete !== false) return [];
  const brown = '#92400E';
  return [gap(n, 6), r([c('INCOMPLETE MIX: NOT A WHOLE BATCH', { colspan: n, bold: true, size: 11, color: brown })], 22),
    r([c(`The inclusion rates total ${fmt(head.totalIR, 3)} %, not 100 %: the weights add up to ${w(head.totalWeight) || '0 kg'}` +
      (given(head.batch) ? ` of a ${w(head.batch)} batch.` : '.'), { colspan: n, color: brown })])];
}

/**
 * A row of label and value, the label spanning all columns but the last.
 * @param {number} n
 * @param {string} label
 * @param {string} value
 * @param {Partial<PCell>} [how]
 */
function kvRow(n, label, value, how = {}) {
  return r([c(label, { colspan: n - 1, ...how }), c(value, { align: 'right', ...how })]);
}

/** @param {number} n @param {string} text */
function noneRow(n, text) {
  return r([c(text, { colspan: n, italic: true, color: '#555' })]);
}

// ---- the ingredients of the ration, grouped as the choice asks ----

/** @param {PrintIng} i */
function catOf(i) {
  return ['Macro', 'Micro', 'Liquid'].includes(i.category || '') ? /** @type {string} */ (i.category) : 'Other';
}

/**
 * The ingredients in the ration (those with an inclusion rate), as groups: one
 * unnamed group, or by category with only the chosen categories.
 * @param {PrintIng[]} ings
 * @param {PrintChoice} choice
 * @returns {Array<{name: string, ings: PrintIng[]}>}
 */
function ingGroups(ings, choice) {
  const used = ings.filter((i) => given(i.ir) && i.ir !== 0);
  if (!choice.byCategory) return [{ name: '', ings: used }];
  const cats = choice.cats && choice.cats.length ? choice.cats : ['Macro', 'Micro', 'Liquid', 'Other'];
  return ['Macro', 'Micro', 'Liquid', 'Other'].filter((k) => cats.includes(k))
    .map((k) => ({ name: k === 'Other' ? 'Others' : k, ings: used.filter((i) => catOf(i) === k) }))
    .filter((g) => g.ings.length);
}

/**
 * @typedef {Object} IngColumn
 * @property {string} title
 * @property {number} width
 * @property {'left'|'right'|'center'} align
 * @property {(i: PrintIng) => string} text
 * @property {(list: PrintIng[]) => string} [total]
 */

/** @param {PrintIng[]} list @param {(i: PrintIng) => ?number} f */
function sum(list, f) {
  return list.reduce((a, i) => a + (f(i) ?? 0), 0);
}

/**
 * The ingredient block: headings, the groups with subtotals, the grand total.
 * @param {IngColumn[]} cols
 * @param {Array<{name: string, ings: PrintIng[]}>} groups
 * @param {number} n  columns of the page
 * @param {string} [total]  the label of the grand total
 * @returns {PRow[]}
 */
function ingBlock(cols, groups, n, total = 'TOTAL') {
  const pad = n - cols.length;
  /** @param {PCell[]} cells @param {Partial<PCell>} [how] */
  const fill = (cells, how = {}) => (pad > 0 ? [...cells, c('', { colspan: pad, ...how })] : cells);
  /** @type {PRow[]} */
  const rows = [r(fill(cols.map((k) => c(k.title, { bold: true, size: 9, fill: SHADE, border: 'b', align: k.align })), { fill: SHADE, border: 'b' }), 22)];
  const all = groups.flatMap((g) => g.ings);
  if (!all.length) return [...rows, noneRow(n, 'No ingredient of the chosen categories is in the ration.')];
  for (const g of groups) {
    if (g.name) rows.push(r([c(g.name.toUpperCase(), { colspan: n, bold: true, size: 9, color: '#345' })], 20));
    for (const i of g.ings) rows.push(r(fill(cols.map((k) => c(k.text(i), { align: k.align, border: 'b' })))));
    if (g.name && groups.length > 1) {
      rows.push(r(fill(cols.map((k, j) => c(j === 1 ? `${g.name} total` : k.total ? k.total(g.ings) : '', { align: k.align, italic: true })))));
    }
  }
  rows.push(r(fill(cols.map((k, j) => c(j === 1 ? total : k.total ? k.total(all) : '', { align: k.align, bold: true, border: 'T' }))), 24));
  return rows;
}

/** @param {PrintHead} head @param {number} n */
function qualityBlock(head, n) {
  const q = head.quality || [];
  /** @type {PRow[]} */
  const rows = [gap(n), blockTitle(n, 'PELLET QUALITY')];
  if (!q.length) return [...rows, noneRow(n, 'No quality factors.')];
  for (const x of q) rows.push(r([c(x.name, { colspan: n - 2, border: 'b' }), c(fmt(x.value, 2), { align: 'right', border: 'b' }), c(x.status, { align: 'right', border: 'b' })]));
  return rows;
}

/**
 * The ingredient columns of a form.
 * @param {FormPrint|ProfilePrint} d
 * @param {{ir?: boolean, weight?: boolean, rate?: boolean, cost?: boolean}} want
 * @returns {IngColumn[]}
 */
function ingColumns(d, want) {
  const rounding = d.rounding;
  /** @type {IngColumn[]} */
  const cols = [
    { title: 'Code', width: 72, align: 'left', text: (i) => String(i.code) },
    { title: 'Ingredient', width: 0, align: 'left', text: (i) => i.name },
  ];
  if (want.ir) cols.push({ title: 'IR %', width: 90, align: 'right', text: (i) => fmt(i.ir, irDecimals(i.ir, rounding)), total: (l) => fmt(sum(l, (i) => i.ir), 3) });
  if (want.weight) cols.push({ title: 'Weight kg', width: 110, align: 'right', text: (i) => fmtPrint(i.weight, irDecimals(i.ir, rounding), { thousands: true }), total: (l) => kg(sum(l, (i) => i.weight)) });
  if (want.rate) cols.push({ title: 'Rate / kg', width: 100, align: 'right', text: (i) => money(i.rate) });
  if (want.cost) cols.push({ title: 'Cost / bag', width: 110, align: 'right', text: (i) => money(i.cost), total: (l) => money(sum(l, (i) => i.cost)) });
  return cols;
}

/**
 * A page whose column widths come from its ingredient columns, the name taking
 * what is left of the width.
 * @param {IngColumn[]} cols
 * @param {number} width
 * @param {number} [extra]  further columns the page needs beyond them, of equal width
 */
function widths(cols, width, extra = 0) {
  const fixed = cols.reduce((a, k) => a + k.width, 0);
  const name = Math.max(220, width - fixed);
  return [...cols.map((k) => k.width || name), ...Array(extra).fill(90)];
}

const WIDTH = 760;

/** The label of the ingredients' grand total. @param {FormPrint} d */
const totalLabel = (d) => (d.complete === false ? 'TOTAL, INCOMPLETE MIX' : 'TOTAL');

// ---- the three forms of the print choice ----

/**
 * The Production sheet: what goes into the mixer, by weight.
 * @param {FormPrint} d
 * @param {PrintChoice} ch
 * @returns {PPage}
 */
function productionPage(d, ch) {
  const cols = ingColumns(d, { ir: !!ch.prodPct, weight: true });
  cols.push({ title: 'Checked', width: 80, align: 'center', text: () => '' });
  const n = cols.length;
  const rows = [...headRows(n, d, 'Production Sheet'), ...ingBlock(cols, ingGroups(d.ings, ch), n, totalLabel(d))];
  if (ch.prodPellet) rows.push(...qualityBlock(d, n));
  rows.push(gap(n, 40), r([c('Mixed by', { bold: true }), c('', { border: 'b' }), c('', { colspan: n - 3 }), c('', {})]));
  return { cols: widths(cols, WIDTH), rows, header: `${d.name || ''} · Production` };
}

/**
 * The costing lines of the printed costing table, styled by their kind.
 * @param {PrintCost[]} lines
 * @param {number} n
 * @param {string} currency
 */
function costTableRows(lines, n, currency) {
  /** @type {PRow[]} */
  const rows = [gap(n), blockTitle(n, `COSTING PER BAG (${currency})`),
    r([c('', { colspan: n - 2, fill: SHADE, border: 'b' }), c('Amount', { bold: true, size: 9, align: 'right', fill: SHADE, border: 'b' }), c('% of price', { bold: true, size: 9, align: 'right', fill: SHADE, border: 'b' })], 22)];
  for (const l of lines) {
    const label = l.label.trim();
    if (l.kind === 'section') {
      rows.push(r([c(label, { colspan: n, bold: true, italic: true, border: 'b' })], 22));
      continue;
    }
    /** @type {Partial<PCell>} */
    const how = l.kind === 'item' ? {} : l.kind === 'margin' ? { bold: true, border: 'TB', size: 11 } : { bold: true, border: l.kind === 'total' ? 't' : '' };
    rows.push(r([c(l.kind === 'item' ? '    ' + label : label, { colspan: n - 2, ...how }), c(money(l.amount), { align: 'right', ...how }), c(share(l.pct), { align: 'right', ...how })],
      l.kind === 'margin' ? 24 : 19));
  }
  return rows;
}

/**
 * The cost per kg and per batch of the head, and the four tiles of the dashboard.
 * @param {FormPrint} d
 * @param {number} n
 */
function costSummary(d, n) {
  const cur = d.currency || '';
  const t = d.tiles;
  /** @type {PRow[]} */
  const rows = [gap(n), blockTitle(n, `COST SUMMARY (${cur})`)];
  if (given(d.costKg)) rows.push(kvRow(n, 'Material cost per kg', money(d.costKg)));
  const whole = d.complete !== false;
  if (given(d.costBatch) && whole) rows.push(kvRow(n, 'Material cost per batch', money(d.costBatch)));
  if (t) {
    // The total cost is the costing table's (material and overheads); the
    // savings take the discount and the output GST off the price as well.
    rows.push(kvRow(n, 'Material cost per bag', money(t.material)));
    if (given(t.total) && whole) rows.push(kvRow(n, 'Total cost per bag (material + overheads)', money(t.total), { bold: true }));
    rows.push(kvRow(n, 'Market rate per bag', money(t.market)), kvRow(n, 'Overheads, discount & output GST per bag', money(t.foh)),
      kvRow(n, whole ? 'Savings per bag' : 'Savings per bag: none for an incomplete mix', whole ? money(t.savings) : '—', { bold: true, border: 't' }));
  }
  return rows;
}

/**
 * The Costing sheet: the ration priced, with the costing table when chosen.
 * @param {FormPrint} d
 * @param {PrintChoice} ch
 * @returns {PPage}
 */
function costingPage(d, ch) {
  const cols = ingColumns(d, { ir: !!ch.costPct, weight: true, rate: true, cost: true });
  const n = cols.length;
  const rows = [...headRows(n, d, 'Costing Sheet'), ...ingBlock(cols, ingGroups(d.ings, ch), n, totalLabel(d)), ...costSummary(d, n)];
  if (ch.costTable) rows.push(...costTableRows(d.costTable || [], n, d.currency || ''));
  return { cols: widths(cols, WIDTH), rows, header: `${d.name || ''} · Costing` };
}

/**
 * The Nutrition sheet: the ration's nutrient values, with limits, ratios and
 * the cost as chosen, and the ingredients.
 * @param {FormPrint} d
 * @param {PrintChoice} ch
 * @returns {PPage}
 */
function nutritionPage(d, ch) {
  const ratios = !!ch.nutRatios && (d.nuts || []).some((x) => x.relation);
  const limits = !!ch.nutLimits;
  // Seven columns serve both the nutrient table and the ingredient list.
  const cols = [72, 240, 100, 90, 90, 110, 80];
  const n = 7;
  /** @type {PRow[]} */
  const rows = [...headRows(n, d, 'Nutrition Sheet'), blockTitle(n, 'RATION NUTRITION')];
  rows.push(headRow(['Code', 'Nutrient', ['Value', 'right'], ['Min', 'right'], ['Max', 'right'], ['Ratio', 'left'], ['Actual', 'right']]));
  const nuts = d.nuts || [];
  if (!nuts.length) rows.push(noneRow(n, 'No nutrients in this formulation.'));
  for (const x of nuts) {
    const rel = ratios && x.relation;
    rows.push(r([c(String(x.code), { border: 'b' }), c(x.name, { border: 'b' }), c(fmt(x.value, 3), { align: 'right', bold: true, border: 'b' }),
      c(limits ? fmt(x.min, 3) : '', { align: 'right', border: 'b' }), c(limits ? fmt(x.max, 3) : '', { align: 'right', border: 'b' }),
      c(rel ? /** @type {string} */ (x.relation) : '', { size: 9, border: 'b' }), c(rel ? fmt(x.actual, 4) : '', { align: 'right', size: 9, border: 'b' })]));
  }
  rows.push(gap(n), blockTitle(n, 'RATION INGREDIENTS'));
  const icols = ingColumns(d, { ir: true, weight: true, rate: !!ch.nutCosting, cost: !!ch.nutCosting });
  rows.push(...ingBlock(icols, ingGroups(d.ings, ch), n, totalLabel(d)));
  if (ch.nutCosting) rows.push(...costSummary(d, n));
  return { cols, rows, header: `${d.name || ''} · Nutrition` };
}

/**
 * The document of the print choice.
 * @param {FormPrint} d
 * @param {PrintChoice} ch
 * @returns {{title: string, pages: PPage[]}}
 */
function formulationPrint(d, ch) {
  const area = ch.area === 2 || ch.area === 3 ? ch.area : 1;
  const page = area === 2 ? costingPage(d, ch) : area === 3 ? nutritionPage(d, ch) : productionPage(d, ch);
  return { title: `${d.name || 'Formulation'} - ${AREAS[area]}`, pages: [page] };
}

/**
 * @typedef {Object} AnalysisChoice  the analysis print choice: any of the three forms
 * @property {boolean} [production]
 * @property {boolean} [costing]
 * @property {boolean} [nutrition]
 * @property {boolean} [prodPct]
 * @property {boolean} [prodPellet]
 * @property {boolean} [costTable]
 * @property {boolean} [nutRatios]
 * @property {boolean} [nutCosting]
 * @property {boolean} [byCategory]
 * @property {string[]} [cats]
 */

/**
 * The document of an analysis print choice: a page for each form chosen (the
 * Production sheet when none is), laid out like the formulation's. An analysis
 * has no limits, and its costing sheet always shows the inclusion rates.
 * @param {FormPrint} d
 * @param {AnalysisChoice} ch
 * @returns {{title: string, pages: PPage[]}}
 */
function analysisPrint(d, ch) {
  /** @type {PrintChoice} */
  const common = { prodPct: !!ch.prodPct, prodPellet: !!ch.prodPellet, costPct: true, costTable: !!ch.costTable,
    nutRatios: !!ch.nutRatios, nutCosting: !!ch.nutCosting, nutLimits: false, byCategory: !!ch.byCategory, cats: ch.cats || [] };
  const areas = [ch.production && 1, ch.costing && 2, ch.nutrition && 3].filter(Boolean);
  if (!areas.length) areas.push(1);
  const pages = areas.map((a) => (a === 2 ? costingPage(d, common) : a === 3 ? nutritionPage(d, common) : productionPage(d, common)));
  const names = areas.map((a) => AREAS[/** @type {number} */ (a)]).join(', ');
  return { title: `${d.name || 'Analysis'} - ${names}`, pages };
}

// ---- tool-window prints ----

/**
 * The shadow prices, as the shadow window shows them.
 * @param {ShadowView} v
 * @param {?PrintHead} head  the print head of the work, when the program gave one
 * @returns {{title: string, pages: PPage[]}}
 */
function shadowPrint(v, head) {
  const n = 6;
  const h = head || { name: v.name };
  /** @type {PRow[]} */
  const rows = [...headRows(n, h, 'Shadow Prices'), kvRow(n, 'Material cost per bag', v.cost, { bold: true, size: 11 }), gap(n)];
  /**
   * @param {string} title
   * @param {Array<[string, ('left'|'right')]>} heads  the four headings after code and name
   * @param {ShIngRow[]} list
   * @param {(x: ShIngRow) => string[]} vals
   * @param {string} none
   */
  const block = (title, heads, list, vals, none) => {
    rows.push(blockTitle(n, title), headRow(['Code', 'Ingredient', ...heads]));
    if (!list.length) rows.push(noneRow(n, none));
    for (const x of list) {
      const vs = vals(x);
      rows.push(r([c(String(x.code), { border: 'b' }), c(x.name, { border: 'b' }), ...heads.map((_, i) => c(vs[i] ?? '', { align: 'right', border: 'b' }))]));
    }
    rows.push(gap(n));
  };
  block('INGREDIENTS LEFT OUT', [['Rate / kg', 'right'], ['Comes in at', 'right'], ['', 'right'], ['', 'right']], v.rejected || [],
    (x) => [x.a, x.b], 'No ingredient was left out at a price it could come in at.');
  block('PRICE RANGES OF THE INGREDIENTS USED (per kg)', [['Low', 'right'], ['Rate', 'right'], ['High', 'right'], ['', 'right']], v.ranges || [],
    (x) => [x.a, x.b, x.c || ''], 'No price ranges.');
  block('HELD AT THEIR MAXIMUM (saving per bag for each 1 % more)', [['Saving / bag', 'right'], ['Max %', 'right'], ['', 'right'], ['', 'right']], v.maxRows || [],
    (x) => [x.a, x.b], 'No ingredient is held at its maximum.');
  block('HELD AT THEIR MINIMUM (saving per bag for each 1 % less)', [['Saving / bag', 'right'], ['Min %', 'right'], ['', 'right'], ['', 'right']], v.minRows || [],
    (x) => [x.a, x.b], 'No ingredient is held at its minimum.');
  rows.push(blockTitle(n, 'NUTRIENT LIMITS THAT SET THE COST'), headRow(['Nutrient', '', ['Low', 'right'], ['Set', 'right'], ['High', 'right'], ['Rate / bag', 'right']]));
  const nuts = v.nuts || [];
  if (!nuts.length) rows.push(noneRow(n, 'No nutrient limit sets the cost.'));
  for (const x of nuts) {
    rows.push(r([c(`${x.name} (${x.property})`, { colspan: 2, border: 'b' }), c(x.low, { align: 'right', border: 'b' }),
      c(x.set, { align: 'right', border: 'b', bold: true }), c(x.high, { align: 'right', border: 'b' }), c(x.rate, { align: 'right', border: 'b' })]));
  }
  return { title: `${v.name || 'Formulation'} - Shadow Prices`, pages: [{ cols: [74, 286, 100, 100, 100, 100], rows, header: `${v.name || ''} · Shadow Prices` }] };
}

/**
 * The GST sheet, from the "print" member of the GST window.
 * @param {GstPrint} p
 * @returns {{title: string, pages: PPage[]}}
 */
function gstPrint(p) {
  const n = 10;
  const head = p.head || {};
  const cur = head.currency || '';
  const d3 = (/** @type {?number|undefined} */ v) => fmtPrint(v, 3, { thousands: true, parens: true });
  /** @type {PRow[]} */
  const rows = [...headRows(n, head, 'GST Sheet'), headRow(['Code', 'Ingredient', ['IR %', 'right'], ['Weight kg', 'right'], ['Rate w/o GST', 'right'],
    ['GST %', 'right'], ['GST / kg', 'right'], ['Rate inc GST', 'right'], ['Cost / bag', 'right'], ['GST / bag', 'right']])];
  const used = (p.rows || []).filter((x) => given(x.ir) && x.ir !== 0);
  if (!used.length) rows.push(noneRow(n, 'No ingredient is in the ration.'));
  for (const x of used) {
    const dec = irDecimals(x.ir, p.rounding);
    rows.push(r([c(String(x.code), { border: 'b' }), c(x.name, { border: 'b' }), c(fmt(x.ir, dec), { align: 'right', border: 'b' }),
      c(fmtPrint(x.Weight, dec, { thousands: true }), { align: 'right', border: 'b' }), c(d3(x.WO), { align: 'right', border: 'b' }),
      c(fmt(x.GST, 2), { align: 'right', border: 'b' }), c(d3(x.Amount), { align: 'right', border: 'b' }), c(d3(x.Inc), { align: 'right', border: 'b' }),
      c(money(x.Cost), { align: 'right', border: 'b' }), c(money(x.GSTBag), { align: 'right', border: 'b' })]));
  }
  rows.push(r([c(''), c('TOTAL', { bold: true, border: 'T' }), c(fmt(p.totalIR, 3), { bold: true, align: 'right', border: 'T' }),
    c(kg(p.totalWeight), { bold: true, align: 'right', border: 'T' }), c('', { colspan: 4, border: 'T' }),
    c(money(p.totalCost), { bold: true, align: 'right', border: 'T' }), c(money(p.totalGST), { bold: true, align: 'right', border: 'T' })], 24));
  rows.push(gap(n));
  // The savings beside the price build-up: two blocks of label and value.
  rows.push(r([c(`SAVINGS PER BAG (${cur})`, { colspan: 4, bold: true, fill: SECTION, border: 'tb' }), c('', {}),
    c(`SELLING PRICE (${cur})`, { colspan: 5, bold: true, fill: SECTION, border: 'tb' })], 24));
  const lines = Math.max(SAVING_NAMES.length, CALC_NAMES.length);
  for (let i = 0; i < lines; i++) {
    const last = i === SAVING_NAMES.length - 1;
    const sv = i < SAVING_NAMES.length
      ? [c(SAVING_NAMES[i], { colspan: 3, bold: last, border: last ? 't' : 'b' }), c(money(p.savings?.[i]), { align: 'right', bold: last, border: last ? 't' : 'b' })]
      : [c('', { colspan: 4 })];
    const pct = i === 1 || i === 8;
    const cv = i < CALC_NAMES.length
      ? [c(CALC_NAMES[i], { colspan: 4, border: 'b' }), c(pct ? fmt(p.calc?.[i], 2) : money(p.calc?.[i]), { align: 'right', border: 'b' })]
      : [c('', { colspan: 5 })];
    rows.push(r([...sv, c(''), ...cv]));
  }
  const name = head.name || 'Formulation';
  return { title: `${name} - GST`, pages: [{ cols: [72, 210, 70, 90, 90, 60, 80, 90, 100, 90], rows, orientation: 'landscape', header: `${name} · GST` }] };
}

/**
 * The complete profile: the ingredients and every nutrient's value in the ration,
 * from the "print" member of the profile window.
 * @param {ProfilePrint} p
 * @returns {{title: string, pages: PPage[]}}
 */
function profilePrint(p) {
  const n = 7;
  const head = p.head || {};
  /** @type {PRow[]} */
  const rows = [...headRows(n, head, 'Complete Profile'), blockTitle(n, 'RATION INGREDIENTS')];
  const used = (p.ings || []).filter((i) => given(i.ir) && i.ir !== 0);
  // Code, name and IR % in the first three columns, the weight across the next two.
  const head2 = (/** @type {string[]} */ t) => r([c(t[0], { bold: true, size: 9, fill: SHADE, border: 'b' }), c(t[1], { bold: true, size: 9, fill: SHADE, border: 'b' }),
    c(t[2], { bold: true, size: 9, fill: SHADE, border: 'b', align: 'right' }), c(t[3], { colspan: 2, bold: true, size: 9, fill: SHADE, border: 'b', align: 'right' }),
    c('', { colspan: 2, fill: SHADE, border: 'b' })], 22);
  rows.push(head2(['Code', 'Ingredient', 'IR %', 'Weight kg']));
  if (!used.length) rows.push(noneRow(n, 'No ingredient is in the ration.'));
  for (const i of used) {
    const dec = irDecimals(i.ir, p.rounding);
    rows.push(r([c(String(i.code), { border: 'b' }), c(i.name, { border: 'b' }), c(fmt(i.ir, dec), { align: 'right', border: 'b' }),
      c(fmtPrint(i.weight, dec, { thousands: true }), { colspan: 2, align: 'right', border: 'b' }), c('', { colspan: 2 })]));
  }
  rows.push(r([c(''), c('TOTAL', { bold: true, border: 'T' }), c(fmt(p.totalIR, 3), { align: 'right', bold: true, border: 'T' }),
    c(kg(p.totalWeight), { colspan: 2, align: 'right', bold: true, border: 'T' }), c('', { colspan: 2 })], 24));
  rows.push(gap(n), blockTitle(n, 'NUTRIENT PROFILE OF THE RATION'));
  // Two nutrients a line: code, name and value, a gap, and again.
  const nuts = p.nuts || [];
  rows.push(headRow(['Code', 'Nutrient', ['Value', 'right'], '', 'Code', 'Nutrient', ['Value', 'right']]));
  if (!nuts.length) rows.push(noneRow(n, 'No nutrients.'));
  const half = Math.ceil(nuts.length / 2);
  for (let i = 0; i < half; i++) {
    /** @param {{code: number, name: string, value: ?number}|undefined} x */
    const three = (x) => (x ? [c(String(x.code), { border: 'b' }), c(x.name, { border: 'b' }), c(given(x.value) ? fmt(x.value, 3) : '-', { align: 'right', border: 'b' })]
      : [c(''), c(''), c('')]);
    rows.push(r([...three(nuts[i]), c(''), ...three(nuts[half + i])]));
  }
  const name = head.name || 'Formulation';
  return { title: `${name} - Complete Profile`, pages: [{ cols: [72, 200, 90, 20, 72, 200, 90], rows, header: `${name} · Complete Profile` }] };
}

export { AREAS, money, share, irDecimals, ingGroups, formulationPrint, analysisPrint, shadowPrint, gstPrint, profilePrint };
