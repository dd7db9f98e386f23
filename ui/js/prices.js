// Ingredient Prices: the price lists of the plant in use, the prices of the
// chosen list typed with their GST, the comparison of all lists and the print.
// Opened from Home or from the formulation dashboard, which it goes back to
// with the rates read again. The HTML comes from prices_view.js.

import { call } from './client.js';
import { ask, openDialog } from './dialogs.js';
import { $, $$ } from './dom.js';
import { BAND } from './html.js';
import { printDocument } from './print.js';
import {
  compareHtml, listToolsHtml, listsHtml, priceRowHtml, comparePrintPages, pricePrintPages, pricesBandHtml, pricesHtml, printChoiceDialogHtml,
} from './prices_view.js';
import { show } from './stage.js';

/** @typedef {import('./prices_view.js').PricesData} PricesData */
/** @typedef {import('./prices_view.js').PriceList} PriceList */
/** @typedef {import('./prices_view.js').PriceRow} PriceRow */

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} PricesState
 * @property {HTMLElement} el
 * @property {PricesData} data
 * @property {number} k            the chosen list
 * @property {PriceRow[]} rows     its prices
 * @property {'prices'|'compare'} tab
 * @property {boolean} fromDashboard
 */

/** @type {?PricesState} */
let state = null;

/**
 * @param {HTMLElement} el
 * @param {{back?: string, k?: number}} params
 */
async function render(el, params) {
  /** @type {?PricesData} */
  const data = await call('prices');
  const fromDashboard = params.back === 'formulation';
  if (!data) {
    if (fromDashboard) reloadDashboard();
    else show('home');
    return;
  }
  const first = data.lists.find((l) => l.inUse) || data.lists[0];
  state = { el, data, k: params.k ?? first?.k ?? 0, rows: [], tab: 'prices', fromDashboard };
  el.innerHTML = pricesBandHtml(data, fromDashboard) +
    `<div class="pl-body">
      <section class="card pl-lists"><h3 class="card-title"><span class="bar"></span>PRICE LISTS</h3>
        <div class="pl-rows" data-role="lists"></div><div class="pl-tools" data-role="tools"></div></section>
      <section class="card tbl-card pl-prices"><h3 class="card-title"><span class="bar"></span><span data-role="title">PRICES</span>
        <span class="pl-tabs"><button type="button" class="chip" data-tab="prices">PRICES</button>
        <button type="button" class="chip" data-tab="compare">COMPARE ALL LISTS</button>
        <button type="button" class="btn ghost small" data-act="print">PRINT</button></span></h3>
        <div class="pl-table" data-role="table"></div>
        <p class="pl-hint" data-role="hint"></p></section>
    </div>`;
  el.addEventListener('click', onClick);
  el.addEventListener('change', onChange);
  el.addEventListener('keydown', onKey);
  await choose(state.k);
}

function back() {
  if (state?.fromDashboard) {
    state = null;
    return void reloadDashboard();
  }
  state = null;
  show('home');
}

/** The dashboard again, with the rates of the price list in use read anew. */
async function reloadDashboard() {
  const view = await call('formulation/rates', {});
  show('formulation', view ? { view } : {});
}

/** @returns {PriceList} */
function chosen() {
  const s = /** @type {PricesState} */ (state);
  return s.data.lists.find((l) => l.k === s.k) || s.data.lists[s.data.lists.length - 1];
}

/** Chooses a list and shows its prices. @param {number} k */
async function choose(k) {
  const s = state;
  if (!s) return;
  s.k = k;
  const l = chosen();
  s.rows = l.name.trim() ? (await call('prices/list?k=' + l.k)) || [] : [];
  if (state !== s) return;
  paint();
}

/** Reads the lists again (after a change) and keeps the chosen one where it can. @param {number} [k] */
async function reload(k) {
  const s = state;
  if (!s) return;
  const data = await call('prices');
  if (!data || state !== s) return;
  s.data = data;
  const want = k ?? s.k;
  s.k = data.lists.some((/** @type {PriceList} */ l) => l.k === want) ? want : data.lists[0].k;
  /** @type {HTMLElement} */ ($('.band', s.el)).outerHTML = pricesBandHtml(data, s.fromDashboard);
  await choose(s.k);
}

async function paint() {
  const s = state;
  if (!s) return;
  const l = chosen();
  /** @type {HTMLElement} */ ($('[data-role="lists"]', s.el)).innerHTML = listsHtml(s.data.lists, s.k);
  /** @type {HTMLElement} */ ($('[data-role="tools"]', s.el)).innerHTML = listToolsHtml(l);
  $$('[data-tab]', s.el).forEach((b) => b.classList.toggle('on', b.dataset.tab === s.tab));
  const title = /** @type {HTMLElement} */ ($('[data-role="title"]', s.el));
  const table = /** @type {HTMLElement} */ ($('[data-role="table"]', s.el));
  const hint = /** @type {HTMLElement} */ ($('[data-role="hint"]', s.el));
  if (s.tab === 'compare') {
    title.textContent = 'ALL PRICE LISTS, PRICES INCLUDING GST';
    title.title = '';
    const c = await call('prices/compare');
    if (!c || state !== s || s.tab !== 'compare') return;
    table.innerHTML = compareHtml(c);
    hint.textContent = '';
  } else {
    title.textContent = l.name.trim() ? `PRICES · ${l.name.trim()}` : 'PRICES · NEW LIST';
    title.title = title.textContent;
    table.innerHTML = pricesHtml(s.rows, l, s.data.currency);
    hint.textContent = l.name.trim() ? (l.noGST
      ? 'Type the price of each ingredient. This list has no GST: the price is the rate.'
      : 'Type the price including GST and the GST %; the rate without GST follows.') : '';
  }
}

/** One list action; the lists are read again after it. @param {string} action @param {Object} [more] */
async function act(action, more = {}) {
  const s = state;
  if (!s) return undefined;
  const l = chosen();
  const r = await call('prices/action', { action, k: l.k, ...more });
  if (r === undefined) {
    await reload();
    return undefined;
  }
  return r;
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const row = /** @type {?HTMLElement} */ (t.closest('.pl-row'));
  if (row) return choose(Number(row.dataset.k));
  const tab = /** @type {?HTMLElement} */ (t.closest('[data-tab]'))?.dataset.tab;
  if (tab === 'prices' || tab === 'compare') {
    s.tab = tab;
    return paint();
  }
  const a = /** @type {?HTMLElement} */ (t.closest('button[data-act]'))?.dataset.act;
  if (!a) return;
  const l = chosen();
  if (a === 'close') back();
  else if (a === 'name') await nameList();
  else if (a === 'use') {
    if ((await act('use')) !== undefined) await reload();
  } else if (a === 'copy') {
    const r = await act('copy');
    if (r) await reload(r.k);
  } else if (a === 'delete') {
    if ((await ask(`Delete the price list "${l.name.trim()}" and all its prices?`, 'DELETE PRICE LIST')) !== 'Yes') return;
    if ((await act('delete')) !== undefined) await reload();
  } else if (a === 'print') await printList();
}

async function nameList() {
  const s = state;
  if (!s) return;
  const box = /** @type {HTMLInputElement} */ ($('[data-role="list-name"]', s.el));
  if ((await act('name', { name: box.value })) !== undefined) await reload();
}

/** @param {Event} e */
async function onChange(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLInputElement} */ (e.target);
  const a = t.dataset.act;
  if (a === 'compare' || a === 'nogst') {
    if ((await act(a, { on: t.checked })) !== undefined) await reload();
    return;
  }
  const field = t.dataset.field;
  if (field === 'inc' || field === 'gst') await savePrice(Number(t.dataset.code));
}

/**
 * Saves the price and GST of one ingredient as typed in its row, then shows the
 * row as stored (a refused entry shows the stored value again).
 * @param {number} code
 */
async function savePrice(code) {
  const s = state;
  if (!s) return;
  const tr = /** @type {?HTMLElement} */ ($(`tr[data-code="${code}"]`, s.el));
  if (!tr) return;
  const inc = /** @type {HTMLInputElement} */ ($('[data-field="inc"]', tr)).value;
  const gst = /** @type {HTMLInputElement} */ ($('[data-field="gst"]', tr)).value;
  const l = chosen();
  await call('prices/action', { action: 'save', k: l.k, code, inc, gst });
  const rows = await call('prices/list?k=' + l.k);
  if (!rows || state !== s) return;
  s.rows = rows;
  const r = s.rows.find((x) => x.code === code);
  const now = /** @type {?HTMLElement} */ ($(`tr[data-code="${code}"]`, s.el));
  if (!r || !now) return;
  // Only this row is drawn again, so that the cell the user moved to keeps the focus.
  const focused = document.activeElement instanceof HTMLInputElement && now.contains(document.activeElement)
    ? document.activeElement.dataset.field : '';
  now.outerHTML = priceRowHtml(r, l);
  if (focused) /** @type {?HTMLElement} */ ($(`tr[data-code="${code}"] [data-field="${focused}"]`, s.el))?.focus();
}

/** @param {KeyboardEvent} e */
function onKey(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (e.key === 'Enter' && t.dataset.role === 'list-name') {
    e.preventDefault();
    nameList();
  }
}

/** PRINT: the option (remembered by the program), then the print of the chosen list. */
async function printList() {
  const s = state;
  if (!s) return;
  if (s.tab === 'compare') {
    const c = await call('prices/compare');
    if (c) await printDocument('Price List Comparison', comparePrintPages(c, s.data.currency, new Date().toISOString().slice(0, 10)));
    return;
  }
  const l = chosen();
  // The program answers why a list cannot print (a new list has no name yet).
  const p = await call('prices/print?k=' + l.k);
  if (!p) return;
  const { panel, close } = openDialog(printChoiceDialogHtml(p.option), 'print-choice');
  /** @type {?HTMLElement} */ ($('input:checked', panel))?.focus();
  const option = await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      const a = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
      if (a === 'cancel') resolve(0);
      if (a === 'print') resolve(Number(/** @type {?HTMLInputElement} */ ($('input:checked', panel))?.value || 1));
    });
  });
  close();
  if (!option) return;
  if ((await call('prices/printchoice', { option })) === undefined) return;
  const today = new Date().toISOString().slice(0, 10);
  await printDocument(`Price List ${p.list}`, pricePrintPages(p, option, s.data.currency, today));
}

function closeRequested() {
  back();
}

function leave() {
  state = null;
}

export { size, band, render, leave, closeRequested };
