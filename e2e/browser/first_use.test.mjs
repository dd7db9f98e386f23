// The first use of a new program: the start without data, the starter data, the
// login, Home, the formula models, and a least-cost formulation that is read
// back from the screen, changed and formulated again.
import assert from 'node:assert/strict';
import {
  PASSWORD, USER, answerBox, apiCall, atHome, cardLines, messageBox, num, openNewFormulation, screenTest,
  screenshotPrefix, tableRows, waitText,
} from './harness.mjs';

screenshotPrefix('first-use');

/** Reads the ration as the formulation screen shows it. */
async function readRation(page) {
  const ings = (await tableRows(page, 'RATION INGREDIENTS')).map((r) => ({
    code: Number(r.Code), name: r.Ingredient, ir: num(r['IR %']), kg: num(r.Kg), min: num(r['Min %']), max: num(r['Max %']),
    rate: num(r.Rate), cost: num(r['Cost/bag']),
  }));
  const nuts = (await tableRows(page, 'RATION NUTRITION')).map((r) => ({
    code: Number(r.Code), name: r.Nutrient, value: num(r.Value), min: num(r.Min), max: num(r.Max),
  }));
  const costing = Object.fromEntries((await cardLines(page, 'COSTING')).map(([k, v]) => [k, v]));
  const quality = await cardLines(page, 'QUALITY FACTORS');
  return { ings, nuts, costing, quality };
}

/**
 * What any least-cost ration on the screen must satisfy: 100 % in total, every
 * inclusion within its limits, every nutrient within its limits, and the costs
 * per bag adding up (all to the decimals shown).
 */
function checkRation(r, bag) {
  assert.ok(r.ings.length > 0, 'no ingredient rows');
  for (const i of r.ings) {
    assert.ok(i.name, `ingredient ${i.code} has no name`);
    // An ingredient that the ration does not use shows no inclusion rate.
    i.ir ??= 0;
    if (i.min !== null) assert.ok(i.ir >= i.min - 0.0005, `${i.name}: ${i.ir} below its minimum ${i.min}`);
    if (i.max !== null) assert.ok(i.ir <= i.max + 0.0005, `${i.name}: ${i.ir} above its maximum ${i.max}`);
    if (i.rate !== null) {
      const want = i.rate * bag * i.ir / 100;
      assert.ok(Math.abs(i.cost - want) <= 0.006 + Math.abs(i.rate) * bag * 0.0005 / 100, `${i.name}: cost ${i.cost}, rate × IR gives ${want}`);
    }
  }
  for (const n of r.nuts) {
    assert.ok(n.value !== null, `${n.name}: no value`);
    const slack = (x) => 0.0005 + Math.abs(x) * 0.0001;
    if (n.min !== null) assert.ok(n.value >= n.min - slack(n.min), `${n.name}: ${n.value} below its minimum ${n.min}`);
    if (n.max !== null) assert.ok(n.value <= n.max + slack(n.max), `${n.name}: ${n.value} above its maximum ${n.max}`);
  }
  const total = r.ings.reduce((s, i) => s + i.ir, 0);
  assert.ok(Math.abs(total - 100) < 0.0005 * r.ings.length, `inclusions add up to ${total}`);
  const material = num(r.costing['Material cost / bag']);
  const sum = r.ings.reduce((s, i) => s + i.cost, 0);
  assert.ok(Math.abs(material - sum) <= 0.005 * r.ings.length, `material cost ${material}, the rows add up to ${sum}`);
  const totalCost = num(r.costing['Total cost / bag']);
  assert.ok(Math.abs(totalCost - material - num(r.costing['Overheads / bag'])) <= 0.011, 'total = material + overheads');
  assert.ok(Math.abs(num(r.costing['Material / kg']) - material / bag) <= 0.006, 'material per kg = material / bag');
  return material;
}

let before = /** @type {?{material: number, cp: number}} */ (null);

screenTest('start with the starter data, log in and reach Home', async ({ page }) => {
  await page.getByRole('heading', { name: 'IMPORT DATA' }).waitFor();
  await page.getByText('ZARN has no data yet.').waitFor();
  await page.getByRole('button', { name: 'START WITH ZARN DATA' }).click();

  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await waitText(page.locator('.login-card .lead'), 'RAVI FEED MILLS');
  await page.getByLabel('USER NAME').fill(USER);
  await page.getByLabel('PASSWORD').fill(PASSWORD);
  await page.getByRole('button', { name: 'LOGIN' }).click();

  await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor();
  // The starter data's import notes come once, over Home.
  const notes = await messageBox(page);
  assert.equal(notes.title, 'IMPORT DATA');
  assert.match(notes.text, /Example data/);
  await answerBox(page);
  const ws = page.locator('.workspace');
  await waitText(ws, 'Lahore Mill');
  const text = await ws.innerText();
  for (const want of ['PLANT IN USE', 'Lahore Mill', 'ACTIVE PROFILE', 'Nov 2020 Market', 'FEED STORE', 'PKR']) {
    assert.ok(text.includes(want), `the workspace lacks ${want}:\n${text}`);
  }
  await waitText(page.locator('.band'), 'Welcome, RAVI FEED MILLS (PVT) LTD');

  // The window's close button never closes ZARN from Home: it points at Logout.
  await page.evaluate(() => window.ZARN.closeRequested());
  await waitText(page.getByRole('note'), 'Click Logout to close ZARN');
  assert.equal((await apiCall('ping', {})).ok, true, 'ZARN ended on the close button');
  await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor();
});

screenTest('open Broiler Starter and formulate', async ({ page }) => {
  // Logged in already: the page starts at Home.
  await openNewFormulation(page, 'Broiler Starter');
  await waitText(page.locator('.band h1'), 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  await waitText(page.locator('.card-title .badge'), (t) => t === 'FORMULATED');

  const r = await readRation(page);
  const bag = num(await page.locator('input[data-field="bag"]').inputValue());
  assert.equal(bag, 50);
  const material = checkRation(r, bag);
  assert.ok(material > 0, 'the ration costs nothing');
  assert.ok(r.ings.some((i) => i.ir > 0.001), 'no ingredient is used');
  assert.deepEqual(r.quality.map(([k]) => k), ['Pellet Quality Factor', 'Press Capacity Factor', 'Abrassiveness Factor']);
  for (const [k, v] of r.quality) assert.match(v, /^-?\d+\.\d\d (Poor|Marg|Satisf|Low|Non-Abbr|Abbr)$/, k);
  const cp = r.nuts.find((n) => n.name === 'CP');
  assert.ok(cp && cp.value > 0, 'no CP value');
  before = { material, cp: cp.value };
});

screenTest('a higher CP minimum costs more', async ({ page }) => {
  assert.ok(before, 'needs the formulation of the test before');
  await atHome(page);
  await page.getByRole('button', { name: 'Formulation', exact: true }).click();
  await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).dblclick();
  await waitText(page.locator('.band h1'), 'Broiler Starter');

  const want = Math.ceil(before.cp) + 1;
  const cell = page.locator('input[data-target="nut"][data-code="6"][data-field="min"]');
  await cell.click();
  await page.keyboard.type(String(want));
  await page.keyboard.press('Enter');
  await waitText(page.locator('.status-bar'), 'Input accepted. Select Formulate to update the solution.');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');

  const r = await readRation(page);
  const material = checkRation(r, 50);
  const cp = r.nuts.find((n) => n.name === 'CP');
  assert.equal(cp.min, want);
  assert.ok(cp.value >= want - 0.001, `CP ${cp.value} below the new minimum ${want}`);
  assert.ok(material >= before.material - 0.01, `a tighter limit made the ration cheaper: ${material} < ${before.material}`);
});
