// The formula models of the plant in use: a row opens a New Formulation or its
// Last Saved ration.

import { call } from './client.js';
import { $ } from './dom.js';
import { BAND, bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { pickAndOpen } from './multiblend.js';
import { show } from './stage.js';
import { fmtPrint, makeList } from './widgets.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} FmModel
 * @property {number} slot
 * @property {string} name
 * @property {string} code
 * @property {number} ings
 * @property {number} nuts
 * @property {number} ratios
 * @property {?number} market
 * @property {string} [lastSaved]
 * @property {string} [savedDate]
 * @property {string} [savedRemarks]
 */

/** @param {HTMLElement} el */
async function render(el) {
  const d = await call('formulation/models');
  if (!d) return;
  /** @type {FmModel[]} */
  const models = d.models || [];
  const cur = d.currency || '';
  el.innerHTML = bandHtml(
    `<div><h1>FORMULATION</h1><div class="sub">Choose a formula model</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`) +
    `<div class="page-body">
      <div class="ctx-row">
        ${ctx('plant', 'PLANT IN USE', d.plant)}${ctx('profile', 'ACTIVE PROFILE', d.profile)}
        ${ctx('tag', 'PRICE LIST', d.priceList || 'No price list in use')}${ctx('currency', 'CURRENCY', cur)}
      </div>
      <section class="card models-card"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS
        <span class="right">${models.length} model${models.length === 1 ? '' : 's'}</span></h3>
        <div data-role="list" style="flex:1;display:flex;flex-direction:column;min-height:0"></div>
        <div class="models-foot"><p class="hint">Double-click a model, or press Enter, to open a New Formulation.</p>
          <button type="button" class="btn ghost" data-act="multi">${icon('blend', 22)} MULTIBLEND</button>
          <button type="button" class="btn ghost" data-act="last">${icon('store', 22)} LAST SAVED</button>
          <button type="button" class="btn primary" data-act="new">${icon('flask', 22)} NEW FORMULATION</button>
        </div>
      </section>
    </div>`;
  const lastBtn = /** @type {HTMLButtonElement} */ ($('[data-act="last"]', el));
  const list = makeList([
    { title: 'Slot', width: '90px', align: 'center', html: (m) => `<span class="slot-badge">${m.slot}</span>` },
    { title: 'Formula name', width: '2.2fr', html: (m) => `<b>${esc(m.name)}</b>` },
    { title: 'Code', width: '1fr', html: (m) => esc(m.code) },
    { title: 'Ingredients', width: '140px', align: 'right', html: (m) => String(m.ings) },
    { title: 'Nutrients', width: '130px', align: 'right', html: (m) => String(m.nuts) },
    { title: 'Ratios', width: '100px', align: 'right', html: (m) => String(m.ratios) },
    { title: `Market rate ${cur}`, width: '190px', align: 'right', html: (m) => `<span class="num">${fmtPrint(m.market, 2, { thousands: true })}</span>` },
    { title: 'Last saved', width: '2fr', html: (m) => m.lastSaved
      ? `<div class="saved-cell"><span>${esc(m.savedDate || '')}</span><small>${esc(m.savedRemarks || '')}</small></div>`
      : '<span class="muted">Not saved yet</span>' },
  ], {
    empty: 'This plant has no formula models yet. Add them in Formula Models.',
    onSelect: (i) => { lastBtn.disabled = !models[i]?.lastSaved; },
    onActivate: (i) => open('new', models[i]),
  });
  /** @type {HTMLElement} */ ($('[data-role="list"]', el)).append(list.el);
  list.set(models, 0);
  if (!models.length) lastBtn.disabled = true;
  list.el.focus();
  el.addEventListener('click', (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'close') show('home');
    else if (act === 'new' || act === 'last') open(act, models[list.selected()]);
    else if (act === 'multi' && models.length) pickAndOpen(models);
  });
}

/**
 * A card of the context row.
 * @param {string} ic  icon name
 * @param {string} k   label
 * @param {string} v   value (text)
 */
function ctx(ic, k, v) {
  return `<div class="card ctx"><span class="ti">${icon(ic, 24)}</span><div><div class="k">${k}</div><div class="v">${esc(v || '')}</div></div></div>`;
}

/** @param {'new'|'last'} how @param {FmModel|undefined} m */
async function open(how, m) {
  if (!m) return;
  const body = { slot: m.slot };
  const view = how === 'new' ? await call('formulation/new', body) : await call('formulation/lastsaved', body);
  if (view) show('formulation', { view });
}

function closeRequested() {
  show('home');
}

export { size, band, render, closeRequested };
