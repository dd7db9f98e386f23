import assert from 'node:assert/strict';
import { test } from 'node:test';
import { compPrintPages, compareHtml } from '../../ui/js/comp_view.js';
import { previewHtml, storeHtml } from '../../ui/js/feedstore_view.js';
import { cfpPrintPages, stockPrintPages } from '../../ui/js/stock_view.js';

/** The texts of a page's cells, row by row. */
const texts = (page) => page.rows.map((r) => r.cells.map((c) => c.text ?? ''));

test('store list: file names from the folder are shown as text, never as markup', () => {
  const hostile = '<img src=x onerror=alert(1)>';
  const html = storeHtml('ration', {
    plant: 'Mill', folder: '/store', search: '"><b>', current: false,
    models: [{ slot: 1, name: hostile, code: 'C', on: true }],
    rows: [{ file: hostile + '.xlsx', name: hostile, remarks: '', date: 'd', suffix: 'P1R1.xlsx', slot: 1, current: true }],
  }, {});
  assert.ok(!html.includes('<img'), 'no tag from a file name');
  assert.ok(!html.includes('"><b>'), 'the search stays inside its attribute');
  assert.match(html, /CURRENT/);
  assert.match(previewHtml({ rows: [{ code: 1, name: 'Maize', ir: 60, weight: 600 }], totalIR: 60, totalWeight: 600 }),
    /<b>TOTAL<\/b>.*60\.000.*600\.00/s);
});

const place = (name, shown, more = {}) => ({ shown, kind: 'ration', name, remarks: '', date: '15-03-2025 10-00-00 AM',
  material: shown ? 1000 : null, foh: shown ? 300 : null, price: 1500, margin: shown ? 200 : null,
  totalIR: shown ? 100 : 0, totalWeight: shown ? 1000 : 0, totalCost: shown ? 1000 : 0, ...more });

test('comparison: only the shown places get columns, on screen and in print', () => {
  const v = {
    rations: [place('Starter', true), place('Empty', false), place('Grower', true)],
    ings: [{ code: 1, name: 'Maize ', rate: 40, used: true, r: [{ ir: 60, weight: 600, cost: 1200, index: 0 }, null,
      { ir: 70, weight: 700, cost: 1400, index: 1 }] }],
    nuts: [{ code: 6, name: 'CP', unit: '%', v: [20, null, 18] }],
    profile: 'P', priceList: 'L', batch: 1000, bag: 50, currency: 'Rs',
  };
  const html = compareHtml(v, [{ code: 6, name: 'CP', on: true }, { code: 7, name: 'EE', on: false }]);
  assert.match(html, /RATION 1: Starter/);
  assert.match(html, /RATION 3: Grower/);
  assert.ok(!html.includes('Empty'));
  assert.match(html, /data-n="3" data-index="1" value="70.000"/);
  assert.ok(html.includes('<option value="7">EE</option>') && !html.includes('<option value="6">'));

  const [page] = compPrintPages(v, '2025-03-15');
  assert.equal(page.cols.length, 3 + 2 * 3);
  const t = texts(page);
  assert.deepEqual(t[4], ['1', 'Maize', '40.00', '60.000', '600.00', '1,200.00', '70.000', '700.00', '1,400.00']);
  assert.ok(t.some((r) => r[0] === 'Savings (after discount & output GST)' && r[1] === '200.00'));
  assert.ok(t.some((r) => r[0] === 'CP' && r[3] === '18.000'));
});

test('comparison: the total cost per bag, and notes on re-pricing and missing prices', () => {
  const v = {
    rations: [place('Starter', true, { overheads: 250, total: 1250, repriced: true, savedList: 'Oct <List>' }),
      place('Grower', true, { overheads: 250, total: null, margin: null, missing: ['Soya <Oil>'] }), place('Empty', false)],
    ings: [], nuts: [], profile: 'P', priceList: 'Nov', batch: 1000, bag: 50, currency: 'Rs',
  };
  const html = compareHtml(v, []);
  assert.match(html, /<b>Total cost per bag<\/b><\/td><td><\/td><td colspan="3" class="num"><b>1,250.00<\/b><\/td><td colspan="3" class="num"><b><\/b>/);
  assert.ok(html.includes('Ration 1 is re-priced at today&#39;s list Nov; it was saved with Oct &lt;List&gt;.'), 'the note of re-pricing, escaped');
  assert.ok(html.includes('Ration 2: Nov has no price for Soya &lt;Oil&gt;; no total cost and no savings are shown.'));
  const t = texts(compPrintPages(v, '2025-03-15')[0]);
  assert.ok(t.some((r) => r[0] === 'Total cost' && r[1] === '1,250.00' && r[2] === ''));
  assert.ok(t.some((r) => r[0].startsWith('Ration 2: Nov has no price for Soya <Oil>')));
});

test('stock print: the plan it rests on with what it leaves out, then the rows, a note when nothing is consumed', () => {
  const slot = (n, name, share, file) => ({ slot: n, label: `${name}  C-${n}`, name, code: `C-${n}`, share, file,
    date: '', source: file ? 'Formulation Store' : '', current: !!file, batches: share / 5 });
  const head = {
    plant: 'Mill', demandHead: 'FOR 30 DAYS', date: '15-Mar-2025 10:00 AM', batch: 2000, bag: 50, production: 1000,
    totalBatches: 25, coverage: 65,
    slots: [slot(1, 'Starter', 20, 'Starter»»15-03-2025 10-00-00 AM»P1R1.xlsx'), slot(2, 'Grower', 45, 'Grower»»x»P1R2.xlsx'),
      slot(3, 'Finisher', 35, '')],
    warning: 'The projection covers only 65 % of the production: Finisher (35 %) has no current ration.',
  };
  const [page] = stockPrintPages({ ...head, rows: [{ code: 1, name: 'Maize', daily: 6000, stock: 1250, days: 0.2, demand: 178750, need: 180000 }] });
  const t = texts(page);
  assert.equal(t[1][1], 'FOR 30 DAYS');
  assert.match(t[2][1], /Batch 2,000 Kg · Bag 50 Kg · Production 1,000 bags a day · 25.00 batches a day/);
  assert.deepEqual(t[4], ['1', 'Starter  C-1', '20.00', 'Starter»»15-03-2025 10-00-00 AM»P1R1', '4.00']);
  assert.deepEqual(t[6], ['3', 'Finisher  C-3', '35.00', 'No current ration', '7.00']);
  assert.deepEqual(t.slice(7, 10).map((r) => r[0]),
    ['Covers 65 % of the production', 'The projection covers only 65 % of the production:', 'Finisher (35 %) has no current ration.']);
  const first = t.findIndex((r) => r[0] === 'Code');
  assert.deepEqual(t[first + 1], ['1', 'Maize', '6,000', '1,250', '0.2', '178,750', '180,000']);
  const empty = texts(stockPrintPages({ ...head, coverage: 100, warning: undefined, rows: [] })[0]);
  assert.ok(!empty.some((r) => /covers only/.test(r[0])), 'no warning for a plan that covers the production');
  assert.match(empty.at(-1)[0], /No ingredient/);
});

test('current formulations print: one column per model with its date, time and the kilograms per batch', () => {
  const [page] = cfpPrintPages({
    plant: 'Mill', printDate: '15-03-2025 10-00-00',
    cols: [{ slot: 1, code: 'BRS-01', date: '15-03-2025', time: '10-00-00 AM', batch: 2000 },
      { slot: 2, code: 'BRG-02', date: '16-03-2025', time: '09-00-00 AM', batch: 1000 }],
    rows: [{ code: 1, name: 'Maize', daily: 1300, vals: [1200, 700] }, { code: 9, name: 'SBM', daily: 700, vals: [800, null] }],
  }, 50);
  const t = texts(page);
  assert.deepEqual(t[2], ['Code', 'Ingredient', 'BRS-01', 'BRG-02']);
  assert.deepEqual(t[3].slice(1), ['15-03-2025', '16-03-2025']);
  assert.deepEqual(t[6], ['9', 'SBM', '800.000', '']);
  assert.deepEqual(t.at(-1), ['Total', '2000.000', '700.000']);
});
