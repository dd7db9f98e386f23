import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chartSvg, niceScale, parametricPrint, resultTable } from '../../ui/js/parametrics_view.js';
import { gridHtml, resultsText, tookText } from '../../ui/js/multiblend_view.js';

/** A run of three steps on the minimum of ME; the last step breaks limits. */
function run(over = {}) {
  const step = (v, cost, ok, ir) => ({ values: [v], feasible: ok, ir, nut: { 5: v }, material: cost, total: 100 });
  return {
    mode: 'single',
    params: [{ kind: 'nut', code: 5, label: 'ME - Minimum', unit: 'kcal/kg', stop: 3000, current: 2853 }],
    steps: [step(2800, 2000, true, { 1: 60, 9: 40 }), step(2900, 2100.5, true, { 1: 55, 9: 45 }), step(3000, 2300, false, { 1: 50, 9: 50 })],
    base: null,
    ings: [{ code: 1, name: 'Maize', used: true }, { code: 9, name: 'SBM 44', used: true }, { code: 8, name: 'Sorghum' }],
    nuts: [{ code: 5, name: 'ME', unit: 'kcal/kg', used: true }],
    model: { name: 'Broiler Starter', plant: 'Main Mill' },
    currency: 'Rs',
    bag: 50,
    date: '16-12-2026-01-02-03 AM',
    seconds: 0.004,
    ...over,
  };
}

test('the results table has a column per step and the current formula first when there is one', () => {
  let t = resultTable(run());
  assert.deepEqual(t.head, ['', 'Step 1', 'Step 2', 'Step 3']);
  const byLabel = Object.fromEntries(t.rows.map((r) => [r.label, r]));
  assert.deepEqual(byLabel['ME - Minimum (kcal/kg)'].cells, ['2800', '2900', '3000']);
  assert.deepEqual(byLabel.Feasible.cells, ['Yes', 'Yes', 'No']);
  assert.deepEqual(byLabel['Cost / bag Rs'].cells, ['2,000.00', '2,100.50', '2,300.00']);
  assert.equal(byLabel.Sorghum.kind, 'ing unused');
  assert.deepEqual(byLabel.Sorghum.cells, ['', '', '']);
  const base = { values: [2853], feasible: true, ir: { 1: 58 }, nut: { 5: 2853 }, material: 2050, total: 100 };
  t = resultTable(run({ base }));
  assert.deepEqual(t.head, ['', 'Current', 'Step 1', 'Step 2', 'Step 3']);
  assert.equal(t.rows[0].cells[0], '2853');
});

test('the chart draws cost and the stepped value against the steps, a broken step hollow', () => {
  const svg = chartSvg(run());
  assert.match(svg, /^<svg class="pm-chart"/);
  assert.equal((svg.match(/<circle class="pt cost/g) || []).length, 4, 'three steps and the legend');
  assert.equal((svg.match(/class="pt cost bad"/g) || []).length, 1);
  assert.equal((svg.match(/<rect class="pt value"/g) || []).length, 4);
  assert.match(svg, /ME - Minimum/);
  // The cost line rises as the costs do: y falls (SVG counts down).
  const d = /<path class="line cost" d="([^"]+)"/.exec(svg)[1];
  const ys = d.split(/[ML]/).filter(Boolean).map((p) => Number(p.trim().split(' ')[1]));
  assert.ok(ys[0] > ys[1] && ys[1] > ys[2], d);
  // Equal costs everywhere still give a drawable scale.
  const flat = run({ steps: run().steps.map((s) => ({ ...s, material: 10 })) });
  assert.doesNotMatch(chartSvg(flat), /NaN|Infinity/);
  assert.doesNotMatch(chartSvg(run({ mode: 'evaluation', params: [{ kind: 'cand', code: 2, label: 'Wheat' }] })), /NaN/);
});

test('axis scales are round and hold the values', () => {
  for (const [lo, hi] of [[2000, 2300], [0.1, 0.13], [-5, 5], [7, 7], [0, 0]]) {
    const s = niceScale(lo, hi);
    assert.ok(s.from <= lo && s.to >= hi && s.step > 0, JSON.stringify({ lo, hi, s }));
    assert.ok((s.to - s.from) / s.step <= 10);
  }
});

test('the parametric print is one landscape page with the table', () => {
  const doc = parametricPrint(run());
  assert.equal(doc.pages.length, 1);
  assert.equal(doc.pages[0].orientation, 'landscape');
  assert.equal(doc.pages[0].cols.length, 4);
  assert.ok(doc.pages[0].rows.some((r) => r.cells[0].text === 'Maize'));
  assert.equal(doc.title, 'Broiler Starter - Parametric Analysis');
});

test('the multiblend grid puts the formulas side by side with blanks where one lacks a row', () => {
  const item = (i, ings) => ({
    i, slot: i + 1, name: `F${i}`, modelName: `Model ${i}`, state: i ? 'bad' : 'ok', status: 'Formulation completed.',
    ings, nuts: [{ code: 5, name: 'ME', unit: 'kcal/kg', value: 2900, min: 2850, max: null }],
    costing: { material: 1234.5 }, totalIR: 100, savedAs: i ? '' : 'F0»»x»P1R1.xlsx', savedAt: '1:05 PM', needSave: false,
  });
  const v = {
    context: { plant: 'P', profile: 'Q', priceList: 'R' }, ingOrder: [1, 2], nutOrder: [5], seconds: 0.0021, currency: 'Rs',
    batch: 1000, bag: 50, printChoice: {},
    items: [item(0, [{ code: 1, name: 'Maize', ir: 60, min: null, max: 70 }, { code: 2, name: 'Wheat', ir: 40, min: 1, max: null }]),
      item(1, [{ code: 1, name: 'Maize', ir: 100, min: null, max: null }])],
  };
  const html = gridHtml(v);
  assert.equal((html.match(/class="mb-item"/g) || []).length, 2);
  assert.equal((html.match(/<td class="off">/g) || []).length, 3, 'Wheat is not in the second formula');
  assert.match(html, /data-i="1" data-target="ing" data-code="1" data-field="max" value=""/);
  assert.match(html, /data-act="why"/, 'a formula that broke limits opens its window');
  assert.match(html, /1:05 PM · F0»»x»P1R1\.xlsx/);
  assert.equal(tookText(0.0021), 'Formulated in 2.1 ms');
  assert.equal(tookText(0), '');
  assert.equal(resultsText(v, [{ i: 0, ok: true, file: 'a.xlsx' }, { i: 1, ok: false, message: 'Saving is available after Formulation.' }], 'save'),
    'Model 0: saved as a.xlsx\nModel 1: Saving is available after Formulation.');
});
