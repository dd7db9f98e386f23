import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  categoriesHtml, cellText, equationsHtml, gridHtml, ingredientsHtml, notebookAnswers, notebookQuestion, nutrientsHtml, parseBlock, pelletHtml, spreadBlock, importSummary, workbookHtml, onePrintPages, profilePrintPages,
} from '../../ui/js/database_view.js';

/** @param {number} code @param {string} name @param {Partial<import('../../ui/js/database_view.js').DbIngredient>} [more] */
const ing = (code, name, more = {}) => ({ code, name, category: '', eq: Array(9).fill(false), pqf: null, pcf: null, af: null, ...more });
/** @param {number} code @param {string} name @param {string} [unit] */
const nut = (code, name, unit = '%') => ({ code, name, unit, category: '', sub: '', cp: false });

test('the text of a value in a cell', () => {
  const cases = [[undefined, ''], [null, ''], [0, '0'], [12.5, '12.5'], [0.1 + 0.2, '0.3'], [-3, '-3']];
  for (const [v, want] of cases) assert.equal(cellText(v), want, `value ${v}`);
});

test('the grid: one row per ingredient, one cell per nutrient, values by nutrient code, names escaped', () => {
  const ings = [ing(1, 'Maize'), ing(3, 'Soy <48>')];
  const nuts = [nut(4, 'DM'), nut(6, 'CP'), nut(9, 'Lys "dig"')];
  const html = gridHtml(ings, nuts, new Map([[1, { 4: 88, 9: 0.25 }], [3, { 6: 46.5 }]]));
  const rows = html.split('<tr data-code=').slice(1);
  assert.equal(rows.length, 2);
  assert.match(rows[0], /^"1"/);
  assert.match(rows[1], /^"3"/);
  const values = (row) => [...row.matchAll(/<td>([^<]*)<\/td>/g)].map((m) => m[1]);
  assert.deepEqual(values(rows[0]), ['88', '', '0.25']);
  assert.deepEqual(values(rows[1]), ['', '46.5', '']);
  assert.match(html, /Soy &lt;48&gt;/);
  assert.match(html, /Lys &quot;dig&quot;/);
  assert.doesNotMatch(html, /<48>/);
  // The cells are text: the screen's one editing box goes into the chosen one.
  assert.doesNotMatch(html, /<input/);
});

test('an ingredient without values gives blank cells', () => {
  const html = gridHtml([ing(2, 'Wheat')], [nut(4, 'DM')], new Map());
  assert.match(html, /<th class="db-ing" title="Wheat">Wheat<\/th><td><\/td><\/tr>/);
});

test('the ingredient list: names, chosen category, moves only in the custom order and only on named rows', () => {
  const rows = [ing(1, 'Maize', { category: 'Micro' }), ing(2, '')];
  const cases = [['Codes', 0], ['Alphabetically', 0], ['Custom', 2]];
  for (const [sort, moves] of cases) {
    const html = ingredientsHtml(rows, ['Macro', 'Micro', 'Liquid'], sort);
    assert.equal((html.match(/data-move=/g) || []).length, moves, sort);
    assert.match(html, new RegExp(`<option selected>${sort}</option>`), sort);
  }
  const html = ingredientsHtml(rows, ['Macro', 'Micro', 'Liquid'], 'Codes');
  assert.match(html, /<tr data-code="1">.*value="Maize".*<option selected>Micro<\/option>/);
  assert.match(html, /<tr data-code="2">.*value="".*<option selected><\/option>/);
  assert.match(html, /maxlength="80"/);
});

test('copy and delete are offered for named rows only, and never for DM, ME and CP', () => {
  const ingHtml = ingredientsHtml([ing(1, 'Maize'), ing(2, '  ')], ['Macro'], 'Codes');
  const [maize, blank] = ingHtml.split('<tr data-code=').slice(1);
  assert.match(maize, /data-row="copy".*data-row="delete"/);
  assert.doesNotMatch(blank, /data-row=/);
  const nutHtml = nutrientsHtml([nut(4, 'DM'), nut(5, 'ME'), nut(6, 'CP'), nut(7, 'CF'), nut(8, '')], [], 'Codes');
  const rows = nutHtml.split('<tr data-code=').slice(1);
  assert.deepEqual(rows.map((r) => /data-row="delete"/.test(r)), [false, false, false, true, false]);
  assert.doesNotMatch(nutHtml, /data-row="copy"/);
});

test('the nutrient list offers the sub categories of the nutrient\'s own category', () => {
  const cats = [{ name: 'Minerals', cp: false, subs: [{ name: 'Macro', cp: false }, { name: 'Trace', cp: false }] },
    { name: 'Amino acids', cp: true, subs: [] }];
  const html = nutrientsHtml([{ ...nut(10, 'Ca'), category: 'Minerals', sub: 'Trace' }, { ...nut(20, 'Lys'), category: 'Amino acids', cp: true }], cats, 'Codes');
  const [ca, lys] = html.split('<tr data-code=').slice(1);
  assert.match(ca, /<option selected>Minerals<\/option>/);
  assert.match(ca, /<option>Macro<\/option><option selected>Trace<\/option>/);
  assert.doesNotMatch(ca, /class="db-cp">CP/);
  assert.doesNotMatch(lys, /Trace/);
  assert.match(lys, /class="db-cp">CP/);
});

test('the equations: rows in order, a missing nutrient marked, the switches of each ingredient', () => {
  const eqs = [{ nutrient: 'Moisture', involved: 'DM', equation: '100-DM', found: true },
    { nutrient: 'NFE', involved: 'DM, CP, EE, CF, Ash', equation: 'DM-(CP+EE+CF+Ash)', found: false }];
  const eq = Array(9).fill(false);
  eq[1] = true;
  const html = equationsHtml(eqs, [ing(1, 'Maize', { eq })]);
  assert.match(html, /<tr class=""><td class="num">1<\/td><td>Moisture<\/td>/);
  assert.match(html, /<tr class="missing"><td class="num">2<\/td><td>NFE<\/td>/);
  assert.match(html, /data-eq="0">/);
  assert.match(html, /data-eq="1" checked>/);
});

/** A check as the program answers it. */
const check = (ingredient, prompts, changes = {}) => ({ ingredient, prompts: { dm: false, ee: false, cp: false, ...prompts }, changes: { dm: [], ee: [], cp: [], ...changes } });
const change = (name, unit, old, now) => ({ code: 0, name, unit, old, new: now });

test('the notebook asks one question with the figures that Yes changes, none when nothing would change', () => {
  const me = change('ME', 'kcal/kg', 1580, 1185);
  const many = ['ME', 'CP', 'EE', 'CF', 'Ash', 'Lys', 'Met'].map((n, i) => change(n, '%', i + 1, i + 0.5));
  const cases = [
    ['no prompt', [check('Maize', {})], ''],
    ['a prompt whose Yes changes nothing', [check('Maize', { cp: true })], ''],
    ['one value', [check('Wheat Bran', { ee: true }, { ee: [me] })], 'Update ME of Wheat Bran from 1580 to 1185 kcal/kg for the new EE?'],
    ['a value that comes or goes', [check('Maize', { cp: true }, { cp: [change('Lys', '%', null, 0.6)] })], 'Update Lys of Maize from no value to 0.6 % for the new CP?'],
    ['several values, the rest counted', [check('Maize', { dm: true }, { dm: many })],
      'Update the entire profile of Maize for the new DM?\n\nME from 1 to 0.5 %\nCP from 2 to 1.5 %\nEE from 3 to 2.5 %\nCF from 4 to 3.5 %\nand 3 other values'],
    ['a pasted block asks once', [check('Maize', { cp: true }, { cp: [change('Lys', '%', 1, 1.1)] }), check('Maize', {}), check('Soy', { ee: true }, { ee: [me] })],
      'Update the values that follow the new EE and CP of 2 ingredients?\n\nLys of Maize from 1 to 1.1 %\nME of Soy from 1580 to 1185 kcal/kg'],
  ];
  for (const [name, checks, want] of cases) assert.equal(notebookQuestion(checks), want, name);
});

test('the answers sent with a save: Yes only to the question asked for that value', () => {
  const asked = check('Maize', { cp: true }, { cp: [change('Lys', '%', 1, 1.1)] });
  const cases = [
    [asked, true, { yesDM: false, yesEE: false, yesCP: true }],
    [asked, false, { yesDM: false, yesEE: false, yesCP: false }],
    [check('Maize', { cp: true }), true, { yesDM: false, yesEE: false, yesCP: false }],
    [check('Maize', {}), true, { yesDM: false, yesEE: false, yesCP: false }],
    [undefined, true, { yesDM: false, yesEE: false, yesCP: false }],
  ];
  for (const [c, yes, want] of cases) assert.deepEqual(notebookAnswers(c, yes), want, JSON.stringify([c, yes]));
});

test('a block from a spreadsheet program: rows by line, cells by tab', () => {
  const cases = [
    ['1\t2\n3\t4\n', [['1', '2'], ['3', '4']]],
    ['1\t2\r\n3\t4\r\n', [['1', '2'], ['3', '4']]],
    ['1\t2\n3\t4', [['1', '2'], ['3', '4']]],
    ['5', [['5']]],
    ['\n', [['']]],
    ['1\t\t3\n', [['1', '', '3']]],
    [' 12,5 \t x\n', [['12,5', 'x']]],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseBlock(text), want, JSON.stringify(text));
});

test('a block spreads from the chosen cell and is cut at the grid\'s edges', () => {
  const block = [['a', 'b'], ['c', 'd']];
  const cases = [
    ['inside', 0, 0, 5, 5, [[0, 0, 'a'], [0, 1, 'b'], [1, 0, 'c'], [1, 1, 'd']]],
    ['from the middle', 2, 3, 5, 5, [[2, 3, 'a'], [2, 4, 'b'], [3, 3, 'c'], [3, 4, 'd']]],
    ['last column', 0, 4, 5, 5, [[0, 4, 'a'], [1, 4, 'c']]],
    ['last row', 4, 0, 5, 5, [[4, 0, 'a'], [4, 1, 'b']]],
    ['corner', 4, 4, 5, 5, [[4, 4, 'a']]],
  ];
  for (const [name, r, c, rows, cols, want] of cases)
    assert.deepEqual(spreadBlock(block, r, c, rows, cols).map((p) => [p.r, p.c, p.text]), want, name);
  assert.deepEqual(spreadBlock([['1'], ['2', '3']], 0, 0, 5, 5).map((p) => [p.r, p.c, p.text]), [[0, 0, '1'], [1, 0, '2'], [1, 1, '3']]);
});

test('the pellet factors of each ingredient, a missing one blank', () => {
  const html = pelletHtml([ing(1, 'Maize', { pqf: 4.5, pcf: null, af: 0 }), ing(2, 'Soy & oil')]);
  const [maize, soy] = html.split('<tr data-code=').slice(1);
  const values = (row) => [...row.matchAll(/data-pellet="(\w+)" value="([^"]*)"/g)].map((m) => [m[1], m[2]]);
  assert.deepEqual(values(maize), [['pqf', '4.5'], ['pcf', ''], ['af', '0']]);
  assert.deepEqual(values(soy), [['pqf', ''], ['pcf', ''], ['af', '']]);
  assert.match(soy, /Soy &amp; oil/);
});

test('the summary of a profile import: before it, and after it with the copy of the data', () => {
  const read = { ingredients: 120, nutrients: 60, aminoAcids: 18, profile: 'Standard' };
  const cases = [
    [read, [/120 ingredients and 60 named nutrients, from a nutrient row with 18 amino-acid columns/, /profile Standard/], /copy/],
    [{ ...read, backup: '/data/ZARN Data before profile import 1.json' }, [/^Imported 120 ingredients/, /kept in \/data\/ZARN Data before profile import 1\.json$/], /holds/],
  ];
  for (const [r, want, not] of cases) {
    const t = importSummary(r);
    for (const w of want) assert.match(t, w);
    assert.doesNotMatch(t, not);
  }
});

test('the workbook part shows the export\'s file, the chosen workbook, its sheets and the ranges as typed', () => {
  const b = { exported: '/fs/PROFILE 01.xlsx', path: '/x/<a>.xlsx', sheets: ['PROFILE', 'Old'], sheet: 'Old', nutRange: 'C6:CV6', ingRange: 'B7:B206', summary: '' };
  const html = workbookHtml(b, 'Standard');
  assert.match(html, /Written to \/fs\/PROFILE 01\.xlsx/);
  assert.match(html, /\/x\/&lt;a&gt;\.xlsx/);
  assert.match(html, /<option>PROFILE<\/option><option selected>Old<\/option>/);
  assert.match(html, /data-book="nutRange" placeholder="C7:AC7" value="C6:CV6"/);
  assert.match(html, /data-book="ingRange" placeholder="B8:B50" value="B7:B206"/);
  const none = workbookHtml({ ...b, exported: '', path: '' }, 'Standard');
  assert.doesNotMatch(none, /Written to/);
  assert.match(none, /none chosen/);
});

test('the print of one ingredient or nutrient: a line per row, blank for no value, pages of 44 lines', () => {
  const rows = (n) => Array.from({ length: n }, (_, i) => ({ code: i + 4, name: `N${i}`, value: i % 2 ? null : i / 4 }));
  const cases = [[0, 1], [1, 1], [44, 1], [45, 2], [97, 3]];
  for (const [n, pages] of cases) {
    const out = onePrintPages('ing', { profile: 'Std', plant: 'Mill', name: 'Maize', rows: rows(n) }, '2026-01-02');
    assert.equal(out.length, pages, `${n} rows`);
    const body = out.flatMap((p) => p.rows.slice(4));
    assert.equal(body.length, n);
    body.forEach((r, i) => assert.deepEqual(r.cells.map((c) => c.text), [String(i + 4), `N${i}`, i % 2 ? '' : String(i / 4)]));
    assert.equal(out[0].header, `Page 1 of ${pages}`);
  }
  const nut = onePrintPages('nut', { profile: 'Std', plant: 'Mill', name: 'CP', rows: rows(1) }, 'd');
  assert.equal(nut[0].rows[0].cells[0].text, 'NUTRIENT PROFILE: CP');
  assert.equal(nut[0].rows[3].cells[1].text, 'Ingredient');
});

test('the complete profile prints in bands of 12 nutrients, each value under its nutrient', () => {
  const nutrients = Array.from({ length: 25 }, (_, i) => ({ code: i + 4, name: `N${i}`, value: null }));
  const rows = [{ code: 1, name: 'Maize', cost: 12.5, values: nutrients.map((_, i) => (i === 24 ? null : i + 0.5)) }];
  const out = profilePrintPages({ profile: 'Std', plant: 'Mill', nutrients, rows }, 'd');
  assert.equal(out.length, 3);
  assert.deepEqual(out.map((p) => p.rows[3].cells.length), [15, 15, 4]);
  assert.deepEqual(out[1].rows[3].cells.slice(3).map((c) => c.text), nutrients.slice(12, 24).map((n) => n.name));
  assert.deepEqual(out[1].rows[4].cells.slice(0, 4).map((c) => c.text), ['1', 'Maize', '12.5', '12.5']);
  assert.equal(out[2].rows[4].cells[3].text, '');
  assert.deepEqual(out.map((p) => p.header), ['Page 1 of 3', 'Page 2 of 3', 'Page 3 of 3']);
  assert.ok(out.every((p) => p.orientation === 'landscape' && p.cols.length === p.rows[3].cells.length));
});

test('the categories: each with its subs, the CP tick as stored, a box to add under each and at the end', () => {
  const html = categoriesHtml([
    { name: 'Amino acids', cp: true, subs: [{ name: 'Digestible', cp: false }] },
    { name: 'Minerals & "salts"', cp: false, subs: [] },
  ]);
  const lines = [...html.matchAll(/<tr class="([^"]+)" data-cat="([^"]*)"(?: data-sub="([^"]*)")?>(.*?)<\/tr>/g)]
    .map((m) => [m[1], m[2], m[3] ?? null, /checked/.test(m[4])]);
  assert.deepEqual(lines, [
    ['db-cat', 'Amino acids', '', true],
    ['db-sub', 'Amino acids', 'Digestible', false],
    ['db-sub db-add', 'Amino acids', null, false],
    ['db-cat', 'Minerals &amp; &quot;salts&quot;', '', false],
    ['db-sub db-add', 'Minerals &amp; &quot;salts&quot;', null, false],
    ['db-cat db-add', '', null, false],
  ]);
});
