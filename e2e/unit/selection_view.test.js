import assert from 'node:assert/strict';
import { test } from 'node:test';
import { blocksHtml, categories, filterItems, itemsGridHtml, selModelsHtml } from '../../ui/js/selection_view.js';

const items = [
  { code: 1, name: 'Maize', cat: 'Macro' },
  { code: 9, name: 'SBM 44', cat: 'Macro' },
  { code: 36, name: 'L-Lysine HCl', cat: 'Micro' },
  { code: 90, name: 'Molasses', cat: '' },
  { code: 19, name: 'Corn Gluten 60', cat: 'Macro' },
];

test('filter: search by code or name, category (items without one under Other), selected only', () => {
  const codes = new Set([1, 36]);
  const cases = [
    ['everything', { search: '', cat: '', onlySelected: false }, [1, 9, 36, 90, 19]],
    ['name in any case', { search: 'sbm', cat: '', onlySelected: false }, [9]],
    ['a code is the whole code, not a part of a name', { search: '9', cat: '', onlySelected: false }, [9]],
    ['a number inside a name', { search: '60', cat: '', onlySelected: false }, [19]],
    ['category', { search: '', cat: 'Micro', onlySelected: false }, [36]],
    ['no category counts as Other', { search: '', cat: 'Other', onlySelected: false }, [90]],
    ['selected only', { search: '', cat: '', onlySelected: true }, [1, 36]],
    ['all filters at once', { search: 'ma', cat: 'Macro', onlySelected: true }, [1]],
  ];
  for (const [name, f, want] of cases) assert.deepEqual(filterItems(items, f, codes).map((i) => i.code), want, name);
  assert.deepEqual(categories(items), ['Macro', 'Micro', 'Other']);
});

test('blocks of 100 codes in four columns filled top to bottom', () => {
  const many = Array.from({ length: 230 }, (_, i) => ({ code: i + 1, name: 'I' + (i + 1), cat: 'Macro' }));
  assert.deepEqual([...blocksHtml(230, 1).matchAll(/data-block="(\d)">([^<]+)</g)].map((m) => m[2]), ['1–100', '101–200', '201–230']);
  assert.match(blocksHtml(230, 1), /class="chip on" data-block="1"/);
  assert.equal(blocksHtml(100, 0), '', 'one block needs no buttons');
  const html = itemsGridHtml(many, 1, new Set([101, 150]), 'ing');
  const cols = html.split('<div class="sel-col">').slice(1).map((c) => [...c.matchAll(/data-code="(\d+)"/g)].map((m) => Number(m[1])));
  assert.deepEqual(cols.map((c) => [c[0], c.at(-1), c.length]), [[101, 125, 25], [126, 150, 25], [151, 175, 25], [176, 200, 25]]);
  assert.deepEqual([...html.matchAll(/data-code="(\d+)" checked/g)].map((m) => Number(m[1])), [101, 150]);
  const short = itemsGridHtml(many.slice(0, 10), 0, new Set(), 'ing');
  assert.deepEqual(short.split('<div class="sel-col">').slice(1).map((c) => [...c.matchAll(/data-code="(\d+)"/g)].length), [3, 3, 3, 1],
    'a short list spreads over the columns');
  assert.match(itemsGridHtml([], 0, new Set(), 'nut'), /No nutrients match/);
});

test('models: the plant default first, counts, the chosen one marked', () => {
  const html = selModelsHtml([{ slot: 1, name: 'Broiler Starter ', code: 'BS', count: 21 }], 30, 1);
  const rows = [...html.matchAll(/<div class="pl-row([^"]*)" data-slot="(\d+)">([\s\S]*?)<\/div>/g)]
    .map((m) => `${m[2]}|${m[1].trim()}|${m[3].replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim()}`);
  assert.deepEqual(rows, ['0||— Plant default 30', '1|sel|1 Broiler Starter 21']);
});
