import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  TOOLS, calcHtml, calcTexts, costingHtml, gstHtml, matrixHtml, pickedRow, previousHtml, printChoiceHtml, profileHtml,
  shadowListsHtml, toolFrameHtml, toolsRowHtml,
} from '../../ui/js/ftools_view.js';

/** The rows of the HTML's tables, each as the texts of its cells (tags taken out). */
function rows(html) {
  return [...html.matchAll(/<tr[^>]*>([\s\S]*?)<\/tr>/g)].map((r) =>
    [...r[1].matchAll(/<t[dh][^>]*>([\s\S]*?)<\/t[dh]>/g)].map((c) => c[1].replace(/<[^>]+>/g, '').trim()));
}
/** The row whose first or second cell is the text. */
const rowOf = (html, text) => rows(html).find((r) => r[0] === text || r[1] === text);

/** @param {string} no @param {string} name @param {?number} amount @param {?number} pct */
const line = (no, name, amount, pct) => ({ no, name, amount, pct });

function costing() {
  return {
    name: 'Broiler Starter', currency: 'Rs',
    material: line('1.01', 'Material Cost', 3461.1866, 0.98891),
    foh: [line('2.01', 'Salaries & Wages', null, null), line('2.02', 'Electricity Cost', 0, 0), line('2.03', 'Cost of Steam', 1250.5, 0.357286)],
    fohTotal: line('', 'Total Factory OverHeads', 1250.5, 0.357286),
    admin: [line('3.01', 'Salaries & Benefits', 10, 0.002857)],
    adminTotal: line('', 'Total Admin & Selling Cost', 10, 0.002857),
    total: [line('1', 'Material Cost', 3461.1866, 0.98891), line('2', 'Factory Over Heads', 1250.5, 0.357286), line('3', 'Admin & Selling Cost', 10, 0.002857)],
    totalCost: line('', 'Total Cost', 4721.6866, 1.349053),
    sales: [line('1', 'Market Rate', 3500, null), line('2', 'Discount / Comission', null, null), line('3', 'Net Selling Price', 3500, null), line('4', 'Total Cost', 4721.6866, 1.349053)],
    margin: line('', 'Net Margin / Bag', -1221.6866, -0.349053),
    quality: [{ name: 'Pellet Quality Factor', value: 4.6, status: 'Marg' }],
    compare: [{ list: 'Nov <Market>', cost: 3400.123, saving: -194.5 }, { list: 'Dec', cost: 3100, saving: 106 },
      { list: 'Quote', cost: null, saving: null, missing: ['Soybean Meal <48>', 'Soya Oil'] }],
  };
}

test('costing: amounts with thousands, shares as percentages, a missing amount as a dash and no share', () => {
  const html = costingHtml(costing());
  const cases = [
    ['a share of the price', rowOf(html, 'Cost of Steam'), ['2.03', 'Cost of Steam', '1,250.50', '35.73 %']],
    ['a slot set to 0 shows 0 and a 0 share', rowOf(html, 'Electricity Cost'), ['2.02', 'Electricity Cost', '0.00', '0.00 %']],
    ['an absent slot', rowOf(html, 'Salaries &amp; Wages'), ['2.01', 'Salaries &amp; Wages', '—', '']],
    ['the market rate has no share', rowOf(html, 'Market Rate'), ['1', 'Market Rate', '3,500.00', '']],
    ['totals', rowOf(html, 'Total Factory OverHeads'), ['', 'Total Factory OverHeads', '1,250.50', '35.73 %']],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got, want, name);
  assert.match(html, /<div class="margin-tile bad"><span>Net Margin \/ Bag<\/span><b>Rs -1,221.69<\/b><small>-34.91 %<\/small><\/div>/);
  assert.deepEqual(rowOf(html, 'Nov &lt;Market&gt;'), ['Nov &lt;Market&gt;', '3,400.12', '-194.50']);
  assert.match(html, /<td class="num neg">-194.50<\/td>/);
  // A list without some prices names them and shows no cost and no saving.
  assert.deepEqual(rowOf(html, 'Quote'), ['Quote', 'No price for Soybean Meal &lt;48&gt;, Soya Oil']);
  assert.doesNotMatch(html, /class="num (pos|neg)">0.00</);
  // The savings after output GST show only when there is an output GST.
  assert.doesNotMatch(html, /AFTER OUTPUT GST/);
  const gst = costingHtml({ ...costing(), outputGST: line('', 'Output GST', 435.9, 0.1245), savings: line('', 'Savings / Bag after Output GST', -1657.59, -0.4736) });
  assert.deepEqual(rowOf(gst, 'Savings / Bag after Output GST'), ['', 'Savings / Bag after Output GST', '-1,657.59', '-47.36 %']);
  assert.match(html, /Pellet Quality Factor<\/span><span class="v">4.60<\/span><span class="pill mid">Marg/);

  const bare = costingHtml({ ...costing(), compare: [], quality: [] });
  assert.match(bare, /No price list is marked for comparison\./);
  assert.match(bare, /No quality factors\./);
});

test('previous ration: old, new and the change with its direction; an ingredient gone from the ration is marked', () => {
  const html = previousHtml({
    name: 'Starter', count: 2,
    rows: [
      { code: 1, name: 'Maize', old: 60, new: 61.8931, change: 1.8931 },
      { code: 9, name: 'SBM', old: 30, new: 29.5, change: -0.5 },
      { code: 12, name: 'Fish Meal', old: 2.5, new: null, change: -2.5 },
      { code: 44, name: 'Premix', old: 0.3, new: 0.3 },
    ],
  });
  assert.deepEqual(rowOf(html, 'Maize'), ['1', 'Maize', '60.0000', '61.8931', '▲ 1.8931']);
  assert.deepEqual(rowOf(html, 'SBM'), ['9', 'SBM', '30.0000', '29.5000', '▼ 0.5000']);
  assert.deepEqual(rowOf(html, 'Fish Meal'), ['12', 'Fish Meal', '2.5000', '', '▼ 2.5000']);
  assert.deepEqual(rowOf(html, 'Premix'), ['44', 'Premix', '0.3000', '0.3000', ''], 'no change, no arrow');
  assert.match(html, /<tr class="gone"><td class="code">12<\/td>/);
  assert.deepEqual(rowOf(html, 'TOTAL'), ['', 'TOTAL', '92.8000', '91.6931', '']);
  assert.match(html, /2 of 4 still in the ration/);
  assert.match(previousHtml({ name: 'x', rows: [], count: 0 }), /tool-empty[\s\S]*The previous ration has no ingredients to compare\./);
});

test('matrix: contents per ingredient and nutrient with the ration\'s value below; empty matrices say why', () => {
  const html = matrixHtml({
    name: 'Starter',
    ings: [{ code: 1, name: 'Maize', ir: 61.5 }, { code: 12, name: 'Fish <Meal>', ir: null }],
    nuts: [{ code: 6, name: 'CP', value: 22.00012 }, { code: 2, name: 'ME', value: 2950 }],
    content: [[8.5, 3350.12345], [60, 0]],
  });
  assert.deepEqual(rows(html)[0], ['Code', 'Ingredient', 'IR %', 'CP', 'ME']);
  assert.deepEqual(rowOf(html, 'Maize'), ['1', 'Maize', '61.500', '8.5', '3350.123']);
  assert.deepEqual(rowOf(html, 'Fish &lt;Meal&gt;'), ['12', 'Fish &lt;Meal&gt;', '', '60', ''], 'a zero content is left blank');
  assert.deepEqual(rowOf(html, 'RATION'), ['', 'RATION', '61.500', '22.000', '2950.000']);
  assert.match(html, /<tr class="out">/);
  const cases = [
    { name: 'no ingredients', v: { name: 'x', ings: [], nuts: [{ code: 6, name: 'CP', value: 0 }], content: [] }, want: /The ration has no ingredients to show\./ },
    { name: 'no nutrients', v: { name: 'x', ings: [{ code: 1, name: 'Maize', ir: 1 }], nuts: [], content: [[]] }, want: /The formulation has no nutrients to show\./ },
  ];
  for (const c of cases) {
    const e = matrixHtml(c.v);
    assert.match(e, c.want, c.name);
    assert.doesNotMatch(e, /<table/, c.name);
  }
});

test('profile: three columns of nutrients, a nutrient not in the ration as a dash, the count of those in it', () => {
  const list = Array.from({ length: 7 }, (_, i) => ({ code: i + 1, name: `N${i + 1}`, value: i % 3 === 0 ? null : i * 1.5 }));
  const html = profileHtml({ name: 'Starter', rows: list });
  const tables = html.split('<table').length - 1;
  assert.equal(tables, 3);
  assert.deepEqual(rowOf(html, 'N1'), ['1', 'N1', '—']);
  assert.deepEqual(rowOf(html, 'N3'), ['3', 'N3', '3.000']);
  assert.match(html, /4 of 7 nutrients in the ration/);
  assert.match(profileHtml({ name: 'x', rows: [] }), /The database has no named nutrients\./);
});

function shadow() {
  return {
    name: 'Starter', cost: '3461.19 Rs',
    rejected: [{ code: 12, name: 'Fish Meal', a: '150.0000', b: '#DIV/0!' }],
    ranges: [{ code: 1, name: 'Maize', a: '-', b: '42.5000', c: '∞' }],
    maxRows: [{ code: 1, name: 'Maize', a: '0.8000', b: '5.0000' }],
    minRows: [],
    nuts: [{ name: 'CP Values', low: '21.0000', set: '22.0000', high: '23.5000', property: 'Min Limit', rate: '1.2345' }],
  };
}

test('shadow lists show the program\'s texts as they come; limit rows can be picked, the others not', () => {
  const html = shadowListsHtml(shadow(), { kind: 'max', index: 0 });
  assert.deepEqual(rowOf(html, 'Fish Meal'), ['12', 'Fish Meal', '150.0000', '#DIV/0!']);
  assert.deepEqual(rows(html).filter((r) => r[1] === 'Maize'), [['1', 'Maize', '-', '42.5000', '∞'], ['1', 'Maize', '0.8000', '5.0000']]);
  assert.deepEqual(rowOf(html, 'CP Values'), ['CP Values', '21.0000', '22.0000', '23.5000', 'Min Limit', '1.2345']);
  assert.match(html, /<tr data-kind="max" data-index="0" class="pickable sel">/);
  assert.match(html, /<tr data-kind="nut" data-index="0" class="pickable">/);
  assert.equal((html.match(/pickable/g) || []).length, 2, 'only limit rows are pickable');
  assert.match(html, /No ingredient is held at its minimum\./);
});

test('the calculator: the picked row, then old and new cost per bag with the trend', () => {
  const v = shadow();
  const picks = [
    { pick: { kind: 'max', index: 0 }, want: { name: 'Maize', limit: '5.0000', what: 'Maximum %' } },
    { pick: { kind: 'nut', index: 0 }, want: { name: 'CP Values', limit: '22.0000', what: 'Min Limit' } },
    { pick: { kind: 'min', index: 0 }, want: null },
    { pick: { kind: 'nut', index: 3 }, want: null },
    { pick: null, want: null },
  ];
  for (const c of picks) assert.deepEqual(pickedRow(v, c.pick), c.want, JSON.stringify(c.pick));

  const cases = [
    { name: 'cheaper', res: { old: '3461.1866', new: '3460.3866', diff: '-0.8000', trend: 'down' },
      want: { old: '3461.1866', new: '3460.3866', diff: '-0.8000', trend: 'down', note: 'The ration costs less per bag.' } },
    { name: 'dearer', res: { old: '10.0000', new: '11.0000', diff: '1.0000', trend: 'up' },
      want: { old: '10.0000', new: '11.0000', diff: '1.0000', trend: 'up', note: 'The ration costs more per bag.' } },
    { name: 'unchanged', res: { old: '10.0000', new: '10.0000', diff: '0.0000', trend: '' },
      want: { old: '10.0000', new: '10.0000', diff: '0.0000', trend: '', note: 'The cost per bag does not change.' } },
    { name: 'blank value', res: { none: true }, want: { old: '', new: '', diff: '', trend: '', note: 'Type a new limit to see the cost per bag.' } },
    { name: 'nothing yet', res: null, want: { old: '', new: '', diff: '', trend: '', note: 'Pick a limit, type a new value and select CALCULATE.' } },
  ];
  for (const c of cases) assert.deepEqual(calcTexts(c.res), c.want, c.name);

  const card = calcHtml(v, { kind: 'max', index: 0 }, cases[0].res, '6');
  assert.match(card, /<b>Maize<\/b><span>Maximum %: 5.0000<\/span>/);
  assert.match(card, /data-calc="value" value="6"/);
  assert.match(card, /<span class="v" data-role="diff"><span class="trend down">▼<\/span> -0.8000<\/span>/);
  assert.match(card, /<div class="calc-out down">/);
  const idle = calcHtml(v, null, null, '');
  assert.match(idle, /data-calc="value" value="" disabled/);
  assert.match(idle, /data-act="calc" disabled/);
  // A result left from a row that is gone is not shown.
  assert.match(calcHtml(v, { kind: 'min', index: 0 }, cases[0].res, ''), /data-role="old"><\/span>/);
});

test('GST: the rows and totals as sent, the boxes filled from the calc block, the sign of the savings', () => {
  const v = {
    name: 'Starter', currency: 'Rs',
    rows: [{ code: 1, name: 'Maize & Co', ir: '60.000', weight: '1200.000', wo: '42.500', gst: '17.000', amount: '7.225', inc: '49.725', costBag: '1491.750', gstBag: '216.750' },
      { code: 9, name: 'SBM', ir: '40.000', weight: '800.000', wo: '104.000', gst: '', amount: '', inc: '104.000', costBag: '2080.000', gstBag: '' }],
    totals: { ir: '100.000', weight: '2000.000', costBag: '3571.750', gstBag: '216.750' },
    savings: [['Cost/Bag INC GST', '3571.750'], ['Over Heads', '294.000'], ['Market Rate', '3500.000'], ['Output GST', '#DIV/0!'],
      ['Input GST', '216.750'], ['GST Diff/Payable', '-216.750'], ['Savings', '-365.750']].map(([name, value]) => ({ name, value })),
    calc: { market: '3500.000', discount: '', discountAmt: '0.000', freight: '25.000', miscLess: '', miscAdd: '', netWO: '3525.000', netInc: '3525.000', outputPct: '', output: '0.000' },
  };
  v.savings[6].sign = -1;
  const html = gstHtml(v);
  assert.deepEqual(rowOf(html, 'Maize &amp; Co'), ['1', 'Maize &amp; Co', '60.000', '1200.000', '42.500', '17.000', '7.225', '49.725', '1491.750', '216.750']);
  assert.deepEqual(rowOf(html, 'SBM'), ['9', 'SBM', '40.000', '800.000', '104.000', '', '', '104.000', '2080.000', '']);
  assert.deepEqual(rowOf(html, 'TOTAL'), ['', 'TOTAL', '100.000', '2000.000', '', '', '', '', '3571.750', '216.750']);
  const box = (f) => new RegExp(`data-gst="${f}" value="([^"]*)"`).exec(html)?.[1];
  assert.deepEqual(['market', 'discount', 'freight', 'miscAdd', 'miscLess', 'outputPct'].map(box), ['3500.000', '', '25.000', '', '', '']);
  assert.match(html, /data-role="netInc">3525.000</);
  assert.match(html, /<span class="k">Output GST<\/span><span class="v">#DIV\/0!<\/span>/);
  assert.match(html, /<div class="kv big bad"><span class="k">Savings<\/span><span class="v">-365.750<\/span>/);
  assert.match(gstHtml({ ...v, rows: [] }), /No ingredient of the ration has an inclusion rate\./);
});

test('each window has its title and CLOSE; only the profile, shadow and GST windows print', () => {
  for (const t of TOOLS) {
    const html = toolFrameHtml(t.screen, 'Starter <1>', '');
    assert.match(html, new RegExp(`<h1>${t.title}</h1><div class="sub">Starter &lt;1&gt;</div>`), t.screen);
    assert.match(html, /data-act="close"/, t.screen);
    assert.equal(/data-act="print"/.test(html), ['cprofile', 'shadow', 'gst'].includes(t.screen), t.screen);
  }
  const row = toolsRowHtml();
  assert.deepEqual([...row.matchAll(/data-tool="(\w+)"/g)].map((m) => m[1]), ['costing', 'prevformula', 'matrix', 'cprofile', 'shadow', 'gst']);
  assert.match(row, /data-act="print"/);
});

test('the print choice opens on the last choice', () => {
  const html = printChoiceHtml({ area: 3, nutLimits: true, byCategory: true });
  assert.match(html, /data-area="3">\s*<label class="area-pick"><input type="radio" class="plain" name="print-area" value="3" checked>/);
  assert.match(html, /class="print-area on" data-area="3"/);
  assert.match(html, /data-tick="nutLimits" checked/);
  assert.doesNotMatch(html, /data-tick="nutRatios" checked/);
  assert.match(html, /data-tick="byCategory" checked/);
  assert.match(printChoiceHtml({}), /value="1" checked/, 'Production when none was chosen yet');
});
