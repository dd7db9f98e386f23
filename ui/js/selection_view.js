// The selection screen as HTML text: the formula models (and the plant's
// default) with how many codes each selects, and the ingredients or nutrients
// in blocks of 100 codes over four columns, filtered by search, category and
// "selected only". No DOM access, so that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';

/**
 * @typedef {Object} SelModel
 * @property {number} slot
 * @property {string} name
 * @property {string} code
 * @property {number} count
 */

/**
 * @typedef {Object} SelItem
 * @property {number} code
 * @property {string} name
 * @property {string} cat
 * @property {string} [sub]
 */

/**
 * @typedef {Object} SelFilter
 * @property {string} search        matched in the code and the name, in any case
 * @property {string} cat           empty for all categories; "Other" takes in the items without one
 * @property {boolean} onlySelected
 */

/** Codes in one block of the screen. */
const BLOCK = 100;
/** Columns a block is laid out in. */
const COLUMNS = 4;

/** @param {'ing'|'nut'} kind */
function kindWords(kind) {
  return kind === 'nut' ? { title: 'NUTRIENTS SELECTION', many: 'nutrients' } : { title: 'INGREDIENTS SELECTION', many: 'ingredients' };
}

/** @param {'ing'|'nut'} kind */
function selectionBandHtml(kind) {
  const w = kindWords(kind);
  return bandHtml(`<div><h1>${w.title}</h1><div class="sub">The ${w.many} each formula model works with, and the plant's default</div></div>`,
    `<button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`);
}

/**
 * The plant's default (slot 0) and the models, with their counts; the chosen
 * one marked.
 * @param {SelModel[]} models
 * @param {number} defaultCount
 * @param {number} slot
 */
function selModelsHtml(models, defaultCount, slot) {
  const row = (/** @type {number} */ n, /** @type {string} */ name, /** @type {number} */ count, /** @type {string} */ badge) =>
    `<div class="pl-row${n === slot ? ' sel' : ''}" data-slot="${n}"><span class="slot-badge">${badge}</span>
      <span class="pl-name">${name}</span><span class="muted num" data-role="count-${n}">${count}</span></div>`;
  return row(0, 'Plant default', defaultCount, '—') + models.map((m) => row(m.slot, esc(m.name.trim()), m.count, String(m.slot))).join('');
}

/**
 * The items that pass the filter, in the order given.
 * @param {SelItem[]} items
 * @param {SelFilter} f
 * @param {Set<number>} codes  the selected codes
 */
function filterItems(items, f, codes) {
  const q = f.search.trim().toLowerCase();
  return items.filter((it) => (!f.cat || (it.cat || 'Other') === f.cat) && (!f.onlySelected || codes.has(it.code)) &&
    (!q || String(it.code) === q || it.name.toLowerCase().includes(q)));
}

/** The categories of the items, in first-seen order; an item without one is under "Other". @param {SelItem[]} items */
function categories(items) {
  return [...new Set(items.map((it) => it.cat || 'Other'))];
}

/**
 * The chips of the categories, "All" first.
 * @param {string[]} cats
 * @param {string} cat  the chosen one, empty for all
 */
function catChipsHtml(cats, cat) {
  return `<button type="button" class="chip${cat ? '' : ' on'}" data-cat="">All</button>` +
    cats.map((c) => `<button type="button" class="chip${c === cat ? ' on' : ''}" data-cat="${esc(c)}">${esc(c)}</button>`).join('');
}

/**
 * The block buttons over the filtered items: "1–100", "101–200", …
 * @param {number} count
 * @param {number} block  the one shown
 */
function blocksHtml(count, block) {
  const n = Math.ceil(count / BLOCK);
  if (n <= 1) return '';
  return Array.from({ length: n }, (_, i) => `<button type="button" class="chip${i === block ? ' on' : ''}" data-block="${i}">${
    i * BLOCK + 1}–${Math.min(count, (i + 1) * BLOCK)}</button>`).join('');
}

/**
 * One block of items in four columns, each filled top to bottom, with their ticks.
 * @param {SelItem[]} shown   the filtered items
 * @param {number} block
 * @param {Set<number>} codes
 * @param {'ing'|'nut'} kind
 */
function itemsGridHtml(shown, block, codes, kind) {
  if (!shown.length) return `<div class="tool-empty">${icon('search', 26)}<span>No ${kindWords(kind).many} match.</span></div>`;
  const part = shown.slice(block * BLOCK, (block + 1) * BLOCK);
  // A short list spreads over the four columns instead of filling the first.
  const per = Math.max(1, Math.ceil(part.length / COLUMNS));
  const cols = Array.from({ length: COLUMNS }, (_, c) => part.slice(c * per, (c + 1) * per));
  return `<div class="sel-grid">${cols.map((col) => `<div class="sel-col">${col.map((it) =>
    `<label class="sel-item${codes.has(it.code) ? ' on' : ''}" title="${esc(it.name)}${it.sub ? ' · ' + esc(it.sub) : ''}">
      <input type="checkbox" data-code="${it.code}"${codes.has(it.code) ? ' checked' : ''}>
      <span class="c">${it.code}</span><span class="n">${esc(it.name)}</span></label>`).join('')}</div>`).join('')}</div>`;
}

export { BLOCK, COLUMNS, selectionBandHtml, selModelsHtml, filterItems, categories, catChipsHtml, blocksHtml, itemsGridHtml };
