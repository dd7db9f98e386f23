// The formula analysis dashboard as HTML text: the frame of the screen, the
// parts that a paint writes into it from the view the program sends, and the
// fixed values dialog. No DOM access, so that it runs under node --test.

import { toolsRowHtml } from './ftools_view.js';
import { esc } from './html.js';
import { icon } from './icons.js';
import { fmt, fmtGeneral, fmtLimit, fmtPrint } from './numbers.js';

/**
 * @typedef {Object} AIng
 * @property {number} code
 * @property {string} name
 * @property {?number} ir
 * @property {?number} weight  kg of the batch; null without an IR or for 0 kg
 * @property {?number} rate
 * @property {number} cost     per bag
 */

/**
 * @typedef {Object} ANut
 * @property {number} code
 * @property {string} name
 * @property {string} unit
 * @property {number} value
 * @property {string} [relation]
 * @property {number} [actual]
 */

/**
 * @typedef {Object} AnalView  what the program sends for the screen
 * @property {{plant?: string, profile?: string, priceList?: string}} context
 * @property {string} name
 * @property {string} remarks
 * @property {string} date
 * @property {?number} batch
 * @property {?number} bag
 * @property {?number} market
 * @property {number} model
 * @property {string} modelName
 * @property {string} tag
 * @property {AIng[]} ings
 * @property {ANut[]} nuts
 * @property {number} totalIR
 * @property {number} totalWeight
 * @property {boolean} complete   the inclusion rates make a whole batch
 * @property {{material: number, foh: number, overheads: number, total: number, discount: number, outputGST: number, market: ?number, savings: number, perKg?: number, perBatch?: number}} costing
 *   per bag unless named otherwise; total = material + overheads, as the costing table has it
 * @property {Array<{name: string, value: number, status: string}>} quality
 * @property {string} sort
 * @property {?number} rounding
 * @property {string} currency
 * @property {string} status
 * @property {boolean} saved      opened from, or saved to, the Feed Store
 * @property {boolean} available  the inclusion rates add up to more than 0
 */

/**
 * @typedef {Object} AnalParts  what a paint writes into the frame
 * @property {Object<string, string>} text
 * @property {Object<string, string>} html
 * @property {Object<string, string>} entries
 * @property {boolean} ratios
 * @property {boolean} bad
 * @property {string} sort
 * @property {string} rounding
 */

/** @typedef {{code: number, name: string, value: ?number}} FixedRow */

/** The tool windows an analysis has. */
const ANALYSIS_TOOLS = ['costing', 'matrix', 'cprofile'];

/** The frame of the screen, with the places that a paint fills. @returns {string} */
function frameHtml() {
  return `<header class="band" style="height:104px">
      <div><h1 data-role="title"></h1><div class="sub" data-role="ctx"></div></div><span class="spacer"></span>
      <button type="button" class="btn on-navy" data-act="close">${icon('close', 22)} CLOSE</button></header>
    <div class="fx analysis-fx">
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
          <th class="num">Weight kg</th><th class="num">Rate</th><th class="num">Cost/bag</th></tr></thead>
          <tbody data-role="ings"></tbody><tfoot data-role="ingFoot"></tfoot></table></div></section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span>RATION NUTRITION<span class="right" data-role="nutCount"></span></h3>
        <div class="tbl-wrap"><table class="grid"><thead><tr><th>Code</th><th>Nutrient</th><th>Unit</th><th class="num">Value</th>
          <th class="ratio-col">Ratio</th></tr></thead><tbody data-role="nuts"></tbody></table></div></section>
      <aside class="side">
        <section class="card"><h3 class="card-title"><span class="bar"></span>COSTING</h3><div data-role="costing"></div></section>
        <section class="card"><h3 class="card-title"><span class="bar"></span>QUALITY FACTORS</h3><div data-role="quality"></div></section>
        <div class="actions">
          <div style="display:grid;grid-template-columns:1fr 1fr;gap:8px">
            <button type="button" class="btn ghost small" data-act="choose-ing">${icon('list', 18)} INGREDIENTS</button>
            <button type="button" class="btn ghost small" data-act="choose-nut">${icon('check', 18)} NUTRIENTS</button>
            <button type="button" class="btn ghost small" data-act="fixed">${icon('key', 18)} FIXED VALUES</button>
            <button type="button" class="btn ghost small" data-act="ratios">${icon('ratio', 18)} RATIOS</button>
          </div>
          <button type="button" class="btn primary" data-act="save">${icon('store', 20)} SAVE</button>
        </div>
      </aside>
      ${toolsRowHtml(ANALYSIS_TOOLS)}
      <div class="bottom">
        <div class="status-bar" data-role="status"><span class="dot"></span><span data-role="statusText"></span></div>
        <div class="opts">
          <span>Sort</span><select class="plain" data-set="sort"><option>by Codes</option><option>by Weight</option><option>Alphabetically</option></select>
          <span>Rounding</span><input class="plain" data-set="rounding" spellcheck="false">
        </div>
      </div>
    </div>`;
}

/** Characters that an entry cell shows at its normal width. */
const CELL_CHARS = 6;

/**
 * An entry cell of an ingredient row.
 * @param {number} code
 * @param {'ir'|'weight'|'rate'} field
 * @param {?number} v
 */
function cellHtml(code, field, v) {
  const text = fmtLimit(v);
  const full = fmtGeneral(v);
  const wide = text.length > CELL_CHARS ? ` style="width:calc(${text.length}ch + 16px)"` : '';
  const tip = full !== text ? ` title="${esc(full)}"` : '';
  return `<input class="cell" data-target="ing" data-code="${code}" data-field="${field}" value="${esc(text)}"${tip}${wide} spellcheck="false">`;
}

/** @param {AIng[]} ings */
function ingRowsHtml(ings) {
  return ings.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td>
      <td class="num">${cellHtml(r.code, 'ir', r.ir)}</td><td class="num">${cellHtml(r.code, 'weight', r.weight)}</td>
      <td class="num">${cellHtml(r.code, 'rate', r.rate)}</td><td class="num${!r.ir ? ' zero' : ''}">${fmt(r.cost, 2)}</td></tr>`).join('');
}

/** @param {AnalView} v */
function ingFootHtml(v) {
  return `<tr${v.complete === false ? ' class="incomplete"' : ''}><td></td><td>${v.complete === false ? 'TOTAL, INCOMPLETE MIX' : 'TOTAL'}</td><td class="num">${fmt(v.totalIR, 3)}</td>
      <td class="num">${fmt(v.totalWeight, 2)}</td><td></td><td class="num">${fmt(v.costing?.material, 2)}</td></tr>`;
}

/** @param {ANut[]} nuts */
function nutRowsHtml(nuts) {
  return nuts.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td><td class="rel">${esc(r.unit)}</td>
      <td class="num ir">${fmt(r.value, 3)}</td>
      <td class="rel ratio ratio-col">${r.relation ? `${esc(r.relation)}<br>actual ${fmt(r.actual, 4)}` : ''}</td></tr>`).join('');
}

/** @param {AnalView} v */
function costingHtml(v) {
  const cur = v.currency || '';
  const c = v.costing;
  const whole = v.complete !== false;
  /** @param {number|null|undefined} x */
  const money = (x) => (x === undefined || x === null ? '—' : `${esc(cur)} ${fmtPrint(x, 2, { thousands: true })}`);
  return `
    <div class="kv"><span class="k">Material cost / bag</span><span class="v" data-role="material">${money(c.material)}</span></div>
    <div class="kv" title="Factory overheads and admin &amp; selling cost"><span class="k">Overheads / bag</span><span class="v">${money(c.overheads)}</span></div>
    <div class="kv big" title="Material cost and overheads, the total of the costing table"><span class="k">Total cost / bag</span><span class="v" data-role="total">${money(c.total)}</span></div>
    <div class="kv"><span class="k">Material / kg</span><span class="v">${money(c.perKg)}</span></div>
    <div class="kv"><span class="k">Material / batch</span><span class="v" data-role="perBatch">${whole ? money(c.perBatch) : '—'}</span></div>
    <div class="kv"><span class="k">Market rate</span><span class="v">${money(c.market)}</span></div>
    ${c.discount ? `<div class="kv"><span class="k">Discount / bag</span><span class="v">${money(c.discount)}</span></div>` : ''}
    ${c.outputGST ? `<div class="kv"><span class="k">Output GST / bag</span><span class="v">${money(c.outputGST)}</span></div>` : ''}
    <div class="kv ${!whole ? 'incomplete' : c.savings >= 0 ? 'good' : 'bad'}"><span class="k">Savings / bag</span><span class="v" data-role="savings">${whole ? money(c.savings) : '—'}</span></div>
    ${whole ? '' : `<div class="mix-warning" data-role="incomplete">Incomplete mix: the inclusion rates total ${fmt(v.totalIR, 3)} %, not 100 %. Savings and the cost of a batch follow once the mix is whole.</div>`}`;
}

/** The quality factors with a pill of their standing. @param {AnalView} v */
function qualityHtml(v) {
  if (!v.available) return '<div class="drivers">Enter the inclusion rates to see the quality factors.</div>';
  return (v.quality || []).map((q) => {
    const good = ['Satisf', 'Abbr.'].includes(q.status);
    const mid = q.status === 'Marg.';
    return `<div class="q-row"><span>${esc(q.name)}</span><span class="v">${fmt(q.value, 2)}</span>` +
      `<span class="pill ${good ? 'good' : mid ? 'mid' : 'bad'}">${esc(q.status)}</span></div>`;
  }).join('');
}

/**
 * Everything a paint writes into the frame.
 * @param {AnalView} v
 * @returns {AnalParts}
 */
function analysisParts(v) {
  const ings = v.ings || [];
  const nuts = v.nuts || [];
  return {
    text: {
      title: `FORMULA ANALYSIS · ${v.name || ''}`,
      ctx: [v.context?.plant, v.modelName, v.context?.profile, v.context?.priceList || 'No price list in use'].filter(Boolean).join('  ·  '),
      date: v.date || '',
      marketLabel: `MARKET RATE ${v.currency || ''}`,
      ingCount: `${ings.length} selected`,
      nutCount: `${nuts.length} selected`,
      statusText: v.status || '',
    },
    html: {
      ings: ingRowsHtml(ings),
      ingFoot: ingFootHtml(v),
      nuts: nutRowsHtml(nuts),
      costing: costingHtml(v),
      quality: qualityHtml(v),
    },
    entries: {
      name: v.name ?? '',
      remarks: v.remarks ?? '',
      batch: fmtGeneral(v.batch),
      bag: fmtGeneral(v.bag),
      market: fmtGeneral(v.market),
    },
    ratios: nuts.some((r) => r.relation),
    bad: false,
    sort: v.sort || 'by Weight',
    rounding: fmtGeneral(v.rounding),
  };
}

/** The frame of the fixed values dialog. */
function fixedDialogHtml() {
  return `<div class="dialog-head"><span class="msg-icon info">${icon('key', 26)}</span><h2>FIXED VALUES</h2></div>
     <p class="hint">The inclusion rate % each new analysis of this plant starts with. Leave a box blank for none.</p>
     <input class="search-box plain" placeholder="Search by code or name" spellcheck="false">
     <div class="choose-list fixed-list"></div>
     <div class="dialog-buttons"><button type="button" class="btn primary" data-close="1">CLOSE</button></div>`;
}

/**
 * The fixed value rows that match the search text.
 * @param {FixedRow[]} rows
 * @param {string} search
 */
function fixedRowsHtml(rows, search) {
  const q = search.trim().toLowerCase();
  return rows.filter((x) => !q || String(x.code) === q || x.name.toLowerCase().includes(q))
    .map((x) => `<label class="choose-row"><span class="muted">${x.code}</span><span>${esc(x.name)}</span>` +
      `<input class="cell plain" data-fixed="${x.code}" value="${esc(fmtGeneral(x.value))}" spellcheck="false"></label>`).join('');
}

/**
 * The analysis print choice dialog: any of the three forms, each with its
 * ticks, and the categories (the chips are put in by the events).
 * @param {import('./fprint.js').AnalysisChoice} ch
 */
function analysisChoiceHtml(ch) {
  /** @param {string} key @param {string} label */
  const tick = (key, label) => `<label class="tick"><input type="checkbox" class="plain" data-tick="${key}"${/** @type {*} */ (ch)[key] ? ' checked' : ''}> ${esc(label)}</label>`;
  const none = !ch.production && !ch.costing && !ch.nutrition;
  /** @param {string} key @param {string} label @param {string} ticks @param {boolean} on */
  const areaHtml = (key, label, ticks, on) => `<div class="print-area${on ? ' on' : ''}" data-form="${key}">
      <label class="area-pick"><input type="checkbox" class="plain" data-tick="${key}"${on ? ' checked' : ''}> ${esc(label)}</label>
      <div class="ticks">${ticks}</div></div>`;
  return `<div class="dialog-head"><span class="msg-icon info">${icon('print', 26)}</span><h2>PRINT ANALYSIS</h2></div>
    <div class="print-areas">
      ${areaHtml('production', 'Production', tick('prodPct', 'Inclusion rates %') + tick('prodPellet', 'Pellet quality'), !!ch.production || none)}
      ${areaHtml('costing', 'Costing', tick('costTable', 'Costing table'), !!ch.costing)}
      ${areaHtml('nutrition', 'Nutrition', tick('nutRatios', 'Nutrient ratios') + tick('nutCosting', 'Costing'), !!ch.nutrition)}
    </div>
    <div class="print-cats"><label class="tick"><input type="checkbox" class="plain" data-tick="byCategory"${ch.byCategory ? ' checked' : ''}> Group ingredients by category</label>
      <div data-role="chips"></div></div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="go">${icon('print', 18)} PRINT</button>
      <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

export { ANALYSIS_TOOLS, analysisChoiceHtml, frameHtml, analysisParts, fixedDialogHtml, fixedRowsHtml };
