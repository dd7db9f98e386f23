// An infeasible formulation: the not-feasible window with the limits that the
// result breaks, the solutions for a nutrient, a solution applied with SET, and
// the infeasible result kept or cleared.
import assert from 'node:assert/strict';
import { before } from 'node:test';
import { num, openNewFormulation, prepare, screenTest, screenshotPrefix, tableRows, waitText } from './harness.mjs';

screenshotPrefix('infeasible');

before(() => prepare({ login: true }));

const CP = 6;
const TOO_HIGH = 60;

/** Opens Broiler Starter, asks for more CP than any mix has and formulates. */
async function formulateTooMuchCP(page) {
  await openNewFormulation(page, 'Broiler Starter');
  await page.locator(`input[data-target="nut"][data-code="${CP}"][data-field="min"]`).click();
  await page.keyboard.type(String(TOO_HIGH));
  await page.keyboard.press('Enter');
  await waitText(page.locator('.status-bar'), 'Input accepted.');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  const win = page.getByRole('dialog').filter({ hasText: 'FORMULA IS NOT FEASIBLE' });
  await win.waitFor();
  return win;
}

/** The violations as the window lists them: name, kind badge and detail line. */
function violations(win) {
  return win.locator('.viol').evaluateAll((els) => els.map((e) => ({
    name: e.querySelector('.n span').textContent.trim(),
    kind: e.querySelector('.badge').textContent.trim(),
    detail: e.querySelector('.d').textContent.trim(),
  })));
}

screenTest('the window lists the broken limits and the solutions for CP', async ({ page }) => {
  const win = await formulateTooMuchCP(page);
  const list = await violations(win);
  const cp = list.find((v) => v.name === 'CP');
  assert.ok(cp, 'CP is not listed: ' + JSON.stringify(list));
  assert.equal(cp.kind, 'MIN');
  assert.match(cp.detail, new RegExp(`limit ${TOO_HIGH} · value \\d+\\.\\d{4}`));
  assert.ok(num(cp.detail.split('value')[1]) < TOO_HIGH);

  // The first violation is shown at once: what CP must reach, and the changes.
  const summary = await waitText(win.locator('.sol-pane .summary'), `CP must rise to ${TOO_HIGH} %`);
  assert.match(summary, /it stands at \d+\.\d{4}/);
  const rows = win.locator('.sol-pane table.sol tbody tr');
  assert.ok(await rows.count() > 0, 'no solutions listed');
  assert.ok(await win.getByRole('button', { name: 'SET', exact: true }).count() > 0, 'no solution can be applied');
});

screenTest('SET applies a solution and the formula becomes feasible', async ({ page }) => {
  const win = await formulateTooMuchCP(page);
  await waitText(win.locator('.sol-pane .summary'), 'CP must rise');
  // A solution that alone makes the formula feasible: its new limit and the
  // ingredient it raises, as the row shows them.
  const row = win.locator('.sol-pane table.sol tbody tr').filter({ has: page.getByRole('button', { name: 'SET', exact: true }) })
    .filter({ hasText: 'Feasible' }).first();
  const cells = await row.locator('td').allInnerTexts();
  const name = cells[0];
  const limit = num(cells[6]);
  assert.ok(limit > 0, `no new limit in ${cells}`);
  await row.getByRole('button', { name: 'SET' }).click();
  await win.waitFor({ state: 'detached' });

  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const ing = (await tableRows(page, 'RATION INGREDIENTS')).find((r) => r.Ingredient === name);
  assert.equal(num(ing['Max %']), limit);
  assert.ok((num(ing['IR %']) ?? 0) <= limit + 0.0005);
  const cp = (await tableRows(page, 'RATION NUTRITION')).find((r) => Number(r.Code) === CP);
  assert.ok(num(cp.Value) >= TOO_HIGH - 0.001, `CP ${cp.Value} after the solution`);
});

screenTest('an infeasible result is kept or cleared', async ({ page }) => {
  let win = await formulateTooMuchCP(page);
  await win.getByRole('button', { name: 'KEEP RESULT' }).click();
  await waitText(page.locator('.status-bar'), 'Infeasible result kept.');
  await waitText(page.locator('.card-title .badge'), 'INFEASIBLE');
  const kept = await tableRows(page, 'RATION INGREDIENTS');
  assert.ok(kept.some((r) => num(r['IR %']) > 0), 'the kept result shows no inclusion rates');

  await page.getByRole('button', { name: 'FORMULATE' }).click();
  win = page.getByRole('dialog').filter({ hasText: 'FORMULA IS NOT FEASIBLE' });
  await win.getByRole('button', { name: 'CLEAR RESULT' }).click();
  await waitText(page.locator('.status-bar'), 'Infeasible result cleared. Change the limits, then select Formulate.');
  await waitText(page.locator('.card-title .badge'), 'NOT FORMULATED');
  const cleared = await tableRows(page, 'RATION INGREDIENTS');
  assert.ok(cleared.length > 0);
  assert.deepEqual(cleared.filter((r) => r['IR %'] !== ''), [], 'cleared rows still show inclusion rates');
});
