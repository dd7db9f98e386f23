// The Feed Store: two saved rations are found in the Formulation Store with the
// current one marked, filtered by search and by model, previewed, compared
// with a typed price and printed, planned in the stock projection and printed
// with the current formulations, one opened and the other deleted.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { before } from 'node:test';
import { answerBox, apiCall, atHome, messageBox, prepare, screenTest, screenshotPrefix, tableRows, waitText } from './harness.mjs';

screenshotPrefix('store');

before(() => prepare({ login: true }));

const store = join(process.env.TMPDIR || '', 'FEED STORE');
const files = () => (existsSync(store) ? readdirSync(store).filter((f) => f.endsWith('.xlsx')) : []);

/** Saves a formulated ration of a formula model through the API; gives its file name. */
async function saveRation(slot, current) {
  for (const [path, body] of [['formulation/new', { slot }], ['formulation/formulate', {}]]) {
    const env = await apiCall(path, body);
    assert.equal(env.ok, true, path + ': ' + JSON.stringify(env));
  }
  const env = await apiCall('formulation/save', { model: false, current });
  assert.equal(env.ok, true, 'save: ' + JSON.stringify(env));
  await apiCall('formulation/exit', {});
  return env.data.file;
}

/** Waits until the store's table has the names. */
async function untilNames(page, title, want) {
  const deadline = Date.now() + 30_000;
  let got = [];
  while (Date.now() < deadline) {
    got = (await tableRows(page, title)).map((r) => r['Formula name'].replace(/\s+/g, ' '));
    if (JSON.stringify(got) === JSON.stringify(want)) return;
    await new Promise((res) => setTimeout(res, 100));
  }
  assert.deepEqual(got, want);
}

let starter = '';
let grower = '';

screenTest('saved rations are found in the store, filtered and previewed', async ({ page }) => {
  starter = await saveRation(1, true);
  grower = await saveRation(2, false);
  assert.deepEqual(files().sort(), [starter, grower].sort());

  await atHome(page);
  await page.getByRole('button', { name: 'Feed Store', exact: true }).click();
  await page.getByRole('button', { name: 'FORMULATION STORE' }).click();
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02', 'Broiler Starter BRS-01']);
  const rows = await tableRows(page, 'FORMULATION STORE');
  assert.equal(rows[1].Current, 'CURRENT');
  assert.equal(rows[0].Current, '');

  // The search runs over every part of the name, the tag included.
  await page.locator('input[data-role="search"]').fill('p1r2');
  await page.locator('input[data-role="search"]').press('Enter');
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02']);
  await page.locator('input[data-role="search"]').fill('');
  await page.locator('input[data-role="search"]').press('Enter');
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02', 'Broiler Starter BRS-01']);
  // An unticked model hides its rations.
  await page.locator('input[data-slot="1"]').uncheck();
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02']);
  await page.locator('input[data-slot="1"]').check();
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02', 'Broiler Starter BRS-01']);

  // Preview of the grower: its ingredients add up to 100 %.
  await page.locator('tr[data-i="0"]').click();
  await page.getByRole('button', { name: 'PREVIEW' }).click();
  const total = page.locator('[data-role="preview"] tr.total');
  await waitText(total, 'TOTAL');
  assert.match(await total.innerText(), /100(\.0+)?/);

});

/** The text of the print frame's document once it is built. */
async function printedText(page, start) {
  await page.evaluate(() => document.getElementById('print-frame')?.remove());
  await start();
  await page.locator('#print-frame[data-ready="1"]').waitFor({ state: 'attached' });
  return page.evaluate(() => {
    const d = /** @type {HTMLIFrameElement} */ (document.getElementById('print-frame')).contentDocument;
    return { title: d.title, text: d.body.innerText };
  });
}

/** Chooses a ration of the Formulation Store for a place of the comparison. */
async function choose(page, n, name) {
  await page.getByRole('button', { name: `RATION ${n}`, exact: true }).click();
  await page.getByRole('heading', { name: 'STORE NAVIGATION' }).waitFor();
  await page.getByRole('button', { name: 'FORMULATION STORE' }).click();
  await page.locator('tr[data-i]').filter({ hasText: name }).click();
  await page.getByRole('button', { name: `SELECT AS RATION ${n}` }).click();
  await page.getByRole('heading', { name: 'FORMULA COMPARISON' }).waitFor();
}

screenTest('the two rations are compared with a typed price and printed', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Formula Comparison', exact: true }).click();
  await page.getByRole('heading', { name: 'FORMULA COMPARISON' }).waitFor();
  const compare = page.getByRole('button', { name: 'COMPARE SELECTED RATIONS' });
  assert.equal(await compare.isDisabled(), true);
  await choose(page, 1, 'Broiler Starter');
  await choose(page, 2, 'Broiler Grower');
  await compare.click();
  await page.getByRole('heading', { name: 'RATION COMPARISON', level: 1 }).waitFor();
  const heads = await page.locator('th.comp-head').allInnerTexts();
  assert.equal(heads.length, 2);
  assert.match(heads[0], /RATION 1: Broiler Starter/i);

  // A price typed with a thousands separator reads two ways and is refused
  // with both; typed plainly it is taken.
  const price = page.locator('input[data-field="price"][data-n="2"]');
  await price.fill('5,250');
  await price.press('Enter');
  const box = await messageBox(page);
  assert.equal(box.text, '"5,250" can be read as 5250 or as 5.25. Please type it without the comma: 5250, or 5.250 with a point.');
  await answerBox(page);
  await price.fill('5250');
  await price.press('Enter');
  await waitText(page.locator('.status-bar'), 'Price of Ration 2 is now 5250.');
  assert.equal(await page.locator('input[data-field="price"][data-n="2"]').inputValue(), '5250.00');

  const doc = await printedText(page, () => page.getByRole('button', { name: 'PRINT' }).click());
  assert.equal(doc.title, 'Ration Comparison');
  assert.match(doc.text, /RATION COMPARISON/);
  assert.match(doc.text, /RATION 2: Broiler Grower/i);
  assert.match(doc.text, /5,250\.00/);
});

/** Types over an entry and leaves it with Enter; waits for the status. */
async function typeInto(page, selector, text, status) {
  const box = page.locator(selector);
  await box.fill(text);
  await box.press('Enter');
  await waitText(page.locator('.status-bar'), status);
}

screenTest('the stock projection plans from the current rations and prints, as do the current formulations', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Stock Projection', exact: true }).click();
  await page.getByRole('heading', { name: 'STOCK PROJECTION' }).waitFor();
  await page.getByRole('button', { name: 'RATION 2', exact: true }).click();
  await page.getByRole('button', { name: 'FORMULATION STORE' }).click();
  await page.locator('tr[data-i]').filter({ hasText: 'Broiler Grower' }).click();
  await page.getByRole('button', { name: 'SELECT AS RATION 2' }).click();
  await waitText(page.locator('.status-bar'), 'Ration 2 is now Broiler Grower');

  await typeInto(page, 'input[data-target="setting"][data-field="batch"]', '1000', 'Batch Weight is now 1000.');
  await typeInto(page, 'input[data-target="setting"][data-field="bag"]', '50', 'Bag Weight is now 50.');
  await typeInto(page, 'input[data-target="setting"][data-field="production"]', '400', 'Daily Production is now 400.');
  await typeInto(page, 'input[data-target="setting"][data-field="days"]', '30', 'Demand Days is now 30.');
  await typeInto(page, 'input[data-target="share"][data-slot="2"]', '50', 'Share of Ration 2 is now 50.');
  assert.equal(await page.locator('[data-role="batches"]').innerText(), '20.00');
  await typeInto(page, 'input[data-target="stock"][data-code="1"]', '1250', ' is now 1250.');
  const maize = (await tableRows(page, 'INGREDIENT STOCK')).find((r) => r.Code === '1');
  assert.ok(maize, 'maize is consumed');
  assert.equal(maize['Stock Kg'], '1250.000');

  let doc = await printedText(page, () => page.getByRole('button', { name: 'PRINT' }).click());
  assert.equal(doc.title, 'Stock Projection');
  assert.match(doc.text, /STOCK PROJECTION/);
  assert.match(doc.text, /FOR 30 DAYS/);
  assert.match(doc.text, /1,250/);

  // The current formulations of models 1 and 2 side by side.
  await page.getByRole('button', { name: 'HOME' }).click();
  await page.getByRole('button', { name: 'Feed Store', exact: true }).click();
  await page.getByRole('button', { name: 'CURRENT FORMULATIONS' }).click();
  await page.getByRole('heading', { name: 'CURRENT FORMULATIONS' }).waitFor();
  doc = await printedText(page, () => page.getByRole('button', { name: 'PRINT' }).click());
  assert.equal(doc.title, 'Current Formulations');
  assert.match(doc.text, /BRS-01/);
  assert.match(doc.text, /BRG-02/);
});

screenTest('a ration is opened from the store and the other deleted', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Feed Store', exact: true }).click();
  await page.getByRole('button', { name: 'FORMULATION STORE' }).click();
  await untilNames(page, 'FORMULATION STORE', ['Broiler Grower BRG-02', 'Broiler Starter BRS-01']);
  await page.locator('tr[data-i="0"]').click();
  // Deleted after its question.
  await page.getByRole('button', { name: 'DELETE' }).click();
  const box = page.getByRole('dialog').filter({ hasText: 'delete the saved file' });
  await box.getByRole('button', { name: 'Yes', exact: true }).click();
  await untilNames(page, 'FORMULATION STORE', ['Broiler Starter BRS-01']);
  assert.deepEqual(files(), [starter]);

  // Opened into the formulation dashboard.
  await page.locator('tr[data-i="0"]').dblclick();
  await waitText(page.locator('.status-bar'), 'Previously saved formula.');
});
