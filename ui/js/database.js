// The database: the ingredient and nutrient lists, the values of the active
// profile as a grid that edits like a spreadsheet, and the notebook equations.
// Opened from Home after the database password. The grid is drawn once, from the
// one answer of the lists, as cells of text with one editing box that sits in
// the chosen cell; a saved value redraws only the cells of its ingredient's row.
// The HTML comes from database_view.js.

import { call } from './client.js';
import { ask, msgbox } from './dialogs.js';
import { pickPath } from './picker.js';
import { printDocument } from './print.js';
import { $, $$ } from './dom.js';
import { BAND } from './html.js';
import {
  databaseBandHtml, equationsHtml, pelletHtml, categoriesHtml, importSummary, workbookHtml, onePrintPages, profilePrintPages, gridHtml, ingredientsHtml, named, notebookAnswers, notebookQuestion, nutrientsHtml, parseBlock,
  spreadBlock, cellText,
} from './database_view.js';
import { show } from './stage.js';

/** @typedef {import('./database_view.js').DbOverview} DbOverview */
/** @typedef {import('./database_view.js').DbIngredient} DbIngredient */
/** @typedef {import('./database_view.js').DbNutrient} DbNutrient */
/** @typedef {import('./database_view.js').ValueRow} ValueRow */
/** @typedef {import('./database_view.js').NotebookCheck} NotebookCheck */
/** @typedef {{r: number, c: number, text: string}} TypedCell */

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
 * @property {?HTMLTableSectionElement} body  the grid's rows
 * @property {HTMLInputElement} editor  the grid's one box; it sits in the chosen cell
 * @property {string} old             the chosen cell's text when it was chosen (Escape brings it back)
 * @property {boolean} editing        typed into, double-clicked or F2: the caret moves in the text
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
  const editor = document.createElement('input');
  editor.type = 'text';
  editor.className = 'plain db-editor';
  editor.autocomplete = 'off';
  editor.spellcheck = false;
  state = { el, data, tab: params.tab || 'values', ings: [], nuts: [], values: new Map(), body: null, editor, old: '', editing: false,
    queue: Promise.resolve(), pending: new Map(), r: 0, c: 0,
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
    s.values = new Map(s.ings.map((g) => [g.code, d.values?.[String(g.code)] || {}]));
    part.innerHTML = `<div class="db-scroll db-grid">${gridHtml(s.ings, s.nuts, s.values)}</div>`;
    s.body = /** @type {HTMLTableSectionElement} */ ($('table.db-values tbody', part));
    hint.textContent = 'Type over the chosen cell and press Enter; F2 or a double click edits its text. Escape brings the value back, Delete empties the cell; a block copied from a spreadsheet pastes from the chosen cell.';
  }
}

/** The grid's cell of row r and column c. @param {number} r @param {number} c @returns {?HTMLTableCellElement} */
function cellAt(r, c) {
  if (!state || r < 0 || c < 0) return null;
  return state.body?.rows[r]?.cells[c + 1] ?? null;
}

/** The text a cell shows: its first child. @param {HTMLTableCellElement} td */
function textOf(td) {
  const t = td.firstChild;
  return t && t.nodeType === Node.TEXT_NODE ? /** @type {string} */ (t.nodeValue) : '';
}

/** Writes a cell's text, leaving the editing box in it. @param {HTMLTableCellElement} td @param {string} text */
function setText(td, text) {
  const t = td.firstChild;
  if (t && t.nodeType === Node.TEXT_NODE) t.nodeValue = text;
  else td.prepend(text);
}

/**
 * Chooses a cell as a spreadsheet does: what was typed into the cell chosen
 * before is saved, the editing box moves into the new cell with its whole text
 * selected, so that typing replaces it.
 * @param {number} r @param {number} c
 * @returns {boolean} false when there is no such cell
 */
function choose(r, c) {
  const s = state;
  const td = cellAt(r, c);
  if (!s || !td) return false;
  const box = s.editor;
  commit();
  s.r = r;
  s.c = c;
  if (box.parentElement !== td) td.append(box);
  box.value = textOf(td);
  s.old = box.value;
  s.editing = false;
  box.focus({ preventScroll: true });
  box.select();
  // Brought into view with the next frame, so that the layout of the large
  // table this needs runs while the program works on the save just sent.
  requestAnimationFrame(() => {
    if (box.parentElement === td) td.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });
  return true;
}

/** The chosen cell selected again, as after Escape or an Enter that cannot move. */
function reselect() {
  const s = state;
  if (!s) return;
  s.editing = false;
  s.editor.select();
}

/**
 * Writes a row of values into the grid's cells of that ingredient; only cells
 * whose text differs are touched, and the cell being typed in or whose typed
 * value still waits to be saved is left alone.
 * @param {number} r
 * @param {ValueRow} row
 */
function paintRow(r, row) {
  const s = state;
  if (!s) return;
  s.values.set(s.ings[r].code, row);
  const box = s.editor;
  for (let c = 0; c < s.nuts.length; c++) {
    const td = cellAt(r, c);
    if (!td || s.pending.has(`${r},${c}`)) continue;
    const text = cellText(row[String(s.nuts[c].code)]);
    const chosen = box.parentElement === td;
    if (chosen && box.value !== s.old) continue;
    if (textOf(td) !== text) setText(td, text);
    if (chosen && box.value !== text) {
      box.value = text;
      s.old = text;
      if (document.activeElement === box && !s.editing) box.select();
    }
  }
}

/** One fewer save waits for the cell. @param {TypedCell} p */
function unpend(p) {
  const s = state;
  if (!s) return;
  const key = `${p.r},${p.c}`;
  const left = (s.pending.get(key) ?? 1) - 1;
  if (left > 0) s.pending.set(key, left);
  else s.pending.delete(key);
}

/**
 * Saves typed values through the notebook: their checks, one question for all
 * of them when an answer would change other values, then the saves in order.
 * A refused value's cell shows the stored value again.
 * @param {TypedCell[]} cells
 */
async function saveCells(cells) {
  const s = state;
  if (!s) return;
  const at = cells.map((p) => ({ ...p, ing: s.ings[p.r].code, nut: s.nuts[p.c].code }));
  // The checks change nothing, so they go out together.
  /** @type {(NotebookCheck|undefined)[]} */
  const checks = await Promise.all(at.map((p) => call('db/notebook', { step: 'check', ing: p.ing, nut: p.nut, value: p.text })));
  if (state !== s) return;
  const question = notebookQuestion(/** @type {NotebookCheck[]} */ (checks.filter(Boolean)));
  // The default answer is the one that changes nothing.
  const yes = question !== '' && (await msgbox(question, ['Yes', 'No'], 'question', 'DATABASE', 1)) === 'Yes';
  for (const [i, p] of at.entries()) {
    if (state !== s) return;
    unpend(p);
    const row = checks[i] ? await call('db/notebook', { step: 'save', ing: p.ing, nut: p.nut, value: p.text, ...notebookAnswers(checks[i], yes) }) : undefined;
    if (state !== s) return;
    paintRow(p.r, row || s.values.get(p.ing) || {});
  }
}

/**
 * Puts the save of typed values in the queue; until their turn the cells keep
 * the typed text, whatever the answers of earlier saves of their rows say.
 * @param {TypedCell[]} cells
 */
function queueSave(cells) {
  const s = state;
  if (!s || !cells.length) return;
  for (const p of cells) s.pending.set(`${p.r},${p.c}`, (s.pending.get(`${p.r},${p.c}`) ?? 0) + 1);
  s.queue = s.queue.then(() => saveCells(cells));
}

/** Queues the save of the chosen cell when its text was changed. */
function commit() {
  const s = state;
  if (!s) return;
  const box = s.editor;
  const td = /** @type {?HTMLTableCellElement} */ (box.parentElement);
  if (!td || !box.isConnected || box.value.trim() === s.old.trim()) return;
  const text = box.value;
  s.old = text;
  setText(td, text);
  queueSave([{ r: s.r, c: s.c, text }]);
}

/**
 * A press on a cell chooses it whole; a press in the chosen cell keeps its text
 * selected, unless it is being edited (the caret goes where it was pressed) or
 * it is the second press of a double click.
 * @param {MouseEvent} e
 */
function onMouseDown(e) {
  const s = state;
  if (!s) return;
  if (e.target === s.editor) {
    if (s.editing || e.detail > 1) return;
    e.preventDefault();
    s.editor.select();
    return;
  }
  const td = e.target instanceof Element ? /** @type {?HTMLTableCellElement} */ (e.target.closest('table.db-values td')) : null;
  if (!td) return;
  e.preventDefault();
  choose(/** @type {HTMLTableRowElement} */ (td.parentElement).sectionRowIndex, td.cellIndex - 1);
}

/** A double click edits the text, the caret after the word pressed. @param {MouseEvent} e */
function onDoubleClick(e) {
  const s = state;
  if (!s || !(e.target instanceof Node) || !e.target.contains(s.editor)) return;
  s.editing = true;
  const n = s.editor.selectionEnd ?? s.editor.value.length;
  s.editor.setSelectionRange(n, n);
}

/** @param {FocusEvent} e */
function onBlur(e) {
  if (state && e.target === state.editor) commit();
}

/** @type {Object<string, [number, number]>} */
const MOVES = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

/** @param {KeyboardEvent} e */
function onKey(e) {
  const s = state;
  const t = /** @type {HTMLElement} */ (e.target);
  if (!s || t !== s.editor) {
    if (e.key === 'Enter' && t instanceof HTMLInputElement && t.dataset.field) t.blur();
    return;
  }
  const box = s.editor;
  /** @param {number} dr @param {number} dc */
  const go = (dr, dc) => choose(s.r + dr, s.c + dc);
  if (e.key === 'Enter' || e.key === 'Tab') {
    e.preventDefault();
    const back = e.shiftKey ? -1 : 1;
    if (!(e.key === 'Enter' ? go(back, 0) : go(0, back))) {
      commit();
      reselect();
    }
  } else if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    box.value = s.old;
    reselect();
  } else if (e.key === 'F2') {
    e.preventDefault();
    s.editing = true;
    box.setSelectionRange(box.value.length, box.value.length);
  } else if (MOVES[e.key] && !(s.editing && (e.key === 'ArrowLeft' || e.key === 'ArrowRight'))) {
    e.preventDefault();
    go(...MOVES[e.key]);
  } else if (s.editing) {
    // Keys edit the text.
  } else if (e.key === 'Delete') {
    e.preventDefault();
    box.value = '';
    commit();
    reselect();
  } else if (e.key === 'Home' || e.key === 'End') {
    e.preventDefault();
  } else if (e.key === 'Backspace' || (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey)) {
    // The selected text goes and the typing takes its place.
    s.editing = true;
  }
}

/**
 * A block from the clipboard spreads over the grid from the chosen cell and is
 * saved as one; a single value is typed into the cell.
 * @param {ClipboardEvent} e
 */
function onPaste(e) {
  const s = state;
  if (!s || e.target !== s.editor) return;
  const text = e.clipboardData?.getData('text/plain') ?? '';
  if (!/[\t\n]/.test(text.replace(/\r?\n$/, ''))) {
    s.editing = true;
    return;
  }
  e.preventDefault();
  const cells = spreadBlock(parseBlock(text), s.r, s.c, s.ings.length, s.nuts.length);
  for (const p of cells) {
    const td = cellAt(p.r, p.c);
    if (td) setText(td, p.text);
  }
  s.editor.value = textOf(/** @type {HTMLTableCellElement} */ (cellAt(s.r, s.c)));
  s.old = s.editor.value;
  reselect();
  queueSave(cells);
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
  if (t === s.editor) return;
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
    const stored = await call('db/pellet', { code, field: t.dataset.pellet, value: t.value });
    if (stored === undefined) await reload();
    // The box shows the factor as the program read and stored it: "7,5" becomes 7.5.
    else if (t.isConnected) t.value = cellText(stored);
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
    if ((await call('db/ingredient', { action, code, name: t.value })) === undefined || state !== s) return;
    // A named row that keeps a name stays where it is, and the list is not
    // drawn again under the user's hands (the box they went on to is typed in
    // already); a new row, an emptied one or an order by name needs the list anew.
    const g = s.data.ingredients.find((x) => x.code === code);
    if (g && action === 'category') g.category = t.value;
    else if (g && named(g) && t.value.trim() !== '' && s.data.ingSort !== 'Alphabetically') g.name = t.value;
    else await reload();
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
