// The mill's lists beyond their screens: a plant deleted from the Plant List
// takes its saved rations out of the Feed Store, into a folder named for it;
// the comparison of all price lists and the formula models print.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { before } from 'node:test';
import { answerBox, apiCall, atHome, messageBox, prepare, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('mill');

before(() => prepare({ login: true }));

// The program keeps its Feed Store beside its data folder, in the run's folder.
const store = join(process.env.TMPDIR || '', 'FEED STORE');

screenTest('deleting a plant moves its saved rations aside', async ({ page }) => {
  // A ration saved in plant 1, and the same ration as plant 2 would have saved it.
  for (const [path, body] of [['formulation/new', { slot: 1 }], ['formulation/formulate', {}]]) {
    assert.equal((await apiCall(path, body)).ok, true, path);
  }
  const saved = await apiCall('formulation/save', { stay: true });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  assert.equal((await apiCall('formulation/exit', { saveLimits: false })).ok, true);
  const own = saved.data.file;
  const other = own.replace(/»P1R/, '»P2R');
  assert.notEqual(other, own);

  await atHome(page);
  await page.getByRole('button', { name: 'Plant List', exact: true }).click();
  const plants = page.getByRole('dialog').filter({ hasText: 'PLANT LIST' });
  await plants.locator('.pl-row.new').click();
  await plants.locator('[data-role="slot-name"]').fill('Karachi Mill');
  await plants.getByRole('button', { name: 'ADD' }).click();
  await waitText(plants.locator('.pl-row.sel'), 'Karachi Mill');
  // Made after the plant was added: adding a plant clears what an earlier plant of its place left.
  copyFileSync(join(store, own), join(store, other));
  await plants.getByRole('button', { name: 'DELETE' }).click();
  // The note follows the question at once: answer the question itself.
  const question = page.getByRole('dialog').filter({ hasText: 'Delete the plant "Karachi Mill"?' });
  await question.getByRole('button', { name: 'Yes', exact: true }).click();
  await question.waitFor({ state: 'detached' });
  const box = await messageBox(page);
  assert.match(box.text, /The saved ration of this plant is moved into the folder "Deleted plant - Karachi Mill - \d\d-\d\d-\d{4}" in the Feed Store\./);
  await page.screenshot({ path: join(process.env.ZARN_SHOTS || '', 'mill-deleted-note.png') });
  await answerBox(page);

  assert.equal(existsSync(join(store, other)), false, 'plant 2 ration left the Feed Store');
  assert.equal(existsSync(join(store, own)), true, 'plant 1 ration stays');
  const folder = readdirSync(store).find((f) => f.startsWith('Deleted plant - Karachi Mill - '));
  assert.ok(folder, 'the folder of the deleted plant');
  assert.deepEqual(readdirSync(join(store, folder)), [other]);
  await waitText(plants.locator('[data-role="count"]'), '1 plant');
});

/** The document the print frame built: its title and text. */
async function printed(page, start) {
  await page.evaluate(() => document.getElementById('print-frame')?.remove());
  await start();
  await page.locator('#print-frame[data-ready="1"]').waitFor({ state: 'attached' });
  return page.evaluate(() => {
    const d = /** @type {HTMLIFrameElement} */ (document.getElementById('print-frame')).contentDocument;
    return { title: d.title, text: d.body.innerText };
  });
}

screenTest('the comparison of all price lists and the formula models print', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Ingredient Prices', exact: true }).click();
  await page.getByRole('button', { name: 'COMPARE ALL LISTS' }).click();
  let doc = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click());
  assert.equal(doc.title, 'Price List Comparison');
  for (const list of ['Nov 2020 Market', 'Oct 2020 Market', 'Dec 2020 Budget']) assert.ok(doc.text.includes(list), list);
  assert.match(doc.text, /Maize/);

  await page.getByRole('button', { name: 'HOME' }).click();
  await atHome(page);
  await page.getByRole('button', { name: 'Formula Models', exact: true }).click();
  doc = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click());
  assert.equal(doc.title, 'Formula Models');
  assert.match(doc.text, /Broiler Starter[\s\S]*BRS-01[\s\S]*4,250\.00/);
  assert.match(doc.text, /DEFAULT COST PROFILE/);
  assert.match(doc.text, /BAG WEIGHT\s+50 kg/);
});
