import assert from 'node:assert/strict';
import { test } from 'node:test';
import { canReset, doneText, resetHtml } from '../../ui/js/reset_view.js';

test('RESET waits for the same password twice', () => {
  const cases = [['', '', false], ['zarn2020', '', false], ['zarn2020', 'zarn2021', false], ['zarn2020', 'zarn2020', true],
    [' ', ' ', true], ['Zarn', 'zarn', false]];
  for (const [a, b, want] of cases) assert.equal(canReset(a, b), want, `${a} / ${b}`);
  assert.match(resetHtml(), /data-act="reset" disabled/);
});

test('after the reset the user learns where the old data is, and the note when there is one', () => {
  const copy = 'C:\\ZARN\\Backups\\ZARN Data before Default Reset 15-12-2026 19-56-24.zarn';
  assert.equal(doneText({ copy, note: '' }), `ZARN has been reset to its default data.\n\nThe data before the reset is kept in:\n${copy}`);
  const moved = 'The 2 saved rations of the plants before the reset are moved into the folder "Default Reset - 15-12-2026".';
  assert.ok(doneText({ copy, note: moved }).endsWith(`\n\n${moved}`));
});
