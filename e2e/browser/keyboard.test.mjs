// The keyboard in the dialogs: the not-feasible window walked without the mouse,
// message boxes alone and over that window, the folder window and the currency
// panel; the not-feasible window and the formulation screen at three window
// sizes; and logout, after which the page stays quiet. Logout ends the program,
// so it comes last.
import assert from 'node:assert/strict';
import { before } from 'node:test';
import {
  WAIT, atHome, checkFit, layoutFaults, messageBox, num, openNewFormulation, prepare, screenTest, screenshotPrefix, tableRows,
  waitText,
} from './harness.mjs';

screenshotPrefix('keyboard');

before(() => prepare({ login: true }));

const CP = 6;
const TOO_HIGH = 60;
/** The smallest window the program is used in, a common laptop, and a desktop. */
const SIZES = [[1024, 640], [1366, 768], [1920, 1080]];
const NOT_FEASIBLE = 'FORMULA IS NOT FEASIBLE';

/**
 * What has the focus: the heading of the dialog it is in (null outside any),
 * whether it is on the stage, and a name for the element: "viol 0", "apply 3",
 * "cell nut 6 min", "set rounding", or a button's text.
 * @param {import('playwright-core').Page} page
 */
function focused(page) {
  return page.evaluate(() => {
    const a = /** @type {HTMLElement} */ (document.activeElement);
    const dlg = a.closest('[role="dialog"]');
    let name = a.tagName.toLowerCase();
    if (a.classList.contains('viol')) name = `viol ${a.dataset.i}`;
    else if (a.dataset.apply !== undefined) name = `apply ${a.dataset.apply}`;
    else if (a.dataset.target) name = `cell ${a.dataset.target} ${a.dataset.code} ${a.dataset.field}`;
    else if (a.dataset.set) name = `set ${a.dataset.set}`;
    else if (a instanceof HTMLButtonElement) name = a.innerText.trim();
    return { dialog: dlg ? dlg.querySelector('h2')?.textContent?.trim() ?? '' : null, stage: !!a.closest('#stage'), name };
  });
}

/** The not-feasible window. @param {import('playwright-core').Page} page */
function notFeasible(page) {
  return page.getByRole('dialog').filter({ hasText: NOT_FEASIBLE });
}

/** The CP minimum cell of the nutrient table. @param {import('playwright-core').Page} page */
function cpMin(page) {
  return page.locator(`input[data-target="nut"][data-code="${CP}"][data-field="min"]`);
}

/**
 * With the focus on the CP minimum, types a minimum that no mix reaches and
 * formulates with F9; gives the window once it shows its first solutions.
 * @param {import('playwright-core').Page} page
 * @param {number} [min]
 */
async function impossibleByKeyboard(page, min = TOO_HIGH) {
  await page.keyboard.type(String(min));
  await page.keyboard.press('Enter');
  await waitText(page.locator('.status-bar'), 'Input accepted.');
  await page.keyboard.press('F9');
  const win = notFeasible(page);
  await win.waitFor();
  await waitText(win.locator('.sol-pane .summary'), 'CP must rise');
  return win;
}

/**
 * Presses Tab (or Shift+Tab) until the focus has come round to where it
 * started; gives the names of the stops on the way, the start last.
 * @param {import('playwright-core').Page} page
 * @param {string} key
 */
async function tabRound(page, key = 'Tab') {
  const start = await focused(page);
  const seen = [];
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press(key);
    const f = await focused(page);
    seen.push(f);
    if (f.name === start.name && f.dialog === start.dialog) return seen;
  }
  assert.fail(`${key} never came back to ${start.name}: ${JSON.stringify(seen.slice(0, 12))}`);
}

screenTest('the not-feasible window walked with the keyboard alone', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const rounding = await page.locator('[data-set="rounding"]').inputValue();
  await cpMin(page).focus();
  const win = await impossibleByKeyboard(page);

  // The window takes the focus, on the first broken limit.
  assert.deepEqual(await focused(page), { dialog: NOT_FEASIBLE, stage: false, name: 'viol 0' });

  // Tab goes round the window's own stops: each broken limit, each SET or ADD,
  // KEEP RESULT and CLEAR RESULT; Shift+Tab the other way round.
  const viols = await win.locator('.viol').count();
  const applies = await win.locator('[data-apply]').count();
  const round = await tabRound(page);
  assert.deepEqual(round.filter((f) => f.dialog !== NOT_FEASIBLE), [], 'Tab left the window');
  assert.equal(round.length, viols + applies + 2, JSON.stringify(round.map((f) => f.name)));
  assert.deepEqual(round.slice(-3).map((f) => f.name), ['KEEP RESULT', 'CLEAR RESULT', 'viol 0']);
  const back = await tabRound(page, 'Shift+Tab');
  assert.deepEqual(back.map((f) => f.name), [...round.slice(0, -1).map((f) => f.name).reverse(), 'viol 0']);

  // A key typed while the window is open goes nowhere underneath.
  await page.keyboard.type('9');
  assert.equal(await page.locator('[data-set="rounding"]').inputValue(), rounding);
  assert.equal(await cpMin(page).inputValue(), String(TOO_HIGH));

  // The arrows move between the broken limits and show each one's solutions.
  if (viols > 1) {
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused(page)).name, 'viol 1');
    await waitText(win.locator('.sol-pane'), (t) => !t.includes('CP must rise'));
    await page.keyboard.press('ArrowUp');
    await waitText(win.locator('.sol-pane .summary'), 'CP must rise');
  }

  // Tab to a solution that alone makes the formula feasible, and Enter.
  let row = null;
  for (let i = 0; i < 40 && !row; i++) {
    await page.keyboard.press('Tab');
    const f = await focused(page);
    if (!f.name.startsWith('apply ')) continue;
    const cells = await page.evaluate(() => Array.from(document.activeElement.closest('tr').cells, (c) => c.innerText.trim()));
    if (cells[5].includes('Feasible') && cells[9] === 'SET') row = cells;
  }
  assert.ok(row, 'no SET of a feasible solution reached with Tab');
  await page.keyboard.press('Enter');
  await win.waitFor({ state: 'detached' });
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const ing = (await tableRows(page, 'RATION INGREDIENTS')).find((r) => r.Ingredient === row[0]);
  assert.equal(num(ing['Max %']), num(row[6]));
  // The focus is back where it was before F9.
  assert.deepEqual(await focused(page), { dialog: null, stage: true, name: `cell nut ${CP} min` });

  // Once more, now closed with Escape: the result is kept and the focus comes back.
  await impossibleByKeyboard(page, 95);
  await page.keyboard.press('Escape');
  await notFeasible(page).waitFor({ state: 'detached' });
  await waitText(page.locator('.status-bar'), 'Infeasible result kept.');
  assert.deepEqual(await focused(page), { dialog: null, stage: true, name: `cell nut ${CP} min` });
}, { size: [1366, 768] });

screenTest('a message box holds the keyboard, alone and over the not-feasible window', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const max = page.locator(`input[data-target="nut"][data-code="${CP}"][data-field="max"]`);
  // Enter and Escape each close the box; Tab stays on its one button, and a
  // typed key reaches nothing underneath; the focus comes back to the cell.
  for (const key of ['Enter', 'Escape']) {
    await max.focus();
    await page.keyboard.type('abc');
    await page.keyboard.press('Enter');
    const box = await messageBox(page);
    assert.equal(box.text, 'Enter a numeric value.');
    assert.deepEqual(await focused(page), { dialog: box.title, stage: false, name: 'OK' });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.deepEqual(await focused(page), { dialog: box.title, stage: false, name: 'OK' }, `Tab left the box (${key})`);
    await page.keyboard.type('9');
    await page.keyboard.press(key);
    await page.locator('.msg-text').waitFor({ state: 'detached' });
    assert.deepEqual(await focused(page), { dialog: null, stage: true, name: `cell nut ${CP} max` }, key);
    assert.equal(await max.inputValue(), '', `the refused text stays out of the cell (${key})`);
  }

  // A refusal while the window is open: its box comes over the window, holds
  // the keyboard and gives it back to the window's SET.
  await cpMin(page).focus();
  const win = await impossibleByKeyboard(page);
  await page.route('**/api/formulation/edit', (r) => r.fulfill({
    contentType: 'application/json', body: JSON.stringify({ ok: false, message: 'The limit cannot be set now.' }),
  }));
  const set = win.locator('[data-apply]').first();
  await set.focus();
  const name = (await focused(page)).name;
  await page.keyboard.press('Enter');
  const box = await messageBox(page);
  assert.equal(box.text, 'The limit cannot be set now.');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { dialog: box.title, stage: false, name: 'OK' });
  await page.keyboard.press('Escape');
  await page.locator('.msg-text').waitFor({ state: 'detached' });
  assert.deepEqual(await focused(page), { dialog: NOT_FEASIBLE, stage: false, name });
  await page.unroute('**/api/formulation/edit');
  // Escape now closes the window under it.
  await page.keyboard.press('Escape');
  await win.waitFor({ state: 'detached' });
  await waitText(page.locator('.status-bar'), 'Infeasible result kept.');
});

for (const size of SIZES) {
  screenTest(`the not-feasible window at ${size[0]}x${size[1]} shows every column`, async ({ page }) => {
    await openNewFormulation(page, 'Broiler Starter');
    await cpMin(page).focus();
    const win = await impossibleByKeyboard(page);
    await win.locator('table.sol').first().waitFor();
    const m = await win.evaluate((d) => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
      };
      return {
        window: { width: innerWidth, height: innerHeight },
        dialog: box(d),
        pane: box(d.querySelector('.sol-pane')),
        tables: Array.from(d.querySelectorAll('table.sol'), (t) => ({
          box: box(t),
          heads: Array.from(t.querySelectorAll('th'), (th) => ({
            text: th.textContent.trim(), width: th.getBoundingClientRect().width, cut: th.scrollWidth > th.clientWidth + 1,
          })),
          // Cut cells that do not tell their whole text in a tooltip.
          cut: Array.from(t.querySelectorAll('td'), (td) => td).filter((td) => td.scrollWidth > td.clientWidth + 1 && !td.title)
            .map((td) => `${td.textContent.trim()} (${td.scrollWidth} in ${td.clientWidth})`),
        })),
      };
    });
    const d = m.dialog;
    assert.ok(d.left >= 0 && d.top >= 0 && d.right <= m.window.width && d.bottom <= m.window.height,
      `the window is not all in view: ${JSON.stringify(m)}`);
    assert.ok(m.tables.length > 0);
    for (const t of m.tables) {
      assert.ok(t.box.right <= m.pane.right + 0.5, `a table runs out of its pane: ${JSON.stringify(t.box)} in ${JSON.stringify(m.pane)}`);
      assert.deepEqual(t.cut, [], 'cells cut off');
      for (const h of t.heads.filter((x) => x.text)) {
        assert.ok(!h.cut, `the heading ${h.text} is cut off`);
        // On the screen: a name keeps about ten letters, a number column its figures.
        assert.ok(h.width >= (h.text === 'Ingredient' ? 70 : 28), `${h.text} is ${h.width.toFixed(1)} px wide at ${size}`);
      }
    }
    assert.deepEqual(await layoutFaults(page), []);
  }, { size });

  screenTest(`the formulation screen at ${size[0]}x${size[1]} shows whole rows`, async ({ page }) => {
    await openNewFormulation(page, 'Broiler Starter');
    await page.getByRole('button', { name: 'FORMULATE' }).click();
    await waitText(page.locator('.status-bar'), 'Formulation completed.');
    await checkFit(page);
    // Scrolled to the top, the last row that shows ends at the total row (or
    // at the foot of the box), never cut by it.
    const tables = await page.evaluate(() => Array.from(document.querySelectorAll('#stage .tbl-wrap'), (w) => {
      const t = w.querySelector('table');
      const bottom = t.tFoot?.rows[0] ? t.tFoot.rows[0].cells[0].getBoundingClientRect().top : w.getBoundingClientRect().top + w.clientHeight *
        (w.getBoundingClientRect().height / w.offsetHeight);
      const rows = Array.from(t.tBodies[0].rows, (r) => r.getBoundingClientRect());
      const cut = rows.filter((r) => r.top < bottom - 0.5 && r.bottom > bottom + 0.5);
      return { rows: rows.length, cut: cut.length, overflow: w.scrollHeight > w.clientHeight };
    }));
    assert.equal(tables.length, 2);
    for (const t of tables) assert.equal(t.cut, 0, `a row is cut at the foot: ${JSON.stringify(tables)}`);
    assert.ok(tables.some((t) => t.overflow), 'no table is long enough to show the fit');
    // F9 is told on the button that it presses.
    const formulate = page.getByRole('button', { name: 'FORMULATE' });
    assert.match(await formulate.getAttribute('title'), /F9/);
    assert.equal((await formulate.locator('.key-hint').innerText()).trim(), 'F9');
  }, { size });
}

/** Enter in a cell, and the program's answer to the edit. @param {import('playwright-core').Page} page */
async function commit(page) {
  const answer = page.waitForResponse((r) => r.url().includes('/api/formulation/edit'));
  await page.keyboard.press('Enter');
  await answer;
}

screenTest('limits show four decimals at most and long numbers whole', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  const cases = [
    { field: 'max', typed: '6.7401471215', shown: '6.7401' },
    { field: 'max', typed: '1000000', shown: '1000000' },  // the largest limit taken
    { field: 'min', typed: '1234.56789', shown: '1234.5679' },
  ];
  for (const c of cases) {
    const cell = page.locator(`input[data-target="nut"][data-code="${CP}"][data-field="${c.field}"]`);
    await cell.focus();
    await page.keyboard.type(c.typed);
    await commit(page);
    await page.waitForFunction(([sel, v]) => document.querySelector(sel)?.value === v,
      [`input[data-target="nut"][data-code="${CP}"][data-field="${c.field}"]`, c.shown]);
    // Away from the cell, the whole number is in view.
    await page.locator('[data-set="rounding"]').focus();
    const fit = await cell.evaluate((e) => ({ scroll: e.scrollWidth, client: e.clientWidth, title: e.title }));
    assert.ok(fit.scroll <= fit.client, `${c.typed} is cut: ${JSON.stringify(fit)}`);
    if (c.shown !== c.typed) assert.equal(fit.title, c.typed, 'the whole value in the tooltip');
    await cell.focus();
    await page.keyboard.press('Delete');
    await commit(page);
  }
});

screenTest('the folder window opens at the folder in use and closes with Escape, as does the currency panel', async ({ page }) => {
  await atHome(page);
  const feedStore = await page.locator('[data-open="feedStore"]').getAttribute('title');
  assert.ok(feedStore, 'no Feed Store folder on Home');
  const button = page.locator('[data-folder="feedStore"]');
  await button.focus();
  await page.keyboard.press('Enter');
  const picker = page.getByRole('dialog').filter({ hasText: 'FEED STORE FOLDER' });
  await picker.waitFor();
  await page.waitForFunction((p) => document.querySelector('.path-box')?.value === p, feedStore);
  // The list by keyboard: up one folder, then the arrows choose a folder and Enter opens it.
  await picker.getByRole('button', { name: 'Up' }).focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction((p) => document.querySelector('.path-box')?.value !== p, feedStore);
  const parent = await picker.locator('.path-box').inputValue();
  await picker.locator('.picker-list').focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const rows = await picker.locator('.picker-row').allInnerTexts();
  const chosen = (await picker.locator('.picker-row.sel').innerText()).trim();
  assert.equal(chosen, rows[Math.min(1, rows.length - 1)].trim());
  await page.keyboard.press('Enter');
  await page.waitForFunction(([p, n]) => {
    const v = document.querySelector('.path-box')?.value || '';
    return v !== p && v.endsWith(n);
  }, [parent, chosen]);
  await page.keyboard.press('Tab');
  assert.equal((await focused(page)).dialog, 'FEED STORE FOLDER');
  await page.keyboard.press('Escape');
  await picker.waitFor({ state: 'detached' });
  assert.equal(await button.evaluate((b) => b === document.activeElement), true, 'the focus is not back on the folder button');

  await page.locator('[data-act="currency"]').click();
  const panel = page.getByRole('dialog').filter({ has: page.locator('.cur-list') });
  await panel.waitFor();
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
});

screenTest('Escape closes each dialog of Home and the focus comes back to its button', async ({ page }) => {
  await atHome(page);
  const cases = [
    { button: 'Plant List', dialog: 'PLANT LIST' },
    { button: 'Profile List', dialog: 'PROFILE LIST' },
    { button: 'Default Reset', dialog: 'DEFAULT RESET' },
    { button: 'Database', dialog: 'DATABASE PASSWORD' },
  ];
  for (const c of cases) {
    const button = page.getByRole('button', { name: c.button, exact: true });
    await button.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: c.dialog }) });
    await dialog.waitFor();
    assert.equal((await focused(page)).dialog, c.dialog, `${c.button}: the focus stayed behind`);
    for (let i = 0; i < 8; i++) await page.keyboard.press('Tab');
    assert.equal((await focused(page)).dialog, c.dialog, `${c.button}: Tab left the dialog`);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await button.evaluate((b) => b === document.activeElement), true, `${c.button}: the focus did not come back`);
  }
});

screenTest('a message that is showing is not opened a second time', async ({ page, problems }) => {
  await atHome(page);
  // Every ping goes unanswered, as when the program has gone away.
  await page.route('**/api/ping', (r) => r.abort());
  const boxes = page.getByRole('dialog').filter({ hasText: 'ZARN is not responding' });
  await boxes.first().waitFor();
  await page.waitForTimeout(11_000);
  assert.equal(await boxes.count(), 1);
  // The browser's own notes of the unanswered pings are this test's doing.
  const own = problems.filter((p) => /Failed to load resource/.test(p));
  problems.splice(0, problems.length, ...problems.filter((p) => !own.includes(p)));
});

screenTest('after logout the page stays quiet', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Logout', exact: true }).click();
  const ask = await messageBox(page);
  assert.equal(ask.text, 'Do you want to close ZARN?');
  await page.keyboard.press('Enter');
  await page.getByRole('dialog').filter({ hasText: ask.text }).waitFor({ state: 'detached' });
  // The starter data names no backup folder: go on without a backup.
  const next = await Promise.race([
    page.getByText('ZARN is closed').waitFor().then(() => 'closed'),
    messageBox(page).then((b) => b.text),
  ]);
  if (next !== 'closed') {
    assert.match(next, /Backup/);
    await page.getByRole('dialog').filter({ hasText: next }).getByRole('button', { name: 'Yes' }).click();
  }
  await page.getByText('ZARN is closed').waitFor({ timeout: WAIT });
  // Pings come every 5 seconds: wait out more than one.
  await page.waitForTimeout(7_000);
  assert.equal(await page.getByRole('dialog').count(), 0, await page.locator('#overlay-root').innerText());
});
