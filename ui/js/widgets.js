// Widgets shared by the screens: the list box, number formats, the print
// category chips and the fitting of table rows to their box.

import { esc } from './html.js';
import { fmt, fmtGeneral, fmtPrint, shortenMiddle } from './numbers.js';

/**
 * @typedef {Object} ListColumn
 * @property {string} title
 * @property {string} width           a grid track, e.g. "80px" or "1fr"
 * @property {'left'|'right'|'center'} [align]
 * @property {(row: *) => string} html  the cell's HTML (escape any text in it)
 */

/**
 * @typedef {Object} ListBox
 * @property {HTMLElement} el
 * @property {(rows: *[], selected?: number) => void} set
 * @property {() => number} selected
 * @property {(i: number) => void} select
 */

/**
 * The list box: rows on grid columns with one selected row. A mouse press selects,
 * a double-click or Enter activates; arrows move by one row, Page Up and Page Down
 * by 15; the selected row is kept in view.
 * @param {ListColumn[]} columns
 * @param {{onSelect?: (i: number) => void, onActivate?: (i: number) => void, empty?: string}} [how]
 * @returns {ListBox}
 */
function makeList(columns, how = {}) {
  const grid = columns.map((c) => c.width).join(' ');
  const el = document.createElement('div');
  el.className = 'listbox';
  el.tabIndex = 0;
  el.innerHTML = `<div class="lb-head" style="grid-template-columns:${grid}">` +
    columns.map((c) => `<div class="${c.align || 'left'}">${esc(c.title)}</div>`).join('') +
    '</div><div class="lb-body"></div>';
  const body = /** @type {HTMLElement} */ (el.querySelector('.lb-body'));
  /** @type {*[]} */
  let rows = [];
  let sel = -1;

  function paint() {
    if (!rows.length) {
      body.innerHTML = `<div class="lb-empty">${esc(how.empty || '')}</div>`;
      return;
    }
    body.innerHTML = rows.map((r, i) =>
      `<div class="lb-row${i === sel ? ' sel' : ''}" data-i="${i}" style="grid-template-columns:${grid}">` +
      columns.map((c) => `<div class="${c.align || 'left'}">${c.html(r)}</div>`).join('') + '</div>').join('');
  }
  /** @param {number} i */
  function select(i) {
    if (!rows.length) return;
    const n = Math.max(0, Math.min(rows.length - 1, i));
    if (n === sel) return;
    body.querySelector('.lb-row.sel')?.classList.remove('sel');
    sel = n;
    const row = /** @type {?HTMLElement} */ (body.querySelector(`.lb-row[data-i="${n}"]`));
    row?.classList.add('sel');
    row?.scrollIntoView({ block: 'nearest' });
    how.onSelect?.(n);
  }
  body.addEventListener('mousedown', (e) => {
    const row = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.lb-row'));
    if (row) select(Number(row.dataset.i));
  });
  body.addEventListener('dblclick', (e) => {
    const row = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.lb-row'));
    if (row) how.onActivate?.(Number(row.dataset.i));
  });
  el.addEventListener('keydown', (e) => {
    const step = { ArrowDown: 1, ArrowUp: -1, PageDown: 15, PageUp: -15 }[e.key];
    if (step !== undefined) {
      e.preventDefault();
      select(sel < 0 ? 0 : sel + step);
    } else if (e.key === 'Enter' && sel >= 0) {
      e.preventDefault();
      how.onActivate?.(sel);
    }
  });
  return {
    el,
    set(r, selected = 0) {
      rows = r;
      sel = rows.length ? Math.max(0, Math.min(rows.length - 1, selected)) : -1;
      paint();
      if (sel >= 0) how.onSelect?.(sel);
    },
    selected: () => sel,
    select,
  };
}

const CATEGORIES = ['Macro', 'Micro', 'Liquid', 'Other'];

/**
 * The four print-category chips; all on at first (or the given ones), at least
 * one stays on.
 * @param {(chosen: string[]) => void} onChange  the chosen categories, empty when all four are on
 * @param {string[]} [initial]  the categories on at first; all when empty
 * @returns {HTMLElement}
 */
function catChips(onChange, initial = []) {
  const el = document.createElement('div');
  el.className = 'chips cat-chips';
  const on = (/** @type {string} */ c) => !initial.length || initial.includes(c) || !CATEGORIES.some((k) => initial.includes(k));
  el.innerHTML = CATEGORIES.map((c) =>
    `<button type="button" class="chip${on(c) ? ' on' : ''}" data-cat="${c}">${c === 'Other' ? 'OTHERS' : c.toUpperCase()}</button>`).join('');
  el.addEventListener('click', (e) => {
    const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.chip'));
    if (!b) return;
    const on = el.querySelectorAll('.chip.on');
    if (b.classList.contains('on') && on.length === 1) return;
    b.classList.toggle('on');
    const chosen = Array.from(el.querySelectorAll('.chip.on')).map((x) => /** @type {HTMLElement} */ (x).dataset.cat || '');
    onChange(chosen.length === CATEGORIES.length ? [] : chosen);
  });
  return el;
}

/**
 * Sizes the body rows of a table in a scrolling box so that the box shows whole
 * rows: as many rows of about their own height as fit, stretched to fill the
 * box between the heading and a total row, so that no row shows cut in half at
 * the foot. The rows take their height from the table's --row-h. Does nothing
 * while the table has no rows.
 * @param {HTMLElement} box  the scrolling box around the table
 */
function fitRows(box) {
  const table = box.querySelector('table');
  const row = table?.tBodies[0]?.rows[0];
  if (!table || !row || !box.offsetHeight) return;
  table.style.removeProperty('--row-h');
  // Heights in the stage's own pixels, which do not depend on its scale.
  const k = box.getBoundingClientRect().height / box.offsetHeight;
  /** @param {?HTMLElement} e */
  const height = (e) => (e ? e.getBoundingClientRect().height / k : 0);
  const room = box.clientHeight - height(table.tHead) - height(table.tFoot);
  const natural = height(row);
  if (!(room > 0 && natural > 0)) return;
  const n = Math.max(1, Math.round(room / natural));
  const cell = parseFloat(getComputedStyle(row.cells[0]).height);
  table.style.setProperty('--row-h', `${(cell + room / n - natural).toFixed(3)}px`);
}

export { makeList, catChips, fitRows, fmt, fmtGeneral, fmtPrint, shortenMiddle };
