// The import of the previous edition's workbook on a program without data:
// the file picker, the import, its notes, the login that follows with the
// workbook's password; then the import again from Home, over the data, which
// keeps a copy first.
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { answerBox, messageBox, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('import');

const books = fileURLToPath(new URL('../../src/store/testdata/previous', import.meta.url));

/** Chooses a workbook of the test folder in the file picker. */
async function choose(page, name) {
  await page.getByRole('button', { name: 'CHOOSE WORKBOOK' }).click();
  const picker = page.locator('.picker');
  await picker.locator('.path-box').fill(books);
  await picker.getByRole('button', { name: 'Go' }).click();
  await picker.locator('.picker-row', { hasText: 'minimal.xlsm' }).waitFor();
  // The picker offers both kinds of workbook.
  await picker.locator('.picker-row', { hasText: 'not_zarn.xlsx' }).waitFor();
  await picker.locator('.picker-row', { hasText: name }).dblclick();
  await waitText(page.locator('[data-role="path"]'), name);
}

screenTest('import the old workbook, read its notes and log in with its password', async ({ page }) => {
  await page.getByText('ZARN has no data yet.').waitFor();
  await choose(page, 'not_zarn.xlsx');
  await page.getByRole('button', { name: 'IMPORT DATA' }).click();
  assert.equal((await messageBox(page)).text, 'this file is not a ZARN file');
  await answerBox(page);

  await choose(page, 'full.xlsm');
  await page.getByRole('button', { name: 'IMPORT DATA' }).click();
  const done = await messageBox(page);
  assert.match(done.text, /DATA HAS BEEN IMPORTED SUCCESSFULLY/);
  assert.match(done.text, /waiting for IMPORT DATA/);
  assert.doesNotMatch(done.text, /copy of the data/, 'there was no data to keep');
  await answerBox(page);

  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await page.getByLabel('USER NAME').fill('mill');
  await page.getByLabel('PASSWORD').fill('mill pass');
  await page.getByRole('button', { name: 'LOGIN' }).click();
  await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor();
  const notes = await messageBox(page);
  assert.equal(notes.title, 'IMPORT DATA');
  await answerBox(page);
  await waitText(page.locator('.workspace'), 'Plant 2');
});

screenTest('import again from Home over the data: a copy is kept and named', async ({ page }) => {
  await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor();
  // The imported workbook was still waiting for its data: Home says so.
  assert.match((await messageBox(page)).text, /waiting for IMPORT DATA/);
  await answerBox(page);
  await page.getByRole('button', { name: /IMPORT DATA/ }).first().click();
  await choose(page, 'minimal.xlsm');
  await page.getByRole('button', { name: 'IMPORT DATA' }).click();
  await answerBox(page, 'Yes');
  const done = await messageBox(page);
  assert.match(done.text, /A copy of the data before the import was kept:\n.*ZARN Data before import/);
  assert.match(done.text, /No active profile was marked; profile 1 is used\./);
  await answerBox(page);
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
});
