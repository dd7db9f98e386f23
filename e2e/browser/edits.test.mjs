// Typing into the limit cells of the formulation dashboard: a comma as the
// decimal point, Escape bringing back the text before the edit, blank clearing
// a limit, and bad input refused in the message box with the screen intact.
import assert from 'node:assert/strict';
import { before } from 'node:test';
import {
  answerBox, messageBox, num, openNewFormulation, prepare, screenTest, screenshotPrefix, tableRows, waitText,
} from './harness.mjs';

screenshotPrefix('edits');

before(() => prepare({ login: true }));

const STATUS_NEW = 'Set ingredient and nutrient limits, then select Formulate.';
const STATUS_ACCEPTED = 'Input accepted. Select Formulate to update the solution.';

const openStarter = (page) => openNewFormulation(page, 'Broiler Starter');

/** The entry cell of a row's limit or rate. */
function cell(page, target, code, field) {
  return page.locator(`input[data-target="${target}"][data-code="${code}"][data-field="${field}"]`);
}

/** The first ingredient row as shown, and its code. */
async function firstIngredient(page) {
  const rows = await tableRows(page, 'RATION INGREDIENTS');
  assert.ok(rows.length > 0, 'no ingredients');
  return { code: Number(rows[0].Code), name: rows[0].Ingredient };
}

/** Selects a cell with a click, types over it and presses a key. */
async function typeInto(page, loc, text, key = 'Enter') {
  await loc.click();
  await page.keyboard.type(text);
  if (key) await page.keyboard.press(key);
}

screenTest('a comma is the decimal point of a typed limit', async ({ page }) => {
  await openStarter(page);
  const ing = await firstIngredient(page);
  await typeInto(page, cell(page, 'ing', ing.code, 'max'), '1,5');
  await waitText(page.locator('.status-bar'), STATUS_ACCEPTED);
  assert.equal(await cell(page, 'ing', ing.code, 'max').inputValue(), '1.5');

  // The formulation keeps the ingredient at or below 1.5 %, not 15 %.
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), /Formulation completed\.|Formula is infeasible/);
  const row = (await tableRows(page, 'RATION INGREDIENTS')).find((r) => Number(r.Code) === ing.code);
  assert.equal(num(row['Max %']), 1.5);
  assert.ok(num(row['IR %']) <= 1.5 + 0.0005, `${ing.name}: ${row['IR %']} % with a maximum of 1,5`);
});

screenTest('Escape brings back the text before the edit', async ({ page }) => {
  await openStarter(page);
  const me = cell(page, 'nut', 5, 'min');
  const was = await me.inputValue();
  assert.ok(was !== '', 'ME has a minimum in Broiler Starter');
  await typeInto(page, me, '9999', 'Escape');
  assert.equal(await me.inputValue(), was);
  await me.press('Tab');
  assert.equal(await me.inputValue(), was);

  // Escape in a cell that was not edited leaves it as it is.
  await me.click();
  await me.press('Escape');
  assert.equal(await me.inputValue(), was);

  // Nothing reached the program: the formulation still has the old minimum.
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  assert.equal(await me.inputValue(), was);
  const row = (await tableRows(page, 'RATION NUTRITION')).find((r) => Number(r.Code) === 5);
  assert.ok(num(row.Value) < 9999);
});

screenTest('Delete and Enter clear a limit', async ({ page }) => {
  await openStarter(page);
  const me = cell(page, 'nut', 5, 'min');
  await me.click();
  await page.keyboard.press('Delete');
  await page.keyboard.press('Enter');
  await waitText(page.locator('.status-bar'), STATUS_ACCEPTED);
  assert.equal(await me.inputValue(), '');
  const row = (await tableRows(page, 'RATION NUTRITION')).find((r) => Number(r.Code) === 5);
  assert.equal(row.Min, '');
});

screenTest('bad input is refused in the message box', async ({ page }) => {
  await openStarter(page);
  const ing = await firstIngredient(page);
  const cases = [
    { name: 'letters in a limit', target: 'ing', code: ing.code, field: 'min', text: 'abc', want: 'Enter a numeric value.' },
    { name: 'two decimal points', target: 'nut', code: 5, field: 'max', text: '1.2.3', want: 'Enter a numeric value.' },
    { name: 'a negative limit', target: 'nut', code: 5, field: 'min', text: '-1', want: 'Minimum and maximum limits must be zero or greater, or blank.' },
    { name: 'a rate too high', target: 'ing', code: ing.code, field: 'rate', text: '10000000001', want: 'This rate is outside the usual 0 to 10,000,000,000 range.' },
    { name: 'letters as a weight', target: 'setup', code: null, field: 'batch', text: 'two tons', want: 'Batch weight must be a number greater than zero.' },
    // Thousands or decimals: neither may be guessed, so ME stays as it was rather than 2.95.
    { name: 'a comma before three digits', target: 'nut', code: 5, field: 'min', text: '2,950',
      want: '"2,950" can be read as 2950 or as 2.95. Please type it without the comma: 2950, or 2.950 with a point.' },
  ];
  for (const c of cases) {
    const loc = c.code === null ? page.locator(`input[data-target="setup"][data-field="${c.field}"]`) : cell(page, c.target, c.code, c.field);
    const was = await loc.inputValue();
    await typeInto(page, loc, c.text);
    const box = await messageBox(page);
    assert.equal(box.text, c.want, c.name);
    assert.doesNotMatch(box.text, /Something went wrong/, c.name);
    await answerBox(page);
    // The screen is still there with the value as it was.
    await waitText(page.locator('.status-bar'), STATUS_NEW);
    assert.equal(await loc.inputValue(), was, c.name);
    await waitText(page.locator('.band h1'), 'Broiler Starter');
  }
});
