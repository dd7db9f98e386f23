// The formulation dashboard's tool windows and prints: every window opens from
// the TOOLS row on a formulated ration and shows the figures the dashboard
// shows, the shadow-price calculator and a GST box work, CLOSE and Escape come
// back; each print is built in the print frame, printed to PDF by Chromium and
// read back with pdftotext, and a picture of its first page is kept beside
// the screenshots.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before } from 'node:test';
import {
  answerBox, cardLines, checkFit, layoutFaults, messageBox, num, openNewFormulation, prepare, printed, screenTest,
  screenshotPrefix, tableRows, waitText,
} from './harness.mjs';

screenshotPrefix('tools');

before(() => prepare({ login: true }));

const shots = process.env.ZARN_SHOTS || '';

/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(shots, `tools-${name.replace(/ /g, '-')}.png`) });

/** Two figures agree to the decimals the coarser of them shows. */
function near(a, b, decimals, what) {
  assert.ok(a !== null && b !== null && Math.abs(a - b) <= 0.51 * 10 ** -decimals, `${what}: ${a} against ${b}`);
}

/** The texts of the foot row of the table in the card with the title. */
function footRow(page, title) {
  return page.evaluate((title) => {
    const card = Array.from(document.querySelectorAll('#stage section')).find((s) => s.querySelector('h3')?.textContent?.includes(title));
    return Array.from(card?.querySelectorAll('tfoot td') || []).map((td) => td.innerText.trim());
  }, title);
}

/** What the dashboard shows of the ration: IR by ingredient name, nutrient values, totals. */
async function dashboard(page) {
  const ings = Object.fromEntries((await tableRows(page, 'RATION INGREDIENTS')).map((r) => [r.Ingredient, num(r['IR %'])]));
  const nuts = Object.fromEntries((await tableRows(page, 'RATION NUTRITION')).map((r) => [r.Nutrient, num(r.Value)]));
  const costing = Object.fromEntries(await cardLines(page, 'COSTING'));
  const foot = await page.locator('[data-role="ingFoot"] td').allInnerTexts();
  return { ings, nuts, material: num(costing['Material cost / bag']), totalIR: num(foot[2]) };
}

/** Opens a tool window from the TOOLS row and waits for its title. */
async function openTool(page, button, title) {
  await page.locator('.tools-row').getByRole('button', { name: button, exact: true }).click();
  await page.locator('.band h1').filter({ hasText: new RegExp(`^${title}$`) }).waitFor();
}

/** Back on the dashboard, as the user sees it. */
async function atDashboard(page) {
  await page.locator('.tools-row').waitFor();
  await waitText(page.locator('.status-bar'), (t) => t.length > 0);
}

/** The dashboard's row of the ingredient with exactly that name. */
function ingRow(page, name) {
  return page.locator('tbody[data-role="ings"] tr').filter({ has: page.locator('td.name', { hasText: new RegExp(`^${name}$`) }) });
}

/** Waits until an entry holds the value. */
async function waitValue(loc, want) {
  const deadline = Date.now() + 60_000;
  while ((await loc.inputValue()) !== want) {
    if (Date.now() > deadline) assert.fail(`waited for the value ${want}, the entry holds ${await loc.inputValue()}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Money as the prints write it: two decimals with thousands commas. */
const money = (v) => v.toFixed(2).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

screenTest('a window the program refuses says why and leaves the dashboard in place', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.locator('.tools-row').getByRole('button', { name: 'SHADOW PRICES' }).click();
  const box = await messageBox(page);
  assert.equal(box.text, 'Shadow Prices are not Available');
  await answerBox(page);
  await atDashboard(page);
  assert.match(await page.locator('.band h1').innerText(), /^FORMULATION · /);

  // PRINT before the ration is formulated: nothing to print yet.
  await page.locator('.tools-row').getByRole('button', { name: 'PRINT' }).click();
  const note = await messageBox(page);
  assert.match(note.text, /formulate the ration first/);
  assert.match(note.text, /99\.95 and 100\.15/);
  await snap(page, 'print before formulate');
  await answerBox(page);
  assert.equal(await page.locator('#print-frame').count(), 0, 'a print frame was made');
});

screenTest('the tool windows show the formulated ration, calculate, take a GST box, and print', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const first = await dashboard(page);
  // Hold maize below its first rate and formulate again: the previous ration is the first one.
  const maize = Object.keys(first.ings).find((n) => /maize/i.test(n));
  assert.ok(maize && first.ings[maize] > 20, 'the ration has maize: ' + JSON.stringify(first.ings));
  const cap = Math.floor(first.ings[maize]) - 5;
  const maxCell = ingRow(page, maize).locator('input[data-field="max"]');
  await maxCell.fill(String(cap));
  await maxCell.press('Enter');
  await waitValue(maxCell, String(cap));
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(ingRow(page, maize), `${cap}.000`);
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const d = await dashboard(page);
  near(d.ings[maize], cap, 3, 'maize held at its new maximum');
  await snap(page, 'dashboard');

  // COSTING: the material cost is the dashboard's; Escape goes back.
  await openTool(page, 'COSTING', 'COSTING');
  const lines = await tableRows(page, 'COST PER BAG');
  const material = lines.find((r) => r['Cost item'] === 'Material Cost');
  near(num(material[Object.keys(material).find((k) => k.startsWith('Amount'))]), d.material, 2, 'costing: material cost');
  assert.ok((await tableRows(page, 'COST PER BAG')).some((r) => r['Cost item'] === 'Salaries & Wages'));
  assert.match(await page.locator('.margin-tile').innerText(), /Net Margin \/ Bag/);
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'costing');
  await page.keyboard.press('Escape');
  await atDashboard(page);

  // PREVIOUS: old is the first formulation, new the second.
  await openTool(page, 'PREVIOUS', 'PREVIOUS RATION');
  const prev = Object.fromEntries((await tableRows(page, 'OLD AND NEW')).map((r) => [r.Ingredient, r]));
  near(num(prev[maize]['Old IR %']), first.ings[maize], 3, 'previous: old maize');
  near(num(prev[maize]['New IR %']), d.ings[maize], 3, 'previous: new maize');
  assert.match(prev[maize].Change, /^▼ /);
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'previous');
  await page.getByRole('button', { name: 'CLOSE' }).click();
  await atDashboard(page);

  // MATRIX: the ration row holds the IR total and the nutrient values of the dashboard.
  await openTool(page, 'MATRIX', 'MATRIX');
  const heads = await page.locator('table.matrix thead th').allInnerTexts();
  const foot = await footRow(page, 'INGREDIENTS × NUTRIENTS');
  near(num(foot[2]), d.totalIR, 3, 'matrix: IR total');
  const cp = heads.findIndex((h) => h.trim().toUpperCase() === 'CP');
  assert.ok(cp > 2, 'the matrix has CP: ' + heads.join('|'));
  near(num(foot[cp]), d.nuts.CP, 3, 'matrix: CP of the ration');
  await snap(page, 'matrix');
  await page.keyboard.press('Escape');
  await atDashboard(page);

  // PROFILE: every nutrient, CP as on the dashboard; its print carries the same.
  await openTool(page, 'PROFILE', 'COMPLETE PROFILE');
  const profile = await page.locator('.profile-cols tbody tr').evaluateAll((trs) => trs.map((tr) => Array.from(tr.cells).map((c) => c.innerText.trim())));
  const cpRow = profile.find((r) => r[1] === 'CP');
  near(num(cpRow[2]), d.nuts.CP, 3, 'profile: CP');
  assert.ok(profile.length >= Object.keys(d.nuts).length, 'the profile lists at least the formulation\'s nutrients');
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'profile');
  const pp = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click(), 'profile');
  assert.match(pp.title, /^Broiler Starter.* - Complete Profile$/);
  assert.match(pp.text, /COMPLETE PROFILE/);
  assert.match(pp.text, new RegExp(`CP\\s+${d.nuts.CP.toFixed(3).replace('.', '\\.')}`));
  assert.match(pp.text, /TOTAL\s+100\.000\s+2,000\.00/);
  assert.equal(pp.pages, 1);
  await page.keyboard.press('Escape');
  await atDashboard(page);

  // SHADOW PRICES: maize is held at its maximum; one more percent saves money.
  await openTool(page, 'SHADOW PRICES', 'SHADOW PRICES');
  const maxRows = await tableRows(page, 'MAX ROWS');
  const held = maxRows.findIndex((r) => r.Ingredient === maize);
  assert.ok(held >= 0, 'maize is among the max rows: ' + JSON.stringify(maxRows));
  near(num(maxRows[held]['Limit %']), cap, 4, 'shadow: the limit of maize');
  const cost = num(await page.locator('[data-role="cost"]').innerText());
  near(cost, d.material, 2, 'shadow: material cost');
  await page.locator('.sh-max tbody tr').nth(held).click();
  const box = page.locator('[data-calc="value"]');
  assert.equal(await box.inputValue(), maxRows[held]['Limit %']);
  await box.fill(String(cap + 1));
  await page.getByRole('button', { name: 'CALCULATE' }).click();
  await page.locator('.calc-out.down').waitFor();
  const old = num(await page.locator('[data-role="old"]').innerText());
  const now = num(await page.locator('[data-role="new"]').innerText());
  const diff = num(await page.locator('[data-role="diff"]').innerText());
  near(old, d.material, 2, 'calculator: old cost per bag');
  assert.ok(now < old, `one more percent of maize is cheaper: ${old} → ${now}`);
  near(diff, -num(maxRows[held]['Saving / bag per 1 %']), 4, 'calculator: the difference is the saving of 1 %');
  assert.match(await page.locator('[data-role="diff"]').innerText(), /▼/);
  // A blank value gives no figures, only the hint.
  await box.fill('');
  await page.getByRole('button', { name: 'CALCULATE' }).click();
  await waitText(page.locator('[data-role="note"]'), 'Type a new limit');
  await box.fill(String(cap + 1));
  await box.press('Enter');
  await page.locator('.calc-out.down').waitFor();
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'shadow');
  const sp = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click(), 'shadow');
  assert.match(sp.text, /SHADOW PRICES/);
  assert.match(sp.text, /HELD AT THEIR MAXIMUM \(saving per bag for each 1 % more\)/);
  assert.ok(sp.text.includes(maxRows[held]['Saving / bag per 1 %']), 'the print has the saving of maize');
  assert.ok(sp.text.includes(await page.locator('[data-role="cost"]').innerText()), 'the print has the cost per bag');
  await page.getByRole('button', { name: 'CLOSE' }).click();
  await atDashboard(page);

  // GST: the IR total as on the dashboard; freight is taken, letters are not.
  await openTool(page, 'GST', 'GST');
  const gstFoot = await footRow(page, 'RATES WITHOUT AND WITH GST');
  near(num(gstFoot[2]), d.totalIR, 3, 'GST: IR total');
  const freight = page.locator('[data-gst="freight"]');
  const net = page.locator('[data-role="netWO"]');
  const before = num(await net.innerText());
  // Without its own freight the plant's carriage outward stands in.
  const oldFreight = num(await freight.inputValue()) ?? 0;
  await freight.fill('25');
  await freight.press('Enter');
  await page.waitForFunction(() => /** @type {HTMLInputElement} */ (document.querySelector('[data-gst="freight"]'))?.value === '25.000');
  near(num(await net.innerText()), before + oldFreight - 25, 3, 'the net price without GST follows the freight');
  await page.locator('[data-gst="freight"]').fill('abc');
  await page.locator('[data-gst="freight"]').press('Enter');
  await page.locator('.toast').filter({ hasText: 'Please type a number' }).waitFor();
  assert.equal(await page.locator('[data-gst="freight"]').inputValue(), '25.000', 'the old value came back');
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'gst');
  const gp = await printed(page, () => page.getByRole('button', { name: 'PRINT' }).click(), 'gst');
  assert.match(gp.text, /GST SHEET/);
  assert.match(gp.text, /Freight\s+25\.00/);
  assert.match(gp.text, /TOTAL\s+100\.000\s+2,000\.00/);
  await page.getByRole('button', { name: 'CLOSE' }).click();
  await atDashboard(page);

  // The dashboard's PRINT: the choice, then each form with the dashboard's figures.
  const forms = [
    { area: 'Production', ticks: ['Inclusion rates %'], want: [/PRODUCTION SHEET/, new RegExp(`${maize}\\s+${cap}\\.0(00)?\\s`), /TOTAL\s+100\.000\s+2,000\.00/] },
    { area: 'Costing', ticks: ['Costing table'], want: [/COSTING SHEET/, new RegExp(money(d.material).replace('.', '\\.')), /Net Margin per Bag/] },
    { area: 'Nutrition', ticks: ['Nutrient limits'], want: [/NUTRITION SHEET/, new RegExp(`CP\\s+${d.nuts.CP.toFixed(3).replace('.', '\\.')}`)] },
  ];
  for (const f of forms) {
    const doc = await printed(page, async () => {
      await page.locator('.tools-row').getByRole('button', { name: 'PRINT' }).click();
      const dlg = page.getByRole('dialog').filter({ hasText: 'PRINT FORMULATION' });
      await dlg.waitFor();
      await dlg.locator('.area-pick').filter({ hasText: new RegExp(`^\\s*${f.area}\\s*$`) }).click();
      for (const t of f.ticks) await dlg.getByLabel(t).first().check();
      if (f.area === 'Costing') await snap(page, 'print choice');
      await dlg.getByRole('button', { name: 'PRINT' }).click();
      await dlg.waitFor({ state: 'detached' });
    }, f.area.toLowerCase());
    for (const w of f.want) assert.match(doc.text, w, `${f.area}: ${w}`);
    assert.match(doc.title, new RegExp(` - ${f.area}$`));
    assert.equal(doc.pages, 1, `${f.area} prints on one page`);
  }
  // The choice is kept: the dialog opens on the last form.
  await page.locator('.tools-row').getByRole('button', { name: 'PRINT' }).click();
  const dlg = page.getByRole('dialog').filter({ hasText: 'PRINT FORMULATION' });
  assert.equal(await dlg.locator('.print-area.on .area-pick').innerText(), 'Nutrition');
  await page.keyboard.press('Escape');
  await dlg.waitFor({ state: 'detached' });
  await atDashboard(page);
}, { size: [1920, 1080] });

screenTest('printing a ration formulated again after it was saved names the saved file first', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  await page.getByRole('button', { name: 'SAVE', exact: true }).click();
  // Two questions follow each other: not the model's current ration, without its limits.
  for (const text of ['current ration of its formula model', 'limits of this formulation']) {
    const q = page.getByRole('dialog').filter({ hasText: text });
    await q.getByRole('button', { name: 'No', exact: true }).click();
    await q.waitFor({ state: 'detached' });
  }
  const status = await waitText(page.locator('.status-bar'), 'Ration saved as ');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  await page.locator('.tools-row').getByRole('button', { name: 'PRINT' }).click();
  const box = await messageBox(page);
  assert.equal(box.title, 'PRINT');
  const file = /the saved file "([^"]+)"/.exec(box.text)?.[1];
  assert.ok(file, 'the message names the file: ' + box.text);
  assert.ok(status.replace(/\s+/g, ' ').includes(file.replace(/\s+/g, ' ').replace(/\.xlsx$/, '')), `"${file}" is the file of "${status}"`);
  await snap(page, 'print reformulated');
  await answerBox(page, 'Cancel');
  assert.equal(await page.getByRole('dialog').count(), 0, 'Cancel prints nothing');
});

screenTest('the dashboard with its TOOLS row fits a small window', async ({ page }) => {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
  await openTool(page, 'SHADOW PRICES', 'SHADOW PRICES');
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'shadow small');
  await page.keyboard.press('Escape');
  await atDashboard(page);
}, { size: [1280, 760] });
