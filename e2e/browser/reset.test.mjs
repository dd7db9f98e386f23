// Home's Default Reset: the password twice, a second question, and what the
// user is told about the kept copy; Home shows the data after the reset.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { PASSWORD, answerBox, atHome, messageBox, prepare, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('reset');

/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(process.env.ZARN_SHOTS || '', `reset-${name}.png`) });

screenTest('the data goes back to its defaults after the password and a second question', async ({ page }) => {
  await atHome(page);
  await waitText(page.locator('.screen.home'), 'Lahore Mill');
  await page.getByRole('button', { name: 'Default Reset', exact: true }).click();
  const dialog = page.getByRole('dialog').filter({ hasText: 'DEFAULT RESET' });
  await dialog.waitFor();
  const reset = dialog.getByRole('button', { name: 'RESET', exact: true });
  assert.equal(await reset.isDisabled(), true);
  await dialog.getByLabel('ENTER PASSWORD').fill(PASSWORD);
  await dialog.getByLabel('CONFIRM PASSWORD').fill(PASSWORD + 'x');
  assert.equal(await reset.isDisabled(), true, 'two different passwords');
  await dialog.getByLabel('CONFIRM PASSWORD').fill('wrong');
  await dialog.getByLabel('ENTER PASSWORD').fill('wrong');
  assert.equal(await reset.isDisabled(), false);
  await snap(page, 'dialog');
  await reset.click();
  let box = await messageBox(page);
  assert.equal(box.text, 'Please Enter Correct Password');
  await answerBox(page);

  await dialog.getByLabel('ENTER PASSWORD').fill(PASSWORD);
  await dialog.getByLabel('CONFIRM PASSWORD').fill(PASSWORD);
  await reset.click();
  box = await messageBox(page);
  assert.equal(box.title, 'DEFAULT RESET');
  assert.match(box.text, /Reset ZARN to its default data now\?/);
  // The answer's message may follow at once: answer the question itself.
  const question = page.getByRole('dialog').filter({ hasText: 'Reset ZARN to its default data now?' });
  await question.getByRole('button', { name: 'Yes', exact: true }).click();
  await question.waitFor({ state: 'detached' });
  box = await messageBox(page);
  assert.match(box.text, /ZARN has been reset to its default data\.\n\nThe data before the reset is kept in:\n.*ZARN Data before Default Reset \d\d-\d\d-\d{4} \d\d-\d\d-\d\d.*\.zarn/);
  await snap(page, 'done');
  await answerBox(page);
  await atHome(page);
  await waitText(page.locator('.screen.home'), (t) => !t.includes('Lahore Mill'));
}, { before: () => prepare({ login: true }) });
