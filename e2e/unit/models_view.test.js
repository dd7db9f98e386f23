import assert from 'node:assert/strict';
import { test } from 'node:test';
import { costHtml, modelsPrintPages, modelsTableHtml } from '../../ui/js/models_view.js';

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
  const r = rows(costHtml({ values, foh: 62, admin: 165, discount: 22, perBag: 227 }, captions, 'Rs'));
  const byCap = Object.fromEntries(r.filter((x) => x.length === 2).map((x) => [x[0], x[1]]));
  const cases = [['Cap 1', '1'], ['Cap 4', ''], ['Cap 12', '12'], ['Cap 23', '23'], ['Cap 24', '24'],
    ['Total Factory Overheads', 'Rs 62.00'], ['Total Admin &amp; Selling Cost', 'Rs 165.00'], ['Cap 22', '22'],
    ['Overheads per bag (factory + admin &amp; selling)', 'Rs 227.00']];
  for (const [cap, want] of cases) assert.equal(byCap[cap], want, cap);
  const order = r.map((x) => x[0]);
  assert.ok(order.indexOf('Cap 11') < order.indexOf('Total Factory Overheads') && order.indexOf('Total Factory Overheads') < order.indexOf('Cap 12'),
    'the overheads total closes places 1 to 11');
  assert.ok(order.indexOf('Cap 21') < order.indexOf('Total Admin &amp; Selling Cost') && order.indexOf('Total Admin &amp; Selling Cost') < order.indexOf('Cap 22'),
    'the admin and selling total closes places 12 to 21; the discount stands apart');
});

test('model print: named models with rates, then the default cost profile with weights in kg and the totals', () => {
  const captions = Array.from({ length: 24 }, (_, i) => (i === 22 ? 'BATCH WEIGHT' : i === 23 ? 'BAG WEIGHT' : `Place ${i + 1}`));
  const values = Array.from({ length: 24 }, (_, i) => (i === 22 ? 2000 : i === 23 ? 50 : i === 1 ? null : 1000));
  const [page, ...more] = modelsPrintPages({
    models: [
      { slot: 1, name: 'Broiler Starter ', code: 'BRS-01', rate: 4250.5, rateDate: '29-Nov-2020' },
      { slot: 2, name: ' ', code: 'X', rate: 1, rateDate: '' },
    ],
    count: 1, freeSlot: 2, lastSlot: 2, captions, currency: 'Rs',
  }, { values, foh: 10000, admin: 10000, discount: 1000, perBag: 20000 }, '2026-12-15');
  assert.equal(more.length, 0);
  const texts = page.rows.map((r) => r.cells.map((c) => c.text ?? ''));
  assert.deepEqual(texts[3], ['1', 'Broiler Starter', 'BRS-01', '4,250.50', '29-Nov-2020']);
  assert.ok(!texts.some((t) => t[1] === ' ' || t[2] === 'X'), 'an unnamed entry is not printed');
  const place = (caption) => texts.find((t) => t[0] === caption);
  assert.deepEqual(place('Place 1'), ['Place 1', '1,000.00']);
  assert.deepEqual(place('Place 2'), ['Place 2', '']);
  assert.deepEqual(place('BATCH WEIGHT'), ['BATCH WEIGHT', '2,000 kg']);
  assert.deepEqual(texts.at(-2), ['Discount / commission per bag (Rs)', '1,000.00']);
  assert.deepEqual(texts.at(-1), ['Overheads per bag (factory + admin & selling) (Rs)', '20,000.00']);
});
