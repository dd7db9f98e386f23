import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CARDS, buttonLabel, closedHtml, currencyRows, homeHtml } from '../../ui/js/home_view.js';

/** Home as the program sends it with the starter data in a ZARN folder. */
function home() {
  return {
    welcome: 'RAVI FEED MILLS (PVT) LTD', today: '15-12-2026', plant: 'Lahore Mill', profile: 'Feed Tables (as fed)',
    priceList: 'Nov 2020 Market', feedStore: '', backup: 'C:\\Users\\ravi\\Documents\\ZARN\\Backups\\Lahore Mill\\Daily',
    currency: { code: 'PKR', symbol: 'Rs', name: 'Pakistani Rupee' }, lastHome: 'formulation', notes: null,
    waiting: false, shortcut: true,
    zarnFolder: { name: 'OneDrive/ZARN', local: false, device: 'OFFICE-PC', fixed: false },
    feedStoreName: '', backupName: '',
  };
}

/** The workspace row that a label starts. */
const row = (html, label) => new RegExp(`<span class="k">${label}</span>([\\s\\S]*?)</div>\\s*(?:<div class="ws-row">|</div>)`).exec(html)?.[1];

test('texts from the data are escaped, in the page and in tooltips', () => {
  const bad = 'A&B <Mill> "q"';
  const want = 'A&amp;B &lt;Mill&gt; &quot;q&quot;';
  const d = { ...home(), welcome: bad, plant: bad, profile: bad, priceList: bad, today: bad, feedStore: bad,
    currency: { code: bad, symbol: bad, name: bad }, zarnFolder: { ...home().zarnFolder, name: bad } };
  const html = homeHtml(d);
  assert.ok(!html.includes('<Mill>') && !html.includes('"q"'), 'a raw text went through');
  assert.match(html, new RegExp(`Welcome, ${want}</div>`));
  assert.match(row(html, 'PLANT IN USE'), new RegExp(`<span class="v">${want}</span>`));
  assert.match(row(html, 'FEED STORE'), new RegExp(`title="${want}">${want}</span>`));
  assert.match(html, new RegExp(`data-act="zarnfolder" title="${want}"`));
  assert.match(row(html, 'CURRENCY'), new RegExp(`${want} · ${want}\\s*<span class="muted">${want}</span>`));
});

test('folder rows: not set, shortened in the middle with the whole path in the tooltip, fixed', () => {
  const d = home();
  let html = homeHtml(d);
  const store = row(html, 'FEED STORE');
  assert.match(store, /<span class="v none">Not set<\/span>/);
  assert.match(store, /data-folder="feedStore"/);
  const backup = row(html, 'BACKUP');
  assert.match(backup, /data-open="backup" title="C:\\Users\\ravi\\Documents\\ZARN\\Backups\\Lahore Mill\\Daily">/);
  const shown = /title="[^"]*">([^<]*)<\/span>/.exec(backup)[1];
  assert.equal(shown, 'C:\\Users\\ravi\\Docume…s\\Lahore Mill\\Daily');
  assert.equal(Array.from(shown).length, 40);

  // Inside a ZARN folder the user reads the folder's own name; fixed folders cannot be chosen.
  d.backupName = 'ZARN/Backups';
  d.zarnFolder.fixed = true;
  html = homeHtml(d);
  assert.match(row(html, 'BACKUP'), /title="C:[^"]*Daily">ZARN\/Backups<\/span>/);
  assert.doesNotMatch(html, /data-folder=/);
});

test('the marked button, the waiting import, and buttons only when the program offers them', () => {
  const d = home();
  let html = homeHtml(d);
  assert.deepEqual([...html.matchAll(/class="tile marked" data-go="(\w+)"/g)].map((m) => m[1]), ['formulation']);
  assert.match(html, /class="tile logout" data-go="logout"/);
  assert.equal([...html.matchAll(/data-go="/g)].length, CARDS.flatMap((c) => c.buttons).length);
  assert.match(html, /class="btn ghost" data-act="import"/);
  assert.match(html, /data-act="shortcut"/);
  assert.match(html, /data-act="zarnfolder"/);

  html = homeHtml({ ...d, lastHome: '', waiting: true, shortcut: false, zarnFolder: undefined, priceList: '' });
  assert.doesNotMatch(html, /marked/);
  assert.match(html, /class="btn attention" data-act="import"/);
  assert.doesNotMatch(html, /data-act="shortcut"/);
  assert.doesNotMatch(html, /data-act="zarnfolder"/);
  assert.match(row(html, 'PRICE LIST'), /<span class="v none">No price list in use<\/span>/);
});

test('a Home button is named by its label; an unknown key by itself', () => {
  assert.equal(buttonLabel('prices'), 'Ingredient Prices');
  assert.equal(buttonLabel('stock'), 'Stock Projection');
  assert.equal(buttonLabel('nosuch'), 'nosuch');
});

test('the currency panel finds by code, name or symbol in any case', () => {
  const list = [
    { code: 'EUR', name: 'Euro', symbol: '€' },
    { code: 'GBP', name: 'Pound Sterling', symbol: '£' },
    { code: 'PKR', name: 'Pakistani Rupee', symbol: 'Rs' },
    { code: 'X<Y', name: 'Test & "Co"', symbol: '$' },
  ];
  const codes = (html) => [...html.matchAll(/data-code="([^"]*)"/g)].map((m) => m[1]);
  const cases = [
    ['', ['EUR', 'GBP', 'PKR', 'X&lt;Y'], '4 of 4 currencies'],
    ['eur', ['EUR'], '1 of 4 currencies'],
    ['  POUND ', ['GBP'], '1 of 4 currencies'],
    ['£', ['GBP'], '1 of 4 currencies'],
    ['rs', ['PKR'], '1 of 4 currencies'],
    ['p', ['GBP', 'PKR'], '2 of 4 currencies'],
    ['zzz', [], '0 of 4 currencies'],
  ];
  for (const [q, want, count] of cases) {
    const r = currencyRows(list, q, '');
    assert.deepEqual(codes(r.html), want, JSON.stringify(q));
    assert.equal(r.count, count, JSON.stringify(q));
  }
  const r = currencyRows(list, '', 'PKR');
  assert.deepEqual([...r.html.matchAll(/class="cur-row sel" data-code="(\w+)"/g)].map((m) => m[1]), ['PKR']);
  assert.match(r.html, /<b>X&lt;Y<\/b><span>Test &amp; &quot;Co&quot;<\/span>/);
});

test('after Logout the page says whether a backup copy was written', () => {
  assert.match(closedHtml(true), /Your data is saved and the backup copy is written\.<\/p>/);
  assert.match(closedHtml(false), /Your data is saved\.<\/p>/);
});
