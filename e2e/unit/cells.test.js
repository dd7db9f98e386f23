import assert from 'node:assert/strict';
import { test } from 'node:test';
import { nearestCell } from '../../ui/js/cells.js';

// A grid of cells 80 wide and 30 high: three rows of two columns, and a wide
// cell below that reaches from the first column into the second.
const boxes = [
  { x: 0, y: 0, w: 80, h: 30 }, { x: 100, y: 0, w: 80, h: 30 },
  { x: 0, y: 40, w: 80, h: 30 }, { x: 100, y: 40, w: 80, h: 30 },
  { x: 0, y: 80, w: 80, h: 30 }, { x: 100, y: 80, w: 80, h: 30 },
  { x: 0, y: 120, w: 150, h: 30 },
];

test('arrows move to the nearest cell in the same column or row', () => {
  const cases = [
    [0, 'down', 2], [2, 'down', 4], [4, 'down', 6], [5, 'down', 6],
    [3, 'up', 1], [1, 'up', -1],
    [0, 'right', 1], [1, 'right', -1], [3, 'left', 2], [2, 'left', -1],
    [6, 'up', 4],  // the wide cell's centre lies over the first column
  ];
  for (const [from, dir, want] of cases) assert.equal(nearestCell(boxes, from, dir), want, `${from} ${dir}`);
});
