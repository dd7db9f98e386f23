// The formulation dashboard: setup row, RATION INGREDIENTS and RATION NUTRITION
// with their limits as entry cells, costing, quality factors, cost drivers,
// Formulate and the not-feasible window.

import { $, $$, call, esc, msgbox, openDialog, show } from './app.js';
import { icon } from './icons.js';
import { openInfeasible } from './infeasible.js';
import { fmt, fmtGeneral, fmtPrint } from './widgets.js';

const size = [1791, 1180];
const band = { height: 104, color: '#081B36', rule: /** @type {[number, number, string]} */ ([101, 104, '#D4AA48']) };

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

/** @type {?HTMLElement} */
let root = null;
/** @type {?Object} */
let view = null;
/** The result on the screen came from a formulation that broke limits (kept). */
let infeasible = false;

/**
 * @param {HTMLElement} el
 * @param {{view?: Object}} params
 */
async function render(el, params) {
  root = el;
  view = params.view || (await call('formulation'));
  infeasible = false;
  if (!view) {
    show('fmodels');
    return;
  }
  el.innerHTML = `<header class="band" style="height:104px">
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
          <button type="button" class="btn formulate" data-act="formulate">${icon('play', 26)} FORMULATE</button>
          <div style="display:grid;grid-template-columns:1fr 1fr;gap:8px">
            <button type="button" class="btn ghost small" data-act="choose-ing">${icon('list', 18)} INGREDIENTS</button>
            <button type="button" class="btn ghost small" data-act="choose-nut">${icon('check', 18)} NUTRIENTS</button>
            <button type="button" class="btn ghost small" data-act="rates">${icon('tag', 18)} RATES</button>
            <button type="button" class="btn ghost small" data-act="ratios">${icon('ratio', 18)} RATIOS</button>
          </div>
        </div>
      </aside>
      <div class="bottom">
        <div class="status-bar" data-role="status"><span class="dot"></span><span data-role="statusText"></span></div>
        <div class="opts">
          <span>Sort</span><select class="plain" data-set="sort"><option>by Codes</option><option>by Weight</option><option>Alphabetically</option></select>
          <span>Rounding</span><input class="plain" data-set="rounding" spellcheck="false">
          <label class="tick"><input type="checkbox" class="plain" data-set="auto"> Auto Formulate</label>
        </div>
      </div>
    </div>`;
  paint();
  el.addEventListener('change', onChange);
  el.addEventListener('click', onClick);
  el.addEventListener('keydown', (e) => {
    if (e.key === 'F9') {
      e.preventDefault();
      formulate();
    }
  });
}

/** The cell that has the focus, as target/code/field, to focus it again after a paint. */
function focusKey() {
  const a = document.activeElement;
  if (!(a instanceof HTMLInputElement) || !root?.contains(a)) return '';
  return a.dataset.target ? `${a.dataset.target}|${a.dataset.code || ''}|${a.dataset.field}` : '';
}

function cell(target, code, field, v, cls = '') {
  return `<input class="cell ${cls}" data-target="${target}" data-code="${code}" data-field="${field}" value="${esc(fmtGeneral(v))}" spellcheck="false">`;
}

/** Draws the view into the screen. */
function paint() {
  const el = root;
  const v = view;
  if (!el || !v) return;
  const keep = focusKey();
  const cur = v.currency || '';
  $('[data-role="title"]', el).textContent = `FORMULATION · ${v.name || ''}`;
  $('[data-role="ctx"]', el).textContent = [v.context?.plant, v.context?.profile, v.context?.priceList || 'No price list in use']
    .filter(Boolean).join('  ·  ');
  for (const f of ['name', 'remarks']) /** @type {HTMLInputElement} */ ($(`[data-field="${f}"]`, el)).value = v[f] ?? '';
  for (const f of ['batch', 'bag', 'market']) /** @type {HTMLInputElement} */ ($(`[data-field="${f}"]`, el)).value = fmtGeneral(v[f]);
  $('[data-role="date"]', el).textContent = v.date || '';
  $('[data-role="marketLabel"]', el).textContent = `MARKET RATE ${cur}`;

  /** @type {FIng[]} */
  const ings = v.ings || [];
  $('[data-role="ingCount"]', el).textContent = `${ings.length} selected`;
  $('[data-role="ings"]', el).innerHTML = ings.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td>
      <td class="num ir${!r.ir ? ' zero' : ''}">${fmt(r.ir, 3)}</td><td class="num">${fmt(r.weight, 2)}</td>
      <td class="num">${cell('ing', r.code, 'min', r.min, r.fixed ? 'fixed' : r.minHit ? 'hit' : '')}</td>
      <td class="num">${cell('ing', r.code, 'max', r.max, r.fixed ? 'fixed' : r.maxHit ? 'hit' : '')}</td>
      <td class="num">${cell('ing', r.code, 'rate', r.rate)}</td><td class="num${!r.ir ? ' zero' : ''}">${fmt(r.cost, 2)}</td></tr>`).join('');
  $('[data-role="ingFoot"]', el).innerHTML = `<tr><td></td><td>TOTAL</td><td class="num">${fmt(v.totalIR, 3)}</td>
      <td class="num">${fmt(v.totalWeight, 2)}</td><td></td><td></td><td></td><td class="num">${fmt(v.costing?.material, 2)}</td></tr>`;

  /** @type {FNut[]} */
  const nuts = v.nuts || [];
  $('[data-role="nutCount"]', el).textContent = `${nuts.length} selected`;
  $('[data-role="nuts"]', el).innerHTML = nuts.map((r) => `<tr>
      <td class="code">${r.code}</td><td class="name" title="${esc(r.name)}">${esc(r.name)}</td><td class="rel">${esc(r.unit)}</td>
      <td class="num ir${v.solved ? '' : ' zero'}">${fmt(r.value, 3)}</td>
      <td class="num">${cell('nut', r.code, 'min', r.min, r.fixed ? 'fixed' : r.minHit ? 'hit' : '')}</td>
      <td class="num">${cell('nut', r.code, 'max', r.max, r.fixed ? 'fixed' : r.maxHit ? 'hit' : '')}</td>
      <td class="rel ratio ratio-col">${r.relation ? `${esc(r.relation)}<br>actual ${fmt(r.actual, 4)}` : ''}</td></tr>`).join('');
  // The ratio column shows only when a nutrient of the formula is governed by one.
  $('[data-role="nuts"]', el).closest('table').classList.toggle('no-ratio', !nuts.some((r) => r.relation));

  const c = v.costing || {};
  const money = (x) => (x === undefined || x === null ? '—' : `${esc(cur)} ${fmtPrint(x, 2, { thousands: true })}`);
  const total = (c.material ?? 0) + (c.foh ?? 0);
  $('[data-role="solved"]', el).innerHTML = infeasible && v.solved && v.formulated ? '<span class="badge no">INFEASIBLE</span>'
    : v.formulated ? '<span class="badge ok">FORMULATED</span>'
      : v.solved && v.totalIR > 0 ? '<span class="badge no">NOT 100 %</span>' : '<span class="badge wait">NOT FORMULATED</span>';
  $('[data-role="costing"]', el).innerHTML = `
    <div class="kv"><span class="k">Material cost / bag</span><span class="v">${money(c.material)}</span></div>
    <div class="kv"><span class="k">Overheads / bag</span><span class="v">${money(c.foh)}</span></div>
    <div class="kv big"><span class="k">Total cost / bag</span><span class="v">${money(total)}</span></div>
    <div class="kv"><span class="k">Per kg</span><span class="v">${money(c.perKg)}</span></div>
    <div class="kv"><span class="k">Per batch</span><span class="v">${money(c.perBatch)}</span></div>
    <div class="kv"><span class="k">Market rate</span><span class="v">${money(c.market)}</span></div>
    ${c.savings !== undefined ? `<div class="kv ${c.savings >= 0 ? 'good' : 'bad'}"><span class="k">Savings / bag</span><span class="v">${money(c.savings)}</span></div>` : ''}
    ${v.prev && v.prev.cost ? `<div class="kv sep"><span class="k">Previous material / bag</span><span class="v">${money(v.prev.cost)}</span></div>
      <div class="kv ${v.prev.diff >= 0 ? 'good' : 'bad'}"><span class="k">${v.prev.diff >= 0 ? 'Cheaper by' : 'Dearer by'}</span><span class="v">${money(Math.abs(v.prev.diff))}</span></div>` : ''}`;
  $('[data-role="quality"]', el).innerHTML = (v.solved ? v.quality || [] : []).map((q) => {
    const good = ['Satisf', 'Non-Abbr'].includes(q.status);
    const mid = ['Marg'].includes(q.status);
    return `<div class="q-row"><span>${esc(q.name)}</span><span class="v">${fmt(q.value, 2)}</span>` +
      `<span class="pill ${good ? 'good' : mid ? 'mid' : 'bad'}">${esc(q.status)}</span></div>`;
  }).join('') || '<div class="drivers">Formulate to see the quality factors.</div>';
  $('[data-role="drivers"]', el).innerHTML = v.driversNote ? esc(v.driversNote)
    : (v.drivers || []).slice(0, 5).map((d) => `<div class="d"><span>${esc(d.name)} (max ${fmtGeneral(d.max)} %)</span>` +
      `<b class="num">${esc(cur)} ${fmt(d.saving, 2)}</b></div>`).join('') + '<div style="margin-top:4px;font-size:13px">Saving per 50 kg for each further 1 %.</div>';

  const st = $('[data-role="status"]', el);
  st.classList.toggle('ok', !!v.formulated);
  st.classList.toggle('bad', /infeasible/i.test(v.status || ''));
  $('[data-role="statusText"]', el).textContent = v.status || '';
  /** @type {HTMLSelectElement} */ ($('[data-set="sort"]', el)).value = v.sort || 'by Codes';
  /** @type {HTMLInputElement} */ ($('[data-set="rounding"]', el)).value = fmtGeneral(v.rounding);
  /** @type {HTMLInputElement} */ ($('[data-set="auto"]', el)).checked = !!v.auto;

  if (keep) {
    const [t, code, f] = keep.split('|');
    const again = /** @type {?HTMLInputElement} */ ($(`input[data-target="${t}"][data-field="${f}"]${code ? `[data-code="${code}"]` : ''}`, el));
    again?.focus();
  }
}

/** @param {Event} e */
async function onChange(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (t instanceof HTMLInputElement && t.dataset.target) {
    const r = await call('formulation/edit', { target: t.dataset.target, code: Number(t.dataset.code || 0), field: t.dataset.field, value: t.value });
    if (!r) {
      paint();
      return;
    }
    view = r;
    paint();
    if (view?.auto && (t.dataset.field === 'min' || t.dataset.field === 'max')) await formulate();
    return;
  }
  const set = t.dataset.set;
  if (!set) return;
  const body = set === 'auto' ? { auto: /** @type {HTMLInputElement} */ (t).checked }
    : { [set]: /** @type {HTMLInputElement} */ (t).value };
  const r = await call('formulation/settings', body);
  if (r && r.ings) {
    view = r;
    paint();
  } else if (!r) {
    paint();
  }
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
  if (act === 'formulate') await formulate();
  else if (act === 'close') await closeFormulation();
  else if (act === 'choose-ing') await choose('ing');
  else if (act === 'choose-nut') await choose('nut');
  else if (act === 'rates' || act === 'ratios') {
    const r = await call('formulation/' + act, {});
    if (r) {
      view = r;
      paint();
    }
  }
}

/** Formulate; an infeasible result opens the not-feasible window. */
async function formulate() {
  const r = await call('formulation/formulate', {});
  if (!r) return;
  view = r.view;
  infeasible = !r.feasible;
  paint();
  if (r.feasible) return;
  const how = await openInfeasible({
    violations: r.violations || [],
    solutions: (code, kind) => call('formulation/solutions', { code, kind }),
    apply: applySolution,
  });
  if (how === 'applied') return formulate();
  const k = await call('formulation/infeasible', { keep: how === 'keep' });
  if (k) {
    view = k;
    paint();
  }
}

/**
 * SET writes the new limit of an ingredient of the formula; ADD selects a database
 * ingredient and, when its maximum stands in the way, raises it.
 * @param {import('./infeasible.js').Source} src
 * @returns {Promise<boolean>}
 */
async function applySolution(src) {
  const edit = (field, value) => call('formulation/edit', { target: 'ing', code: src.code, field, value: fmtGeneral(value) });
  let r;
  if (src.lever === 'add') {
    r = await call('formulation/select', { kind: 'ing', code: src.code, on: true });
    if (r && src.limit !== undefined && src.limit !== null) r = await edit('max', src.limit);
  } else {
    r = await edit(src.lever === 'min' ? 'min' : 'max', src.limit);
  }
  if (!r) return false;
  view = r;
  paint();
  return true;
}

/** The choice of ingredients or nutrients of the formulation. @param {'ing'|'nut'} kind */
async function choose(kind) {
  const items = await call('formulation/choices?kind=' + kind);
  if (!Array.isArray(items)) return;
  const title = kind === 'nut' ? 'NUTRIENTS' : 'INGREDIENTS';
  const { panel, close } = openDialog(
    `<div class="dialog-head"><span class="msg-icon info">${icon(kind === 'nut' ? 'check' : 'list', 26)}</span><h2>SELECT ${title}</h2></div>
     <input class="search-box plain" placeholder="Search by code or name" spellcheck="false">
     <div class="choose-list"></div>
     <div class="dialog-buttons"><button type="button" class="btn primary" data-close="1">CLOSE</button></div>`, 'choose list-overlay');
  const box = /** @type {HTMLInputElement} */ ($('.search-box', panel));
  const paintList = () => {
    const q = box.value.trim().toLowerCase();
    $('.choose-list', panel).innerHTML = items.filter((c) => !q || String(c.code) === q || c.name.toLowerCase().includes(q))
      .map((c) => `<label class="choose-row"><input type="checkbox" class="plain" data-code="${c.code}"${c.on ? ' checked' : ''}>` +
        `<span class="muted">${c.code}</span><span>${esc(c.name)}</span><span class="muted">${esc(c.cat || '')}</span></label>`).join('');
  };
  box.addEventListener('input', paintList);
  paintList();
  box.focus();
  panel.addEventListener('change', async (e) => {
    const cb = /** @type {HTMLInputElement} */ (e.target);
    if (!cb.dataset.code) return;
    const code = Number(cb.dataset.code);
    const r = await call('formulation/select', { kind, code, on: cb.checked });
    if (!r) {
      cb.checked = !cb.checked;
      return;
    }
    const it = items.find((x) => x.code === code);
    if (it) it.on = cb.checked;
    view = r;
    paint();
  });
  await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-close]')) resolve(undefined);
    });
    panel.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') resolve(undefined);
    });
  });
  close();
}

/** CLOSE: asks whether the limits go back into the formula model, then leaves. */
async function closeFormulation() {
  const c = await msgbox('Save the ingredient and nutrient limits of this formulation into its formula model?',
    ['Yes', 'No', 'Cancel'], 'question', 'CLOSE FORMULATION', 1);
  if (c === 'Cancel') return;
  const r = await call('formulation/exit', { saveLimits: c === 'Yes' });
  if (r) show('fmodels');
}

function closeRequested() {
  closeFormulation();
}

function leave() {
  root = null;
  view = null;
}

export { size, band, render, leave, closeRequested };
