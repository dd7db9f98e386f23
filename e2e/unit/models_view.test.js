import assert from 'node:assert/strict';
import { test } from 'node:test';
import { costHtml, modelsTableHtml } from '../../ui/js/models_view.js';

/** The rows of the HTML's tables, each as the texts of its cells (entry values kept). */
function rows(html) {
  return [...html.matchAll(/<tr[^>]*>([\s\S]*?)<\/tr>/g)].map((r) =>
    [...r[1].matchAll(/<t[dh][^>]*>([\s\S]*?)<\/t[dh]>/g)].map((c) => {
      const v = c[1].match(/<input[^>]*value="([^"]*)"/);
      return v ? v[1] : c[1].replace(/<[^>]+>/g, '').trim();
    }));
}

test('library: named models with their entries, unnamed entries left out, the free slot last', () => {
  const html = modelsTableHtml({
    models: [
      { slot: 1, name: 'Broiler Starter ', code: 'BRS-01', rate: 4250.5, rateDate: '29-Nov-2020' },
      { slot: 2, name: ' ', code: 'X', rate: 1, rateDate: '' },
      { slot: 4, name: 'Layer "A"', code: '', rate: null, rateDate: '' },
    ],
    count: 2, freeSlot: 2, lastSlot: 4, captions: [], currency: 'Rs',
  }, 4);
  assert.deepEqual(rows(html), [
    ['Slot', 'Formula name', 'Code', 'Market rate (Rs)', 'Rate date'],
    ['1', 'Broiler Starter', 'BRS-01', '4250.5', '29-Nov-2020'],
    ['4', 'Layer &quot;A&quot;', '', '', ''],
    ['2', '', '', '', ''],
  ]);
  assert.match(html, /<tr class="pickable sel" data-slot="4">/);
  assert.match(html, /<tr class="new-model" data-slot="2">/);
});

test('cost profile: every place under its caption, totals per bag, an absent place blank', () => {
  const captions = Array.from({ length: 24 }, (_, i) => `Cap ${i + 1}`);
  const values = Array.from({ length: 24 }, (_, i) => (i === 3 ? null : i + 1));
  const r = rows(costHtml({ values, foh: 62, admin: 187, perBag: 249 }, captions, 'Rs'));
  const byCap = Object.fromEntries(r.filter((x) => x.length === 2).map((x) => [x[0], x[1]]));
  const cases = [['Cap 1', '1'], ['Cap 4', ''], ['Cap 12', '12'], ['Cap 23', '23'], ['Cap 24', '24'],
    ['Total Factory Overheads', 'Rs 62.00'], ['Total Admin &amp; Selling Cost', 'Rs 187.00'], ['Cost per bag, overheads and admin', 'Rs 249.00']];
  for (const [cap, want] of cases) assert.equal(byCap[cap], want, cap);
  const order = r.map((x) => x[0]);
  assert.ok(order.indexOf('Cap 11') < order.indexOf('Total Factory Overheads') && order.indexOf('Total Factory Overheads') < order.indexOf('Cap 12'),
    'the overheads total closes places 1 to 11');
});
