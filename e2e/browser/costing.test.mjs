// The costs of one ration as a user reads them: the dashboard's total cost per
// bag is the costing window's, and the price-list comparison gives a list that
// lacks prices for some of the ration's ingredients no cost and no saving, but
// names those ingredients. The starter's two quotes price only part of the
// mill's ingredients.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before } from 'node:test';
import { cardLines, checkFit, layoutFaults, num, openNewFormulation, prepare, screenTest, screenshotPrefix, tableRows, waitText } from './harness.mjs';

screenshotPrefix('costing');

before(() => prepare({ login: true }));

const shots = process.env.ZARN_SHOTS || '';

screenTest('a price list without some prices shows which, and no cost or saving', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const card = Object.fromEntries(await cardLines(page, 'COSTING'));
  await page.screenshot({ path: join(shots, 'costing-dashboard.png') });

  await page.locator('.tools-row').getByRole('button', { name: 'COSTING', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: /^COSTING$/ }).waitFor();
  const totals = await tableRows(page, 'TOTALS AND SALES');
  const amount = (/** @type {Record<string, string>} */ r) => num(r[Object.keys(r).find((k) => k.startsWith('Amount')) || '']);
  const totalCost = totals.find((r) => r['Cost item'] === 'Total Cost');
  assert.ok(totalCost, 'the costing window has a total cost');
  assert.equal(amount(totalCost), num(card['Total cost / bag']), 'one total cost per bag on the dashboard and in the costing window');

  const rows = await tableRows(page, 'PRICE LIST COMPARISON');
  const lacking = rows.filter((r) => /^No price for /.test(r['Material / bag']));
  const priced = rows.filter((r) => !/^No price for /.test(r['Material / bag']));
  assert.ok(lacking.length >= 1, 'a starter quote lacks prices: ' + JSON.stringify(rows));
  assert.ok(priced.some((r) => r['Price list'] === 'Nov 2020 Market'), 'the list in use is priced');
  for (const r of lacking) {
    assert.match(r['Material / bag'], /^No price for [^,]+(, [^,]+)*$/, 'the ingredients are named');
    assert.equal(r['Saving / bag'], undefined, `${r['Price list']}: no saving`);
  }
  for (const r of priced) assert.ok(num(r['Material / bag']) > 0 && num(r['Saving / bag']) !== null, `${r['Price list']}: a cost and a saving`);
  // No saving of a list that lacks prices shows in green or red.
  const coloured = await page.locator('section', { hasText: 'PRICE LIST COMPARISON' }).locator('tr.unpriced td.pos, tr.unpriced td.neg').count();
  assert.equal(coloured, 0);
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
});
