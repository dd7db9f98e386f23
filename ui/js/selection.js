// Ingredients Selection and Nutrients Selection: the codes that each formula
// model (and the plant, by default) works with, ticked one by one or for every
// item shown, or reset to the plant's default. The HTML comes from
// selection_view.js.

import { call } from './client.js';
import { ask } from './dialogs.js';
import { $ } from './dom.js';
import { BAND } from './html.js';
import {
  BLOCK, blocksHtml, catChipsHtml, categories, filterItems, itemsGridHtml, selModelsHtml, selectionBandHtml,
} from './selection_view.js';
import { show } from './stage.js';

/** @typedef {import('./selection_view.js').SelModel} SelModel */
/** @typedef {import('./selection_view.js').SelItem} SelItem */

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} SelState
 * @property {HTMLElement} el
 * @property {'ing'|'nut'} kind
 * @property {SelModel[]} models
 * @property {SelItem[]} items
 * @property {number} defaultCount
 * @property {number} slot          0 is the plant's default
 * @property {Set<number>} codes    the chosen one's selection
 * @property {string} search
 * @property {string} cat
 * @property {boolean} onlySelected
 * @property {number} block
 */

/** @type {?SelState} */
let state = null;

/**
 * @param {HTMLElement} el
 * @param {{kind?: string}} params
 */
async function render(el, params) {
  const kind = params.kind === 'nut' ? 'nut' : 'ing';
  const d = kind === 'nut' ? await call('selection?kind=nut') : await call('selection?kind=ing');
  if (!d) {
    show('home');
    return;
  }
  const models = /** @type {SelModel[]} */ (d.models || []);
  state = { el, kind, models, items: d.items || [], defaultCount: d.defaultCount || 0, slot: models[0]?.slot ?? 0,
    codes: new Set(), search: '', cat: '', onlySelected: false, block: 0 };
  el.innerHTML = selectionBandHtml(kind) +
    `<div class="pl-body rt-body">
      <section class="card pl-lists"><h3 class="card-title"><span class="bar"></span>FORMULA MODELS</h3>
        <div class="pl-rows" data-role="models"></div></section>
      <section class="card tbl-card"><h3 class="card-title"><span class="bar"></span><span data-role="title"></span>
        <span class="right" data-role="count"></span></h3>
        <div class="sel-tools"><input class="search-box plain" data-role="search" placeholder="Search by code or name" spellcheck="false">
          <label class="tick"><input type="checkbox" data-role="only"> Selected only</label></div>
        <div class="chips sel-chips" data-role="cats"></div>
        <div class="pl-table sel-body" data-role="items"></div>
        <div class="rt-foot"><div class="chips sel-blocks" data-role="blocks"></div><span class="spacer"></span>
          <button type="button" class="btn ghost" data-act="all">TICK ALL SHOWN</button>
          <button type="button" class="btn ghost" data-act="none">CLEAR ALL SHOWN</button>
          <button type="button" class="btn ghost" data-act="default">USE PLANT DEFAULT</button></div></section>
    </div>`;
  el.addEventListener('click', onClick);
  el.addEventListener('change', onChange);
  /** @type {HTMLElement} */ ($('[data-role="search"]', el)).addEventListener('input', (e) => {
    if (!state) return;
    state.search = /** @type {HTMLInputElement} */ (e.target).value;
    state.block = 0;
    paintItems();
  });
  await choose(state.slot);
}

/** Reads the selection of a model (0: the plant's default) and shows it. @param {number} slot */
async function choose(slot) {
  const s = state;
  if (!s) return;
  const r = s.kind === 'nut' ? await call('selection/get?kind=nut&slot=' + slot) : await call('selection/get?kind=ing&slot=' + slot);
  if (!r || state !== s) return;
  s.slot = slot;
  s.codes = new Set(r.codes || []);
  s.block = 0;
  /** @type {HTMLElement} */ ($('[data-role="models"]', s.el)).innerHTML = selModelsHtml(s.models, s.defaultCount, s.slot);
  /** @type {HTMLElement} */ ($('[data-role="cats"]', s.el)).innerHTML = catChipsHtml(categories(s.items), s.cat);
  const m = s.models.find((x) => x.slot === slot);
  const title = /** @type {HTMLElement} */ ($('[data-role="title"]', s.el));
  title.textContent = m ? `SELECTION · ${m.name.trim()}` : 'SELECTION · PLANT DEFAULT';
  title.title = title.textContent;
  /** @type {HTMLButtonElement} */ ($('[data-act="default"]', s.el)).disabled = slot === 0;
  paintItems();
}

function paintItems() {
  const s = state;
  if (!s) return;
  const shown = filterItems(s.items, { search: s.search, cat: s.cat, onlySelected: s.onlySelected }, s.codes);
  s.block = Math.min(s.block, Math.max(0, Math.ceil(shown.length / BLOCK) - 1));
  /** @type {HTMLElement} */ ($('[data-role="items"]', s.el)).innerHTML = itemsGridHtml(shown, s.block, s.codes, s.kind);
  /** @type {HTMLElement} */ ($('[data-role="blocks"]', s.el)).innerHTML = blocksHtml(shown.length, s.block);
  /** @type {HTMLElement} */ ($('[data-role="count"]', s.el)).textContent = `${s.codes.size} selected of ${s.items.length}`;
}

/** Takes the program's answer as the selection and updates the counts. @param {{codes?: number[]}|undefined} r */
function took(r) {
  const s = state;
  if (!s || !r) return;
  s.codes = new Set(r.codes || []);
  if (s.slot === 0) s.defaultCount = s.codes.size;
  const m = s.models.find((x) => x.slot === s.slot);
  if (m) m.count = s.codes.size;
  const c = /** @type {?HTMLElement} */ ($(`[data-role="count-${s.slot}"]`, s.el));
  if (c) c.textContent = String(s.codes.size);
  paintItems();
}

/** The items shown in the current block. @returns {number[]} */
function shownCodes() {
  const s = /** @type {SelState} */ (state);
  return Array.from(s.el.querySelectorAll('.sel-item input')).map((x) => Number(/** @type {HTMLInputElement} */ (x).dataset.code));
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const row = /** @type {?HTMLElement} */ (t.closest('.pl-row'));
  if (row) return choose(Number(row.dataset.slot));
  const cat = /** @type {?HTMLElement} */ (t.closest('[data-cat]'));
  if (cat) {
    s.cat = cat.dataset.cat || '';
    s.block = 0;
    /** @type {HTMLElement} */ ($('[data-role="cats"]', s.el)).innerHTML = catChipsHtml(categories(s.items), s.cat);
    return paintItems();
  }
  const block = /** @type {?HTMLElement} */ (t.closest('[data-block]'));
  if (block) {
    s.block = Number(block.dataset.block);
    return paintItems();
  }
  const a = /** @type {?HTMLElement} */ (t.closest('button[data-act]'))?.dataset.act;
  if (a === 'close') {
    state = null;
    show('home');
  } else if (a === 'all' || a === 'none') {
    const codes = shownCodes();
    if (!codes.length) return;
    const body = { action: 'set', kind: s.kind, slot: s.slot, codes, on: a === 'all' };
    took(await call('selection/action', body));
  } else if (a === 'default') {
    if ((await ask('Replace the selection of this model with the plant\'s default?', kindTitle(s.kind))) !== 'Yes') return;
    took(await call('selection/action', { action: 'default', kind: s.kind, slot: s.slot }));
  }
}

/** @param {'ing'|'nut'} kind */
function kindTitle(kind) {
  return kind === 'nut' ? 'NUTRIENTS SELECTION' : 'INGREDIENTS SELECTION';
}

/** @param {Event} e */
async function onChange(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLInputElement} */ (e.target);
  if (t.dataset.role === 'only') {
    s.onlySelected = t.checked;
    s.block = 0;
    return paintItems();
  }
  if (!t.dataset.code) return;
  const r = await call('selection/action', { action: 'tick', kind: s.kind, slot: s.slot, code: Number(t.dataset.code), on: t.checked });
  if (r) took(r);
  else paintItems();
}

function closeRequested() {
  state = null;
  show('home');
}

function leave() {
  state = null;
}

export { size, band, render, leave, closeRequested };
