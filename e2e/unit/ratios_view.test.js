import assert from 'node:assert/strict';
import { test } from 'node:test';
import { changed, copyDialogHtml, equationText, modelsHtml, ratioRowsHtml, saveBody, toDrafts } from '../../ui/js/ratios_view.js';

const NUTS = ['DM', 'Calcium', 'Av. Phosphorus', 'Lys <dig>'];

test('drafts from stored ratios: factor as text, an unknown relation as none, no list as no rows', () => {
  assert.deepEqual(toDrafts([
    { use: true, dependent: 'Calcium', relation: 1, source: 'Av. Phosphorus', factor: 2.1 },
    { use: false, dependent: 'DM', relation: 7, source: '', factor: 0.000001 },
    { use: true, dependent: 'Calcium', relation: 2, source: 'DM' },
  ]), [
    { use: true, dependent: 'Calcium', relation: 1, source: 'Av. Phosphorus', factor: '2.1' },
    { use: false, dependent: 'DM', relation: 0, source: '', factor: '0.000001' },
    { use: true, dependent: 'Calcium', relation: 2, source: 'DM', factor: '' },
  ]);
  assert.deepEqual(toDrafts(null), []);
  assert.deepEqual(saveBody(toDrafts([{ use: true, dependent: 'Calcium', relation: 1, source: 'DM', factor: 2 }])),
    [{ use: true, dependent: 'Calcium', relation: 1, source: 'DM', factor: '2' }]);
});

test('a change is noticed against the stored ratios', () => {
  const stored = [{ use: true, dependent: 'Calcium', relation: 1, source: 'DM', factor: 2 }];
  const cases = [
    ['unchanged', toDrafts(stored), false],
    ['factor typed', [{ ...toDrafts(stored)[0], factor: '2.5' }], true],
    ['tick taken off', [{ ...toDrafts(stored)[0], use: false }], true],
    ['row added', [...toDrafts(stored), { use: true, dependent: '', relation: 1, source: '', factor: '' }], true],
    ['all removed', [], true],
  ];
  for (const [name, drafts, want] of cases) assert.equal(changed(drafts, stored), want, name);
  assert.equal(changed([], null), false, 'no rows and none stored');
});

test('the equation of a row, only once it is whole', () => {
  const d = { use: true, dependent: 'Calcium', relation: 1, source: 'Av. Phosphorus', factor: ' 2,1 ' };
  const cases = [
    ['at least', d, 'Calcium ≥ 2,1 × Av. Phosphorus'],
    ['at most', { ...d, relation: 2 }, 'Calcium ≤ 2,1 × Av. Phosphorus'],
    ['no relation', { ...d, relation: 0 }, ''],
    ['no factor', { ...d, factor: ' ' }, ''],
    ['no source', { ...d, source: '' }, ''],
  ];
  for (const [name, row, want] of cases) assert.equal(equationText(row), want, name);
});

test('ratio rows: the chosen names and relation, a name gone from the database kept and marked', () => {
  const html = ratioRowsHtml([
    { use: true, dependent: 'calcium', relation: 2, source: 'Lys <dig>', factor: '1.5' },
    { use: false, dependent: 'Old nutrient', relation: 0, source: '', factor: '' },
  ], NUTS);
  const selected = [...html.matchAll(/<select[^>]*data-field="(\w+)" data-i="(\d)">([\s\S]*?)<\/select>/g)]
    .map((m) => `${m[2]}.${m[1]}=${(m[3].match(/<option value="([^"]*)" selected>/) || [])[1] ?? '?'}`);
  assert.deepEqual(selected, ['0.dependent=Calcium', '0.relation=2', '0.source=Lys &lt;dig&gt;',
    '1.dependent=Old nutrient', '1.relation=0', '1.source=']);
  assert.match(html, /Old nutrient \(not in the database\)/);
  assert.match(html, /<td class="eq">calcium ≤ 1.5 × Lys &lt;dig&gt;<\/td>/);
  assert.match(html, /<td class="eq off"><\/td>/);
  assert.match(html, /data-field="use" data-i="0" checked/);
  assert.doesNotMatch(html, /data-field="use" data-i="1" checked/);
  assert.match(ratioRowsHtml([], NUTS), /has no ratios/);
});

test('models and the copy dialog: the chosen model marked, copy only to another model', () => {
  const models = [{ slot: 1, name: 'Broiler Starter ', code: 'BS' }, { slot: 4, name: 'Layer', code: '' }];
  assert.match(modelsHtml(models, 4), /<div class="pl-row sel" data-slot="4">/);
  assert.match(modelsHtml([], 0), /no formula models yet/);
  const dlg = copyDialogHtml(models[0], models);
  assert.deepEqual([...dlg.matchAll(/value="(\d+)"/g)].map((m) => m[1]), ['4']);
  assert.match(copyDialogHtml(models[0], [models[0]]), /no other formula model[\s\S]*data-act="copy" disabled/);
});
