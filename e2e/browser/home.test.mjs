// Home's workspace: choosing the Feed Store folder in the program's own folder
// window.
import assert from 'node:assert/strict';
import { atHome, prepare, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('home');

screenTest('the Feed Store folder is chosen in the folder window', async ({ page }) => {
  await atHome(page);
  const row = page.locator('.ws-row').filter({ hasText: 'FEED STORE' });
  // A new data folder has its own FEED STORE folder beside ZARN DATA.
  await waitText(row, /FEED STORE\n.*FEED STORE$/);
  await row.locator('[data-folder]').click();

  const picker = page.getByRole('dialog').filter({ hasText: 'FEED STORE FOLDER' });
  await picker.waitFor();
  // It starts in the Feed Store folder in use; a folder that is not there says so.
  const box = picker.locator('.path-box');
  await waitText(picker.locator('.picker-list'), (t) => t.length > 0);
  const start = await box.inputValue();
  assert.match(start, /FEED STORE$/);
  await box.fill(start + '/nowhere');
  await picker.getByRole('button', { name: 'Go' }).click();
  await waitText(picker.locator('.picker-list'), 'This folder cannot be opened.');

  // Up to the folder above, then ZARN DATA chosen beside it.
  await box.fill(start);
  await picker.getByRole('button', { name: 'Go' }).click();
  await waitText(picker.locator('.picker-list'), (t) => !t.includes('cannot be opened'));
  await picker.getByRole('button', { name: 'Up' }).click();
  const dataRow = picker.locator('.picker-row').filter({ hasText: 'ZARN DATA' });
  await dataRow.waitFor();
  await dataRow.click();
  await picker.getByRole('button', { name: 'Select Folder' }).click();
  await picker.waitFor({ state: 'detached' });

  await waitText(page.locator('.ws-row').filter({ hasText: 'FEED STORE' }), /ZARN DATA$/);
}, { before: () => prepare({ login: true }) });
