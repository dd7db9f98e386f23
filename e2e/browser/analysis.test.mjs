// Formula analysis: a new analysis of a formula model, inclusion rates, weights
// and rates typed in with the costing following at once, refusals of bad
// input, the plant's fixed values, a shared tool window, the prints, and the
// analysis saved in the Feed Store, opened again, updated and deleted.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { before } from 'node:test';
import { answerBox, apiCall, atHome, messageBox, num, prepare, screenTest, screenshotPrefix, tableRows, waitText }
  from './harness.mjs';

screenshotPrefix('analysis');

before(() => prepare({ login: true }));

// The program keeps its Feed Store beside its data folder, in the run's folder.
const store = join(process.env.TMPDIR || '', 'FEED STORE');
const files = () => (existsSync(store) ? readdirSync(store).filter((f) => f.endsWith('.xlsx')) : []);

/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(process.env.ZARN_SHOTS || '', `analysis-${name.replace(/ /g, '-')}.png`) });

/** Presses a button of the message box that says text; the next box may follow at once. */
async function answer(page, text, button) {
  const box = page.getByRole('dialog').filter({ hasText: text });
  await box.getByRole('button', { name: button, exact: true }).click();
  await box.waitFor({ state: 'detached' });
}

/** The entry cell of an ingredient row. */
const cell = (page, code, field) => page.locator(`input[data-target="ing"][data-code="${code}"][data-field="${field}"]`);

/** Types over an entry and leaves it with Enter. */
async function typeInto(page, loc, text) {
  await loc.click();
  await loc.fill(text);
  await loc.press('Enter');
}

/** The ingredient rows by code. */
async function rows(page) {
  const out = {};
  for (const r of await tableRows(page, 'RATION INGREDIENTS')) out[r.Code] = r;
  return out;
}

/** Waits until the ingredient rows pass a test. */
async function untilRows(page, ok) {
  const deadline = Date.now() + 60_000;
  while (!ok(await rows(page))) {
    if (Date.now() > deadline) assert.fail('the ingredient rows did not change: ' + JSON.stringify(await rows(page)));
    await new Promise((res) => setTimeout(res, 100));
  }
}

/** The costing card's figure of a line. */
async function costing(page, label) {
  const line = page.locator('[data-role="costing"] .kv').filter({ hasText: label }).locator('.v');
  return num(await line.innerText());
}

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

screenTest('an analysis is typed in, costed, printed, saved, opened again, updated and deleted', async ({ page }) => {
  const status = page.locator('.status-bar');
  await atHome(page);
  await page.getByRole('button', { name: 'Formula Analysis', exact: true }).click();
  await page.getByRole('heading', { name: 'FORMULA ANALYSIS' }).waitFor();
  await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).click();
  await page.getByRole('button', { name: 'NEW ANALYSIS' }).click();
  await waitText(status, 'Enter the IR % or Weight Kg of the ingredients.');
  // The plant's fixed values are in; the rest waits for the user.
  let r = await rows(page);
  assert.equal(num(r['44']['IR %']), 0.3);
  assert.equal(r['1']['IR %'], '');

  // An inclusion rate, a weight and a rate: the rows and the costing follow at once.
  await typeInto(page, cell(page, 1, 'ir'), '60');
  await waitText(status, 'Analysis updated.');
  await typeInto(page, cell(page, 9, 'weight'), '763,8');
  await untilRows(page, (x) => x['9']['IR %'] !== '');
  await typeInto(page, cell(page, 1, 'rate'), '40');
  // The cost of the row follows once the program took the rate.
  await untilRows(page, (x) => num(x['1']['Cost/bag']) === 1200);  // 40 a kg x 50 kg x 60 %
  r = await rows(page);
  assert.equal(num(r['1']['Weight kg']), 1200);  // of the model's 2000 kg batch
  assert.equal(num(r['9']['IR %']), 38.19);
  const material = Object.values(r).reduce((s, x) => s + (num(x['Cost/bag']) || 0), 0);
  assert.ok(Math.abs((await costing(page, 'Material cost')) - material) < 0.05, 'the costing card adds up the rows');
  await snap(page, 'typed in');

  // Bad input is refused with the program's words and changes nothing.
  await typeInto(page, cell(page, 1, 'ir'), '101');
  assert.equal((await messageBox(page)).text, 'Inclusion rate must be between 0 and 100 percent.');
  await answerBox(page);
  assert.equal(await cell(page, 1, 'ir').inputValue(), '60');
  await typeInto(page, page.locator('input[data-target="setup"][data-field="batch"]'), '0');
  assert.equal((await messageBox(page)).text, 'Batch weight must be greater than zero.');
  await answerBox(page);
  await typeInto(page, cell(page, 1, 'rate'), '20000000000');
  let box = await messageBox(page);
  assert.match(box.text, /usual range of 0 to 10,000,000,000\.\nKeep this rate anyway\?/);
  await answerBox(page, 'Cancel');
  assert.equal(await cell(page, 1, 'rate').inputValue(), '40');

  // Fixed values: kept for the plant as soon as a box is left.
  await page.getByRole('button', { name: 'FIXED VALUES' }).click();
  const dlg = page.getByRole('dialog').filter({ hasText: 'FIXED VALUES' });
  await dlg.locator('.search-box').fill('maize');
  await typeInto(page, dlg.locator('input[data-fixed="1"]'), '2,5');
  await snap(page, 'fixed values');
  await dlg.getByRole('button', { name: 'CLOSE' }).click();
  await dlg.waitFor({ state: 'detached' });
  const fixed = await apiCall('fixedvalues');
  assert.equal(fixed.data.find((x) => x.code === 1).value, 2.5);

  // A tool window of the formulation serves the analysis and comes back to it.
  await page.locator('.tools-row').getByRole('button', { name: 'COSTING' }).click();
  await page.getByRole('button', { name: 'CLOSE' }).waitFor();
  await snap(page, 'costing window');
  await page.keyboard.press('Escape');
  await waitText(status, 'Analysis updated.');
  assert.match(await page.locator('.band h1').innerText(), /^FORMULA ANALYSIS/);

  // The prints: the forms ticked, one page each.
  const doc = await printedText(page, async () => {
    await page.locator('.tools-row').getByRole('button', { name: 'PRINT' }).click();
    const choice = page.getByRole('dialog').filter({ hasText: 'PRINT ANALYSIS' });
    await choice.waitFor();
    await choice.locator('[data-tick="costing"]').check();
    await choice.locator('[data-tick="nutrition"]').check();
    await choice.locator('[data-tick="costTable"]').check();
    await snap(page, 'print choice');
    await choice.getByRole('button', { name: 'PRINT' }).click();
    await choice.waitFor({ state: 'detached' });
  });
  assert.match(doc.title, /Production, Costing, Nutrition$/);
  assert.match(doc.text, /PRODUCTION SHEET/i);
  assert.match(doc.text, /COSTING SHEET/i);
  assert.match(doc.text, /NUTRITION SHEET/i);
  assert.match(doc.text, /Net Margin per Bag/);

  // Saved: the file in the Feed Store, the analysis closed.
  await typeInto(page, page.locator('input[data-target="setup"][data-field="name"]'), 'Layer Trial');
  await waitText(page.locator('.band h1'), 'Layer Trial');
  const before = files();
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  await answer(page, 'Save this analysis in the Feed Store?', 'Save New');
  box = await messageBox(page);
  const added = files().filter((f) => !before.includes(f));
  assert.equal(added.length, 1, 'files added: ' + JSON.stringify(added));
  assert.match(added[0], /^Layer Trial».*»P1\.xlsx$/);
  assert.ok(box.text.replace(/\s+/g, ' ').includes(added[0].replace(/\s+/g, ' ')), box.text);
  await answerBox(page);
  await page.getByRole('button', { name: 'NEW ANALYSIS' }).waitFor();

  // Opened again from the Feed Store (its browser comes with the Feed Store
  // screen): the same rows.
  const opened = await apiCall('analysis/open', { file: added[0] });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  await page.evaluate(() => import('./js/stage.js').then((m) => m.show('analysis')));
  await waitText(status, 'Saved analysis opened from the Feed Store.');
  const again = await rows(page);
  for (const code of ['1', '9', '44']) assert.equal(again[code]['IR %'], r[code]['IR %'], 'IR of ' + code);

  // Updated with a new batch weight: the same file.
  await typeInto(page, page.locator('input[data-target="setup"][data-field="batch"]'), '3000');
  await page.waitForFunction(() =>
    Number(document.querySelector('input[data-code="1"][data-field="weight"]')?.value.replace(/,/g, '')) === 1800);
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  await answer(page, 'kept in the Feed Store', 'Update');
  box = await messageBox(page);
  assert.match(box.text, /updated/);
  await answerBox(page);
  assert.deepEqual(files().filter((f) => !before.includes(f)), added);

  // Deleted.
  await apiCall('analysis/open', { file: added[0] });
  await page.evaluate(() => import('./js/stage.js').then((m) => m.show('analysis')));
  await waitText(status, 'Saved analysis opened from the Feed Store.');
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  await answer(page, 'kept in the Feed Store', 'Delete');
  await answer(page, 'This cannot be undone', 'Delete');
  await answer(page, 'was deleted from the Feed Store', 'OK');
  assert.deepEqual(files().filter((f) => !before.includes(f)), []);
  await page.getByRole('button', { name: 'NEW ANALYSIS' }).waitFor();
}, { size: [1920, 1080] });

screenTest('a mix short of 100 % shows no savings and no batch cost until it is whole', async ({ page }) => {
  const status = page.locator('.status-bar');
  const savings = page.locator('[data-role="costing"] .kv').filter({ hasText: 'Savings / bag' });
  const notice = page.locator('[data-role="incomplete"]');
  // Only the plant's premixes start with a rate (the test before gave maize one).
  assert.equal((await apiCall('fixedvalues', { code: 1, value: '' })).ok, true);
  await atHome(page);
  await page.getByRole('button', { name: 'Formula Analysis', exact: true }).click();
  await page.getByRole('heading', { name: 'FORMULA ANALYSIS' }).waitFor();
  await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).click();
  await page.getByRole('button', { name: 'NEW ANALYSIS' }).click();
  await waitText(status, 'Enter the IR % or Weight Kg of the ingredients.');
  await typeInto(page, page.locator('input[data-target="setup"][data-field="market"]'), '4000');
  await waitText(status, 'Analysis updated.');

  // The plant's premixes alone: 0.81 % of a batch, far below the market rate.
  await waitText(notice, 'Incomplete mix: the inclusion rates total 0.810 %, not 100 %.');
  assert.equal(await savings.locator('.v').innerText(), '—');
  assert.doesNotMatch(await savings.getAttribute('class'), /good/);
  assert.equal(await page.locator('[data-role="perBatch"]').innerText(), '—');
  assert.match(await page.locator('[data-role="ingFoot"]').innerText(), /TOTAL, INCOMPLETE MIX/);

  // 97.96 %: still not a batch.
  await typeInto(page, cell(page, 1, 'ir'), '60');
  await untilRows(page, (x) => num(x['1']['IR %']) === 60);
  await typeInto(page, cell(page, 9, 'ir'), '37.15');
  await waitText(notice, 'the inclusion rates total 97.960 %');
  assert.equal(await savings.locator('.v').innerText(), '—');
  await snap(page, 'incomplete mix');

  // Whole: the savings and the batch cost come back.
  await typeInto(page, cell(page, 9, 'ir'), '39.19');
  await notice.waitFor({ state: 'detached' });
  assert.match(await savings.getAttribute('class'), /\b(good|bad)\b/);
  assert.notEqual(await savings.locator('.v').innerText(), '—');
  assert.notEqual(await page.locator('[data-role="perBatch"]').innerText(), '—');
  assert.match(await page.locator('[data-role="ingFoot"]').innerText(), /^\s*TOTAL\s/);
  await apiCall('analysis/exit', {});
}, { size: [1920, 1080] });
