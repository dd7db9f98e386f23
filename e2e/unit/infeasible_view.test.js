import assert from 'node:assert/strict';
import { test } from 'node:test';
import { solutionsHtml, totalHtml, windowHtml } from '../../ui/js/infeasible_view.js';

/** A source row as the program sends it; `over` replaces fields. */
const src = (code, name, over = {}) => ({ code, name, content: 86.5, ir: 0.2, max: 0.2, lever: 'max', fix: 'feasible', limit: 18.99, newIR: 18.99, cost: 17031.5, ...over });

/** The solutions for CP below its minimum, with sources in all three tables. */
function solutions() {
  return {
    code: 6, name: 'CP', unit: '%', kind: 'min', more: true, target: 22, value: 19.38649, reach: 27.66891, alone: true,
    others: ['Ca', 'Av. P'],
    sources: [src(40, 'L-Arginine'), src(37, 'L-Threonine', { fix: 'meets', limit: 54.57, newIR: undefined, cost: undefined })],
    holding: [src(36, 'L-Lysine', { lever: 'min', fix: 'nofix', min: 0.5, limit: 0.1 })],
    database: [src(90, 'Feather Meal', { lever: 'add', ir: 0, max: undefined, limit: 52.86 })],
  };
}

/** The rows of the solution tables, in order: name, and the button (text, class, index) if any. */
function buttons(html) {
  return [...html.matchAll(/<tr><td class="nm"[^>]*>([^<]*)<\/td>[\s\S]*?<\/tr>/g)].map((m) => {
    const b = /<button type="button" class="btn (\w+)" data-apply="(\d+)">(\w+)<\/button>/.exec(m[0]);
    return b ? [m[1], b[3], b[1], Number(b[2])] : [m[1]];
  });
}

test('the window lists each broken limit under its index, escaped and with its numbers', () => {
  const html = windowHtml([
    { kind: 'min', code: 6, name: 'CP', limit: 22, value: 19.386491 },
    { kind: 'ratio', code: 10, name: 'Ca <&> "P"', limit: 2.0000000000001, value: 1.5, text: 'Ca : P below 2 & more' },
    { kind: 'total', name: 'Total', limit: 100, value: 97.5 },
    { kind: 'max', code: 7, name: 'Fibre', limit: 6.7401471215, value: 7.25 },
  ]);
  // Each is a stop of the keyboard (Tab reaches it, Enter shows its solutions).
  const viols = [...html.matchAll(/<div class="viol" data-i="(\d+)" tabindex="0">([\s\S]*?)<\/div><\/div>/g)];
  assert.deepEqual(viols.map((m) => m[1]), ['0', '1', '2', '3']);
  assert.match(viols[0][2], /<span>CP<\/span><span class="badge no">MIN<\/span>/);
  assert.match(viols[0][2], /below its minimum · limit 22 · value 19.3865/);
  assert.match(viols[1][2], /<span>Ca &lt;&amp;&gt; &quot;P&quot;<\/span><span class="badge no">RATIO<\/span>/);
  assert.match(viols[1][2], /Ca : P below 2 &amp; more · limit 2 · value 1.5000/, 'the program\'s own text wins');
  assert.match(viols[2][2], /total not 100 % · limit 100 · value 97.5000/);
  assert.match(viols[3][2], /above its maximum · limit 6.7401 · value 7.2500/, 'a worked-out limit to four decimals');
  assert.doesNotMatch(windowHtml([]), /class="viol"/);
});

test('a broken total explains itself without solutions', () => {
  assert.match(totalHtml({ kind: 'total', name: 'Total', limit: 100, value: 97.5 }), /The ingredient limits do not allow a total of 100 %\. Lower/);
  assert.match(totalHtml({ kind: 'total', name: 'Total', limit: 100, value: 97.5, text: 'Sum <100' }), /Sum &lt;100\. Lower/);
});

test('SET and ADD buttons only where the change helps and has a limit; indexes run across the tables', () => {
  const s = solutions();
  s.sources.push(src(41, 'L-Isoleucine', { fix: 'cannot' }), src(42, 'L-Valine', { fix: 'tied', limit: undefined }),
    src(43, 'L-Tryptophan', { fix: 'tied', limit: 39.86 }));
  const r = solutionsHtml(s, 'Rs');
  assert.deepEqual(buttons(r.html), [
    ['L-Arginine', 'SET', 'green', 0],
    ['L-Threonine', 'SET', 'ghost', 1],
    ['L-Isoleucine'], // cannot reach
    ['L-Valine'], // tied, but no limit to set
    ['L-Tryptophan', 'SET', 'ghost', 4],
    ['L-Lysine'], // not the remedy
    ['Feather Meal', 'ADD', 'green', 6],
  ]);
  // Every button's index finds its own source again.
  assert.deepEqual(r.shown.map((x) => x.code), [40, 37, 41, 42, 43, 36, 90]);
  for (const [name, , , i] of buttons(r.html).filter((b) => b.length > 1)) assert.equal(r.shown[i].name, name);
});

test('the source rows: levers, fixes, numbers and escaping', () => {
  const s = solutions();
  s.sources[0].name = 'Meal <"hi"> & Co';
  const r = solutionsHtml(s, '<Rs>');
  const tr = (name) => new RegExp(`<tr><td class="nm" title="${name}">${name}</td>([\\s\\S]*?)</tr>`).exec(r.html)?.[1];
  const cells = (name) => [...tr(name).matchAll(/<td[^>]*>([\s\S]*?)<\/td>/g)].map((m) => m[1]);
  assert.deepEqual(cells('Meal &lt;&quot;hi&quot;&gt; &amp; Co').slice(0, 8),
    ['86.500', '0.200', '', '0.2', 'Raise max <span class="fix feasible">Feasible</span>', '18.99', '18.990', '17031.50']);
  assert.deepEqual(cells('L-Threonine').slice(5, 8), ['54.57', '', ''], 'absent figures are empty');
  assert.equal(cells('L-Lysine')[4], 'Lower min <span class="fix nofix">Not the remedy</span>');
  assert.equal(cells('Feather Meal')[4], 'Add <span class="fix feasible">Feasible</span>');
  assert.match(r.html, /<th class="num">Cost &lt;Rs&gt;<\/th>/);
  assert.ok(!r.html.includes('<"hi">') && !r.html.includes('<Rs>'));
  // A limit the program does not know shows as its own name.
  assert.match(solutionsHtml({ ...solutions(), sources: [src(1, 'A', { fix: 'odd' })] }, '').html, /<span class="fix odd">odd<\/span>/);
  // A missing limit shows the need instead.
  const need = solutionsHtml({ ...solutions(), sources: [src(1, 'B', { limit: undefined, need: 3.25 })] }, '');
  assert.match(need.html, /<td class="num">3.25<\/td>/);
});

test('the summary above the tables', () => {
  const r = solutionsHtml(solutions(), 'Rs');
  assert.match(r.html, /^<div class="summary"><b>CP<\/b> must rise to <b>22 %<\/b>; it stands at 19.3865\.<br>/);
  assert.match(r.html, /Best reachable with the other limits kept: <b>27.6689<\/b>\.<br>Also not met: Ca, Av. P\.<\/div>/);
  const cases = [
    [{ more: false, unit: undefined, reach: undefined, others: undefined }, /must fall to <b>22<\/b>; it stands at 19.3865\.<\/div>/],
    [{ ratio: 'Ca : P <= 2', alone: undefined }, /<b>22 %<\/b> \(Ca : P &lt;= 2\); .*other limits set aside: <b>27.6689<\/b>/],
    [{ name: 'A<B', unit: '<u>', others: ['x&y'], tied: ['<t>'] }, /<b>A&lt;B<\/b> must rise to <b>22 &lt;u&gt;<\/b>.*Also not met: x&amp;y\.<br>Tied by ratios: &lt;t&gt;\./],
  ];
  for (const [over, want] of cases) assert.match(solutionsHtml({ ...solutions(), ...over }, '').html, want, JSON.stringify(over));
});

test('no tables when nothing helps; a value missed only by rounding says so', () => {
  const none = solutionsHtml({ ...solutions(), sources: [], holding: undefined, database: [] }, 'Rs');
  assert.doesNotMatch(none.html, /<table/);
  assert.match(none.html, /<p class="muted">No single change of an ingredient helps\.<\/p>$/);
  assert.deepEqual(none.shown, []);
  const some = solutionsHtml({ ...solutions(), holding: undefined }, 'Rs');
  assert.deepEqual([...some.html.matchAll(/<h4>([^<]*)<\/h4>/g)].map((m) => m[1]), ['TOP SOURCES IN THE FORMULA', 'FROM THE DATABASE']);
  assert.doesNotMatch(some.html, /No single change/);
  const rounding = solutionsHtml({ ...solutions(), feasible: true }, 'Rs');
  assert.match(rounding.html, /misses its limit only by rounding/);
  assert.deepEqual(rounding.shown, []);
});

test('limits that contradict each other come first and plainly, never as rounding', () => {
  const text = 'CP: Min 25 is above Max 20, so no ration can meet both.';
  const html = windowHtml([{ kind: 'max', code: 6, name: 'CP', limit: 20, value: 25 }], [text, 'Oil <b>: Min 9 is above 100 %.']);
  const block = /<div class="conflicts" role="alert">([\s\S]*?)<\/div><\/div>/.exec(html);
  assert.ok(block, 'no block of contradicting limits');
  assert.ok(html.indexOf('class="conflicts"') < html.indexOf('class="viol"'), 'the contradictions are not first');
  assert.match(block[1], /<div>CP: Min 25 is above Max 20, so no ration can meet both\.<\/div><div>Oil &lt;b&gt;: Min 9 is above 100 %\.<\/div>/);
  assert.doesNotMatch(windowHtml([{ kind: 'min', code: 6, name: 'CP', limit: 22, value: 19 }]), /conflicts/);

  const s = solutionsHtml({ ...solutions(), conflict: text, feasible: true, sources: [], database: [] }, 'Rs');
  assert.match(s.html, /CP: Min 25 is above Max 20, so no ration can meet both\.<br>Change one of these limits, then select Formulate\./);
  assert.doesNotMatch(s.html, /rounding/);
  assert.deepEqual(s.shown, []);
});
