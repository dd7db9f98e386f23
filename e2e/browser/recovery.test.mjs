// What the formulation screen says when the work goes wrong under the user's
// hands: limits that contradict each other, a result that no longer answers its
// limits, weights that read two ways, a reload of the page and a second tab that
// opened another formulation.
import assert from 'node:assert/strict';
import { before } from 'node:test';
import { answerBox, messageBox, openNewFormulation, prepare, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('recovery');

before(() => prepare({ login: true }));

const CP = 6;

/** The entry cell of a row's limit, rate or a setup field. */
function cell(page, target, code, field) {
  return page.locator(`input[data-target="${target}"]${code ? `[data-code="${code}"]` : ''}[data-field="${field}"]`);
}

/** Types over a cell and commits with Enter. */
async function typeInto(page, loc, text) {
  await loc.click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const badge = (page) => page.locator('[data-role="solved"] .badge');

screenTest('a minimum above its maximum is named at once and first in the not-feasible window', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const conflict = 'CP: Min 25 is above Max 20, so no ration can meet both.';
  await typeInto(page, cell(page, 'nut', CP, 'max'), '20');
  await typeInto(page, cell(page, 'nut', CP, 'min'), '25');
  await waitText(page.locator('.status-bar'), 'Input accepted, but ' + conflict);

  await page.keyboard.press('F9');
  const win = page.getByRole('dialog').filter({ hasText: 'FORMULA IS NOT FEASIBLE' });
  await win.waitFor();
  assert.match(await win.locator('.conflicts').innerText(), new RegExp(conflict.replace(/[.]/g, '\\.')));
  await win.locator('.viol').filter({ hasText: 'CP' }).first().click();
  const summary = await waitText(win.locator('.sol-pane .summary'), conflict);
  assert.doesNotMatch(summary, /rounding/);
});

screenTest('an edit after Formulate marks the result, and no difference is shown against it', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  // No total before there is a ration.
  const total = page.locator('.kv.big .v');
  assert.equal((await total.innerText()).trim(), '—');
  await page.getByRole('button', { name: /FORMULATE/ }).click();
  await waitText(badge(page), /^FORMULATED$/);
  assert.notEqual((await total.innerText()).trim(), '—');
  await typeInto(page, cell(page, 'nut', CP, 'min'), '21');
  await waitText(badge(page), 'LIMITS CHANGED');
  assert.equal(await page.getByText(/Cheaper by|Dearer by|Same cost as before/).count(), 0);
  await page.keyboard.press('F9');
  await waitText(badge(page), /^FORMULATED$/);
  await waitText(page.locator('[data-role="costing"]'), /Cheaper by|Dearer by|Same cost as before/);
});

screenTest('weights above zero, and a comma before three digits asks which was meant', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const batch = cell(page, 'setup', 0, 'batch');
  const before = await batch.inputValue();
  const cases = [
    ['2,000', '"2,000" can be read as 2000 or as 2. Please type it without the comma: 2000, or 2.000 with a point.'],
    ['0', 'Batch weight must be greater than zero.'],
    ['-5', 'Batch weight must be greater than zero.'],
  ];
  for (const [typed, message] of cases) {
    await typeInto(page, batch, typed);
    assert.equal((await messageBox(page)).text, message, typed);
    await answerBox(page);
    assert.equal(await batch.inputValue(), before, 'the refused weight stays on the screen');
  }
  // Focus is back in the box with its text selected: typing replaces it.
  await page.keyboard.type('2500');
  await page.keyboard.press('Enter');
  await waitText(page.locator('.status-bar'), 'Weight applied.');
  assert.equal(await batch.inputValue(), '2500');
});

screenTest('a reload comes back to the open formulation with its edits and result', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await typeInto(page, cell(page, 'nut', CP, 'min'), '21.5');
  await page.keyboard.press('F9');
  await waitText(badge(page), /^FORMULATED$/);
  await page.reload();
  await waitText(badge(page), /^FORMULATED$/);
  assert.equal(await cell(page, 'nut', CP, 'min').inputValue(), '21.5');
  assert.match(await page.locator('[data-role="title"]').innerText(), /Broiler Starter/);
});

screenTest('a tab whose formulation was replaced in another tab is told so and shows the open one', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const other = await page.context().newPage();
  try {
    await other.goto(page.url());
    await openNewFormulation(other, 'Broiler Grower');
  } finally {
    await other.close();
  }
  await typeInto(page, cell(page, 'nut', CP, 'min'), '23');
  assert.match((await messageBox(page)).text, /Another formulation was opened in another window/);
  await answerBox(page);
  await waitText(page.locator('[data-role="title"]'), 'Broiler Grower');
  // The edit goes to the formulation now shown.
  await typeInto(page, cell(page, 'nut', CP, 'min'), '23');
  await waitText(page.locator('.status-bar'), 'Input accepted');
});
