// The database screen as HTML text: the ingredient and nutrient lists, the value
// grid of the active profile (ingredients down, nutrients across), the notebook
// equations, and the reading of a block pasted from a spreadsheet program.
// No DOM access, so that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtGeneral } from './numbers.js';

/**
 * @typedef {Object} DbIngredient
 * @property {number} code
 * @property {string} name
 * @property {string} category
 * @property {boolean[]} eq
 * @property {?number} pqf
 * @property {?number} pcf
 * @property {?number} af
 */

/**
 * @typedef {Object} DbNutrient
 * @property {number} code
 * @property {string} name
 * @property {string} unit
 * @property {string} category
 * @property {string} sub
 * @property {boolean} cp
 */

/**
 * @typedef {Object} DbEquation
 * @property {string} nutrient
 * @property {string} involved
 * @property {string} equation
 * @property {boolean} found
 */

/**
 * @typedef {Object} DbOverview
 * @property {string} profile
 * @property {string} ingSort
 * @property {string} nutSort
 * @property {DbIngredient[]} ingredients
 * @property {DbNutrient[]} nutrients
 * @property {DbEquation[]} equations
 * @property {string[]} ingCats
 * @property {{name: string, cp: boolean, subs: {name: string, cp: boolean}[]}[]} nutCats
 * @property {Object<string, ValueRow>} [values]  the active profile's values of the named ingredients, by code
 */

/** @typedef {Object<string, number>} ValueRow  nutrient code (as text) to value */

/** The orders the lists can be shown in. */
const SORTS = ['Codes', 'Alphabetically', 'Custom'];

/** The parts of the screen, by tab. */
const TABS = [['values', 'VALUES'], ['ing', 'INGREDIENTS'], ['nut', 'NUTRIENTS'], ['eq', 'EQUATIONS'], ['pellet', 'PELLET FACTORS'], ['cats', 'CATEGORIES'], ['book', 'WORKBOOKS']];

/** DM, ME and CP (codes 4 to 6) can be neither renamed nor deleted. */
const FIXED_NUTRIENT_LAST = 6;
const ROW_COPY = '<button type="button" class="btn ghost small" data-row="copy" title="Copy this ingredient with its values">COPY</button>';
const ROW_DELETE = '<button type="button" class="btn ghost small danger-text" data-row="delete" title="Delete">DELETE</button>';

/** @param {{name: string}} x */
function named(x) {
  return String(x.name ?? '').trim() !== '';
}

/** @param {string} tab */
function databaseBandHtml(tab) {
  const tabs = TABS.map(([k, label]) =>
    `<button type="button" class="chip${k === tab ? ' on' : ''}" data-tab="${k}">${label}</button>`).join('');
  return bandHtml(
    '<div><h1>DATABASE</h1><div class="sub">Ingredients, nutrients and profile values</div></div>',
    `<span class="db-tabs">${tabs}</span><button type="button" class="btn on-navy" data-act="close">${icon('home', 22)} HOME</button>`);
}

/**
 * A choice of sort order for one list.
 * @param {'ing'|'nut'} list
 * @param {string} mode
 */
function sortHtml(list, mode) {
  return `<label class="db-sort">ORDER <select data-sort="${list}">${SORTS.map((m) =>
    `<option${m === mode ? ' selected' : ''}>${m}</option>`).join('')}</select></label>`;
}

/**
 * The ingredient list: every row the program sends (the blank last one is where a
 * new ingredient is typed), its name and category to edit.
 * @param {DbIngredient[]} rows
 * @param {string[]} cats
 * @param {string} sort
 */
function ingredientsHtml(rows, cats, sort) {
  const custom = sort === 'Custom';
  const body = rows.map((g) => {
    const opts = ['', ...cats].map((c) => `<option${c === g.category ? ' selected' : ''}>${esc(c)}</option>`).join('');
    const moves = custom && named(g)
      ? `<button type="button" class="btn ghost small" data-move="-1" title="Up">▲</button><button type="button" class="btn ghost small" data-move="1" title="Down">▼</button>`
      : '';
    return `<tr data-code="${g.code}"><td class="num">${g.code}</td>` +
      `<td><input type="text" data-field="name" maxlength="80" value="${esc(g.name)}"></td>` +
      `<td><select data-field="category">${opts}</select></td><td class="db-moves">${moves}</td>` +
      `<td class="db-moves">${named(g) ? ROW_COPY + ROW_DELETE : ''}</td></tr>`;
  }).join('');
  return `<div class="db-tools">${sortHtml('ing', sort)}</div><div class="db-scroll"><table class="grid db-list" data-list="ing">` +
    `<thead><tr><th>CODE</th><th>INGREDIENT</th><th>CATEGORY</th><th></th><th></th></tr></thead><tbody>${body}</tbody></table></div>`;
}

/**
 * The nutrient list: name, unit and category of every row.
 * @param {DbNutrient[]} rows
 * @param {DbOverview['nutCats']} cats
 * @param {string} sort
 */
function nutrientsHtml(rows, cats, sort) {
  const custom = sort === 'Custom';
  const body = rows.map((n) => {
    const opts = ['', ...cats.map((c) => c.name)].map((c) => `<option${c === n.category ? ' selected' : ''}>${esc(c)}</option>`).join('');
    const subs = (cats.find((c) => c.name === n.category)?.subs || []).map((s) => s.name);
    const subOpts = ['', ...subs].map((c) => `<option${c === n.sub ? ' selected' : ''}>${esc(c)}</option>`).join('');
    const moves = custom && named(n)
      ? `<button type="button" class="btn ghost small" data-move="-1" title="Up">▲</button><button type="button" class="btn ghost small" data-move="1" title="Down">▼</button>`
      : '';
    return `<tr data-code="${n.code}"><td class="num">${n.code}</td>` +
      `<td><input type="text" data-field="name" maxlength="80" value="${esc(n.name)}"></td>` +
      `<td><input type="text" data-field="unit" class="db-unit" value="${esc(n.unit)}"></td>` +
      `<td><select data-field="category">${opts}</select></td><td><select data-field="sub">${subOpts}</select></td>` +
      `<td class="db-cp">${n.cp ? 'CP' : ''}</td><td class="db-moves">${moves}</td>` +
      `<td class="db-moves">${named(n) && n.code > FIXED_NUTRIENT_LAST ? ROW_DELETE : ''}</td></tr>`;
  }).join('');
  return `<div class="db-tools">${sortHtml('nut', sort)}</div><div class="db-scroll"><table class="grid db-list" data-list="nut">` +
    `<thead><tr><th>CODE</th><th>NUTRIENT</th><th>UNIT</th><th>CATEGORY</th><th>SUB CATEGORY</th><th title="Changes with CP">CP</th><th></th><th></th></tr></thead>` +
    `<tbody>${body}</tbody></table></div>`;
}

/**
 * The text of a value in a grid cell: as stored, no rounding; none is blank.
 * @param {number|undefined|null} v
 */
function cellText(v) {
  return v === undefined || v === null ? '' : fmtGeneral(v);
}

/**
 * The value grid of the active profile, drawn once: one row per named ingredient,
 * one column per named nutrient, each cell its value as text. The cells hold no
 * boxes of their own: the screen puts its one editing box into the chosen cell,
 * and finds a cell by its row and column in the table.
 * @param {DbIngredient[]} ings  named ingredients, in list order
 * @param {DbNutrient[]} nuts    named nutrients, in list order
 * @param {Map<number, ValueRow>} values  ingredient code to its row
 */
function gridHtml(ings, nuts, values) {
  const head = nuts.map((n) =>
    `<th title="${esc(n.name)}${n.unit ? ' (' + esc(n.unit) + ')' : ''}">${esc(n.name)}</th>`).join('');
  const keys = nuts.map((n) => String(n.code));
  const body = ings.map((g) => {
    const row = values.get(g.code) || {};
    let cells = '';
    for (const k of keys) cells += `<td>${esc(cellText(row[k]))}</td>`;
    return `<tr data-code="${g.code}"><th class="db-ing" title="${esc(g.name)}">${esc(g.name)}</th>${cells}</tr>`;
  }).join('');
  return `<table class="grid db-values"><thead><tr><th class="db-corner">INGREDIENT</th>${head}</tr></thead><tbody>${body}</tbody></table>`;
}

/**
 * The notebook equations, each with the nutrient it writes (marked when the
 * database has no nutrient of that name), and the ingredients' switches.
 * @param {DbEquation[]} eqs
 * @param {DbIngredient[]} ings  named ingredients
 */
function equationsHtml(eqs, ings) {
  const rows = eqs.map((e, i) =>
    `<tr class="${e.found ? '' : 'missing'}"><td class="num">${i + 1}</td><td>${esc(e.nutrient)}</td><td>${esc(e.involved)}</td>` +
    `<td>${esc(e.equation)}</td><td>${e.found ? '' : 'no such nutrient'}</td></tr>`).join('');
  const head = eqs.map((e, i) => `<th title="${esc(e.equation)}">${i + 1}</th>`).join('');
  const sw = ings.map((g) => `<tr data-code="${g.code}"><th class="db-ing">${esc(g.name)}</th>${eqs.map((_, i) =>
    `<td class="ctr"><input type="checkbox" data-eq="${i}"${g.eq?.[i] ? ' checked' : ''}></td>`).join('')}</tr>`).join('');
  return `<table class="grid db-eqs"><thead><tr><th>#</th><th>NUTRIENT</th><th>INVOLVED</th><th>EQUATION</th><th></th></tr></thead><tbody>${rows}</tbody></table>` +
    `<div class="db-tools"><button type="button" class="btn ghost small" data-act="eq-all-on">ALL ON</button>` +
    `<button type="button" class="btn ghost small" data-act="eq-all-off">ALL OFF</button></div>` +
    `<div class="db-scroll"><table class="grid db-switches"><thead><tr><th>INGREDIENT</th>${head}</tr></thead><tbody>${sw}</tbody></table></div>`;
}

/** The pellet factors, by field. */
const PELLET = [['pqf', 'PELLET QUALITY'], ['pcf', 'PRESS CAPACITY'], ['af', 'ABRASIVENESS']];

/**
 * The pellet factors of the named ingredients, each a cell to type in (0 to 10).
 * @param {DbIngredient[]} ings
 */
function pelletHtml(ings) {
  const rows = ings.map((g) => `<tr data-code="${g.code}"><td class="num">${g.code}</td><th class="db-ing">${esc(g.name)}</th>${PELLET.map(([f]) =>
    `<td><input type="text" class="cell" data-pellet="${f}" value="${esc(cellText(g[/** @type {'pqf'|'pcf'|'af'} */ (f)]))}"></td>`).join('')}</tr>`).join('');
  return `<div class="db-scroll"><table class="grid db-pellet"><thead><tr><th>CODE</th><th>INGREDIENT</th>${PELLET.map(([, l]) =>
    `<th>${l}</th>`).join('')}</tr></thead><tbody>${rows}</tbody></table></div>`;
}

/**
 * The nutrient categories and their sub categories: each a name to change, its
 * "changes with CP" tick and a delete; a box under each category adds a sub
 * category, the last box adds a category.
 * @param {DbOverview['nutCats']} cats
 */
function categoriesHtml(cats) {
  /** @param {string} cat @param {string} sub @param {string} name @param {boolean} cp */
  const line = (cat, sub, name, cp) =>
    `<tr class="${sub ? 'db-sub' : 'db-cat'}" data-cat="${esc(cat)}" data-sub="${esc(sub)}">` +
    `<td><input type="text" data-field="catname" value="${esc(name)}"></td>` +
    `<td class="ctr"><input type="checkbox" data-field="catcp"${cp ? ' checked' : ''}></td>` +
    `<td><button type="button" class="btn ghost small danger-text" data-act="cat-delete">DELETE</button></td></tr>`;
  /** @param {string} cat */
  const add = (cat) => `<tr class="${cat ? 'db-sub' : 'db-cat'} db-add" data-cat="${esc(cat)}"><td colspan="3">` +
    `<input type="text" data-field="catadd" placeholder="${cat ? 'New sub category of ' + esc(cat) : 'New category'}"></td></tr>`;
  const body = cats.map((c) => line(c.name, '', c.name, c.cp) + c.subs.map((x) => line(c.name, x.name, x.name, x.cp)).join('') + add(c.name)).join('') + add('');
  return `<div class="db-scroll"><table class="grid db-cats"><thead><tr><th>CATEGORY</th><th>CHANGES WITH CP</th><th></th></tr></thead><tbody>${body}</tbody></table></div>`;
}

/**
 * @typedef {Object} BookState  the profile workbook part as the user filled it in
 * @property {string} exported   the file of the last export
 * @property {string} path       the workbook to import
 * @property {string[]} sheets   its sheets
 * @property {string} sheet
 * @property {string} nutRange
 * @property {string} ingRange
 * @property {string} summary    what the check or the import answered
 */

/**
 * The summary of a profile read from a workbook, and after the import where
 * the copy of the data was kept.
 * @param {{ingredients: number, nutrients: number, aminoAcids: number, profile: string, backup?: string}} r
 */
function importSummary(r) {
  // The amino-acid count is of marked columns, named or blank; the nutrients are the named ones.
  const read = `${r.ingredients} ingredients and ${r.nutrients} named nutrients, from a nutrient row with ${r.aminoAcids} amino-acid columns`;
  return r.backup
    ? `Imported ${read} into the profile ${r.profile}. A copy of the data before the import is kept in ${r.backup}`
    : `The sheet holds ${read}. Import replaces the names and the values of the profile ${r.profile}.`;
}

/**
 * Export and import of profile workbooks.
 * @param {BookState} b
 * @param {string} profile
 */
function workbookHtml(b, profile) {
  const sheets = b.sheets.map((x) => `<option${x === b.sheet ? ' selected' : ''}>${esc(x)}</option>`).join('');
  return `<div class="db-book"><section class="db-book-part"><h4>EXPORT</h4>
    <p>Writes the values of the profile ${esc(profile)} into a new workbook in the Feed Store folder.</p>
    <button type="button" class="btn primary" data-act="export">EXPORT PROFILE</button>
    <p class="db-file" data-role="exported">${b.exported ? 'Written to ' + esc(b.exported) : ''}</p></section>
    <section class="db-book-part"><h4>IMPORT</h4>
    <div class="db-form"><label>WORKBOOK</label><div class="db-path"><span data-role="path">${esc(b.path) || 'none chosen'}</span>
      <button type="button" class="btn ghost small" data-act="choose">CHOOSE…</button></div>
    <label for="db-sheet">SHEET</label><select id="db-sheet" data-book="sheet">${sheets}</select>
    <label for="db-nut-range">NUTRIENT ROW</label><input id="db-nut-range" type="text" data-book="nutRange" placeholder="C7:AC7" value="${esc(b.nutRange)}">
    <label for="db-ing-range">INGREDIENTS</label><input id="db-ing-range" type="text" data-book="ingRange" placeholder="B8:B50" value="${esc(b.ingRange)}"></div>
    <div class="db-tools"><button type="button" class="btn ghost" data-act="check">CHECK</button>
      <button type="button" class="btn primary" data-act="import">IMPORT</button></div>
    <p class="db-file" data-role="summary">${esc(b.summary)}</p></section></div>`;
}

/** @typedef {import('./print_view.js').PPage} PPage */
/** @typedef {import('./print_view.js').PRow} PRow */
/** @typedef {{code: number, name: string, value: ?number}} PrintVal */

/** Lines of a printed page below its head. */
const PRINT_LINES = 44;
/** Nutrient columns of a page of the complete profile. */
const PRINT_COLS = 12;

/** @param {?number|undefined} v */
function printValue(v) {
  return v === null || v === undefined ? '' : fmtGeneral(v);
}

/**
 * The head lines of a database print.
 * @param {string} title
 * @param {{profile: string, plant: string}} p
 * @param {string} today
 * @param {number} span
 * @returns {PRow[]}
 */
function printHead(title, p, today, span) {
  return [
    { height: 34, cells: [{ text: title, bold: true, size: 14, colspan: span }] },
    { height: 24, cells: [{ text: `Plant: ${p.plant}   Profile: ${p.profile}`, bold: true, colspan: span - 1 }, { text: today, align: 'right' }] },
    { height: 10, cells: [{ colspan: span }] },
  ];
}

/**
 * The print of one ingredient (its nutrients) or one nutrient (its ingredients).
 * @param {'ing'|'nut'} what
 * @param {{profile: string, plant: string, name: string, rows: PrintVal[]}} p
 * @param {string} today
 * @returns {PPage[]}
 */
function onePrintPages(what, p, today) {
  const title = what === 'ing' ? `INGREDIENT PROFILE: ${p.name}` : `NUTRIENT PROFILE: ${p.name}`;
  /** @type {PRow} */
  const head = { height: 26, cells: [
    { text: 'Code', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'center' },
    { text: what === 'ing' ? 'Nutrient' : 'Ingredient', bold: true, border: 'tbB', fill: '#E8EEF6' },
    { text: 'Value', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'right' }] };
  /** @type {PPage[]} */
  const pages = [];
  const total = Math.max(1, Math.ceil(p.rows.length / PRINT_LINES));
  for (let i = 0; i === 0 || i < p.rows.length; i += PRINT_LINES) {
    const body = p.rows.slice(i, i + PRINT_LINES).map((r, j) => ({ cells: [
      { text: String(r.code), align: /** @type {const} */ ('center'), border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
      { text: r.name, border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
      { text: printValue(r.value), align: /** @type {const} */ ('right'), border: 'b', fill: j % 2 ? '#F6F9FC' : undefined }] }));
    pages.push({ cols: [70, 420, 160], header: `Page ${pages.length + 1} of ${total}`, rows: [...printHead(title, p, today, 3), head, ...body] });
  }
  return pages;
}

/**
 * The complete profile: ingredients down, nutrients across, in bands of
 * columns and pages of lines, landscape.
 * @param {{profile: string, plant: string, nutrients: PrintVal[], rows: {code: number, name: string, cost: ?number, values: (?number)[]}[]}} p
 * @param {string} today
 * @returns {PPage[]}
 */
function profilePrintPages(p, today) {
  /** @type {PPage[]} */
  const pages = [];
  const lines = PRINT_LINES - 12;
  for (let c = 0; c === 0 || c < p.nutrients.length; c += PRINT_COLS) {
    const nuts = p.nutrients.slice(c, c + PRINT_COLS);
    const span = 3 + nuts.length;
    /** @type {PRow} */
    const head = { height: 26, cells: [
      { text: 'Code', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'center' },
      { text: 'Ingredient', bold: true, border: 'tbB', fill: '#E8EEF6' },
      { text: 'Cost', bold: true, border: 'tbB', fill: '#E8EEF6', align: 'right' },
      ...nuts.map((n) => ({ text: n.name, bold: true, border: 'tbB', fill: '#E8EEF6', align: /** @type {const} */ ('right') }))] };
    for (let i = 0; i === 0 || i < p.rows.length; i += lines) {
      const body = p.rows.slice(i, i + lines).map((r, j) => ({ cells: [
        { text: String(r.code), align: /** @type {const} */ ('center'), border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
        { text: r.name, border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
        { text: printValue(r.cost), align: /** @type {const} */ ('right'), border: 'b', fill: j % 2 ? '#F6F9FC' : undefined },
        ...nuts.map((_, k) => ({ text: printValue(r.values[c + k]), align: /** @type {const} */ ('right'), border: 'b', fill: j % 2 ? '#F6F9FC' : undefined }))] }));
      pages.push({ cols: [50, 220, 70, ...nuts.map(() => 64)], orientation: 'landscape', rows: [...printHead('COMPLETE PROFILE', p, today, span), head, ...body] });
    }
  }
  pages.forEach((pg, i) => { pg.header = `Page ${i + 1} of ${pages.length}`; });
  return pages;
}

/**
 * @typedef {Object} NotebookChange  a value that the answer Yes changes, with the figures the save stores
 * @property {number} code
 * @property {string} name
 * @property {string} unit
 * @property {?number} old
 * @property {?number} new
 */

/**
 * @typedef {Object} NotebookCheck  the program's answer to the check of a typed value
 * @property {{dm: boolean, ee: boolean, cp: boolean}} prompts
 * @property {string} ingredient
 * @property {{dm: NotebookChange[], ee: NotebookChange[], cp: NotebookChange[]}} changes
 */

/** The questions, by prompt: what the answer Yes updates, and for the new value of which nutrient. */
const QUESTIONS = /** @type {const} */ ([['dm', 'the entire profile', 'DM'], ['ee', 'the ME value', 'EE'], ['cp', 'the amino-acid profile', 'CP']]);
/** Figures listed in a question; the rest are counted. */
const QUESTION_LINES = 5;

/** @param {?number|undefined} v */
function figure(v) {
  return v === null || v === undefined ? 'no value' : cellText(v);
}

/** "ME from 1580 to 1185 kcal/kg", with the ingredient when asked. @param {NotebookChange} x @param {string} [of] */
function changeText(x, of) {
  return `${x.name}${of ? ' of ' + of : ''} from ${figure(x.old)} to ${figure(x.new)}${x.unit && x.new !== null ? ' ' + x.unit : ''}`;
}

/**
 * The figures of a question, one a line, the rest counted.
 * @param {string[]} lines
 */
function figureLines(lines) {
  const shown = lines.slice(0, lines.length > QUESTION_LINES ? QUESTION_LINES - 1 : QUESTION_LINES);
  const more = lines.length - shown.length;
  return shown.join('\n') + (more ? `\nand ${more} other values` : '');
}

/**
 * The one question asked before typed values are saved, whether one value or
 * a pasted block: it names the values that the answer Yes changes with their
 * figures now and after the save. Empty when no answer changes anything (no
 * prompt, or a prompt whose carry-over finds nothing to change).
 * @param {NotebookCheck[]} checks  the checks of the values to save
 * @returns {string}
 */
function notebookQuestion(checks) {
  /** @type {{check: NotebookCheck, key: 'dm'|'ee'|'cp', what: string, nut: string, changes: NotebookChange[]}[]} */
  const asked = [];
  for (const check of checks)
    for (const [key, what, nut] of QUESTIONS)
      if (check.prompts[key] && check.changes?.[key]?.length) asked.push({ check, key, what, nut, changes: check.changes[key] });
  if (!asked.length) return '';
  if (asked.length === 1) {
    const { check, what, nut, changes } = asked[0];
    if (changes.length === 1) return `Update ${changeText(changes[0], check.ingredient)} for the new ${nut}?`;
    return `Update ${what} of ${check.ingredient} for the new ${nut}?\n\n${figureLines(changes.map((x) => changeText(x)))}`;
  }
  const nuts = QUESTIONS.filter(([key]) => asked.some((a) => a.key === key)).map(([, , nut]) => nut);
  const names = nuts.length > 1 ? nuts.slice(0, -1).join(', ') + ' and ' + nuts[nuts.length - 1] : nuts[0];
  const ings = new Set(asked.map((a) => a.check.ingredient)).size;
  return `Update the values that follow the new ${names} of ${ings} ${ings === 1 ? 'ingredient' : 'ingredients'}?\n\n` +
    figureLines(asked.flatMap((a) => a.changes.map((x) => changeText(x, a.check.ingredient))));
}

/**
 * The answers that go with the save of a checked value: Yes only to the
 * questions that were asked for it.
 * @param {?NotebookCheck|undefined} check
 * @param {boolean} yes  the answer to the question
 * @returns {{yesDM: boolean, yesEE: boolean, yesCP: boolean}}
 */
function notebookAnswers(check, yes) {
  /** @param {'dm'|'ee'|'cp'} k */
  const on = (k) => yes && !!check?.prompts[k] && !!check.changes?.[k]?.length;
  return { yesDM: on('dm'), yesEE: on('ee'), yesCP: on('cp') };
}

/**
 * A block copied from a spreadsheet program: rows by newline, cells by tab. The
 * line break after the last row is no row of its own.
 * @param {string} text
 * @returns {string[][]}
 */
function parseBlock(text) {
  const lines = String(text).replace(/\r\n?/g, '\n').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines.map((l) => l.split('\t').map((c) => c.trim()));
}

/**
 * The cells a block lands on from the cell (r, c), clipped to the grid.
 * @param {string[][]} block
 * @param {number} r
 * @param {number} c
 * @param {number} rows
 * @param {number} cols
 * @returns {{r: number, c: number, text: string}[]}
 */
function spreadBlock(block, r, c, rows, cols) {
  const out = [];
  for (let i = 0; i < block.length && r + i < rows; i++)
    for (let j = 0; j < block[i].length && c + j < cols; j++) out.push({ r: r + i, c: c + j, text: block[i][j] });
  return out;
}

export {
  SORTS, named, databaseBandHtml, pelletHtml, categoriesHtml, importSummary, workbookHtml, onePrintPages, profilePrintPages, ingredientsHtml, nutrientsHtml, cellText, gridHtml, equationsHtml,
  notebookQuestion, notebookAnswers, parseBlock, spreadBlock,
};
