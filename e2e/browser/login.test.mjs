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
