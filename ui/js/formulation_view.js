// The formulation dashboard as HTML text: the frame of the screen and, from the
// view the program sends, the parts that a paint writes into it. No DOM access,
// so that it runs under node --test.

import { toolsRowHtml } from './ftools_view.js';
import { esc } from './html.js';
import { icon } from './icons.js';
import { fmt, fmtGeneral, fmtLimit, fmtPrint } from './numbers.js';

/**
 * @typedef {Object} FIng
 * @property {number} code
 * @property {string} name
 * @property {?number} ir
 * @property {?number} weight
 * @property {?number} min
 * @property {?number} max
 * @property {?number} rate
 * @property {number} cost
 * @property {boolean} [fixed]
 * @property {boolean} [minHit]
 * @property {boolean} [maxHit]
 */

/**
 * @typedef {Object} FNut
 * @property {number} code
 * @property {string} name
 * @property {string} unit
 * @property {number} value
 * @property {?number} min
 * @property {?number} max
 * @property {string} [relation]
 * @property {number} [actual]
 * @property {boolean} [fixed]
 * @property {boolean} [minHit]
 * @property {boolean} [maxHit]
 */

/**
 * @typedef {Object} FCosting  per bag unless named otherwise; the figures of the costing window
 * @property {number} material
 * @property {number} foh  overheads with GST: overheads, discount and output GST
 * @property {number} [overheads]  factory overheads and admin & selling
 * @property {number} [total]  material + overheads: the total cost per bag
 * @property {number} [discount]
 * @property {number} [outputGST]
 * @property {number} [margin]  market - discount - total
 * @property {?number} market
 * @property {number} [perKg]  material per kg
 * @property {number} [perBatch]  material per batch
 * @property {number} [savings]  market - total - discount - output GST, only once formulated
 */

/**
 * @typedef {Object} FormView  what the program sends for the screen
 * @property {{plant?: string, profile?: string, priceList?: string}} context
 * @property {string} name
 * @property {number} [model]  the slot of the formula model the ration was made from
 * @property {string} remarks
 * @property {string} date
 * @property {?number} batch
 * @property {?number} bag
 * @property {?number} market
 * @property {FIng[]} ings
 * @property {FNut[]} nuts
 * @property {number} totalIR
 * @property {number} totalWeight
 * @property {FCosting} costing
 * @property {boolean} solved
 * @property {boolean} formulated
 * @property {string} status
 * @property {Array<{name: string, value: number, status: string}>} quality
 * @property {string} sort
 * @property {?number} rounding
 * @property {string} currency
 * @property {boolean} auto
 * @property {boolean} loaded  opened from a saved ration and not formulated since
 * @property {boolean} saved   saved to, or opened from, a ration of the Feed Store
 * @property {{cost: number, diff: number}} [prev]  the material cost of the ration before this one
 * @property {string} [driversNote]
 * @property {Array<{code: number, name: string, max: number, saving: number}>} drivers
 * @property {number} [work]     the program's number of this formulation
 * @property {boolean} [stale]   a limit, rate or the selection changed since the last Formulate
 * @property {string[]} [conflicts]  limits that contradict each other
 */

/**
 * @typedef {Object} FormParts  what a paint writes into the frame
 * @property {Object<string, string>} text     text of the element with that data-role
 * @property {Object<string, string>} html     HTML of the element with that data-role
 * @property {Object<string, string>} entries  value of the setup entry with that data-field
 * @property {boolean} ratios   some nutrient is governed by a ratio (the ratio column shows)
 * @property {boolean} ok       the status bar's good state
 * @property {boolean} bad      the status bar's bad state
 * @property {string} sort
 * @property {string} rounding
 * @property {boolean} auto
 */

/**
 * @typedef {Object} Choice  a row of the choice of ingredients or nutrients
 * @property {number} code
 * @property {string} name
 * @property {string} [cat]
 * @property {boolean} on
 */

/** The frame of the screen, with the places that a paint fills. @returns {string} */
function frameHtml() {
  return `<header class="band" style="height:104px">
      <div><h1 data-role="title"></h1><div class="sub" data-role="ctx"></div></div><span class="spacer"></span>
      <button type="button" class="btn on-navy" data-act="close">${icon('close', 22)} CLOSE</button></header>
    <div class="fx">
      <section class="card setup">
        <div class="field"><label>FORMULA NAME</label><input class="entry" data-target="setup" data-field="name"></div>
        <div class="field"><label>REMARKS</label><input class="entry" data-target="setup" data-field="remarks"></div>
        <div class="field"><label>DATE</label><div class="static" data-role="date"></div></div>
        <div class="field"><label>BATCH KG</label><input class="entry num right" data-target="setup" data-field="batch"></div>
        <div class="field"><label>BAG KG</label><input class="entry num right" data-target="setup" data-field="bag"></div>
        <div class="field"><label data-role="marketLabel">MARKET RATE</label><input class="entry num right" data-target="setup" data-field="market"></div>
      </section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span>RATION INGREDIENTS<span class="right" data-role="ingCount"></span></h3>
        <div class="tbl-wrap"><table class="grid" data-arrows="none"><thead><tr><th>Code</th><th>Ingredient</th><th class="num">IR %</th>
          <th class="num">Kg</th><th class="num">Min %</th><th class="num">Max %</th><th class="num">Rate</th><th class="num">Cost/bag</th></tr></thead>
          <tbody data-role="ings"></tbody><tfoot data-role="ingFoot"></tfoot></table></div></section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span>RATION NUTRITION<span class="right" data-role="nutCount"></span></h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Nutrient</th><th>Unit</th><th class="num">Value</th>
          <th class="num">Min</th><th class="num">Max</th><th class="ratio-col">Ratio</th></tr></thead><tbody data-role="nuts"></tbody></table></div></section>
      <aside class="side">
        <section class="card"><h3 class="card-title"><span class="bar"></span>COSTING<span class="right" data-role="solved"></span></h3><div data-role="costing"></div></section>
        <section class="card"><h3 class="card-title"><span class="bar"></span>QUALITY FACTORS</h3><div data-role="quality"></div></section>
        <section class="card"><h3 class="card-title"><span class="bar"></span>COST DRIVERS</h3><div class="drivers" data-role="drivers"></div></section>
        <div class="actions">
          <button type="button" class="btn formulate" data-act="formulate" title="Formulate (F9)">${icon('play', 26)} FORMULATE<kbd class="key-hint" aria-hidden="true">F9</kbd></button>
          <div style="display:grid;grid-template-columns:1fr 1fr;gap:8px">
            <button type="button" class="btn ghost small" data-act="choose-ing">${icon('list', 18)} INGREDIENTS</button>
            <button type="button" class="btn ghost small" data-act="choose-nut">${icon('check', 18)} NUTRIENTS</button>
            <button type="button" class="btn ghost small" data-act="rates">${icon('tag', 18)} RATES</button>
            <button type="button" class="btn ghost small" data-act="ratios">${icon('ratio', 18)} RATIOS</button>
            <button type="button" class="btn ghost small" data-act="parametric" style="grid-column:1 / span 2">${icon('analysis', 18)} PARAMETRIC</button>
          </div>
          <button type="button" class="btn ghost" data-act="save">${icon('store', 20)} SAVE</button>
        </div>
      </aside>
      ${toolsRowHtml()}
      <div class="bottom">
        <div class="status-bar" data-role="status"><span class="dot"></span><span data-role="statusText"></span></div>
        <div class="opts">
          <span>Sort</span><select class="plain" data-set="sort"><option>by Codes</option><option>by Weight</option><option>Alphabetically</option></select>
          <span>Rounding</span><input class="plain" data-set="rounding" spellcheck="false">
          <label class="tick"><input type="checkbox" class="plain" data-set="auto"> Auto Formulate</label>
        </div>
      </div>
    </div>`;
}

/** Characters that an entry cell of the tables shows at its normal width. */
const CELL_CHARS = 5;

/**
 * An entry cell of a table row.
 * @param {'ing'|'nut'} target
 * @param {number} code
 * @param {string} field
 * @param {?number} v
 * @param {string} [cls]
 */
function cellHtml(target, code, field, v, cls = '') {
  const text = fmtLimit(v);
  const full = fmtGeneral(v);
  // A number longer than the box widens it (the name column gives way), so
  // that it is never cut; a rounded one tells its whole value in its tooltip.
  const wide = text.length > CELL_CHARS ? ` style="width:calc(${text.length}ch + 16px)"` : '';
  const tip = full !== text ? ` title="${esc(full)}"` : '';
  return `<input class="cell ${cls}" data-target="${target}" data-code="${code}" data-field="${field}" value="${esc(text)}"` +
    `${tip}${wide} spellcheck="false">`;
}

/**
 * The mark of a limit cell: a fixed row (minimum equal to maximum) before a limit
 * the solution stands at.
 * @param {FIng|FNut} r
 * @param {'min'|'max'} which
 */
function limitClass(r, which) {
  if (r.fixed) return 'fixed';
  return (which === 'min' ? r.minHit : r.maxHit) ? 'hit' : '';
}

/** @param {FIng[]} ings */
function ingRowsHtml(ings) {
  return ings.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td>
      <td class="num ir${!r.ir ? ' zero' : ''}">${fmt(r.ir, 3)}</td><td class="num">${fmt(r.weight, 2)}</td>
      <td class="num">${cellHtml('ing', r.code, 'min', r.min, limitClass(r, 'min'))}</td>
      <td class="num">${cellHtml('ing', r.code, 'max', r.max, limitClass(r, 'max'))}</td>
      <td class="num">${cellHtml('ing', r.code, 'rate', r.rate)}</td><td class="num${!r.ir ? ' zero' : ''}">${fmt(r.cost, 2)}</td></tr>`).join('');
}

/** @param {FormView} v */
function ingFootHtml(v) {
  return `<tr><td></td><td>TOTAL</td><td class="num">${fmt(v.totalIR, 3)}</td>
      <td class="num">${fmt(v.totalWeight, 2)}</td><td></td><td></td><td></td><td class="num">${fmt(v.costing?.material, 2)}</td></tr>`;
}

/**
 * Values are greyed until a formulation solved the ration.
 * @param {FNut[]} nuts
 * @param {boolean} solved
 */
function nutRowsHtml(nuts, solved) {
  return nuts.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td><td class="rel">${esc(r.unit)}</td>
      <td class="num ir${solved ? '' : ' zero'}">${fmt(r.value, 3)}</td>
      <td class="num">${cellHtml('nut', r.code, 'min', r.min, limitClass(r, 'min'))}</td>
      <td class="num">${cellHtml('nut', r.code, 'max', r.max, limitClass(r, 'max'))}</td>
      <td class="rel ratio ratio-col">${r.relation ? `${esc(r.relation)}<br>actual ${fmt(r.actual, 4)}` : ''}</td></tr>`).join('');
}

/**
 * The badge of the costing card. An infeasible result that the user kept shows
 * as such, though the program counts it formulated.
 * @param {FormView} v
 * @param {boolean} infeasible
 */
function stateBadgeHtml(v, infeasible) {
  if (v.stale && v.solved) return '<span class="badge wait" title="The limits changed since the last Formulate">LIMITS CHANGED</span>';
  if (infeasible && v.solved && v.formulated) return '<span class="badge no">INFEASIBLE</span>';
  if (v.formulated) return '<span class="badge ok">FORMULATED</span>';
  if (v.solved && v.totalIR > 0) return '<span class="badge no">NOT 100 %</span>';
  return '<span class="badge wait">NOT FORMULATED</span>';
}

/**
 * The costing card: the total cost per bag as the costing window makes it
 * (material plus overheads); the discount and the output GST show as what
 * comes off the price on the way to the savings.
 * @param {FormView} v
 */
function costingHtml(v) {
  const cur = v.currency || '';
  const c = v.costing || /** @type {FCosting} */ ({});
  /** @param {number|null|undefined} x */
  const money = (x) => (x === undefined || x === null ? '—' : `${esc(cur)} ${fmtPrint(x, 2, { thousands: true })}`);
  /** @param {string} k @param {number|null|undefined} x @param {string} [cls] @param {string} [title] */
  const kv = (k, x, cls = '', title = '') =>
    `<div class="kv${cls ? ` ${cls}` : ''}"${title ? ` title="${esc(title)}"` : ''}><span class="k">${esc(k)}</span><span class="v">${money(x)}</span></div>`;
  // No total before there is a ration: the overheads alone are no cost of a feed.
  const total = v.totalIR > 0 ? c.total : undefined;
  const diff = v.prev ? v.prev.diff : 0;
  const same = Math.abs(diff) < 0.005;
  return `
    ${kv('Material cost / bag', c.material)}
    ${kv('Overheads / bag', c.overheads, '', 'Factory overheads and admin & selling cost')}
    ${kv('Total cost / bag', total, 'big', 'Material cost and overheads, the total of the costing table')}
    ${kv('Material / kg', c.perKg)}
    ${kv('Material / batch', c.perBatch)}
    ${kv('Market rate', c.market)}
    ${c.discount ? kv('Discount / bag', c.discount) : ''}
    ${c.outputGST ? kv('Output GST / bag', c.outputGST) : ''}
    ${c.savings !== undefined ? kv('Savings / bag', c.savings, c.savings >= 0 ? 'good' : 'bad', 'Market rate less total cost, discount and output GST') : ''}
    ${v.prev && v.prev.cost ? `<div class="kv sep"><span class="k">Previous material / bag</span><span class="v">${money(v.prev.cost)}</span></div>
      <div class="kv ${same ? '' : diff > 0 ? 'good' : 'bad'}"><span class="k">${same ? 'Same cost as before' : diff > 0 ? 'Cheaper by' : 'Dearer by'}</span><span class="v">${same ? '' : money(Math.abs(diff))}</span></div>` : ''}`;
}

/** The quality factors of a solved ration, each with a pill of its standing. @param {FormView} v */
function qualityHtml(v) {
  return (v.solved ? v.quality || [] : []).map((q) => {
    const good = ['Satisf', 'Non-Abbr'].includes(q.status);
    const mid = ['Marg'].includes(q.status);
    return `<div class="q-row"><span>${esc(q.name)}</span><span class="v">${fmt(q.value, 2)}</span>` +
      `<span class="pill ${good ? 'good' : mid ? 'mid' : 'bad'}">${esc(q.status)}</span></div>`;
  }).join('') || '<div class="drivers">Formulate to see the quality factors.</div>';
}

/** The note the program gives instead, or the first five cost drivers. @param {FormView} v */
function driversHtml(v) {
  const cur = v.currency || '';
  return v.driversNote ? esc(v.driversNote)
    : (v.drivers || []).slice(0, 5).map((d) => `<div class="d"><span>${esc(d.name)} (max ${fmtGeneral(d.max)} %)</span>` +
      `<b class="num">${esc(cur)} ${fmt(d.saving, 2)}</b></div>`).join('') + '<div style="margin-top:4px;font-size:13px">Saving per bag for each further 1 %.</div>';
}

/**
 * Everything a paint writes into the frame.
 * @param {FormView} v
 * @param {boolean} infeasible  the result on the screen came from a formulation that broke limits
 * @returns {FormParts}
 */
function formulationParts(v, infeasible) {
  const ings = v.ings || [];
  const nuts = v.nuts || [];
  return {
    text: {
      title: `FORMULATION · ${v.name || ''}`,
      ctx: [v.context?.plant, v.context?.profile, v.context?.priceList || 'No price list in use'].filter(Boolean).join('  ·  '),
      date: v.date || '',
      marketLabel: `MARKET RATE ${v.currency || ''}`,
      ingCount: `${ings.length} selected`,
      nutCount: `${nuts.length} selected`,
      statusText: v.status || '',
    },
    html: {
      ings: ingRowsHtml(ings),
      ingFoot: ingFootHtml(v),
      nuts: nutRowsHtml(nuts, v.solved),
      solved: stateBadgeHtml(v, infeasible),
      costing: costingHtml(v),
      quality: qualityHtml(v),
      drivers: driversHtml(v),
    },
    entries: {
      name: v.name ?? '',
      remarks: v.remarks ?? '',
      batch: fmtGeneral(v.batch),
      bag: fmtGeneral(v.bag),
      market: fmtGeneral(v.market),
    },
    ratios: nuts.some((r) => r.relation),
    ok: !!v.formulated && !v.stale,
    bad: /infeasible/i.test(v.status || '') || (v.status || '').startsWith('Input accepted, but'),
    sort: v.sort || 'by Codes',
    rounding: fmtGeneral(v.rounding),
    auto: !!v.auto,
  };
}

/** The frame of the choice of ingredients or nutrients. @param {'ing'|'nut'} kind */
function choiceDialogHtml(kind) {
  const title = kind === 'nut' ? 'NUTRIENTS' : 'INGREDIENTS';
  return `<div class="dialog-head"><span class="msg-icon info">${icon(kind === 'nut' ? 'check' : 'list', 26)}</span><h2>SELECT ${title}</h2></div>
     <input class="search-box plain" placeholder="Search by code or name" spellcheck="false">
     <div class="choose-list"></div>
     <div class="dialog-buttons"><button type="button" class="btn primary" data-close="1">CLOSE</button></div>`;
}

/**
 * The rows of the choice that match the search text: the whole code, or a part
 * of the name in any case.
 * @param {Choice[]} items
 * @param {string} search
 */
function choiceRowsHtml(items, search) {
  const q = search.trim().toLowerCase();
  return items.filter((c) => !q || String(c.code) === q || c.name.toLowerCase().includes(q))
    .map((c) => `<label class="choose-row"><input type="checkbox" class="plain" data-code="${c.code}"${c.on ? ' checked' : ''}>` +
      `<span class="muted">${c.code}</span><span>${esc(c.name)}</span><span class="muted">${esc(c.cat || '')}</span></label>`).join('');
}

export { frameHtml, formulationParts, choiceDialogHtml, choiceRowsHtml };
