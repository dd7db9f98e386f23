import assert from 'node:assert/strict';
import { test } from 'node:test';
import { countText, slotRowsHtml, slotToolsHtml } from '../../ui/js/lists_view.js';

const plants = { current: 1, free: 3, count: 2, rows: [{ n: 1, name: 'Lahore Mill', id: 'a' }, { n: 2, name: 'Karachi <2>', id: 'b' }, { n: 3, name: '' }] };
const profiles = { active: 2, free: 4, count: 2, rows: [{ n: 1, name: 'Feed Tables' }, { n: 2, name: 'Lab 2026' }, { n: 4, name: '' }] };

/** The rows as slot, classes and text. */
const rowsOf = (html) => [...html.matchAll(/<div class="pl-row([^"]*)" data-n="(\d+)">([\s\S]*?)<\/div>/g)]
  .map((m) => `${m[2]}|${m[1].trim()}|${m[3].replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim()}`);

test('slot rows: the one in use marked, the chosen one selected, the free slot invites a name', () => {
  assert.deepEqual(rowsOf(slotRowsHtml('plants', plants, 2)), ['1||1 Lahore Mill IN USE', '2|sel|2 Karachi &lt;2&gt;', '3|new|3 New plant']);
  assert.deepEqual(rowsOf(slotRowsHtml('profiles', profiles, 4)), ['1||1 Feed Tables', '2||2 Lab 2026 ACTIVE', '4|sel new|4 New profile']);
  assert.equal(countText('plants', { ...plants, count: 1 }), '1 plant');
  assert.equal(countText('profiles', profiles), '2 profiles');
});

test('slot tools: what each slot allows', () => {
  const disabled = (html) => [...html.matchAll(/<button[^>]*data-act="([a-z]+)"[^>]*>/g)].filter((m) => / disabled/.test(m[0])).map((m) => m[1]).sort();
  const acts = (html) => [...html.matchAll(/data-act="([a-z]+)"/g)].map((m) => m[1]).sort();
  const cases = [
    ['the plant in use is neither chosen again nor deleted', 'plants', plants, 1, ['delete', 'select']],
    ['another plant allows everything', 'plants', plants, 2, []],
    ['the free plant slot can only be named', 'plants', plants, 3, ['delete', 'select']],
    ['the active profile takes no paste', 'profiles', profiles, 2, ['delete', 'paste', 'select']],
    ['a free profile slot takes a paste', 'profiles', profiles, 4, ['delete', 'select']],
  ];
  for (const [name, kind, d, n, want] of cases) assert.deepEqual(disabled(slotToolsHtml(kind, d, n)), want, name);
  assert.deepEqual(acts(slotToolsHtml('plants', plants, 2)), ['delete', 'rename', 'select'], 'plants have no paste');
  assert.match(slotToolsHtml('plants', plants, 3), /data-act="rename">ADD</);
  assert.match(slotToolsHtml('plants', plants, 2), /value="Karachi &lt;2&gt;"[\s\S]*data-act="rename">RENAME</);
});
