// The formula models of the plant in use for a formula analysis: a row opens a
// new analysis of that model, which starts from the plant's fixed values.

import { call } from './client.js';
import { $ } from './dom.js';
import { BAND, bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { show } from './stage.js';
import { fmtPrint, makeList } from './widgets.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/** @typedef {import('./fmodels.js').FmModel} FmModel */

/** @param {HTMLElement} el */
async function render(el) {
  const d = await call('formulation/models');
  if (!d) return;
  /** @type {FmModel[]} */
  const models = d.models || [];
  const cur = d.currency || '';
  el.innerHTML = bandHtml(
    `<div><h1>FORMULA ANALYSIS</h1><div class="sub">Choose a formula model to analyse a given mix</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`) +
    `<div class="page-body">
      <div class="ctx-row">
        ${ctx('plant', 'PLANT IN USE', d.plant)}${ctx('profile', 'ACTIVE PROFILE', d.profile)}
        ${ctx('tag', 'PRICE LIST', d.priceList || 'No price list in use')}${ctx('currency', 'CURRENCY', cur)}
      </div>
      <section class="card models-card"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS
        <span class="right">${models.length} model${models.length === 1 ? '' : 's'}</span></h3>
        <div data-role="list" style="flex:1;display:flex;flex-direction:column;min-height:0"></div>
        <div class="models-foot"><p class="hint">Double-click a model, or press Enter, to open a New Analysis.</p>
          <button type="button" class="btn primary" data-act="new">${icon('analysis', 22)} NEW ANALYSIS</button>
        </div>
      </section>
    </div>`;
  const list = makeList([
    { title: 'Slot', width: '90px', align: 'center', html: (m) => `<span class="slot-badge">${m.slot}</span>` },
    { title: 'Formula name', width: '2.2fr', html: (m) => `<b>${esc(m.name)}</b>` },
    { title: 'Code', width: '1fr', html: (m) => esc(m.code) },
    { title: 'Ingredients', width: '140px', align: 'right', html: (m) => String(m.ings) },
    { title: 'Nutrients', width: '130px', align: 'right', html: (m) => String(m.nuts) },
    { title: `Market rate ${cur}`, width: '190px', align: 'right', html: (m) => `<span class="num">${fmtPrint(m.market, 2, { thousands: true })}</span>` },
  ], {
    empty: 'This plant has no formula models yet. Add them in Formula Models.',
    onActivate: (i) => open(models[i]),
  });
  /** @type {HTMLElement} */ ($('[data-role="list"]', el)).append(list.el);
  list.set(models, 0);
  list.el.focus();
  el.addEventListener('click', (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'close') show('home');
    else if (act === 'new') open(models[list.selected()]);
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

/** @param {FmModel|undefined} m */
async function open(m) {
  if (!m) return;
  const view = await call('analysis/new', { slot: m.slot });
  if (view) show('analysis', { view });
}

function closeRequested() {
  show('home');
}

export { size, band, render, closeRequested };
