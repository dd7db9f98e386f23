// Saving a formulation: formulate, save it as a new ration (the questions,
// the file in the Feed Store), go back to the model list, open Last Saved and
// find the same ration; update it, then delete it.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { before } from 'node:test';
import { answerBox, messageBox, num, openNewFormulation, prepare, screenTest, screenshotPrefix, tableRows, waitText }
  from './harness.mjs';

screenshotPrefix('saving');

before(() => prepare({ login: true }));

// The program keeps its Feed Store beside its data folder, in the run's folder.
const store = join(process.env.TMPDIR || '', 'FEED STORE');
const rations = () => (existsSync(store) ? readdirSync(store).filter((f) => f.endsWith('.xlsx')) : []);

/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(process.env.ZARN_SHOTS || '', `saving-${name.replace(/ /g, '-')}.png`) });

/** Presses a button of the message box that says text; the next box may follow at once. */
async function answer(page, text, button) {
  const box = page.getByRole('dialog').filter({ hasText: text });
  await box.getByRole('button', { name: button, exact: true }).click();
  await box.waitFor({ state: 'detached' });
}

/** The inclusion rates by ingredient code, as the table shows them. */
async function rates(page) {
  const out = {};
  for (const r of await tableRows(page, 'RATION INGREDIENTS')) if (r.Code) out[r.Code] = num(r['IR %']);
  return out;
}

screenTest('a formulation is saved, opened again through Last Saved and deleted', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const formulated = await rates(page);
  const before = rations();

  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  let box = await messageBox(page);
  assert.equal(box.title, 'SAVE AS NEW RATION');
  assert.match(box.text, /current ration of its formula model/);
  await snap(page, 'save question');
  await answer(page, 'current ration of its formula model', 'Yes');
  box = await messageBox(page);
  assert.match(box.text, /limits of this formulation into its formula model/);
  await answerBox(page, 'No');
  const status = await waitText(page.locator('.status-bar'), 'Ration saved as ');
  const added = rations().filter((f) => !before.includes(f));
  assert.equal(added.length, 1, 'files added: ' + JSON.stringify(added));
  // The page shows runs of blanks (the name holds three) as one.
  const oneBlank = (t) => t.replace(/\s+/g, ' ');
  assert.ok(oneBlank(status).includes(oneBlank(added[0])), `status "${status}" names ${added[0]}`);
  assert.match(added[0], /^Broiler Starter.*»P\d+R1\.xlsx$/);

  // A saved formulation offers the three ways.
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  box = await messageBox(page);
  assert.equal(box.title, 'SAVE RATION');
  await snap(page, 'save menu');
  await answerBox(page, 'Cancel');

  // Back to the model list; Last Saved opens the ration that was saved.
  await page.getByRole('button', { name: 'CLOSE' }).click();
  await answerBox(page, 'No');
  await page.locator('.lb-row').filter({ hasText: 'Broiler Starter' }).click();
  await page.getByRole('button', { name: 'LAST SAVED' }).click();
  await waitText(page.locator('.status-bar'), 'Previously saved formula.');
  assert.deepEqual(await rates(page), formulated);

  // Update writes over the same file.
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  await answer(page, 'kept in the Feed Store', 'Update');
  await answer(page, 'keeps its name', 'Update');
  await waitText(page.locator('.status-bar'), 'Ration updated. Print is available.');
  assert.deepEqual(rations().filter((f) => !before.includes(f)), added);

  // Delete: asked first, then the file is gone and the model list is back.
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  await answer(page, 'kept in the Feed Store', 'Delete');
  box = await messageBox(page);
  assert.equal(box.title, 'DELETE RATION');
  await snap(page, 'delete question');
  await answerBox(page, 'Delete');
  await page.getByRole('button', { name: 'LAST SAVED' }).waitFor();
  assert.deepEqual(rations(), before);
});
