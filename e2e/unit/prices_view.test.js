import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  compareHtml, comparePrintPages, listToolsHtml, listsHtml, pricePrintPages, pricesHtml, printRows,
} from '../../ui/js/prices_view.js';

/** The rows of the HTML's tables, each as the texts of its cells (tags taken out, entry values kept). */
function rows(html) {
  return [...html.matchAll(/<tr[^>]*>([\s\S]*?)<\/tr>/g)].map((r) =>
    [...r[1].matchAll(/<t[dh][^>]*>([\s\S]*?)<\/t[dh]>/g)].map((c) => {
      const v = c[1].match(/<input[^>]*value="([^"]*)"/);
      return v ? v[1] : c[1].replace(/<[^>]+>/g, '').trim();
    }));
}

const list = (k, name, more = {}) => ({ k, name, inUse: false, compare: false, noGST: false, ...more });

test('lists: marks of each list, the chosen one, and the place for a new list', () => {
  const html = listsHtml([list(0, 'Nov <Market>', { inUse: true, compare: true }), list(2, 'Dec', { noGST: true }), list(1, '')], 2);
  const rowsOf = [...html.matchAll(/<div class="pl-row([^"]*)" data-k="(\d+)">([\s\S]*?)<\/div>/g)]
    .map((m) => ({ cls: m[1].trim(), k: m[2], text: m[3].replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim() }));
  assert.deepEqual(rowsOf, [
    { cls: '', k: '0', text: '1 Nov &lt;Market&gt; IN USE COMPARE' },
    { cls: 'sel', k: '2', text: '3 Dec NO GST' },
    { cls: 'new', k: '1', text: '2 New price list' },
  ]);
});

test('list tools: what each kind of list allows', () => {
  /** The buttons and ticks of the HTML that are disabled, by their action. */
  const disabled = (html) => [...html.matchAll(/<(?:button|input)[^>]*data-act="([a-z]+)"[^>]*>/g)]
    .filter((m) => / disabled/.test(m[0])).map((m) => m[1]).sort();
  const cases = [
    { name: 'a named list not in use allows everything', l: list(1, 'Dec'), want: [] },
    { name: 'the list in use cannot be deleted or used again', l: list(0, 'Nov', { inUse: true }), want: ['delete', 'use'] },
    { name: 'a new list can only be named', l: list(3, ''), want: ['compare', 'copy', 'delete', 'nogst', 'use'] },
  ];
  for (const c of cases) assert.deepEqual(disabled(listToolsHtml(c.l)), c.want, c.name);
  assert.match(listToolsHtml(list(3, '')), /data-act="name">NAME</);
  assert.match(listToolsHtml(list(1, 'A "quoted" list')), /value="A &quot;quoted&quot; list"/);
});

test('prices: typed price and GST as stored, the rate without GST shown, a missing price blank', () => {
  const data = [
    { code: 1, name: 'Maize', wo: 100, gst: 17, inc: 117, date: '2026-12-15' },
    { code: 7, name: 'Soy <48>', wo: 1234.5678, gst: null, inc: 1234.5678, date: '' },
    { code: 9, name: 'Salt', wo: null, gst: null, inc: null, date: '2026-01-02' },
  ];
  const html = pricesHtml(data, list(0, 'Nov'), 'Rs');
  assert.deepEqual(rows(html), [
    ['Code', 'Ingredient', 'Price incl. GST (Rs)', 'GST %', 'Rate without GST (Rs)', 'Date'],
    ['1', 'Maize', '117', '17', '100.00', '2026-12-15'],
    ['7', 'Soy &lt;48&gt;', '1234.5678', '', '1,234.57', ''],
    ['9', 'Salt', '', '', '', '2026-01-02'],
  ]);
  assert.doesNotMatch(html, /disabled/);
  const noGst = pricesHtml(data, list(0, 'Nov', { noGST: true }), 'Rs');
  assert.equal([...noGst.matchAll(/data-field="gst"[^>]* disabled/g)].length, 3, 'every GST cell is closed on a list without GST');
  assert.match(pricesHtml([], list(4, ''), 'Rs'), /Type a name for the new price list/);
  assert.match(pricesHtml([], list(0, 'Nov'), 'Rs'), /no ingredients yet/);
});

test('comparison: one column per list, a missing price blank; no lists says so', () => {
  const html = compareHtml({ lists: ['Nov ', 'Dec'], rows: [{ code: 1, name: 'Maize', prices: [117, null] }, { code: 2, name: 'Soy', prices: [2500.5, 2400] }] });
  assert.deepEqual(rows(html), [
    ['Code', 'Ingredient', 'Nov', 'Dec'],
    ['1', 'Maize', '117.00', ''],
    ['2', 'Soy', '2,500.50', '2,400.00'],
  ]);
  assert.match(compareHtml({ lists: [], rows: [] }), /no price lists to compare/);
});

test('print: the option chooses the rows, and a long list goes on over pages', () => {
  const all = [
    { code: 1, name: 'Maize', rate: 117, date: '2026-12-15', selected: true },
    { code: 2, name: 'Soy', rate: null, date: '', selected: true },
    { code: 3, name: 'Salt', rate: 0, date: '2026-01-02', selected: false },
    { code: 4, name: 'Fish meal', rate: null, date: '', selected: false },
  ];
  const cases = [[1, [1, 2, 3, 4]], [2, [1, 3]], [3, [1, 2]]];
  for (const [option, want] of cases) assert.deepEqual(printRows(all, option).map((r) => r.code), want, `option ${option}`);

  const one = pricePrintPages({ list: 'Nov', option: 2, rows: all }, 2, 'Rs', '2026-12-15');
  assert.equal(one.length, 1);
  const texts = one[0].rows.map((r) => r.cells.map((c) => c.text ?? ''));
  assert.deepEqual(texts.slice(0, 3), [['INGREDIENT PRICE LIST'], ['Price list: Nov', '2026-12-15'], ['Ingredients with a rate only']]);
  assert.deepEqual(texts.slice(4), [['Code', 'Ingredient', 'Rate (Rs)', 'Date'], ['1', 'Maize', '117.00', '2026-12-15'], ['3', 'Salt', '0.00', '2026-01-02']]);

  const many = Array.from({ length: 50 }, (_, i) => ({ code: i + 1, name: 'Ing ' + (i + 1), rate: i, date: '', selected: false }));
  const pages = pricePrintPages({ list: 'Big', option: 1, rows: many }, 1, '', '');
  assert.deepEqual(pages.map((p) => p.header), ['Page 1 of 2', 'Page 2 of 2']);
  const codes = pages.flatMap((p) => p.rows.slice(5).map((r) => Number(r.cells[0].text)));
  assert.deepEqual(codes, many.map((r) => r.code), 'every ingredient once, in order');
  for (const p of pages) assert.equal(p.rows[4].cells[2].text, 'Rate', 'the table head repeats on each page');

  const none = pricePrintPages({ list: 'Nov', option: 3, rows: all.slice(2) }, 3, 'Rs', '');
  assert.equal(none.length, 1);
  assert.equal(none[0].rows.at(-1)?.cells[0].text, 'No ingredient matches this choice.');
});

test('comparison print: every list a column, landscape, 30 ingredients a page, blanks where a list has no price', () => {
  const c = {
    lists: ['Nov 2020 Market', ' Quote '],
    rows: Array.from({ length: 65 }, (_, i) => ({ code: i + 1, name: `Ing ${i + 1} `, prices: [1234.5 + i, i % 2 ? null : 10] })),
  };
  const pages = comparePrintPages(c, 'Rs', '2026-12-15');
  assert.equal(pages.length, 3);
  for (const [n, p] of pages.entries()) {
    assert.equal(p.orientation, 'landscape');
    assert.deepEqual(p.cols.length, 4);
    assert.equal(p.header, `Page ${n + 1} of 3`);
    assert.deepEqual(p.rows[3].cells.map((x) => x.text), ['Code', 'Ingredient', 'Nov 2020 Market', 'Quote']);
  }
  const texts = (r) => r.cells.map((x) => x.text);
  assert.deepEqual(texts(pages[0].rows[4]), ['1', 'Ing 1', '1,234.50', '10.00']);
  assert.deepEqual(texts(pages[0].rows[5]), ['2', 'Ing 2', '1,235.50', '']);
  assert.equal(pages[2].rows.length, 4 + 5, 'the last page holds the last five');
  const none = comparePrintPages({ lists: [], rows: [] }, '', '2026-12-15');
  assert.equal(none.length, 1);
  assert.match(none[0].rows.at(-1).cells[0].text, /no price lists/);
});
