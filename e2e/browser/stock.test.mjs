// The stock projection of the starter's plan with the current rations of two
// of its three formula models: the third keeps its share, says that it has no
// current ration, and the screen and the print warn how much of the
// production the projection covers; the print states the plan it rests on.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before } from 'node:test';
import { apiCall, atHome, prepare, printed, screenTest, screenshotPrefix, tableRows, waitText } from './harness.mjs';

screenshotPrefix('stock');

before(() => prepare({ login: true }));

/** Formulates a formula model and saves it as the model's current ration. */
async function saveCurrent(slot) {
  for (const [path, body] of [['formulation/new', { slot }], ['formulation/formulate', {}],
    ['formulation/save', { model: false, current: true }]]) {
    const env = await apiCall(path, body);
    assert.equal(env.ok, true, path + ': ' + JSON.stringify(env));
  }
}

const warning = 'The projection covers only 65 % of the production: Broiler Finisher (35 %) has no current ration.';

screenTest('a formula model with a share but no current ration is shown, warned of and printed with the plan', async ({ page }) => {
  await saveCurrent(1);
  await saveCurrent(2);
  await atHome(page);
  await page.getByRole('button', { name: 'Stock Projection', exact: true }).click();
  await page.getByRole('heading', { name: 'STOCK PROJECTION' }).waitFor();

  await waitText(page.locator('[data-role="plan-warning"]'), warning);
  await waitText(page.locator('[data-role="coverage"]'), 'Covers 65 % of the production');
  const plan = await tableRows(page, 'RATION PLAN');
  const finisher = plan.find((r) => r['Formula model'].startsWith('Broiler Finisher'));
  assert.ok(finisher, JSON.stringify(plan));
  assert.equal(finisher['Current ration'], 'No current ration');
  assert.equal(await page.locator('input[data-target="share"][data-slot="3"]').inputValue(), '35.000');
  assert.match(plan.find((r) => r['Formula model'].startsWith('Broiler Grower'))['Current ration'], /^Broiler Grower.*»P1R2\.xlsx$/);

  await page.screenshot({ path: join(process.env.ZARN_SHOTS || '', 'stock-uncovered-model.png') });
  const doc = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click(), 'plan');
  const text = doc.text.replace(/\s+/g, ' ');
  assert.match(text, /RATION PLAN/);
  assert.match(text, /Broiler Finisher BRF-03 35\.00 No current ration/);
  assert.match(text, /Covers 65 % of the production/);
  assert.ok(text.includes(warning), text);

  // Once the share moves to the models with a ration, the warning goes.
  await page.locator('input[data-target="share"][data-slot="3"]').fill('');
  await page.locator('input[data-target="share"][data-slot="3"]').press('Enter');
  await waitText(page.locator('.status-bar'), 'Share of Ration 3 is now blank.');
  await page.locator('input[data-target="share"][data-slot="2"]').fill('80');
  await page.locator('input[data-target="share"][data-slot="2"]').press('Enter');
  await waitText(page.locator('.status-bar'), 'Share of Ration 2 is now 80.');
  await waitText(page.locator('[data-role="coverage"]'), 'Covers 100 % of the production');
  assert.equal(await page.locator('[data-role="plan-warning"]').count(), 0);
}, { size: [1920, 1080] });
