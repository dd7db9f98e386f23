// The login screen: refusals in the message box, the LOGIN button that turns
// green while the entries are right, and the window's close button, which ends
// the program from here.
import assert from 'node:assert/strict';
import { before } from 'node:test';
import { PASSWORD, USER, WAIT, answerBox, apiCall, messageBox, prepare, screenTest, screenshotPrefix, waitText } from './harness.mjs';

screenshotPrefix('login');

before(() => prepare());

const GREEN = 'rgb(5, 150, 105)';

/** The background colour of the LOGIN button. */
function loginColour(page) {
  return page.getByRole('button', { name: 'LOGIN' }).evaluate((b) => getComputedStyle(b).backgroundColor);
}

screenTest('a wrong user or password is refused', async ({ page }) => {
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await waitText(page.locator('.login-card .lead'), 'RAVI FEED MILLS (PVT) LTD');
  const cases = [
    { name: 'unknown user', user: 'nobody', password: PASSWORD },
    { name: 'user in other letter case', user: USER.toUpperCase(), password: PASSWORD },
    { name: 'wrong password', user: USER, password: PASSWORD + 'x' },
    { name: 'blank password', user: USER, password: '' },
  ];
  for (const c of cases) {
    await page.getByLabel('USER NAME').fill(c.user);
    await page.getByLabel('PASSWORD').fill(c.password);
    await page.getByRole('button', { name: 'LOGIN' }).click();
    const box = await messageBox(page);
    assert.equal(box.text, 'Please Enter Correct Information', c.name);
    await answerBox(page);
    assert.notEqual(await loginColour(page), GREEN, c.name);
    await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  }
});

screenTest('LOGIN turns green while the entries are right', async ({ page }) => {
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await page.getByLabel('USER NAME').fill(USER);
  await page.getByLabel('PASSWORD').pressSequentially(PASSWORD);
  await page.waitForFunction((g) => getComputedStyle(document.querySelector('.login-btn')).backgroundColor === g, GREEN);
  await page.getByLabel('PASSWORD').press('Backspace');
  await page.waitForFunction((g) => getComputedStyle(document.querySelector('.login-btn')).backgroundColor !== g, GREEN);
  // Not submitted: the screen is still the login.
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
});

screenTest('the starter login shows as an example until the password is changed', async ({ page }) => {
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  const hint = page.locator('.login-card [data-role="example"]');
  await waitText(hint, `user name ${USER}, password ${PASSWORD}`);
  assert.match(await hint.innerText(), /CHANGE PASSWORD\?/);

  const changed = 'mill-gate-7';
  await page.getByLabel('USER NAME').fill(USER);
  await page.getByLabel('PASSWORD', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'CHANGE PASSWORD?' }).click();
  await page.getByLabel('NEW PASSWORD', { exact: true }).fill(changed);
  await page.getByLabel('CONFIRM PASSWORD', { exact: true }).fill(changed);
  await page.getByRole('button', { name: 'PROCEED' }).click();
  assert.equal((await messageBox(page)).text, 'Password Has Been Successfuly Updated');
  await answerBox(page);
  await hint.waitFor({ state: 'detached' });
  // A page started afresh does not show it either.
  await page.reload();
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await waitText(page.locator('.login-card .lead'), 'RAVI FEED MILLS (PVT) LTD');
  assert.equal(await hint.count(), 0);

  // The starter password again, for the tests that follow.
  assert.equal((await apiCall('login/change', { user: USER, password: changed })).ok, true);
  assert.equal((await apiCall('login/password', { new: PASSWORD, confirm: PASSWORD })).ok, true);
});

screenTest('the window close button on the login screen ends ZARN', async ({ page }) => {
  await page.getByRole('heading', { name: 'WELCOME' }).waitFor();
  await page.evaluate(() => window.ZARN.closeRequested());
  const deadline = Date.now() + WAIT;
  for (;;) {
    const gone = await apiCall('ping', {}).then(() => false, () => true);
    if (gone) break;
    assert.ok(Date.now() < deadline, 'ZARN still answers after the close request');
    await new Promise((r) => setTimeout(r, 200));
  }
});
