import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fmt, fmtGeneral, fmtLimit, fmtPrint, roundHalfAway, shortenMiddle } from '../../ui/js/numbers.js';

test('fixed decimals round halves away from zero on the decimal form', () => {
  const cases = [
    [1.005, 2, '1.01'],
    [-1.005, 2, '-1.01'],
    [2.5, 0, '3'],
    [-2.5, 0, '-3'],
    [0.125, 2, '0.13'],
    [12.3456, 4, '12.3456'],
    [1 / 3, 4, '0.3333'],
    [-0.00001, 2, '0.00'],
    [0, 3, '0.000'],
  ];
  for (const [v, d, want] of cases) assert.equal(fmt(v, d), want, `${v} to ${d}`);
  assert.equal(fmt(3.14159), '3.1416', 'four decimals by default');
  for (const v of [null, undefined, NaN]) assert.equal(fmt(v, 2), '');
  assert.equal(roundHalfAway(-0.5, 0), -1);
});

test('general form drops trailing zeros after rounding to 10 decimals', () => {
  const cases = [[1.5, '1.5'], [2, '2'], [0.1 + 0.2, '0.3'], [-0.25, '-0.25'], [1e-12, '0'], [123456.789, '123456.789'], [null, '']];
  for (const [v, want] of cases) assert.equal(fmtGeneral(v), want, String(v));
});

test('limits show at most four decimals, without trailing zeros', () => {
  const cases = [
    [6.7401471215, '6.7401'],
    [0.00005, '0.0001'],     // half away from zero
    [0.00004, '0'],
    [-0.00004, '0'],          // never "-0"
    [2.5, '2.5'],
    [100, '100'],
    [99999999, '99999999'],
    [1.23456789e7, '12345678.9'],
    [0.1 + 0.2, '0.3'],
    [-1.23456, '-1.2346'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [v, want] of cases) assert.equal(fmtLimit(v), want, String(v));
});

test('print form: thousands and negatives in parentheses', () => {
  assert.equal(fmtPrint(1234567.891, 2, { thousands: true }), '1,234,567.89');
  assert.equal(fmtPrint(-1234.5, 2, { thousands: true, parens: true }), '(1,234.50)');
  assert.equal(fmtPrint(-12, 0, {}), '-12');
  assert.equal(fmtPrint(999, 0, { thousands: true }), '999');
  assert.equal(fmtPrint(null, 2, { thousands: true }), '');
});

test('long paths are shortened in the middle', () => {
  const p = 'C:\\Users\\someone\\Documents\\ZARN FOLDER\\FEED STORE\\broilers';
  const s = shortenMiddle(p, 40);
  assert.equal(Array.from(s).length, 40);
  assert.ok(s.startsWith('C:\\Users\\someone\\Do'));
  assert.ok(s.endsWith('STORE\\broilers'));
  assert.ok(s.includes('…'));
  assert.equal(shortenMiddle('short', 40), 'short');
});
