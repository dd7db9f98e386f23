// The tool windows of the formulation dashboard as HTML text: costing, previous
// ration, matrix, complete profile, shadow prices with their calculator, and
// GST. Each view turns what the program sends for its window into the HTML of
// the window's body. No DOM access, so that it runs under node --test.

import { esc } from './html.js';
import { icon } from './icons.js';
import { fmt, fmtGeneral, fmtPrint, roundHalfAway } from './numbers.js';

/** @typedef {import('./fprint.js').ShadowView} ShadowView */
/** @typedef {import('./fprint.js').ShIngRow} ShIngRow */
/** @typedef {import('./fprint.js').GstPrint} GstPrint */
/** @typedef {import('./fprint.js').ProfilePrint} ProfilePrint */

/**
 * @typedef {Object} CostLine
 * @property {string} no
 * @property {string} name
 * @property {?number} amount
 * @property {?number} pct  a fraction of the market price
 */

/**
 * @typedef {Object} CostingView
 * @property {string} name
 * @property {CostLine} material
 * @property {CostLine[]} foh
 * @property {CostLine} fohTotal
 * @property {CostLine[]} admin
 * @property {CostLine} adminTotal
 * @property {CostLine[]} total
 * @property {CostLine} totalCost
 * @property {CostLine[]} sales
 * @property {CostLine} margin
 * @property {CostLine} [outputGST]  the output GST owed on the sale
 * @property {CostLine} [savings]  the margin less the output GST
 * @property {Array<{name: string, value: number, status: string}>} quality
 * @property {string} currency
 * @property {CompareRow[]} compare
 */

/**
 * @typedef {Object} CompareRow  a price list's cost of the mix; no cost and no saving when it lacks prices
 * @property {string} list
 * @property {?number} cost
 * @property {?number} saving
 * @property {string[]} [missing]  the ingredients the list has no price for
 */

/**
 * @typedef {Object} PrevView
 * @property {string} name
 * @property {Array<{code: number, name: string, old: ?number, new: ?number, change?: ?number}>} rows
 * @property {number} count
 */

/**
 * @typedef {Object} MatrixView
 * @property {string} name
 * @property {Array<{code: number, name: string, ir: ?number}>} ings
 * @property {Array<{code: number, name: string, value: number}>} nuts
 * @property {number[][]} content
 */

/**
 * @typedef {Object} ProfileView
 * @property {string} name
 * @property {Array<{code: number, name: string, value: ?number}>} rows
 * @property {ProfilePrint} [print]
 */

/**
 * @typedef {Object} GstView  every figure a text, formatted by the program
 * @property {string} name
 * @property {string} currency
 * @property {Array<{code: number, name: string, ir: string, weight: string, wo: string, gst: string, amount: string, inc: string, costBag: string, gstBag: string}>} rows
 * @property {{ir: string, weight: string, costBag: string, gstBag: string}} totals
 * @property {Array<{name: string, value: string, sign?: number}>} savings
 * @property {Object<string, string>} calc
 * @property {GstPrint} [print]
 * @property {boolean} [taken]
 */

/**
 * @typedef {Object} CalcPick  the row of the shadow window that the calculator works on
 * @property {'max'|'min'|'nut'} kind
 * @property {number} index
 */

/**
 * @typedef {Object} CalcResult
 * @property {string} [old]
 * @property {string} [new]
 * @property {string} [diff]
 * @property {string} [trend]  "up", "down" or empty
 * @property {boolean} [none]
 */

/** The windows: registry name, the name the program knows it by, title. */
const TOOLS = [
  { screen: 'costing', tool: 'costing', title: 'COSTING', label: 'COSTING', icon: 'tag' },
  { screen: 'prevformula', tool: 'previous', title: 'PREVIOUS RATION', label: 'PREVIOUS', icon: 'history' },
  { screen: 'matrix', tool: 'matrix', title: 'MATRIX', label: 'MATRIX', icon: 'grid' },
  { screen: 'cprofile', tool: 'profile', title: 'COMPLETE PROFILE', label: 'PROFILE', icon: 'flask' },
  { screen: 'shadow', tool: 'shadow', title: 'SHADOW PRICES', label: 'SHADOW PRICES', icon: 'shadow' },
  { screen: 'gst', tool: 'gst', title: 'GST', label: 'GST', icon: 'currency' },
];

/** The windows that print what they show. */
const PRINTS = ['cprofile', 'shadow', 'gst'];

/**
 * The frame of a tool window: the band with its title, PRINT where the window
 * prints, CLOSE; the body comes from the window's view.
 * @param {string} screen
 * @param {string} name  the work's name
 * @param {string} bodyHtml
 */
function toolFrameHtml(screen, name, bodyHtml) {
  const t = TOOLS.find((x) => x.screen === screen);
  const print = PRINTS.includes(screen)
    ? `<button type="button" class="btn on-navy" data-act="print">${icon('print', 22)} PRINT</button>` : '';
  return `<header class="band" style="height:104px">
      <div><h1>${esc(t ? t.title : screen.toUpperCase())}</h1><div class="sub">${esc(name)}</div></div><span class="spacer"></span>
      ${print}<button type="button" class="btn on-navy" data-act="close">${icon('close', 22)} CLOSE</button></header>
    <div class="tx ${esc(screen)}-body">${bodyHtml}</div>`;
}

/** @param {string} title @param {string} [right] */
function cardTitle(title, right = '') {
  return `<h3 class="card-title"><span class="bar"></span>${esc(title)}${right ? `<span class="right">${right}</span>` : ''}</h3>`;
}

/** An empty state that reads as meant. @param {string} text */
function emptyHtml(text) {
  return `<div class="tool-empty">${icon('info', 28)}<span>${esc(text)}</span></div>`;
}

// ---- costing ----

/** @param {?number|undefined} v */
function money(v) {
  return fmtPrint(v, 2, { thousands: true });
}

/** A share of the market price (a fraction) as a percentage; blank when not given. @param {?number|undefined} v */
function pctText(v) {
  return v === null || v === undefined ? '' : fmt(v * 100, 2) + ' %';
}

/**
 * @param {CostLine} l
 * @param {string} [cls]
 */
function costRowHtml(l, cls = '') {
  const amount = l.amount === null || l.amount === undefined ? '<span class="muted">—</span>' : money(l.amount);
  return `<tr class="${cls}"><td class="code">${esc(l.no)}</td><td class="name">${esc(l.name)}</td>` +
    `<td class="num">${amount}</td><td class="num pct">${pctText(l.pct)}</td></tr>`;
}

/** @param {string} title */
function costSectionHtml(title) {
  return `<tr class="section"><td colspan="4">${esc(title)}</td></tr>`;
}

/**
 * A row of the price-list comparison. A list without a price for some of the
 * ration's ingredients has no cost and no saving; it names them instead.
 * @param {CompareRow} c
 */
function compareRowHtml(c) {
  const name = `<td class="name" title="${esc(c.list)}">${esc(c.list)}</td>`;
  const missing = c.missing || [];
  if (missing.length || c.cost === null || c.saving === null) {
    const names = missing.join(', ');
    return `<tr class="unpriced">${name}<td class="num missing" colspan="2" title="${esc(`No price for ${names}`)}">` +
      `<span class="muted">No price for</span> ${esc(names)}</td></tr>`;
  }
  return `<tr>${name}<td class="num">${money(c.cost)}</td><td class="num ${c.saving < 0 ? 'neg' : 'pos'}">${money(c.saving)}</td></tr>`;
}

/** @param {CostingView} v */
function costingHtml(v) {
  const cur = esc(v.currency || '');
  const head = `<thead><tr><th>No</th><th>Cost item</th><th class="num">Amount ${cur}</th><th class="num">% of price</th></tr></thead>`;
  const lines = [
    costSectionHtml('MATERIAL'), costRowHtml(v.material),
    costSectionHtml('FACTORY OVERHEADS'), ...(v.foh || []).map((l) => costRowHtml(l)), costRowHtml(v.fohTotal, 'total'),
    costSectionHtml('ADMIN & SELLING'), ...(v.admin || []).map((l) => costRowHtml(l)), costRowHtml(v.adminTotal, 'total'),
  ].join('');
  // With an output GST the savings of the dashboard are the margin less that GST: both show.
  const gst = v.outputGST && v.outputGST.amount ? [costRowHtml(v.outputGST), ...(v.savings ? [costRowHtml(v.savings, 'total')] : [])] : [];
  const totals = [
    ...(v.total || []).map((l) => costRowHtml(l)), costRowHtml(v.totalCost, 'total'),
    costSectionHtml('SALES'), ...(v.sales || []).map((l) => costRowHtml(l)),
    ...(gst.length ? [costSectionHtml('AFTER OUTPUT GST'), ...gst] : []),
  ].join('');
  const m = v.margin || { no: '', name: 'Net Margin / Bag', amount: 0, pct: null };
  const good = (m.amount ?? 0) >= 0;
  const quality = (v.quality || []).map((q) => `<div class="q-row"><span>${esc(q.name)}</span><span class="v">${fmt(q.value, 2)}</span>` +
    `<span class="pill ${['Satisf', 'Non-Abbr'].includes(q.status) ? 'good' : q.status === 'Marg' ? 'mid' : 'bad'}">${esc(q.status)}</span></div>`).join('');
  const compare = (v.compare || []).length
    ? `<table class="grid"><thead><tr><th>Price list</th><th class="num">Material / bag</th><th class="num">Saving / bag</th></tr></thead><tbody>` +
      v.compare.map(compareRowHtml).join('') + '</tbody></table>'
    : emptyHtml('No price list is marked for comparison.');
  return `<section class="card tbl-card cost-lines">${cardTitle('COST PER BAG', cur)}<div class="tbl-wrap"><table class="grid costing">${head}<tbody>${lines}</tbody></table></div></section>
    <div class="tool-col">
      <section class="card tbl-card">${cardTitle('TOTALS AND SALES', cur)}<div class="tbl-wrap"><table class="grid costing">${head}<tbody>${totals}</tbody></table></div>
        <div class="margin-tile ${good ? 'good' : 'bad'}"><span>${esc(m.name)}</span><b>${cur} ${money(m.amount)}</b><small>${pctText(m.pct)}</small></div></section>
      <section class="card">${cardTitle('PELLETING FACTORS')}<div class="q-block">${quality || emptyHtml('No quality factors.')}</div></section>
    </div>
    <section class="card tbl-card">${cardTitle('PRICE LIST COMPARISON', cur)}<div class="tbl-wrap">${compare}</div></section>`;
}

// ---- previous ration ----

/** @param {?number|undefined} v */
function changeHtml(v) {
  if (v === null || v === undefined) return '';
  const up = v > 0;
  return `<span class="trend ${up ? 'up' : 'down'}">${up ? '▲' : '▼'} ${fmt(Math.abs(v), 4)}</span>`;
}

/** @param {PrevView} v */
function previousHtml(v) {
  const rows = v.rows || [];
  if (!rows.length) return `<section class="card tbl-card wide">${cardTitle('OLD AND NEW INCLUSION RATES')}${emptyHtml('The previous ration has no ingredients to compare.')}</section>`;
  const sum = (/** @type {'old'|'new'} */ k) => rows.reduce((a, x) => a + (x[k] ?? 0), 0);
  const body = rows.map((x) => `<tr class="${x.new === null || x.new === undefined ? 'gone' : ''}"><td class="code">${x.code}</td>` +
    `<td class="name" title="${esc(x.name)}">${esc(x.name)}</td><td class="num">${fmt(x.old, 4)}</td><td class="num ir">${fmt(x.new, 4)}</td>` +
    `<td class="num">${changeHtml(x.change)}</td></tr>`).join('');
  return `<section class="card tbl-card wide">${cardTitle('OLD AND NEW INCLUSION RATES', `${v.count} of ${rows.length} still in the ration`)}
    <div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Ingredient</th><th class="num">Old IR %</th><th class="num">New IR %</th><th class="num">Change</th></tr></thead>
    <tbody>${body}</tbody><tfoot><tr><td></td><td>TOTAL</td><td class="num">${fmt(sum('old'), 4)}</td><td class="num">${fmt(sum('new'), 4)}</td><td></td></tr></tfoot></table></div></section>`;
}

// ---- matrix ----

/** A content value, short: three decimals at most, blank for 0. @param {?number|undefined} v */
function short(v) {
  if (typeof v !== 'number' || v === 0) return '';
  return fmtGeneral(roundHalfAway(v, 3));
}

/** @param {MatrixView} v */
function matrixHtml(v) {
  const ings = v.ings || [];
  const nuts = v.nuts || [];
  if (!ings.length || !nuts.length) {
    return `<section class="card tbl-card wide">${cardTitle('INGREDIENTS × NUTRIENTS')}${emptyHtml(!ings.length
      ? 'The ration has no ingredients to show.' : 'The formulation has no nutrients to show.')}</section>`;
  }
  const head = `<tr><th class="stick c1">Code</th><th class="stick c2">Ingredient</th><th class="num stick c3">IR %</th>` +
    nuts.map((n) => `<th class="num" title="${esc(n.name)}">${esc(n.name)}</th>`).join('') + '</tr>';
  const body = ings.map((g, i) => `<tr class="${g.ir ? '' : 'out'}"><td class="code stick c1">${g.code}</td>` +
    `<td class="name stick c2" title="${esc(g.name)}">${esc(g.name)}</td><td class="num ir stick c3">${fmt(g.ir, 3)}</td>` +
    nuts.map((_, j) => `<td class="num">${short(v.content?.[i]?.[j])}</td>`).join('') + '</tr>').join('');
  const foot = `<tr><td class="stick c1"></td><td class="stick c2">RATION</td><td class="num stick c3">${fmt(ings.reduce((a, g) => a + (g.ir ?? 0), 0), 3)}</td>` +
    nuts.map((n) => `<td class="num">${fmt(n.value, 3)}</td>`).join('') + '</tr>';
  return `<section class="card tbl-card wide">${cardTitle('INGREDIENTS × NUTRIENTS', `${ings.length} ingredients · ${nuts.length} nutrients`)}
    <div class="tbl-wrap"><table class="grid matrix"><thead>${head}</thead><tbody>${body}</tbody><tfoot>${foot}</tfoot></table></div></section>`;
}

// ---- complete profile ----

/** @param {ProfileView} v */
function profileHtml(v) {
  const rows = v.rows || [];
  if (!rows.length) return `<section class="card tbl-card wide">${cardTitle('NUTRIENT PROFILE OF THE RATION')}${emptyHtml('The database has no named nutrients.')}</section>`;
  const set = rows.filter((x) => x.value !== null && x.value !== undefined).length;
  // Three columns of nutrients, filled top to bottom.
  const per = Math.ceil(rows.length / 3);
  const cols = [0, 1, 2].map((k) => rows.slice(k * per, (k + 1) * per)).filter((c) => c.length);
  const colHtml = (/** @type {ProfileView['rows']} */ list) => `<div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Nutrient</th><th class="num">Value</th></tr></thead><tbody>` +
    list.map((x) => `<tr><td class="code">${x.code}</td><td class="name" title="${esc(x.name)}">${esc(x.name)}</td>` +
      `<td class="num ir${x.value === null || x.value === undefined ? ' zero' : ''}">${x.value === null || x.value === undefined ? '—' : fmt(x.value, 3)}</td></tr>`).join('') +
    '</tbody></table></div>';
  return `<section class="card tbl-card wide">${cardTitle('NUTRIENT PROFILE OF THE RATION', `${set} of ${rows.length} nutrients in the ration`)}
    <div class="profile-cols">${cols.map(colHtml).join('')}</div></section>`;
}

// ---- shadow prices ----

/**
 * One list of the shadow window. Rows of the limit lists carry their kind and
 * index, so that a click picks them for the calculator.
 * @param {string} title
 * @param {string[]} heads  headings after code and name
 * @param {ShIngRow[]} list
 * @param {(x: ShIngRow) => string[]} vals
 * @param {string} none
 * @param {'max'|'min'|''} kind
 * @param {?CalcPick} pick
 */
function shListHtml(title, heads, list, vals, none, kind, pick) {
  const body = list.map((x, i) => `<tr${kind ? ` data-kind="${kind}" data-index="${i}" class="pickable${pick && pick.kind === kind && pick.index === i ? ' sel' : ''}"` : ''}>` +
    `<td class="code">${x.code}</td><td class="name" title="${esc(x.name)}">${esc(x.name)}</td>` +
    vals(x).map((t) => `<td class="num">${esc(t)}</td>`).join('') + '</tr>').join('');
  return `<section class="card tbl-card sh-${esc(title.split(' ')[0].toLowerCase())}">${cardTitle(title, list.length ? String(list.length) : '')}` +
    (list.length ? `<div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Ingredient</th>${heads.map((h) => `<th class="num">${esc(h)}</th>`).join('')}</tr></thead>` +
      `<tbody>${body}</tbody></table></div>` : emptyHtml(none)) + '</section>';
}

/**
 * The lists of the shadow window; the calculator's card comes apart from it.
 * @param {ShadowView} v
 * @param {?CalcPick} pick
 */
function shadowListsHtml(v, pick) {
  const nuts = v.nuts || [];
  const nutBody = nuts.map((x, i) => `<tr data-kind="nut" data-index="${i}" class="pickable${pick && pick.kind === 'nut' && pick.index === i ? ' sel' : ''}">` +
    `<td class="name" title="${esc(x.name)}">${esc(x.name)}</td><td class="num">${esc(x.low)}</td><td class="num ir">${esc(x.set)}</td>` +
    `<td class="num">${esc(x.high)}</td><td>${esc(x.property)}</td><td class="num">${esc(x.rate)}</td></tr>`).join('');
  return shListHtml('REJECTED INGREDIENTS', ['Rate / kg', 'Comes in at'], v.rejected || [], (x) => [x.a, x.b],
    'No ingredient was left out at a price it could come in at.', '', pick) +
    shListHtml('PRICE RANGES / KG', ['Low', 'Rate', 'High'], v.ranges || [], (x) => [x.a, x.b, x.c || ''], 'No price ranges.', '', pick) +
    shListHtml('MAX ROWS', ['Saving / bag per 1 %', 'Limit %'], v.maxRows || [], (x) => [x.a, x.b], 'No ingredient is held at its maximum.', 'max', pick) +
    shListHtml('MIN ROWS', ['Saving / bag per 1 %', 'Limit %'], v.minRows || [], (x) => [x.a, x.b], 'No ingredient is held at its minimum.', 'min', pick) +
    `<section class="card tbl-card sh-nuts">${cardTitle('NUTRIENT LIMITS', nuts.length ? String(nuts.length) : '')}` +
    (nuts.length ? `<div class="tbl-wrap"><table class="grid"><thead><tr><th>Nutrient</th><th class="num">Low</th><th class="num">Set</th><th class="num">High</th>` +
      `<th>Property</th><th class="num">Rate / bag</th></tr></thead><tbody>${nutBody}</tbody></table></div>` : emptyHtml('No nutrient limit holds the cost up.')) +
    '</section>';
}

/**
 * What the calculator works on: the picked row's name and its present limit.
 * @param {ShadowView} v
 * @param {?CalcPick} pick
 * @returns {?{name: string, limit: string, what: string}}
 */
function pickedRow(v, pick) {
  if (!pick) return null;
  if (pick.kind === 'nut') {
    const x = (v.nuts || [])[pick.index];
    return x ? { name: x.name, limit: x.set, what: x.property } : null;
  }
  const x = ((pick.kind === 'max' ? v.maxRows : v.minRows) || [])[pick.index];
  return x ? { name: x.name, limit: x.b, what: pick.kind === 'max' ? 'Maximum %' : 'Minimum %' } : null;
}

/**
 * The calculator's answer as texts: old and new cost per bag, the difference
 * and which way the cost goes.
 * @param {?CalcResult} res
 * @returns {{old: string, new: string, diff: string, trend: string, note: string}}
 */
function calcTexts(res) {
  if (!res) return { old: '', new: '', diff: '', trend: '', note: 'Pick a limit, type a new value and select CALCULATE.' };
  if (res.none) return { old: '', new: '', diff: '', trend: '', note: 'Type a new limit to see the cost per bag.' };
  const trend = res.trend === 'up' ? 'up' : res.trend === 'down' ? 'down' : '';
  const note = trend === 'up' ? 'The ration costs more per bag.' : trend === 'down' ? 'The ration costs less per bag.' : 'The cost per bag does not change.';
  return { old: res.old || '', new: res.new || '', diff: res.diff || '', trend, note };
}

/**
 * The calculator's card.
 * @param {ShadowView} v
 * @param {?CalcPick} pick
 * @param {?CalcResult} res
 * @param {string} typed  the new limit as typed
 */
function calcHtml(v, pick, res, typed) {
  const row = pickedRow(v, pick);
  const t = calcTexts(row ? res : null);
  const arrow = t.trend === 'up' ? '▲' : t.trend === 'down' ? '▼' : '';
  return `${cardTitle('WHAT IF')}
    <div class="calc">
      <div class="kv big"><span class="k">Material cost / bag</span><span class="v" data-role="cost">${esc(v.cost)}</span></div>
      <div class="calc-pick">${row ? `<b>${esc(row.name)}</b><span>${esc(row.what)}: ${esc(row.limit)}</span>`
        : '<span class="muted">Select a row of MAX ROWS, MIN ROWS or NUTRIENT LIMITS.</span>'}</div>
      <div class="field"><label>NEW LIMIT</label><input class="entry num right" data-calc="value" value="${esc(typed)}"${row ? '' : ' disabled'} spellcheck="false"></div>
      <button type="button" class="btn primary" data-act="calc"${row ? '' : ' disabled'}>CALCULATE</button>
      <div class="calc-out ${t.trend}">
        <div class="kv"><span class="k">Old cost / bag</span><span class="v" data-role="old">${esc(t.old)}</span></div>
        <div class="kv"><span class="k">New cost / bag</span><span class="v" data-role="new">${esc(t.new)}</span></div>
        <div class="kv big"><span class="k">Difference</span><span class="v" data-role="diff">${arrow ? `<span class="trend ${t.trend}">${arrow}</span> ` : ''}${esc(t.diff)}</span></div>
        <div class="calc-note" data-role="note">${esc(t.note)}</div>
      </div>
      <p class="hint">Savings and nutrient rates are money per bag for each 1 % or unit of change; price ranges are money per kg.</p>
    </div>`;
}

// ---- GST ----

/** The boxes of the selling price that can be typed in: field, label, unit. */
const GST_BOXES = [
  ['market', 'Market price', 'money'], ['discount', 'Discount %', '%'], ['freight', 'Freight', 'money'],
  ['miscAdd', 'Misc add', 'money'], ['miscLess', 'Misc less', 'money'], ['outputPct', 'Output GST %', '%'],
];
/** The figures of the selling price that follow from the boxes. */
const GST_FIGURES = [['discountAmt', 'Discount amount'], ['netWO', 'Net price without GST'], ['netInc', 'Net price including GST'], ['output', 'Output GST']];

/** @param {GstView} v */
function gstHtml(v) {
  const rows = v.rows || [];
  const cur = esc(v.currency || '');
  const body = rows.map((x) => `<tr><td class="code">${x.code}</td><td class="name" title="${esc(x.name)}">${esc(x.name)}</td>` +
    [x.ir, x.weight, x.wo, x.gst, x.amount, x.inc, x.costBag, x.gstBag].map((t, i) => `<td class="num${i === 0 ? ' ir' : ''}">${esc(t)}</td>`).join('') + '</tr>').join('');
  const t = v.totals || { ir: '', weight: '', costBag: '', gstBag: '' };
  const table = rows.length
    ? `<div class="tbl-wrap"><table class="grid gst"><thead><tr><th>Code</th><th>Ingredient</th><th class="num">IR %</th><th class="num">Weight</th>
        <th class="num">Rate w/o GST</th><th class="num">GST %</th><th class="num">GST / kg</th><th class="num">Rate inc GST</th><th class="num">Cost / bag</th><th class="num">GST / bag</th></tr></thead>
        <tbody>${body}</tbody><tfoot><tr><td></td><td>TOTAL</td><td class="num">${esc(t.ir)}</td><td class="num">${esc(t.weight)}</td><td></td><td></td><td></td><td></td>
        <td class="num">${esc(t.costBag)}</td><td class="num">${esc(t.gstBag)}</td></tr></tfoot></table></div>`
    : emptyHtml('No ingredient of the ration has an inclusion rate.');
  const calc = v.calc || {};
  const boxes = GST_BOXES.map(([f, label]) => `<div class="kv box"><label class="k" for="gst-${f}">${esc(label)}</label>` +
    `<input id="gst-${f}" class="entry num right" data-gst="${f}" value="${esc(calc[f] ?? '')}" spellcheck="false"></div>`).join('');
  const figures = GST_FIGURES.map(([f, label]) => `<div class="kv"><span class="k">${esc(label)}</span><span class="v" data-role="${f}">${esc(calc[f] ?? '')}</span></div>`).join('');
  const savings = (v.savings || []).map((s, i, all) => {
    const last = i === all.length - 1;
    const cls = last ? ` big ${s.sign === -1 ? 'bad' : s.sign === 1 ? 'good' : ''}` : '';
    return `<div class="kv${cls}"><span class="k">${esc(s.name)}</span><span class="v">${esc(s.value)}</span></div>`;
  }).join('');
  return `<section class="card tbl-card gst-rows">${cardTitle('RATES WITHOUT AND WITH GST', cur)}${table}</section>
    <div class="tool-col">
      <section class="card gst-calc">${cardTitle('SELLING PRICE', cur)}<div class="gst-boxes">${boxes}</div><div class="gst-figs">${figures}</div></section>
      <section class="card gst-savings">${cardTitle('SAVINGS PER BAG', cur)}${savings || emptyHtml('No savings to show.')}</section>
    </div>`;
}

/**
 * The body of a tool window from its view.
 * @param {string} screen
 * @param {*} v
 * @param {{pick?: ?CalcPick, result?: ?CalcResult, typed?: string}} [calc]  the shadow calculator's state
 */
function toolBodyHtml(screen, v, calc = {}) {
  switch (screen) {
    case 'costing': return costingHtml(v);
    case 'prevformula': return previousHtml(v);
    case 'matrix': return matrixHtml(v);
    case 'cprofile': return profileHtml(v);
    case 'shadow': return `<div class="sh-lists">${shadowListsHtml(v, calc.pick ?? null)}</div>` +
      `<section class="card sh-calc" data-role="calc">${calcHtml(v, calc.pick ?? null, calc.result ?? null, calc.typed ?? '')}</section>`;
    case 'gst': return gstHtml(v);
    default: return emptyHtml('Nothing to show here.');
  }
}

/**
 * The TOOLS row of the dashboard: the windows, then PRINT.
 * @param {string[]} [only]  the windows the dashboard has; every one by default
 */
function toolsRowHtml(only) {
  const tools = only ? TOOLS.filter((t) => only.includes(t.screen)) : TOOLS;
  return '<section class="card tools-row"><span class="tools-label"><span class="bar"></span>TOOLS</span>' +
    tools.map((t) => `<button type="button" class="btn ghost small" data-tool="${t.screen}">${icon(t.icon, 18)}<span class="btn-text">${t.label}</span></button>`).join('') +
    `<button type="button" class="btn primary small print-btn" data-act="print">${icon('print', 18)}<span class="btn-text">PRINT</span></button></section>`;
}

/**
 * The print choice dialog's HTML (the category chips are put in by the events).
 * @param {import('./fprint.js').PrintChoice} ch
 */
function printChoiceHtml(ch) {
  const area = ch.area === 2 || ch.area === 3 ? ch.area : 1;
  /** @param {string} key @param {string} label */
  const tick = (key, label) => `<label class="tick"><input type="checkbox" class="plain" data-tick="${key}"${/** @type {*} */ (ch)[key] ? ' checked' : ''}> ${esc(label)}</label>`;
  /** @param {number} n @param {string} label @param {string} ticks */
  const areaHtml = (n, label, ticks) => `<div class="print-area${n === area ? ' on' : ''}" data-area="${n}">
      <label class="area-pick"><input type="radio" class="plain" name="print-area" value="${n}"${n === area ? ' checked' : ''}> ${esc(label)}</label>
      <div class="ticks">${ticks}</div></div>`;
  return `<div class="dialog-head"><span class="msg-icon info">${icon('print', 26)}</span><h2>PRINT FORMULATION</h2></div>
    <div class="print-areas">
      ${areaHtml(1, 'Production', tick('prodPct', 'Inclusion rates %') + tick('prodPellet', 'Pellet quality'))}
      ${areaHtml(2, 'Costing', tick('costPct', 'Inclusion rates %') + tick('costTable', 'Costing table'))}
      ${areaHtml(3, 'Nutrition', tick('nutLimits', 'Nutrient limits') + tick('nutRatios', 'Nutrient ratios') + tick('nutCosting', 'Costing'))}
    </div>
    <div class="print-cats"><label class="tick"><input type="checkbox" class="plain" data-tick="byCategory"${ch.byCategory ? ' checked' : ''}> Group ingredients by category</label>
      <div data-role="chips"></div></div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="go">${icon('print', 18)} PRINT</button>
      <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

export {
  TOOLS, PRINTS, GST_BOXES, toolFrameHtml, toolBodyHtml, costingHtml, previousHtml, matrixHtml, profileHtml,
  shadowListsHtml, calcHtml, calcTexts, pickedRow, gstHtml, toolsRowHtml, printChoiceHtml, pctText,
};
