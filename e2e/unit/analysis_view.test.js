import assert from 'node:assert/strict';
import { test } from 'node:test';
import { analysisChoiceHtml, analysisParts, fixedRowsHtml } from '../../ui/js/analysis_view.js';
import { analysisPrint } from '../../ui/js/fprint.js';

/** A view as the program sends it: two ingredients typed in, one not yet. */
function view() {
  return {
    context: { plant: 'Lahore Mill', profile: 'Broiler', priceList: 'Nov Market' },
    name: 'Layer <Mash>', remarks: '', date: '01-02-2025-03-04-05 PM', batch: 1000, bag: 50, market: null,
    model: 1, modelName: 'Broiler Starter   BRS-01', tag: 'P1',
    ings: [
      { code: 1, name: 'Maize', ir: 60, weight: 600, rate: 42.5, cost: 1275 },
      { code: 44, name: 'Vitamin & Premix', ir: 0.123456, weight: 1.23456, rate: 1200, cost: 74.0736 },
      { code: 9, name: 'SBM 44', ir: null, weight: null, rate: 104, cost: 0 },
    ],
    nuts: [{ code: 6, name: 'CP', unit: '%', value: 12.3456 }],
    totalIR: 60.123456, totalWeight: 601.23456,
    costing: { material: 1349.0736, foh: 294, overheads: 244, total: 1593.0736, discount: 50, outputGST: 0, market: null,
      savings: -1643.0736, perKg: 26.981472, perBatch: 26981.472 },
    quality: [{ name: 'Pellet Quality Factor', value: 4.7, status: 'Marg.' }, { name: 'Press Capacity Factor', value: 5.2, status: 'Satisf' }],
    sort: 'by Weight', rounding: null, currency: 'Rs', status: 'Analysis updated.', saved: false, available: true,
  };
}

test('the dashboard parts: entry cells for IR, weight and rate; costs, savings and qualities at once', () => {
  const p = analysisParts(view());
  assert.equal(p.text.title, 'FORMULA ANALYSIS · Layer <Mash>');
  assert.match(p.text.ctx, /Broiler Starter {3}BRS-01/);
  assert.equal(p.entries.market, '');
  assert.equal(p.entries.batch, '1000');
  // Every ingredient row has its three entry cells; names are escaped.
  assert.equal((p.html.ings.match(/data-field="ir"/g) || []).length, 3);
  assert.equal((p.html.ings.match(/data-field="weight"/g) || []).length, 3);
  assert.equal((p.html.ings.match(/data-field="rate"/g) || []).length, 3);
  assert.match(p.html.ings, /Vitamin &amp; Premix/);
  assert.match(p.html.ings, /data-code="9" data-field="ir" value=""/);
  // A rounded figure tells its whole value in its tooltip.
  assert.match(p.html.ings, /title="0.123456"/);
  assert.match(p.html.costing, /-1,643\.07/);
  assert.match(p.html.costing, /class="kv bad"/);
  assert.match(p.html.quality, /pill mid">Marg\./);
  assert.match(p.html.quality, /pill good">Satisf/);
  assert.equal(p.sort, 'by Weight');
  assert.equal(p.ratios, false);

  const empty = analysisParts({ ...view(), available: false });
  assert.match(empty.html.quality, /Enter the inclusion rates/);
});

test('the fixed values: rows matching the search, blank for none, names escaped', () => {
  const rows = [{ code: 1, name: 'Maize', value: 2.5 }, { code: 43, name: 'Choline <60>', value: null }];
  const all = fixedRowsHtml(rows, '');
  assert.match(all, /data-fixed="1" value="2.5"/);
  assert.match(all, /data-fixed="43" value=""/);
  assert.match(all, /Choline &lt;60&gt;/);
  assert.doesNotMatch(fixedRowsHtml(rows, 'chol'), /Maize/);
  assert.match(fixedRowsHtml(rows, '1'), /Maize/);
  assert.doesNotMatch(fixedRowsHtml(rows, '1'), /Choline/);
});

test('the analysis prints: a page for each form chosen, Production when none is', () => {
  const d = {
    plant: 'Lahore Mill', name: 'Layer Mash', remarks: '', date: '01-02-2025', batch: 1000, bag: 50, currency: 'Rs',
    ings: [{ code: 1, name: 'Maize', category: 'Macro', ir: 60, weight: 600, rate: 42.5, cost: 1275 }],
    nuts: [{ code: 6, name: 'CP', value: 12.3, min: null, max: null }],
    totalIR: 60, totalWeight: 600, tiles: { material: 1275, foh: 294, market: 0, savings: -1569 },
    quality: [], costTable: [{ label: '  Material Cost', kind: 'head', amount: 1275, pct: null }],
  };
  const none = analysisPrint(d, {});
  assert.equal(none.pages.length, 1);
  assert.match(none.title, /Production$/);
  const three = analysisPrint(d, { production: true, costing: true, nutrition: true, costTable: true });
  assert.equal(three.pages.length, 3);
  assert.equal(three.title, 'Layer Mash - Production, Costing, Nutrition');
  assert.deepEqual(three.pages.map((p) => p.header), ['Layer Mash · Production', 'Layer Mash · Costing', 'Layer Mash · Nutrition']);
  const costing = three.pages[1].rows.flatMap((r) => r.cells.map((c) => c.text || ''));
  assert.ok(costing.some((t) => t.startsWith('COSTING PER BAG')), 'the costing table when ticked');
});

test('the total cost per bag is material and overheads, as the costing table has it; the discount apart', () => {
  const html = analysisParts(view()).html.costing;
  assert.match(html, /Total cost \/ bag<\/span><span class="v" data-role="total">[^<]*1,593\.07</);
  assert.match(html, /Overheads \/ bag<\/span><span class="v">[^<]*244\.00</);
  assert.match(html, /Discount \/ bag<\/span><span class="v">[^<]*50\.00</);
});

test('a mix that is not a whole batch: no savings and no batch cost, on the dashboard and in every printed form', () => {
  const v = { ...view(), complete: false, market: 4000,
    costing: { ...view().costing, market: 4000, savings: 2356.93 } };
  const p = analysisParts(v);
  assert.doesNotMatch(p.html.costing, /2,356\.93|26,981/);
  assert.doesNotMatch(p.html.costing, /class="kv good"/);
  assert.match(p.html.costing, /Incomplete mix: the inclusion rates total 60\.123 %, not 100 %/);
  assert.match(p.html.ingFoot, /TOTAL, INCOMPLETE MIX/);
  const whole = analysisParts({ ...v, complete: true });
  assert.match(whole.html.costing, /class="kv good".*2,356\.93/s);
  assert.doesNotMatch(whole.html.costing + whole.html.ingFoot, /INCOMPLETE|Incomplete/);

  const d = {
    plant: 'Lahore Mill', name: 'Premix', remarks: '', date: '01-02-2025', batch: 2000, bag: 50, currency: 'Rs',
    ings: [{ code: 44, name: 'Premix', category: 'Micro', ir: 0.81, weight: 16.2, rate: 1200, cost: 486 }],
    nuts: [], totalIR: 0.81, totalWeight: 16.2, complete: false, costKg: 9.72, costBatch: 19440,
    tiles: { material: 486, foh: 294, market: 4000, savings: 3220 }, quality: [], costTable: [],
  };
  for (const page of analysisPrint(d, { production: true, costing: true, nutrition: true, nutCosting: true }).pages) {
    const t = page.rows.flatMap((r) => r.cells.map((c) => c.text || ''));
    assert.ok(t.includes('INCOMPLETE MIX: NOT A WHOLE BATCH'), page.header);
    assert.ok(t.includes('The inclusion rates total 0.810 %, not 100 %: the weights add up to 16.20 kg of a 2,000 kg batch.'), page.header);
    assert.ok(t.includes('TOTAL, INCOMPLETE MIX'), page.header);
    assert.ok(!t.includes('3,220.00') && !t.includes('19,440.00'), `${page.header}: no savings, no batch cost`);
  }
  const printed = analysisPrint({ ...d, complete: true }, { costing: true }).pages[0].rows.flatMap((r) => r.cells.map((c) => c.text || ''));
  assert.ok(printed.includes('3,220.00') && printed.includes('19,440.00') && !printed.includes('TOTAL, INCOMPLETE MIX'));
});

test('the print choice dialog: the forms chosen last are ticked; Production when none was', () => {
  assert.match(analysisChoiceHtml({}), /data-tick="production" checked/);
  const html = analysisChoiceHtml({ costing: true, costTable: true });
  assert.doesNotMatch(html, /data-tick="production" checked/);
  assert.match(html, /data-tick="costing" checked/);
  assert.match(html, /data-tick="costTable" checked/);
});
