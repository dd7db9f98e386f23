// The database: the ingredient and nutrient lists, the values of the active
// profile as a grid that edits like a spreadsheet, and the notebook equations.
// Opened from Home after the database password. The grid is drawn once; a saved
// value redraws only the cells of its ingredient's row. The HTML comes from
// database_view.js.

import { call } from './client.js';
import { ask } from './dialogs.js';
import { pickPath } from './picker.js';
import { printDocument } from './print.js';
import { $, $$ } from './dom.js';
import { BAND } from './html.js';
import { parseTyped } from './numbers.js';
import {
  databaseBandHtml, equationsHtml, pelletHtml, categoriesHtml, importSummary, workbookHtml, onePrintPages, profilePrintPages, gridHtml, ingredientsHtml, named, notebookQuestions, nutrientsHtml, parseBlock, spreadBlock,
  cellText,
} from './database_view.js';
import { show } from './stage.js';

/** @typedef {import('./database_view.js').DbOverview} DbOverview */
/** @typedef {import('./database_view.js').DbIngredient} DbIngredient */
/** @typedef {import('./database_view.js').DbNutrient} DbNutrient */
/** @typedef {import('./database_view.js').ValueRow} ValueRow */

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} DbState
 * @property {HTMLElement} el
 * @property {DbOverview} data
 * @property {string} tab
 * @property {DbIngredient[]} ings   the grid's rows
 * @property {DbNutrient[]} nuts     the grid's columns
 * @property {Map<number, ValueRow>} values
 * @property {boolean} editing        F2 pressed: the arrows move inside the cell
 * @property {Promise<void>} queue    saves run one after the other
 * @property {Map<string, number>} pending  cells ("r,c") whose typed values wait in the queue
 * @property {import('./database_view.js').BookState} book
 * @property {number} r             the grid cell chosen last
 * @property {number} c
 */

/** @type {?DbState} */
let state = null;

/** @param {HTMLElement} el @param {{tab?: string}} params */
async function render(el, params) {
  /** @type {?DbOverview} */
  const data = await call('db');
  if (!data) return void show('home');
  state = { el, data, tab: params.tab || 'values', ings: [], nuts: [], values: new Map(), editing: false, queue: Promise.resolve(), pending: new Map(), r: 0, c: 0,
    book: { exported: '', path: '', sheets: [], sheet: '', nutRange: '', ingRange: '', summary: '' } };
  el.innerHTML = databaseBandHtml(state.tab) +
    `<div class="db-body"><section class="card tbl-card"><h3 class="card-title"><span class="bar"></span>
      <span data-role="title"></span><span class="pl-tabs">
      <button type="button" class="btn ghost small" data-act="print-ing">PRINT INGREDIENT</button>
      <button type="button" class="btn ghost small" data-act="print-nut">PRINT NUTRIENT</button>
      <button type="button" class="btn ghost small" data-act="print-all">PRINT PROFILE</button></span></h3><div class="db-part" data-role="part"></div>
      <p class="pl-hint" data-role="hint"></p></section></div>`;
  el.addEventListener('click', onClick);
  el.addEventListener('change', onChange);
  el.addEventListener('keydown', onKey);
  el.addEventListener('focusin', onFocus);
  el.addEventListener('focusout', onBlur);
  el.addEventListener('paste', onPaste);
  el.addEventListener('mousedown', onMouseDown);
  el.addEventListener('dblclick', onDoubleClick);
  await paint();
}

/** Reads the lists again and draws the part shown. */
async function reload() {
  const s = state;
  if (!s) return;
  const data = await call('db');
  if (!data || state !== s) return;
  s.data = data;
  await paint();
}

/** Draws the part of the tab shown. */
async function paint() {
  const s = state;
  if (!s) return;
  $$('[data-tab]', s.el).forEach((b) => b.classList.toggle('on', b.dataset.tab === s.tab));
  const part = /** @type {HTMLElement} */ ($('[data-role="part"]', s.el));
  const title = /** @type {HTMLElement} */ ($('[data-role="title"]', s.el));
  const hint = /** @type {HTMLElement} */ ($('[data-role="hint"]', s.el));
  const d = s.data;
  s.ings = d.ingredients.filter(named);
  s.nuts = d.nutrients.filter(named);
  if (s.tab === 'ing') {
    title.textContent = 'INGREDIENTS';
    part.innerHTML = ingredientsHtml(d.ingredients, d.ingCats, d.ingSort);
    hint.textContent = 'Type a name into the blank last row to add an ingredient.';
  } else if (s.tab === 'nut') {
    title.textContent = 'NUTRIENTS';
    part.innerHTML = nutrientsHtml(d.nutrients, d.nutCats, d.nutSort);
    hint.textContent = 'Type a name into the blank last row to add a nutrient.';
  } else if (s.tab === 'pellet') {
    title.textContent = 'PELLET FACTORS';
    part.innerHTML = pelletHtml(s.ings);
    hint.textContent = 'Factors from 0 to 10; a blank cell has no factor.';
  } else if (s.tab === 'cats') {
    title.textContent = 'NUTRIENT CATEGORIES';
    part.innerHTML = categoriesHtml(d.nutCats);
    hint.textContent = 'A nutrient that changes with CP follows a change of crude protein when the user agrees.';
  } else if (s.tab === 'book') {
    title.textContent = `PROFILE WORKBOOKS · ${d.profile}`;
    part.innerHTML = workbookHtml(s.book, d.profile);
    hint.textContent = 'Import takes the row of nutrient names and the range of ingredient names of a sheet.';
  } else if (s.tab === 'eq') {
    title.textContent = 'NOTEBOOK EQUATIONS';
    part.innerHTML = equationsHtml(d.equations, s.ings);
    hint.textContent = 'A switched-on equation is worked out again whenever a value of the ingredient is saved.';
  } else {
    title.textContent = `VALUES · ${d.profile}`;
    part.innerHTML = '<p class="pl-hint">Reading the values…</p>';
    const rows = await Promise.all(s.ings.map((g) => call('db/values?ing=' + g.code)));
    if (state !== s || s.tab !== 'values') return;
    s.values = new Map(s.ings.map((g, i) => [g.code, rows[i] || {}]));
    part.innerHTML = `<div class="db-scroll db-grid">${gridHtml(s.ings, s.nuts, s.values)}</div>`;
    hint.textContent = 'Type a value and press Enter. Escape brings the value back, Delete empties the cell; a block copied from a spreadsheet pastes from the chosen cell.';
  }
}

/** @param {number} r @param {number} c @returns {?HTMLInputElement} */
function cellAt(r, c) {
  if (!state) return null;
  return /** @type {?HTMLInputElement} */ ($(`.db-values input[data-r="${r}"][data-c="${c}"]`, state.el));
}

/** @param {EventTarget|null} t @returns {?HTMLInputElement} */
function gridCell(t) {
  return t instanceof HTMLInputElement && t.classList.contains('cell') && t.closest('table.db-values') ? t : null;
}

/**
 * Writes a row of values into the grid's cells of that ingredient; only cells
 * whose text differs are touched, and a cell being typed in or whose typed
 * value still waits to be saved is left alone.
 * @param {number} r
 * @param {ValueRow} row
 */
function paintRow(r, row) {
  const s = state;
  if (!s) return;
  s.values.set(s.ings[r].code, row);
  const tr = $(`.db-values tbody tr:nth-child(${r + 1})`, s.el);
  if (!tr) return;
  $$('input.cell', tr).forEach((x) => {
    const box = /** @type {HTMLInputElement} */ (x);
    const text = cellText(row[String(s.nuts[Number(box.dataset.c)].code)]);
    if (s.pending.has(`${r},${box.dataset.c}`)) return;
    if (box.value === text && box.dataset.old === undefined) return;
    if (document.activeElement === box && box.value !== (box.dataset.old ?? box.value)) return;
    box.value = text;
    if (document.activeElement === box) {
      box.dataset.old = text;
      box.select();
    } else delete box.dataset.old;
  });
}

/**
 * Saves one value through the notebook: the check, its questions, the save.
 * @param {number} r
 * @param {number} c
 * @param {string} text
 */
async function saveValue(r, c, text) {
  const s = state;
  if (!s) return;
  const key = `${r},${c}`;
  const left = (s.pending.get(key) ?? 1) - 1;
  if (left > 0) s.pending.set(key, left);
  else s.pending.delete(key);
  const ing = s.ings[r].code;
  const nut = s.nuts[c].code;
  const check = await call('db/notebook', { step: 'check', ing, nut, value: text });
  /** @type {Object<string, boolean>} */
  const yes = { yesDM: false, yesEE: false, yesCP: false };
  if (check) {
    for (const q of notebookQuestions(check.prompts, check.ingredient)) yes[q.key] = (await ask(q.text, 'DATABASE')) === 'Yes';
    const row = await call('db/notebook', { step: 'save', ing, nut, value: text, ...yes });
    if (row && state === s) return paintRow(r, row);
  }
  // Refused: the cell shows the stored value again.
  if (state === s) paintRow(r, s.values.get(ing) || {});
}

/**
 * Puts the save of a typed value in the queue; until its turn the cell keeps
 * the typed text, whatever the answers of earlier saves of its row say.
 * @param {number} r @param {number} c @param {string} text
 */
function queueSave(r, c, text) {
  const s = state;
  if (!s) return;
  const key = `${r},${c}`;
  s.pending.set(key, (s.pending.get(key) ?? 0) + 1);
  s.queue = s.queue.then(() => saveValue(r, c, text));
}

/** Queues the save of a cell whose text changed. @param {HTMLInputElement} box */
function commit(box) {
  const s = state;
  if (!s) return;
  const old = box.dataset.old ?? '';
  if (box.value.trim() === old.trim()) return;
  const r = Number(box.dataset.r);
  const c = Number(box.dataset.c);
  const text = box.value;
  box.dataset.old = text;
  queueSave(r, c, text);
}

/** @param {FocusEvent} e */
function onFocus(e) {
  const box = gridCell(e.target);
  if (!box || !state) return;
  state.editing = false;
  state.r = Number(box.dataset.r);
  state.c = Number(box.dataset.c);
  box.dataset.old = box.value;
  box.select();
}

/** A click chooses the cell whole, as the keyboard does; a click in the cell being typed in places the caret. @param {MouseEvent} e */
function onMouseDown(e) {
  const box = gridCell(e.target);
  if (!box || document.activeElement === box) return;
  e.preventDefault();
  box.focus();
}

/** A double click edits the text where it was clicked. @param {MouseEvent} e */
function onDoubleClick(e) {
  if (gridCell(e.target) && state) state.editing = true;
}

/** @param {FocusEvent} e */
function onBlur(e) {
  const box = gridCell(e.target);
  if (!box) return;
  commit(box);
  delete box.dataset.old;
}

/** @type {Object<string, [number, number]>} */
const MOVES = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

/** @param {KeyboardEvent} e */
function onKey(e) {
  const s = state;
  const box = gridCell(e.target);
  if (!s || !box) {
    const t = /** @type {HTMLElement} */ (e.target);
    if (e.key === 'Enter' && t instanceof HTMLInputElement && t.dataset.field) t.blur();
    return;
  }
  const r = Number(box.dataset.r);
  const c = Number(box.dataset.c);
  /** @param {number} dr @param {number} dc */
  const go = (dr, dc) => {
    const next = cellAt(r + dr, c + dc);
    if (!next) return;
    commit(box);
    next.focus();
    next.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  };
  if (e.key === 'Enter') {
    e.preventDefault();
    commit(box);
    go(e.shiftKey ? -1 : 1, 0);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    box.value = box.dataset.old ?? box.value;
    s.editing = false;
    box.select();
  } else if (e.key === 'F2') {
    e.preventDefault();
    s.editing = true;
    box.setSelectionRange(box.value.length, box.value.length);
  } else if (e.key === 'Delete' && !s.editing) {
    e.preventDefault();
    box.value = '';
    commit(box);
  } else if (MOVES[e.key] && !(s.editing && (e.key === 'ArrowLeft' || e.key === 'ArrowRight'))) {
    e.preventDefault();
    go(...MOVES[e.key]);
  } else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) s.editing = true;
}

/** A block from the clipboard spreads over the grid from the focused cell. @param {ClipboardEvent} e */
function onPaste(e) {
  const s = state;
  const box = gridCell(e.target);
  const text = e.clipboardData?.getData('text/plain') ?? '';
  if (!s || !box || !/[\t\n]/.test(text.replace(/\r?\n$/, ''))) return;
  e.preventDefault();
  const cells = spreadBlock(parseBlock(text), Number(box.dataset.r), Number(box.dataset.c), s.ings.length, s.nuts.length);
  for (const p of cells) {
    const x = cellAt(p.r, p.c);
    if (x) x.value = p.text;
    if (x === box) box.dataset.old = p.text;
    queueSave(p.r, p.c, p.text);
  }
}

/** @param {MouseEvent} e */
async function onClick(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const tab = /** @type {?HTMLElement} */ (t.closest('[data-tab]'))?.dataset.tab;
  if (tab) {
    await s.queue;
    s.tab = tab;
    return reload();
  }
  const move = /** @type {?HTMLElement} */ (t.closest('[data-move]'));
  if (move) {
    const list = /** @type {HTMLElement} */ (move.closest('[data-list]')).dataset.list;
    const code = Number(/** @type {HTMLElement} */ (move.closest('tr')).dataset.code);
    const dir = Number(move.dataset.move);
    const body = { action: 'move', code, dir };
    const r = list === 'nut' ? await call('db/nutrient', body) : await call('db/ingredient', body);
    if (r !== undefined) await reload();
    return;
  }
  const row = /** @type {?HTMLElement} */ (t.closest('button[data-row]'));
  if (row) return rowAction(row);
  const a = /** @type {?HTMLElement} */ (t.closest('button[data-act]'))?.dataset.act;
  if (a === 'close') {
    await s.queue;
    state = null;
    show('home');
  } else if (a === 'export') {
    const r = await call('db/export', {});
    if (r && state === s) {
      s.book.exported = r.file;
      await paint();
    }
  } else if (a === 'print-ing' || a === 'print-nut' || a === 'print-all') await printPart(a);
  else if (a === 'choose') await chooseBook();
  else if (a === 'check' || a === 'import') await importBook(a === 'import' ? 'go' : 'check');
  else if (a === 'cat-delete') {
    const tr = /** @type {HTMLElement} */ (t.closest('tr'));
    const { cat = '', sub = '' } = tr.dataset;
    if ((await ask(`Delete the ${sub ? 'sub category' : 'category'} "${sub || cat}"?`, 'NUTRIENT CATEGORIES')) !== 'Yes') return;
    await categories({ action: 'delete', cat, sub });
  } else if (a === 'eq-all-on' || a === 'eq-all-off') {
    if ((await call('db/eq-all', { on: a === 'eq-all-on' })) !== undefined) await reload();
  }
}

/**
 * Copies or deletes the ingredient or nutrient of the button's row; a delete
 * is asked first. The copy's name box takes the focus, ready to be renamed.
 * @param {HTMLElement} button
 */
async function rowAction(button) {
  const s = state;
  if (!s) return;
  await s.queue;
  const list = /** @type {HTMLElement} */ (button.closest('[data-list]')).dataset.list;
  const tr = /** @type {HTMLElement} */ (button.closest('tr'));
  const code = Number(tr.dataset.code);
  const name = /** @type {HTMLInputElement} */ ($('input[data-field="name"]', tr)).value.trim();
  /** @param {Object} body */
  const change = (body) => (list === 'nut' ? call('db/nutrient', body) : call('db/ingredient', body));
  if (button.dataset.row === 'delete') {
    const what = list === 'nut'
      ? `Delete the nutrient "${name}"? Its values in every profile and its limits in every formula model are removed.`
      : `Delete the ingredient "${name}"? Its values in every profile, its prices and its limits in every formula model are removed.`;
    if ((await ask(what, list === 'nut' ? 'NUTRIENTS' : 'INGREDIENTS')) !== 'Yes') return;
    if ((await change({ action: 'delete', code })) !== undefined) await reload();
    return;
  }
  /** @type {?{code: number}} */
  const copy = await change({ action: 'copy', code });
  if (!copy || state !== s) return;
  await reload();
  const box = /** @type {?HTMLInputElement} */ ($(`tr[data-code="${copy.code}"] input[data-field="name"]`, s.el));
  if (box) {
    box.scrollIntoView({ block: 'nearest' });
    box.focus();
    box.select();
  }
}

/**
 * Prints the ingredient or the nutrient of the grid cell chosen last, or the
 * complete profile.
 * @param {string} a
 */
async function printPart(a) {
  const s = state;
  if (!s) return;
  const today = new Date().toISOString().slice(0, 10);
  if (a === 'print-all') {
    const p = await call('db/print?what=all&code=0');
    if (p) await printDocument(`Profile ${p.profile}`, profilePrintPages(p, today));
    return;
  }
  const what = a === 'print-ing' ? 'ing' : 'nut';
  const code = what === 'ing' ? s.ings[s.r]?.code ?? 0 : s.nuts[s.c]?.code ?? 0;
  const p = what === 'ing' ? await call('db/print?what=ing&code=' + code) : await call('db/print?what=nut&code=' + code);
  if (p) await printDocument(p.name, onePrintPages(what, p, today));
}

/** The workbook to import, chosen in the file window, and its sheets. */
async function chooseBook() {
  const s = state;
  if (!s) return;
  // The window opens where the last workbook was chosen, else beside the last export.
  const near = s.book.path || s.book.exported;
  const start = near ? near.replace(/[\\/][^\\/]*$/, '') : '';
  const p = await pickPath('PROFILE WORKBOOK', 'The workbook to take the profile from.', start, '.xlsx', 'files');
  if (!p || state !== s) return;
  const r = await call('db/import/sheets', { path: p });
  if (!r || state !== s) return;
  Object.assign(s.book, { path: p, sheets: r.sheets, sheet: r.sheets[0] || '', summary: '' });
  await paint();
}

/** Reads what the user typed into the import form. */
function readBook() {
  const s = state;
  if (!s) return;
  for (const x of $$('[data-book]', s.el)) {
    const box = /** @type {HTMLInputElement} */ (x);
    const k = /** @type {'sheet'|'nutRange'|'ingRange'} */ (box.dataset.book);
    s.book[k] = box.value;
  }
}

/** The check of the import, or the import itself after the user agreed. @param {'check'|'go'} step */
async function importBook(step) {
  const s = state;
  if (!s) return;
  readBook();
  const b = s.book;
  const body = { path: b.path, sheet: b.sheet, nutRange: b.nutRange, ingRange: b.ingRange };
  if (step === 'go') {
    const c = await call('db/import', { ...body, step: 'check' });
    if (!c || state !== s) return;
    if ((await ask(importSummary(c) + '\n\nImport now?', 'PROFILE IMPORT')) !== 'Yes') return;
  }
  const r = await call('db/import', { ...body, step });
  if (!r || state !== s) return;
  b.summary = importSummary(r);
  if (step === 'go') {
    const data = await call('db');
    if (data && state === s) s.data = data;
  }
  await paint();
}

/** One change of the nutrient categories; the list is drawn again either way. @param {Object} body */
async function categories(body) {
  const s = state;
  if (!s) return;
  const cats = await call('db/categories', body);
  if (state !== s) return;
  if (cats) s.data.nutCats = cats;
  await paint();
}

/** @param {Event} e */
async function onChange(e) {
  const s = state;
  if (!s) return;
  const t = /** @type {HTMLInputElement} */ (e.target);
  if (gridCell(t)) return;
  if (t.dataset.sort) {
    if ((await call('db/sort', { list: t.dataset.sort, mode: t.value })) !== undefined) await reload();
    return;
  }
  const line = /** @type {?HTMLElement} */ (t.closest('tr[data-cat]'));
  if (line) {
    const { cat = '', sub = '' } = line.dataset;
    if (t.dataset.field === 'catcp') await categories({ action: 'cp', cat, sub, on: t.checked });
    else if (t.dataset.field === 'catname') await categories({ action: 'rename', cat, sub, name: t.value });
    else if (t.dataset.field === 'catadd') await categories({ action: 'add', cat, name: t.value });
    return;
  }
  const tr = /** @type {?HTMLElement} */ (t.closest('tr[data-code]'));
  if (!tr) return;
  const code = Number(tr.dataset.code);
  if (t.dataset.pellet) {
    const typed = parseTyped(t.value);
    if ((await call('db/pellet', { code, field: t.dataset.pellet, value: t.value })) === undefined) await reload();
    // The box shows the factor as stored: "7,5" becomes 7.5.
    else if (typed.ok && t.isConnected) t.value = cellText(typed.value);
    return;
  }
  if (t.dataset.eq !== undefined) {
    await call('db/ingredient', { action: 'eq', code, eq: Number(t.dataset.eq), on: t.checked });
    return;
  }
  const list = /** @type {HTMLElement} */ (t.closest('[data-list]'))?.dataset.list;
  if ((list === 'ing' || list === 'nut') && t.dataset.field === 'name' && !(await nameAgreed(list, code, t))) {
    t.value = nameOf(list, code);
    return;
  }
  if (list === 'ing') {
    const action = t.dataset.field === 'category' ? 'category' : 'save';
    if ((await call('db/ingredient', { action, code, name: t.value })) !== undefined && action === 'save') await reload();
  } else if (list === 'nut') {
    /** @param {string} f */
    const field = (f) => /** @type {HTMLInputElement} */ ($(`[data-field="${f}"]`, tr)).value;
    const sub = t.dataset.field === 'category' ? '' : field('sub');
    await call('db/nutrient', { action: 'save', code, name: field('name'), unit: field('unit'), category: field('category'), sub });
    await reload();
  }
}

/** @param {string} list @param {number} code */
function nameOf(list, code) {
  const rows = state ? (list === 'nut' ? state.data.nutrients : state.data.ingredients) : [];
  return rows.find((x) => x.code === code)?.name ?? '';
}

/**
 * Whether the typed name may be saved: emptying a name deletes the row with
 * its values and references, and a second row of the same name cannot be told
 * apart in the formulation screens, so both are asked first.
 * @param {string} list @param {number} code @param {HTMLInputElement} box
 */
async function nameAgreed(list, code, box) {
  const s = state;
  if (!s) return false;
  const title = list === 'nut' ? 'NUTRIENTS' : 'INGREDIENTS';
  const what = list === 'nut' ? 'nutrient' : 'ingredient';
  const old = nameOf(list, code).trim();
  const name = box.value.trim();
  if (name === '') {
    if (old === '') return true;
    return (await ask(`Delete the ${what} "${old}"? Its values in every profile and its limits in every formula model are removed.`, title)) === 'Yes';
  }
  const rows = list === 'nut' ? s.data.nutrients : s.data.ingredients;
  const twin = rows.find((x) => x.code !== code && x.name.trim().toLowerCase() === name.toLowerCase());
  if (!twin) return true;
  return (await ask(`The ${what} "${twin.name.trim()}" (code ${twin.code}) has this name already. Save a second ${what} of the same name?`, title)) === 'Yes';
}

function closeRequested() {
  state = null;
  show('home');
}

function leave() {
  state = null;
}

export { size, band, render, leave, closeRequested };
