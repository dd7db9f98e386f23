import assert from 'node:assert/strict';
import { test } from 'node:test';
import { choiceRowsHtml, formulationParts } from '../../ui/js/formulation_view.js';

/** A view as the program sends it after New Formulation: nothing solved yet. */
function fresh() {
  return {
    context: { plant: 'Lahore Mill', profile: 'Broiler', priceList: 'Nov Market' },
    name: 'Starter', remarks: '', date: '01-02-2025', tag: '', batch: 2000, bag: 50, market: 4250, model: 1,
    ings: [
      { code: 1, name: 'Maize', ir: null, weight: null, min: null, max: 60, rate: 42.5, cost: 0 },
      { code: 44, name: 'Vitamin Premix', ir: null, weight: null, min: 0.3, max: 0.3, rate: 1200, cost: 0, fixed: true },
    ],
    nuts: [
      { code: 6, name: 'CP', unit: '%', value: 0, min: 22, max: null },
      { code: 12, name: 'Av. P', unit: '%', value: 0, min: 0.48, max: null, relation: 'Ca : Av. P = 2', actual: 0 },
    ],
    totalIR: 0, totalWeight: 0,
    costing: { material: 0, foh: 294, overheads: 294, total: 294, discount: 0, outputGST: 0, market: 4250, perKg: 5.88, perBatch: 11760 },
    solved: false, formulated: false, seconds: 0, status: 'Select Formulate to find the least-cost ration.',
    // The program reckons the quality factors whether or not the ration is solved.
    quality: [{ name: 'Pellet Quality Factor', value: 0, status: 'Poor' }],
    sort: 'by Codes', rounding: null, currency: 'Rs', auto: false, loaded: false, saved: false, reformulated: false,
    driversNote: 'Formulate to see the cost driver ingredients.', drivers: [],
  };
}

/** The same ration formulated, with a previous ration of the same name to compare. */
function formulated() {
  const v = fresh();
  v.ings = [
    { code: 1, name: 'Maize', ir: 61.89312, weight: 1237.8624, min: null, max: 60.00000000004, rate: 42.5, cost: 1315.2288, maxHit: true },
    { code: 44, name: 'Vitamin Premix', ir: 0.3, weight: 6, min: 0.3, max: 0.3, rate: 1200, cost: 180, fixed: true, minHit: true, maxHit: true },
    { code: 9, name: 'SBM 44', ir: null, weight: null, min: 0.1 + 0.2, max: null, rate: 104, cost: 0 },
  ];
  v.nuts = [{ code: 6, name: 'CP', unit: '%', value: 19.38649, min: 22, max: null, minHit: true }];
  v.totalIR = 100;
  v.totalWeight = 2000;
  v.costing = { material: 3846.0712, foh: 294, overheads: 294, total: 4140.0712, discount: 0, outputGST: 0, market: 4250, perKg: 76.92142, perBatch: 153842.848, savings: 109.9288 };
  v.solved = true;
  v.formulated = true;
  v.status = 'Formulation completed.';
  v.quality = [
    { name: 'Pellet Quality Factor', value: 12.345, status: 'Satisf' },
    { name: 'Press Capacity Factor', value: 0, status: 'Marg' },
    { name: 'Abrasiveness Factor', value: 3, status: 'Low' },
  ];
  delete v.driversNote;
  v.drivers = [1, 2, 3, 4, 5, 6].map((i) => ({ code: i, name: `Ing ${i}`, max: i * 2.5, saving: i * 1000.005 }));
  v.prev = { cost: 3900, diff: 53.9288 };
  return v;
}

/** The rows of a table body's HTML, each as its cells (class and inner HTML). */
function rows(html) {
  return [...html.matchAll(/<tr>([\s\S]*?)<\/tr>/g)].map((r) =>
    [...r[1].matchAll(/<td(?: class="([^"]*)")?[^>]*>([\s\S]*?)<\/td>/g)].map((c) => ({ cls: c[1] || '', html: c[2].trim() })));
}
/** The entry cell inside a table cell: its value and its classes. */
const entry = (cell) => ({ value: /value="([^"]*)"/.exec(cell.html)?.[1], cls: /<input class="([^"]*)"/.exec(cell.html)?.[1].trim() });
/** The value shown beside a label of the costing card, or undefined without the row. */
const kv = (html, label) => new RegExp(`<span class="k">${label}</span><span class="v">([^<]*)</span>`).exec(html)?.[1];

test('names, units and other texts with < & " are escaped wherever they show', () => {
  const v = formulated();
  const bad = 'Soya <b>"48"</b> & Co';
  v.ings[0].name = bad;
  v.nuts[0].name = bad;
  v.nuts[0].unit = '<kg>';
  v.nuts[0].relation = 'Ca <= 2 & "P"';
  v.nuts[0].actual = 1.5;
  v.quality[0].name = bad;
  v.quality[0].status = '<Satisf>';
  v.drivers[0].name = bad;
  v.currency = '<$>';
  const p = formulationParts(v, false);
  const all = Object.values(p.html).join('\n');
  assert.ok(!all.includes('<b>') && !all.includes('<kg>') && !all.includes('<$>') && !all.includes('<Satisf>'), 'a raw tag went through');
  const want = 'Soya &lt;b&gt;&quot;48&quot;&lt;/b&gt; &amp; Co';
  assert.equal(rows(p.html.ings)[0][1].html, want);
  assert.match(p.html.ings, new RegExp(`title="${want}"`));
  const nut = rows(p.html.nuts)[0];
  assert.equal(nut[1].html, want);
  assert.equal(nut[2].html, '&lt;kg&gt;');
  assert.equal(nut[6].html, 'Ca &lt;= 2 &amp; &quot;P&quot;<br>actual 1.5000');
  assert.match(p.html.quality, new RegExp(`<span>${want}</span>`));
  assert.match(p.html.quality, /&lt;Satisf&gt;/);
  assert.match(p.html.drivers, new RegExp(`<span>${want} \\(max 2.5 %\\)</span>`));
  assert.equal(kv(p.html.costing, 'Market rate'), '&lt;$&gt; 4,250.00');
  // Texts set as text, not HTML, stay as they are.
  v.name = bad;
  assert.equal(formulationParts(v, false).text.title, `FORMULATION · ${bad}`);
  assert.equal(formulationParts(v, false).entries.name, bad);
});

test('before the first Formulate the values are greyed and the side cards wait', () => {
  const p = formulationParts(fresh(), false);
  for (const r of rows(p.html.nuts)) assert.equal(r[3].cls, 'num ir zero', 'nutrient value not greyed');
  for (const r of rows(p.html.ings)) {
    assert.equal(r[2].cls, 'num ir zero', 'IR % not greyed');
    assert.equal(r[2].html, '', 'an ingredient without IR shows no IR');
    assert.equal(r[3].html, '', 'an ingredient without IR shows no kg');
    assert.equal(r[7].cls, 'num zero', 'cost not greyed');
  }
  assert.equal(p.html.solved, '<span class="badge wait">NOT FORMULATED</span>');
  assert.equal(p.html.quality, '<div class="drivers">Formulate to see the quality factors.</div>', 'quality of an unsolved ration shown');
  assert.equal(p.html.drivers, 'Formulate to see the cost driver ingredients.');
  assert.equal(kv(p.html.costing, 'Savings / bag'), undefined, 'savings before Formulate');
  assert.doesNotMatch(p.html.costing, /Previous material/);
  assert.equal(p.ok, false);

  const s = formulationParts(formulated(), false);
  for (const r of rows(s.html.nuts)) assert.equal(r[3].cls, 'num ir');
  const [maize, premix, sbm] = rows(s.html.ings);
  assert.equal(maize[2].cls, 'num ir');
  assert.equal(premix[7].cls, 'num');
  assert.equal(sbm[2].cls, 'num ir zero', 'an ingredient left out stays greyed');
});

test('numbers in cells and cards have their fixed decimals, limits their shortest form', () => {
  const p = formulationParts(formulated(), false);
  const [maize, premix, sbm] = rows(p.html.ings);
  const cases = [
    ['IR % to 3 decimals', maize[2].html, '61.893'],
    ['kg to 2 decimals', maize[3].html, '1237.86'],
    ['cost/bag to 2 decimals, no thousands', maize[7].html, '1315.23'],
    ['a whole IR keeps its decimals', premix[2].html, '0.300'],
    ['a limit in its shortest form', entry(maize[5]).value, '60'],
    ['no limit is an empty cell', entry(maize[4]).value, ''],
    ['a float sum as typed', entry(sbm[4]).value, '0.3'],
    ['rate', entry(maize[6]).value, '42.5'],
    ['nutrient value to 3 decimals', rows(p.html.nuts)[0][3].html, '19.386'],
    ['material cost with thousands', kv(p.html.costing, 'Material cost / bag'), 'Rs 3,846.07'],
    ['total = material + overheads', kv(p.html.costing, 'Total cost / bag'), 'Rs 4,140.07'],
    ['material per batch', kv(p.html.costing, 'Material / batch'), 'Rs 153,842.85'],
    ['savings', kv(p.html.costing, 'Savings / bag'), 'Rs 109.93'],
    ['cheaper than the previous ration', kv(p.html.costing, 'Cheaper by'), 'Rs 53.93'],
  ];
  for (const [name, got, want] of cases) assert.equal(got, want, name);
  assert.match(p.html.ingFoot, /<td class="num">100.000<\/td>\s*<td class="num">2000.00<\/td>/);
  assert.match(p.html.ingFoot, /<td class="num">3846.07<\/td><\/tr>$/);
  assert.match(p.html.quality, /<span class="v">12.35<\/span><span class="pill good">Satisf<\/span>/);
  assert.match(p.html.quality, /<span class="pill mid">Marg<\/span>/);
  assert.match(p.html.quality, /<span class="pill bad">Low<\/span>/);
  // Five drivers at most, saving to 2 decimals, max in its shortest form.
  assert.equal([...p.html.drivers.matchAll(/<div class="d">/g)].length, 5);
  assert.match(p.html.drivers, /Ing 1 \(max 2.5 %\)<\/span><b class="num">Rs 1000.01<\/b>/);

  const v = formulated();
  v.costing.savings = -12.5;
  v.prev.diff = -53.9288;
  delete v.costing.perKg;
  const q = formulationParts(v, false);
  assert.equal(kv(q.html.costing, 'Material / kg'), '—', 'a missing figure is a dash');
  assert.match(q.html.costing, /<div class="kv bad"[^>]*><span class="k">Savings \/ bag<\/span><span class="v">Rs -12.50<\/span>/);
  assert.equal(kv(q.html.costing, 'Dearer by'), 'Rs 53.93', 'a dearer ration shows the difference without its sign');
});

test('the costing badge and the status bar', () => {
  const cases = [
    { name: 'fresh', infeasible: false, solved: false, formulated: false, totalIR: 0, badge: 'badge wait">NOT FORMULATED' },
    { name: 'formulated', infeasible: false, solved: true, formulated: true, totalIR: 100, badge: 'badge ok">FORMULATED' },
    { name: 'an infeasible result kept', infeasible: true, solved: true, formulated: true, totalIR: 100, badge: 'badge no">INFEASIBLE' },
    { name: 'infeasible, then cleared', infeasible: true, solved: false, formulated: false, totalIR: 0, badge: 'badge wait">NOT FORMULATED' },
    { name: 'infeasible, then an edit', infeasible: true, solved: true, formulated: false, totalIR: 97.5, badge: 'badge no">NOT 100 %' },
    { name: 'solved but not 100 %', infeasible: false, solved: true, formulated: false, totalIR: 97.5, badge: 'badge no">NOT 100 %' },
    { name: 'solved to nothing', infeasible: false, solved: true, formulated: false, totalIR: 0, badge: 'badge wait">NOT FORMULATED' },
    { name: 'formulated, then a limit changed', infeasible: false, solved: true, formulated: true, totalIR: 100, stale: true, badge: 'badge wait"[^>]*>LIMITS CHANGED' },
    { name: 'kept infeasible, then a limit changed', infeasible: true, solved: true, formulated: true, totalIR: 100, stale: true, badge: 'badge wait"[^>]*>LIMITS CHANGED' },
  ];
  for (const c of cases) {
    const v = { ...formulated(), solved: c.solved, formulated: c.formulated, totalIR: c.totalIR, stale: c.stale };
    assert.match(formulationParts(v, c.infeasible).html.solved, new RegExp(`^<span class="${c.badge}</span>$`), c.name);
  }
  const status = [
    ['Formulation completed.', true, false],
    ['Formula is INFEASIBLE: some values violate their limits.', false, true],
    ['Input accepted, but CP: Min 25 is above Max 20, so no ration can meet both.', false, true],
    ['', false, false],
  ];
  for (const [text, formulatedNow, bad] of status) {
    const p = formulationParts({ ...formulated(), formulated: formulatedNow, status: text }, false);
    assert.equal(p.text.statusText, text);
    assert.equal(p.ok, formulatedNow, text);
    assert.equal(p.bad, bad, text);
  }
});

test('a result stale after an edit is not shown as done', () => {
  const p = formulationParts({ ...formulated(), stale: true }, false);
  assert.equal(p.ok, false);
});

test('the costing card: a total only with a ration, a difference only between two results', () => {
  const cases = [
    { name: 'before the first Formulate', v: fresh(), total: '—', diff: undefined },
    { name: 'cheaper than before', v: formulated(), total: 'Rs 4,140.07', diff: ['Cheaper by', 'Rs 53.93'] },
    { name: 'dearer than before', v: { ...formulated(), prev: { cost: 3800, diff: -46.07 } }, total: 'Rs 4,140.07', diff: ['Dearer by', 'Rs 46.07'] },
    { name: 'the same result again', v: { ...formulated(), prev: { cost: 3846.07, diff: 0.001 } }, total: 'Rs 4,140.07', diff: ['Same cost as before', ''] },
    { name: 'no result before', v: { ...formulated(), prev: undefined }, total: 'Rs 4,140.07', diff: undefined },
  ];
  for (const c of cases) {
    const html = formulationParts(c.v, false).html.costing;
    assert.equal(kv(html, 'Total cost / bag'), c.total, c.name);
    const d = /<div class="kv ?[a-z]*"><span class="k">(Cheaper by|Dearer by|Same cost as before)<\/span><span class="v">([^<]*)<\/span>/.exec(html);
    assert.deepEqual(d ? [d[1], d[2]] : undefined, c.diff, c.name);
  }
  const cheaper = formulationParts(formulated(), false).html.costing;
  assert.match(cheaper, /<div class="kv good"><span class="k">Cheaper by/);
  assert.match(formulationParts({ ...formulated(), prev: { cost: 1, diff: 0 } }, false).html.costing, /<div class="kv "><span class="k">Same cost/);
});

test('a limit cell shows at most four decimals and is never too narrow for its number', () => {
  const v = fresh();
  const cases = [
    // name, limit, value shown, tooltip, width
    ['a worked-out limit is rounded, whole in its tooltip', 6.7401471215, '6.7401', '6.7401471215', 'calc(6ch + 16px)'],
    ['a short limit as it is', 12.5, '12.5', undefined, undefined],
    ['five characters fit the box', 123.5, '123.5', undefined, undefined],
    ['a long number widens its box', 99999999, '99999999', undefined, 'calc(8ch + 16px)'],
    ['a long rounded number', 123456.78912, '123456.7891', '123456.78912', 'calc(11ch + 16px)'],
  ];
  v.ings = cases.map(([name, max], i) => ({ code: i + 1, name, ir: null, weight: null, min: null, max, rate: 1, cost: 0 }));
  rows(formulationParts(v, false).html.ings).forEach((r, i) => {
    const [name, , value, title, width] = cases[i];
    const html = r[5].html;
    assert.equal(entry(r[5]).value, value, name);
    assert.equal(/title="([^"]*)"/.exec(html)?.[1], title, name);
    assert.equal(/style="width:([^"]*)"/.exec(html)?.[1], width, name);
  });
});

test('limit cells are marked fixed before hit, each on its own side', () => {
  const p = formulationParts(formulated(), false);
  const [maize, premix, sbm] = rows(p.html.ings);
  assert.deepEqual([maize[4], maize[5], maize[6]].map((c) => entry(c).cls), ['cell', 'cell hit', 'cell']);
  assert.deepEqual([premix[4], premix[5]].map((c) => entry(c).cls), ['cell fixed', 'cell fixed']);
  assert.deepEqual([sbm[4], sbm[5]].map((c) => entry(c).cls), ['cell', 'cell']);
  const cp = rows(p.html.nuts)[0];
  assert.deepEqual([cp[4], cp[5]].map((c) => entry(c).cls), ['cell hit', 'cell']);
  // The cells carry what an edit sends back.
  assert.match(maize[5].html, /data-target="ing" data-code="1" data-field="max"/);
  assert.match(cp[4].html, /data-target="nut" data-code="6" data-field="min"/);
});

test('empty or missing lists give empty tables, not a failure', () => {
  for (const v of [{ ...fresh(), ings: [], nuts: [], quality: [], drivers: [] }, { name: 'Bare' }]) {
    const p = formulationParts(/** @type {*} */ (v), false);
    assert.equal(p.html.ings, '');
    assert.equal(p.html.nuts, '');
    assert.equal(p.text.ingCount, '0 selected');
    assert.equal(p.text.nutCount, '0 selected');
    assert.equal(p.ratios, false, 'the ratio column shows without a ratio');
    assert.equal(p.html.quality, '<div class="drivers">Formulate to see the quality factors.</div>');
  }
  const bare = formulationParts(/** @type {*} */ ({ name: 'Bare' }), false);
  assert.equal(bare.text.ctx, 'No price list in use');
  assert.equal(kv(bare.html.costing, 'Total cost / bag'), '—', 'a total without a ration');
  assert.equal(bare.html.drivers, '<div style="margin-top:4px;font-size:13px">Saving per bag for each further 1 %.</div>');
  assert.deepEqual(bare.entries, { name: 'Bare', remarks: '', batch: '', bag: '', market: '' });
  assert.equal(bare.sort, 'by Codes');
  const f = formulationParts(fresh(), false);
  assert.equal(f.text.ingCount, '2 selected');
  assert.equal(f.ratios, true);
});

test('the header and the setup row', () => {
  const v = { ...fresh(), context: { plant: 'Lahore Mill', profile: '', priceList: '' }, batch: 1000.5, market: null, rounding: 0.5, auto: true };
  const p = formulationParts(v, false);
  assert.equal(p.text.title, 'FORMULATION · Starter');
  assert.equal(p.text.ctx, 'Lahore Mill  ·  No price list in use', 'an empty profile is left out');
  assert.equal(p.text.marketLabel, 'MARKET RATE Rs');
  assert.deepEqual(p.entries, { name: 'Starter', remarks: '', batch: '1000.5', bag: '50', market: '' });
  assert.equal(p.rounding, '0.5');
  assert.equal(p.auto, true);
});

test('the choice of ingredients: the whole code or a part of the name', () => {
  const items = [
    { code: 1, name: 'Maize', cat: 'Macro', on: true },
    { code: 12, name: 'Wheat Bran', cat: 'Macro', on: false },
    { code: 21, name: 'Salt <fine> & "dry"', on: false },
  ];
  const codes = (html) => [...html.matchAll(/data-code="(\d+)"/g)].map((m) => Number(m[1]));
  const cases = [['', [1, 12, 21]], ['1', [1]], ['  BRAN ', [12]], ['a', [1, 12, 21]], ['2', []], ['<fine>', [21]], ['x', []]];
  for (const [q, want] of cases) assert.deepEqual(codes(choiceRowsHtml(items, q)), want, JSON.stringify(q));
  const html = choiceRowsHtml(items, '');
  assert.match(html, /data-code="1" checked>/);
  assert.match(html, /data-code="12">/);
  assert.match(html, /<span>Salt &lt;fine&gt; &amp; &quot;dry&quot;<\/span><span class="muted"><\/span>/);
});
