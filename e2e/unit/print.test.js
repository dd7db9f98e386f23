import assert from 'node:assert/strict';
import { test } from 'node:test';
import { formulationPrint, gstPrint, ingGroups, irDecimals, money, profilePrint, shadowPrint, share } from '../../ui/js/fprint.js';
import { documentHtml, fitScale, pageBox, pageHtml } from '../../ui/js/print_view.js';

// ---- the page model ----

test('a table is scaled down to its page, never up, or to the page\'s fixed zoom', () => {
  const area = { w: 768, h: 960 };
  const cases = [
    { name: 'smaller than the page stays', table: { w: 500, h: 400 }, zoom: undefined, want: 1 },
    { name: 'exactly the page', table: { w: 768, h: 960 }, zoom: undefined, want: 1 },
    { name: 'too wide', table: { w: 1536, h: 400 }, zoom: undefined, want: 0.5 },
    { name: 'too tall', table: { w: 500, h: 1920 }, zoom: undefined, want: 0.5 },
    { name: 'both: the tighter wins', table: { w: 1536, h: 3840 }, zoom: undefined, want: 0.25 },
    { name: 'a fixed zoom is kept, even above 1', table: { w: 1536, h: 400 }, zoom: 1.2, want: 1.2 },
    { name: 'an empty table is not scaled', table: { w: 0, h: 0 }, zoom: undefined, want: 1 },
  ];
  for (const c of cases) assert.equal(fitScale(c.table, area, c.zoom), c.want, c.name);
});

test('Letter paper in both orientations, default and own margins', () => {
  const cases = [
    { name: 'portrait, default margins', page: {}, want: { w: 816, h: 1056, inner: { w: 768, h: 984 } } },
    { name: 'landscape', page: { orientation: 'landscape' }, want: { w: 1056, h: 816, inner: { w: 1008, h: 744 } } },
    { name: 'one margin given, the others default', page: { margins: { left: 1 } }, want: { w: 816, h: 1056, inner: { w: 696, h: 984 } } },
  ];
  for (const c of cases) {
    const b = pageBox({ cols: [], rows: [], ...c.page });
    assert.deepEqual({ w: b.w, h: b.h, inner: b.inner }, c.want, c.name);
  }
});

test('cells carry their font size (kept within 9 to 14), weight, alignment, rules, fill and span', () => {
  const html = pageHtml({
    cols: [100, 200],
    rows: [
      { cells: [{ text: 'Tiny', size: 6 }, { text: 'Huge', size: 30, bold: true, align: 'right' }] },
      { height: 31, cells: [{ text: 'Ruled', border: 'tB', fill: '#eee', colspan: 2 }] },
      { cells: [{ text: '<b>Soya & "Co"</b>' }, {}] },
    ],
  }, 0);
  const cells = [...html.matchAll(/<td([^>]*)>([^<]*)<\/td>/g)].map((m) => ({ attrs: m[1], text: m[2] }));
  assert.equal(cells.length, 5);
  assert.match(cells[0].attrs, /font-size:9pt/);
  assert.match(cells[1].attrs, /font-size:14pt;font-weight:700;text-align:right/);
  assert.match(cells[2].attrs, /colspan="2"/);
  assert.match(cells[2].attrs, /background:#eee;border-top:1px solid #222;border-bottom:2px solid #222;/);
  assert.equal(cells[3].text, '&lt;b&gt;Soya &amp; &quot;Co&quot;&lt;/b&gt;');
  assert.equal(cells[4].text, '');
  assert.match(html, /<tr style="height:31px">/);
  assert.match(html, /<tr style="height:20px">/, 'a row without a height has the default one');
  assert.match(html, /<table style="width:300px"><col style="width:100px"><col style="width:200px">/);
});

test('the document has a sheet per page, its header 0.1 inch from the top, and the title', () => {
  const doc = documentHtml('Starter <1> - Production', [
    { cols: [10], rows: [], header: 'Starter · p1' },
    { cols: [10], rows: [], orientation: 'landscape', margins: { top: 1 } },
  ]);
  assert.match(doc, /<title>Starter &lt;1&gt; - Production<\/title>/);
  const sheets = [...doc.matchAll(/<section class="sheet (\w+)"[^>]*style="width:(\d+)px;height:(\d+)px"/g)].map((m) => m.slice(1));
  assert.deepEqual(sheets, [['port', '816', '1056'], ['land', '1056', '816']]);
  assert.match(doc, /<div class="ph" style="top:0.1in;left:24px;right:24px">Starter · p1<\/div>/);
  assert.equal((doc.match(/class="ph"/g) || []).length, 1, 'a page without a header has none');
  assert.match(doc, /class="area" style="left:24px;top:96px;width:1008px;height:696px"/, 'the landscape page\'s own top margin');
  assert.match(doc, /@page land \{ size: 11in 8.5in; margin: 0; \}/);
});

// ---- figures of the forms ----

test('money has thousands commas and negatives in parentheses; shares are percentages', () => {
  const cases = [
    [money(1234567.891), '1,234,567.89'],
    [money(-4250.5), '(4,250.50)'],
    [money(-0.001), '0.00'],
    [money(0), '0.00'],
    [money(null), ''],
    [share(0.0691), '6.91 %'],
    [share(-0.12345), '(12.35) %'],
    [share(0), '0.00 %'],
    [share(null), ''],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('rates at or above the rounding setting print one decimal, the rest three', () => {
  const cases = [
    { ir: 61.89, rounding: 1, want: 1 },
    { ir: 1, rounding: 1, want: 1 },
    { ir: 0.3, rounding: 1, want: 3 },
    { ir: 61.89, rounding: null, want: 3 },
    { ir: null, rounding: 1, want: 3 },
  ];
  for (const c of cases) assert.equal(irDecimals(c.ir, c.rounding), c.want, JSON.stringify(c));
});

/** All texts of a page, row by row, blank cells left out. */
function texts(page) {
  return page.rows.map((r) => r.cells.map((c) => c.text || '').filter(Boolean));
}
/** The row whose first non-blank text is the label. */
function rowOf(page, label) {
  return texts(page).find((r) => r[0] === label || r[1] === label);
}

/** Formulation print data of a small ration (two in it, one left out). */
function printData() {
  return {
    plant: 'Lahore Mill', name: 'Broiler Starter', remarks: 'Winter', date: '01-02-2025', batch: 2000, bag: 50, currency: 'Rs', rounding: 1,
    ings: [
      { code: 1, name: 'Maize', category: 'Macro', ir: 61.89312, weight: 1237.8624, rate: 42.5, cost: 1315.2288 },
      { code: 44, name: 'Vitamin Premix', category: 'Micro', ir: 0.3, weight: 6, rate: 1200, cost: 180 },
      { code: 9, name: 'SBM 44', ir: 37.80688, weight: 756.1376, rate: 104, cost: 1965.9578 },
      { code: 12, name: 'Fish Meal', category: 'Macro', ir: null, weight: null, rate: 150, cost: 0 },
    ],
    nuts: [
      { code: 6, name: 'CP', value: 22.0001, min: 22, max: null },
      { code: 12, name: 'Ca', value: 0.96, min: 0.9, max: 1.1, relation: 'Ca : Av. P = 2', actual: 2.0004 },
    ],
    totalIR: 100, totalWeight: 2000,
    tiles: { material: 3461.1866, foh: 294, market: 3500, savings: -255.1866, total: 3705.1866 },
    quality: [{ name: 'Pellet Quality Factor', value: 4.61, status: 'Marg' }],
    costTable: [
      { label: '  Material Cost', kind: 'head', amount: 3461.1866, pct: 0.98891 },
      { label: ' Factory Overhead (FOH)', kind: 'section', amount: null, pct: null },
      { label: 'Salary & Wages', kind: 'item', amount: null, pct: null },
      { label: 'Electricity Cost', kind: 'item', amount: 120, pct: 0.034286 },
      { label: 'Net Margin per Bag', kind: 'margin', amount: -255.1866, pct: -0.07291 },
    ],
    costKg: 69.22373, costBatch: 138447.464,
  };
}

test('the Production sheet: the ingredients in the ration with weights, totals, the rate column as ticked', () => {
  const d = printData();
  const doc = formulationPrint(d, { area: 1, prodPct: true, prodPellet: true });
  assert.equal(doc.title, 'Broiler Starter - Production');
  const [page] = doc.pages;
  assert.equal(page.header, 'Broiler Starter · Production');
  const t = texts(page);
  assert.deepEqual(t[0], ['Lahore Mill']);
  assert.deepEqual(t[1], ['PRODUCTION SHEET']);
  assert.deepEqual(rowOf(page, 'Ration'), ['Ration', 'Broiler Starter', 'Batch', '2,000 kg']);
  assert.deepEqual(rowOf(page, 'Remarks'), ['Remarks', 'Winter', 'Bag', '50 kg']);
  assert.deepEqual(rowOf(page, 'Date'), ['Date', '01-02-2025', 'Currency', 'Rs']);
  assert.deepEqual(rowOf(page, 'Code'), ['Code', 'Ingredient', 'IR %', 'Weight kg', 'Checked']);
  // Rounding 1: rates of 1 % or more with one decimal, smaller ones with three.
  assert.deepEqual(rowOf(page, '1'), ['1', 'Maize', '61.9', '1,237.9']);
  assert.deepEqual(rowOf(page, '44'), ['44', 'Vitamin Premix', '0.300', '6.000']);
  assert.equal(rowOf(page, '12'), undefined, 'an ingredient left out of the ration is not printed');
  assert.deepEqual(rowOf(page, 'TOTAL'), ['TOTAL', '100.000', '2,000.00']);
  assert.deepEqual(rowOf(page, 'Pellet Quality Factor'), ['Pellet Quality Factor', '4.61', 'Marg']);
  const total = page.rows.find((r) => r.cells.some((c) => c.text === 'TOTAL'));
  assert.ok(total.cells.every((c) => c.bold), 'the total row is bold');

  const plain = formulationPrint(d, { area: 1 }).pages[0];
  assert.deepEqual(rowOf(plain, 'Code'), ['Code', 'Ingredient', 'Weight kg', 'Checked']);
  assert.equal(rowOf(plain, 'Pellet Quality Factor'), undefined);
  assert.equal(plain.cols.length, 4);
});

test('the Costing sheet: rates and costs, the cost summary and, when ticked, the costing table with a blank share', () => {
  const page = formulationPrint(printData(), { area: 2, costTable: true }).pages[0];
  assert.deepEqual(rowOf(page, 'Code'), ['Code', 'Ingredient', 'Weight kg', 'Rate / kg', 'Cost / bag']);
  assert.deepEqual(rowOf(page, '9'), ['9', 'SBM 44', '756.1', '104.00', '1,965.96']);
  assert.deepEqual(rowOf(page, 'TOTAL'), ['TOTAL', '2,000.00', '3,461.19']);
  assert.deepEqual(rowOf(page, 'Material cost per batch'), ['Material cost per batch', '138,447.46']);
  assert.deepEqual(rowOf(page, 'Savings per bag'), ['Savings per bag', '(255.19)']);
  assert.deepEqual(rowOf(page, 'Total cost per bag (material + overheads)'), ['Total cost per bag (material + overheads)', '3,705.19']);
  assert.deepEqual(rowOf(page, 'Material Cost'), ['Material Cost', '3,461.19', '98.89 %']);
  assert.deepEqual(rowOf(page, 'Factory Overhead (FOH)'), ['Factory Overhead (FOH)'], 'a section line has no figures');
  // An item without an amount prints blank, not 0.00, and has no share.
  assert.deepEqual(texts(page).find((r) => r[0]?.trim() === 'Salary & Wages').map((x) => x.trim()), ['Salary & Wages']);
  assert.deepEqual(rowOf(page, 'Net Margin per Bag'), ['Net Margin per Bag', '(255.19)', '(7.29) %']);
  const margin = page.rows.find((r) => r.cells[0].text === 'Net Margin per Bag');
  assert.ok(margin.cells[0].bold && /T/.test(margin.cells[0].border), 'the margin is bold with a heavy rule');

  const noTable = formulationPrint(printData(), { area: 2 }).pages[0];
  assert.equal(rowOf(noTable, 'Material Cost'), undefined);
});

test('the Nutrition sheet shows limits and ratios only when ticked', () => {
  const d = printData();
  const full = formulationPrint(d, { area: 3, nutLimits: true, nutRatios: true }).pages[0];
  assert.deepEqual(rowOf(full, '12'), ['12', 'Ca', '0.960', '0.900', '1.100', 'Ca : Av. P = 2', '2.0004']);
  assert.deepEqual(rowOf(full, '6'), ['6', 'CP', '22.000', '22.000']);
  assert.equal(rowOf(full, 'Material cost per bag'), undefined, 'no costing unless ticked');
  const bare = formulationPrint(d, { area: 3, nutCosting: true }).pages[0];
  assert.deepEqual(rowOf(bare, '12'), ['12', 'Ca', '0.960']);
  assert.deepEqual(rowOf(bare, 'Material cost per bag'), ['Material cost per bag', '3,461.19']);
  for (const p of [full, bare]) for (const r of p.rows) assert.ok(r.cells.reduce((a, c) => a + (c.colspan || 1), 0) <= p.cols.length, 'a row wider than its page');
});

test('grouped by category, only the chosen categories print, each with its subtotal; no category counts as Other', () => {
  const d = printData();
  const cases = [
    { name: 'not grouped', choice: {}, want: [['', [1, 44, 9]]] },
    { name: 'all categories', choice: { byCategory: true, cats: [] }, want: [['Macro', [1]], ['Micro', [44]], ['Others', [9]]] },
    { name: 'Micro and Other', choice: { byCategory: true, cats: ['Micro', 'Other'] }, want: [['Micro', [44]], ['Others', [9]]] },
    { name: 'a category with nothing in the ration', choice: { byCategory: true, cats: ['Liquid'] }, want: [] },
  ];
  for (const c of cases) assert.deepEqual(ingGroups(d.ings, c.choice).map((g) => [g.name, g.ings.map((i) => i.code)]), c.want, c.name);
  const page = formulationPrint(d, { area: 1, byCategory: true, cats: ['Macro', 'Other'] }).pages[0];
  assert.deepEqual(rowOf(page, 'Macro total'), ['Macro total', '1,237.86']);
  assert.deepEqual(rowOf(page, 'TOTAL'), ['TOTAL', '1,994.00']);
  assert.equal(rowOf(page, '44'), undefined);
  const none = formulationPrint(d, { area: 1, byCategory: true, cats: ['Liquid'] }).pages[0];
  assert.ok(texts(none).some((r) => r[0] === 'No ingredient of the chosen categories is in the ration.'));
});

test('the shadow-price form prints the program\'s texts as they are, and says so when a list is empty', () => {
  const v = {
    name: 'Broiler Starter', cost: '3461.19 Rs',
    rejected: [{ code: 12, name: 'Fish Meal', a: '150.0000', b: '-' }],
    ranges: [{ code: 1, name: 'Maize', a: '40.1000', b: '42.5000', c: '∞' }],
    maxRows: [], minRows: [{ code: 44, name: 'Vitamin Premix', a: '#DIV/0!', b: '0.3000' }],
    nuts: [{ name: 'CP Values', low: '21.0000', set: '22.0000', high: '23.5000', property: 'Min Limit', rate: '1.2345' }],
  };
  const doc = shadowPrint(v, { plant: 'Lahore Mill', name: 'Broiler Starter', date: '01-02-2025', batch: 2000, bag: 50 });
  assert.equal(doc.title, 'Broiler Starter - Shadow Prices');
  const page = doc.pages[0];
  assert.deepEqual(rowOf(page, '12'), ['12', 'Fish Meal', '150.0000', '-']);
  assert.deepEqual(rowOf(page, '1'), ['1', 'Maize', '40.1000', '42.5000', '∞']);
  assert.deepEqual(rowOf(page, '44'), ['44', 'Vitamin Premix', '#DIV/0!', '0.3000']);
  assert.deepEqual(rowOf(page, 'CP Values (Min Limit)'), ['CP Values (Min Limit)', '21.0000', '22.0000', '23.5000', '1.2345']);
  assert.deepEqual(rowOf(page, 'Material cost per bag'), ['Material cost per bag', '3461.19 Rs']);
  assert.ok(texts(page).some((r) => r[0] === 'No ingredient is held at its maximum.'));
  // Without the program's print head the ration's name still heads the form.
  assert.deepEqual(rowOf(shadowPrint({ ...v, rejected: [], ranges: [], minRows: [], nuts: [] }, null).pages[0], 'Ration'), ['Ration', 'Broiler Starter', 'Batch']);
});

test('the GST form: rows in the ration, totals, the seven savings and the selling price', () => {
  const p = {
    head: { plant: 'Lahore Mill', name: 'Starter', currency: 'Rs', batch: 2000, bag: 50 },
    rows: [
      { code: 1, name: 'Maize', ir: 60, Weight: 1200, WO: 42.5, GST: 17, Amount: 7.225, Inc: 49.725, Cost: 1491.75, GSTBag: 216.75 },
      { code: 9, name: 'SBM', ir: null, Weight: 0, WO: 104, GST: 0, Amount: 0, Inc: 104, Cost: 0, GSTBag: 0 },
    ],
    totalIR: 60, totalWeight: 1200, totalCost: 1491.75, totalGST: 216.75, rounding: null,
    savings: [1491.75, 294, 3500, 510, 216.75, 293.25, -1285.5],
    calc: [3500, 2, 70, 25, null, 10, 3000, 3510, 17, 510],
  };
  const page = gstPrint(p).pages[0];
  assert.equal(page.orientation, 'landscape');
  assert.deepEqual(rowOf(page, '1'), ['1', 'Maize', '60.000', '1,200.000', '42.500', '17.00', '7.225', '49.725', '1,491.75', '216.75']);
  assert.equal(rowOf(page, '9'), undefined, 'a row without IR is not printed');
  assert.deepEqual(rowOf(page, 'TOTAL'), ['TOTAL', '60.000', '1,200.00', '1,491.75', '216.75']);
  // Each line: a saving and, beside it, a figure of the selling price.
  const line = (label) => texts(page).find((r) => r[0] === label);
  assert.deepEqual(line('Savings'), ['Savings', '(1,285.50)', 'Net Price without GST', '3,000.00']);
  assert.deepEqual(line('Over Heads'), ['Over Heads', '294.00', 'Discount %', '2.00']);
  assert.deepEqual(line('Input GST'), ['Input GST', '216.75', 'Misc Less'], 'a selling-price item not set prints blank');
  assert.deepEqual(texts(page).find((r) => r[0] === 'Output GST %'), ['Output GST %', '17.00'], 'the lines beyond the savings');
});

test('the complete profile: nutrients two a line, a nutrient not in the ration as "-"', () => {
  const p = {
    head: { plant: 'Lahore Mill', name: 'Starter' },
    ings: [{ code: 1, name: 'Maize', ir: 100, weight: 2000, rate: 42.5, cost: 2125 }],
    nuts: [{ code: 1, name: 'DM', value: 88 }, { code: 2, name: 'ME', value: 3300.5 }, { code: 3, name: 'Lys', value: null }],
    rounding: null, totalIR: 100, totalWeight: 2000,
  };
  const page = profilePrint(p).pages[0];
  assert.deepEqual(rowOf(page, '1').slice(0, 3), ['1', 'Maize', '100.000']);
  const nutRows = page.rows.filter((r) => r.cells.length === 7 && /^\d+$/.test(r.cells[0].text || '')).map((r) => r.cells.map((c) => c.text));
  assert.deepEqual(nutRows, [['1', 'DM', '88.000', '', '3', 'Lys', '-'], ['2', 'ME', '3300.500', '', '', '', '']]);
  const empty = profilePrint({ ...p, ings: [], nuts: [] }).pages[0];
  assert.ok(texts(empty).some((r) => r[0] === 'No ingredient is in the ration.'));
  assert.ok(texts(empty).some((r) => r[0] === 'No nutrients.'));
});
