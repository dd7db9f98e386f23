// The price-list and nutrient-ratio screens against the formulation they feed:
// a price typed on the price screen is the rate the next formulation costs,
// and a ratio added on the ratio screen binds the next optimum. Both screens
// are reached from Home and from the dashboard's RATES and RATIOS buttons, and
// are looked at in both window sizes.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before } from 'node:test';
import {
  SIZES, answerBox, apiCall, atHome, cardLines, checkFit, layoutFaults, messageBox, num, openNewFormulation, prepare, screenTest,
  screenshotPrefix, tableRows, waitText,
} from './harness.mjs';

screenshotPrefix('lists');

before(() => prepare({ login: true }));

const shots = process.env.ZARN_SHOTS || '';
/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(shots, `lists-${name.replace(/ /g, '-')}.png`) });

const MODEL = 'Broiler Starter';

/** Formulates and waits for the result. */
async function formulate(page) {
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), /Formulation completed\./);
}

/** What the dashboard shows of one ingredient, and the material cost. */
async function ration(page, ingredient) {
  const row = (await tableRows(page, 'RATION INGREDIENTS')).find((r) => r.Ingredient === ingredient);
  assert.ok(row, `${ingredient} is in the ration's table`);
  const costing = Object.fromEntries(await cardLines(page, 'COSTING'));
  return { ir: num(row['IR %']), kg: num(row.Kg), rate: num(row.Rate), material: num(costing['Material cost / bag']) };
}

/** The nutrient rows of the dashboard by name. */
async function nutrients(page) {
  return Object.fromEntries((await tableRows(page, 'RATION NUTRITION')).map((r) => [r.Nutrient, r]));
}

/** The entry of the price screen for an ingredient's field. */
function priceCell(page, name, field) {
  return page.locator('table.prices tr').filter({ has: page.locator('td.name', { hasText: new RegExp(`^${name}$`) }) })
    .locator(`input[data-field="${field}"]`);
}

/** Types over a cell and leaves it with Enter. */
async function typeInto(page, loc, text) {
  await loc.click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** Waits until an entry holds the value. */
async function waitValue(loc, want) {
  const deadline = Date.now() + 60_000;
  while ((await loc.inputValue()) !== want) {
    if (Date.now() > deadline) assert.fail(`waited for the value ${want}, the entry holds ${await loc.inputValue()}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

screenTest('a price typed on the price screen is the rate of the next optimum', async ({ page }) => {
  await openNewFormulation(page, MODEL);
  await formulate(page);
  const before = await ration(page, 'Maize');
  assert.ok(before.ir > 0 && before.kg > 0, 'Maize is in the starter ration');

  // RATES opens the price screen on the list in use.
  await page.getByRole('button', { name: 'RATES', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'INGREDIENT PRICES' }).waitFor();
  await waitText(page.locator('.pl-row.sel'), 'IN USE');
  const inc = priceCell(page, 'Maize', 'inc');
  assert.equal(num(await inc.inputValue()), before.rate, 'the price screen shows the rate the dashboard used');
  const raised = Math.round(before.rate * 1.3 * 100) / 100;
  await typeInto(page, inc, String(raised).replace('.', ','));
  const maizeRow = page.locator('table.prices tr').filter({ has: page.locator('td.name', { hasText: /^Maize$/ }) });
  await waitText(maizeRow.locator('td.wo'), (t) => num(t) === raised);
  assert.equal(await inc.inputValue(), String(raised), 'the price as stored, with a decimal point');
  assert.match(await maizeRow.locator('td.date').innerText(), /^\d{4}-\d{2}-\d{2}$/, 'the price is dated');
  await snap(page, 'prices from the dashboard');

  // Back on the dashboard the rate is read again and the next optimum costs it.
  await page.getByRole('button', { name: 'BACK TO FORMULATION' }).click();
  await page.locator('.tools-row').waitFor();
  await waitText(page.locator('tbody[data-role="ings"]'), (t) => t.includes('Maize'));
  assert.equal((await ration(page, 'Maize')).rate, raised, 'the dashboard took the new rate');
  await formulate(page);
  const after = await ration(page, 'Maize');
  // At the old inclusions the bag costs at most the old cost plus the rise on
  // the maize it held; the new optimum is no dearer than that, and dearer than
  // before since maize is the only grain.
  const bound = before.material + (raised - before.rate) * before.kg;
  assert.ok(after.material > before.material, `material cost ${after.material} after ${before.material}`);
  assert.ok(after.material <= bound + 0.01, `material cost ${after.material} above ${bound}`);
  assert.ok(after.ir <= before.ir + 0.0001, `Maize IR ${after.ir} % after ${before.ir} %: a dearer ingredient is not used more`);
});

screenTest('price lists: a new list is named, marked, copied and deleted; GST gives the rate without it', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Ingredient Prices', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'INGREDIENT PRICES' }).waitFor();
  await page.locator('.pl-row.new').click();
  await waitText(page.locator('[data-role="table"]'), 'Type a name for the new price list');
  await checkFit(page);
  await snap(page, 'prices new list');

  await page.locator('[data-role="list-name"]').fill('Jan Quotes');
  await page.getByRole('button', { name: 'NAME', exact: true }).click();
  await waitText(page.locator('.pl-row.sel'), 'Jan Quotes');
  assert.equal(await page.locator('.pl-row.new').count(), 1, 'a place for the next new list follows');

  // A price with GST: 117 at 17 % is 100 without it.
  await typeInto(page, priceCell(page, 'Soya Oil', 'gst'), '17');
  await typeInto(page, priceCell(page, 'Soya Oil', 'inc'), '117');
  const oil = page.locator('table.prices tr').filter({ has: page.locator('td.name', { hasText: /^Soya Oil$/ }) });
  await waitText(oil.locator('td.wo'), '100.00');

  // Bad input is refused with the program's message and the stored value comes back.
  await typeInto(page, priceCell(page, 'Soya Oil', 'gst'), 'abc');
  assert.equal((await messageBox(page)).text, 'Only Numbers Allowed');
  await answerBox(page);
  await waitValue(priceCell(page, 'Soya Oil', 'gst'), '17');

  // No GST: the GST cells close and the price is the rate.
  await page.getByLabel('No GST').check();
  await waitText(page.locator('.pl-row.sel'), 'NO GST');
  assert.equal(await priceCell(page, 'Soya Oil', 'gst').isDisabled(), true);
  await waitText(oil.locator('td.wo'), '117.00');

  // The list in use changes, and Home's price list with it.
  await page.getByRole('button', { name: 'SET IN USE' }).click();
  await waitText(page.locator('.band .sub'), 'Price list in use: Jan Quotes');
  await waitText(page.locator('.pl-row.sel'), 'IN USE');
  await page.locator('.pl-row').filter({ hasText: 'Nov 2020 Market' }).click();
  await page.getByRole('button', { name: 'SET IN USE' }).click();
  await waitText(page.locator('.band .sub'), 'Price list in use: Nov 2020 Market');
  await page.locator('.pl-row').filter({ hasText: 'Jan Quotes' }).click();

  await page.getByRole('button', { name: 'COPY' }).click();
  await waitText(page.locator('.pl-row.sel'), 'Jan Quotes COPY');
  assert.equal(num(await priceCell(page, 'Soya Oil', 'inc').inputValue()), 117, 'the copy has the prices');

  // The comparison shows every list side by side.
  await page.locator('[data-tab="compare"]').click();
  await page.locator('table.compare').waitFor();
  const cmp = (await tableRows(page, 'ALL PRICE LISTS')).find((r) => r.Ingredient === 'Soya Oil');
  assert.ok(cmp, 'Soya Oil is compared');
  assert.equal(num(cmp['Jan Quotes']), 117);
  assert.equal(num(cmp['Jan Quotes COPY']), 117);
  assert.ok(num(cmp['Nov 2020 Market']) > 0);
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'prices compare');
  await page.locator('[data-tab="prices"]').click();

  // The list in use cannot be deleted; another one goes after a question.
  await page.getByRole('button', { name: 'DELETE' }).click();
  assert.match((await messageBox(page)).text, /Delete the price list "Jan Quotes COPY"/);
  await answerBox(page, 'Yes');
  await page.locator('.pl-row', { hasText: 'Jan Quotes COPY' }).waitFor({ state: 'detached' });
  await page.locator('.pl-row').filter({ hasText: 'Nov 2020 Market' }).click();
  assert.equal(await page.getByRole('button', { name: 'DELETE' }).isDisabled(), true, 'the list in use has no DELETE');

  await page.getByRole('button', { name: 'HOME' }).click();
  await atHome(page);
});

screenTest('the price-list print prints the chosen rows', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Ingredient Prices', exact: true }).click();
  await waitText(page.locator('.pl-row.sel'), 'Nov 2020 Market');
  await page.evaluate(() => document.getElementById('print-frame')?.remove());
  await page.getByRole('button', { name: 'PRINT' }).click();
  const dlg = page.getByRole('dialog').filter({ hasText: 'PRINT PRICE LIST' });
  await dlg.getByLabel('Ingredients selected for formulation only').check();
  await dlg.getByRole('button', { name: 'PRINT', exact: true }).click();
  await page.locator('#print-frame[data-ready="1"]').waitFor({ state: 'attached' });
  const doc = await page.evaluate(() => {
    const d = /** @type {HTMLIFrameElement} */ (document.getElementById('print-frame')).contentDocument;
    return { title: d.title, text: d.body.innerText };
  });
  assert.equal(doc.title, 'Price List Nov 2020 Market');
  assert.match(doc.text, /Ingredients selected for formulation only/);
  assert.match(doc.text, /Maize/, 'an ingredient of the models is printed');
  // The program keeps the option for the next print.
  await page.getByRole('button', { name: 'PRINT' }).click();
  assert.equal(await dlg.getByLabel('Ingredients selected for formulation only').isChecked(), true);
  await dlg.getByRole('button', { name: 'CANCEL' }).click();
});

screenTest('a ratio added on the ratio screen binds the next optimum', async ({ page }) => {
  await openNewFormulation(page, MODEL);
  await formulate(page);
  const was = await nutrients(page);
  const ratioBefore = num(was.Ca.Value) / num(was['Av. P'].Value);
  const factor = Math.ceil((ratioBefore + 0.3) * 10) / 10;

  await page.getByRole('button', { name: 'RATIOS', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'NUTRIENT RATIOS' }).waitFor();
  await waitText(page.locator('.pl-row.sel'), MODEL);
  await waitText(page.locator('[data-role="rows"]'), 'has no ratios');
  await page.getByRole('button', { name: 'ADD RATIO' }).click();
  await page.locator('select[data-field="dependent"][data-i="0"]').selectOption('Ca');
  await page.locator('select[data-field="relation"][data-i="0"]').selectOption('1');
  await page.locator('select[data-field="source"][data-i="0"]').selectOption('Av. P');
  await typeInto(page, page.locator('input[data-field="factor"][data-i="0"]'), String(factor));
  await waitText(page.locator('td.eq'), `Ca ≥ ${factor} × Av. P`);
  await page.getByRole('button', { name: 'SAVE' }).click();
  await waitText(page.locator('.toast'), 'Ratios saved: 1 in use.');
  await waitText(page.locator('[data-role="count"]'), '1 ratio, 1 in use');
  await checkFit(page);
  assert.deepEqual(await layoutFaults(page), []);
  await snap(page, 'ratios from the dashboard');

  await page.getByRole('button', { name: 'BACK TO FORMULATION' }).click();
  await page.locator('.tools-row').waitFor();
  // The dashboard read the ratios again: the ratio column shows on Ca.
  await waitText(page.locator('tbody[data-role="nuts"]'), (t) => t.includes('=>') || t.includes('actual'));
  await formulate(page);
  const now = await nutrients(page);
  assert.ok(now.Ca.Ratio.length > 0, `the ratio column shows on Ca: ${JSON.stringify(now.Ca)}`);
  const actual = num(now.Ca.Value) / num(now['Av. P'].Value);
  assert.ok(actual >= factor - 0.001, `Ca / Av. P = ${actual} against at least ${factor} (before ${ratioBefore})`);
});

screenTest('ratios: a bad factor is refused, a change is asked about, the copy reaches another model', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Nutrient Ratios', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'NUTRIENT RATIOS' }).waitFor();
  await page.locator('.pl-row').filter({ hasText: MODEL }).click();
  await waitText(page.locator('[data-role="count"]'), '1 ratio, 1 in use');

  await typeInto(page, page.locator('input[data-field="factor"][data-i="0"]'), 'x1');
  await page.getByRole('button', { name: 'SAVE' }).click();
  assert.equal((await messageBox(page)).text, 'Only Numbers Allowed');
  await answerBox(page);

  // Leaving a changed model asks first; Discard brings back what is stored.
  await page.locator('.pl-row').filter({ hasText: 'Broiler Grower' }).click();
  assert.match((await messageBox(page)).text, /have changed/);
  await answerBox(page, 'Discard');
  await waitText(page.locator('.pl-row.sel'), 'Broiler Grower');
  await page.locator('.pl-row').filter({ hasText: MODEL }).click();
  assert.notEqual(await page.locator('input[data-field="factor"][data-i="0"]').inputValue(), 'x1');

  await page.getByRole('button', { name: 'COPY TO…' }).click();
  const dlg = page.getByRole('dialog').filter({ hasText: 'COPY RATIOS' });
  await dlg.getByLabel(/Broiler Grower/).check();
  await dlg.getByRole('button', { name: 'COPY', exact: true }).click();
  await waitText(page.locator('.toast').last(), '1 ratio copied to Broiler Grower, 1 in use.');
  await page.locator('.pl-row').filter({ hasText: 'Broiler Grower' }).click();
  await waitText(page.locator('td.eq'), /^Ca ≥ [\d.]+ × Av\. P$/);

  // A row taken out and saved leaves the model without ratios.
  await page.locator('[data-act="remove"][data-i="0"]').click();
  await page.getByRole('button', { name: 'SAVE' }).click();
  await waitText(page.locator('[data-role="rows"]'), 'has no ratios');
  await page.getByRole('button', { name: 'HOME' }).click();
  await atHome(page);
}, { before: () => apiCall('ratios/save', { slot: 1, ratios: [{ use: true, dependent: 'Ca', relation: 1, source: 'Av. P', factor: '2.2' }] }) });

/** The cost cell of a caption on the models screen. */
function costCell(page, caption) {
  return page.locator('table.cost-profile tr').filter({ has: page.locator('td.cap', { hasText: caption }) }).locator('input');
}

/** The text of a total row of the cost profile. */
async function costTotal(page, label) {
  const row = page.locator('table.cost-profile tr.total').filter({ hasText: label });
  return num((await row.locator('td').last().innerText()));
}

screenTest('formula models: a cost figure typed is the overhead of the next formulation; a model is added, rated, copied and deleted', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Formula Models', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'FORMULA MODELS' }).waitFor();
  await waitText(page.locator('[data-role="cost-title"]'), `COST PROFILE · ${MODEL}`);
  const foh = await costTotal(page, 'Total Factory Overheads');
  const admin = await costTotal(page, 'Total Admin');
  const electricity = num(await costCell(page, '1.02 Electricity Cost').inputValue());
  await typeInto(page, costCell(page, '1.02 Electricity Cost'), String(electricity + 10));
  await waitText(page.locator('table.cost-profile tr.total').first(), (t) => num(t) === foh + 10);
  assert.equal(await costTotal(page, 'Overheads per bag'), foh + 10 + admin);

  // The plant's default is apart from the model's figures.
  await page.locator('[data-view="default"]').click();
  await waitText(page.locator('[data-role="cost-title"]'), 'DEFAULT COST PROFILE');
  assert.equal(await page.getByRole('button', { name: 'USE DEFAULT' }).isDisabled(), true);
  await page.locator('[data-view="model"]').click();
  await waitText(page.locator('[data-role="cost-title"]'), MODEL);

  // A new model in the free row, with a code and a dated market rate.
  const count = num(await page.locator('[data-role="count"]').innerText());
  const fresh = page.locator('tr.new-model');
  await fresh.locator('[data-field="code"]').fill('LM-01');
  await fresh.locator('[data-field="name"]').fill('Layer Mash');
  await fresh.locator('[data-field="name"]').press('Enter');
  await waitText(page.locator('[data-role="count"]'), `${count + 1} models`);
  const row = page.locator('table.models-lib tr.pickable').filter({ has: page.locator('input[value="Layer Mash"]') });
  assert.equal(await row.locator('[data-field="code"]').inputValue(), 'LM-01');
  await typeInto(page, row.locator('[data-field="rate"]'), '3900');
  await waitText(row.locator('td.date'), (t) => t.trim() !== '');
  await snap(page, 'models');
  assert.deepEqual(await layoutFaults(page), []);

  await row.locator('td.code').click();
  await waitText(page.locator('[data-role="cost-title"]'), 'Layer Mash');
  await page.getByRole('button', { name: 'COPY', exact: true }).click();
  await waitText(page.locator('[data-role="count"]'), `${count + 2} models`);
  await waitText(page.locator('[data-role="cost-title"]'), 'Layer Mash');
  await page.getByRole('button', { name: 'DELETE' }).click();
  await answerBox(page, 'Yes');
  await waitText(page.locator('[data-role="count"]'), `${count + 1} models`);
  await page.getByRole('button', { name: 'HOME' }).click();

  // The dashboard's overheads follow the model's new figure.
  await openNewFormulation(page, MODEL);
  const costing = Object.fromEntries(await cardLines(page, 'COSTING'));
  assert.equal(num(costing['Overheads / bag']), foh + 10 + admin);
});

screenTest('plant and profile lists over Home: add, make active, delete', async ({ page }) => {
  await atHome(page);
  const ws = page.locator('.workspace');
  const profileWas = await ws.locator('.ws-row').filter({ hasText: 'ACTIVE PROFILE' }).locator('.v').innerText();

  await page.getByRole('button', { name: 'Plant List', exact: true }).click();
  const plants = page.getByRole('dialog').filter({ hasText: 'PLANT LIST' });
  await waitText(plants.locator('.pl-row.sel'), 'IN USE');
  assert.equal(await plants.getByRole('button', { name: 'DELETE' }).isDisabled(), true, 'the plant in use cannot be deleted');
  await plants.locator('.pl-row.new').click();
  await plants.locator('[data-role="slot-name"]').fill('Multan Mill');
  await plants.getByRole('button', { name: 'ADD' }).click();
  await waitText(plants.locator('.pl-row.sel'), 'Multan Mill');
  await waitText(plants.locator('[data-role="count"]'), '2 plants');
  await snap(page, 'plant list');
  assert.deepEqual(await layoutFaults(page), []);
  await plants.getByRole('button', { name: 'DELETE' }).click();
  await answerBox(page, 'Yes');
  await waitText(plants.locator('[data-role="count"]'), '1 plant');
  await plants.getByRole('button', { name: 'CLOSE' }).click();
  await atHome(page);

  await page.getByRole('button', { name: 'Profile List', exact: true }).click();
  const profiles = page.getByRole('dialog').filter({ hasText: 'PROFILE LIST' });
  await profiles.locator('.pl-row.new').click();
  await profiles.locator('[data-role="slot-name"]').fill('Lab Copy');
  await profiles.locator('[data-role="slot-name"]').press('Enter');
  await waitText(profiles.locator('.pl-row.sel'), 'Lab Copy');
  await profiles.getByRole('button', { name: 'PASTE ACTIVE' }).click();
  await answerBox(page, 'Yes');
  await profiles.getByRole('button', { name: 'MAKE ACTIVE' }).click();
  await waitText(profiles.locator('.pl-row.sel'), 'ACTIVE');
  await profiles.getByRole('button', { name: 'CLOSE' }).click();
  await waitText(ws.locator('.ws-row').filter({ hasText: 'ACTIVE PROFILE' }).locator('.v'), 'Lab Copy');

  // Back to the first profile; the copy goes.
  await page.getByRole('button', { name: 'Profile List', exact: true }).click();
  await profiles.locator('.pl-row').filter({ hasText: profileWas }).click();
  await profiles.getByRole('button', { name: 'MAKE ACTIVE' }).click();
  await profiles.locator('.pl-row').filter({ hasText: 'Lab Copy' }).click();
  await profiles.getByRole('button', { name: 'DELETE' }).click();
  await answerBox(page, 'Yes');
  await profiles.locator('.pl-row').filter({ hasText: 'Lab Copy' }).waitFor({ state: 'detached' });
  await profiles.getByRole('button', { name: 'CLOSE' }).click();
  await waitText(ws.locator('.ws-row').filter({ hasText: 'ACTIVE PROFILE' }).locator('.v'), profileWas);
});

screenTest('ingredients selection: a ticked ingredient is in the next New Formulation; the filters narrow the blocks', async ({ page }) => {
  await atHome(page);
  await page.getByRole('button', { name: 'Ingredients Selection', exact: true }).click();
  await page.locator('.band h1').filter({ hasText: 'INGREDIENTS SELECTION' }).waitFor();
  await waitText(page.locator('.pl-row.sel'), MODEL);
  const count = page.locator('[data-role="count"]');
  const before = num((await waitText(count, 'selected of')).split(' ')[0]);
  const wheat = page.locator('.sel-item').filter({ hasText: /^\s*2\s*Wheat\s*$/ }).locator('input');
  assert.equal(await wheat.isChecked(), false, 'Wheat is not in the starter selection');
  await wheat.check();
  await waitText(count, `${before + 1} selected of`);
  await waitText(page.locator('.pl-row.sel'), String(before + 1));

  await page.locator('[data-role="search"]').fill('wheat');
  const names = await page.locator('.sel-item .n').allInnerTexts();
  assert.ok(names.length > 0 && names.every((n) => /wheat/i.test(n)), `search: ${names.join(', ')}`);
  await page.locator('[data-role="search"]').fill('');
  await page.getByLabel('Selected only').check();
  assert.equal(await page.locator('.sel-item').count(), before + 1);
  await snap(page, 'selection');
  assert.deepEqual(await layoutFaults(page), []);
  await page.getByRole('button', { name: 'HOME' }).click();

  await openNewFormulation(page, MODEL);
  const ings = (await tableRows(page, 'RATION INGREDIENTS')).map((r) => r.Ingredient);
  assert.ok(ings.includes('Wheat'), 'the New Formulation lists Wheat');
  assert.equal(ings.length, before + 1);

  // The tick taken off again.
  await page.getByRole('button', { name: 'CLOSE' }).click();
  await answerBox(page, 'No');
  await page.getByRole('button', { name: 'HOME' }).click();
  await atHome(page);
  await page.getByRole('button', { name: 'Ingredients Selection', exact: true }).click();
  await waitText(count, `${before + 1} selected of`);
  await page.locator('.sel-item').filter({ hasText: /^\s*2\s*Wheat\s*$/ }).locator('input').uncheck();
  await waitText(count, `${before} selected of`);
});

for (const size of SIZES) {
  screenTest(`the list screens fit a ${size[0]}x${size[1]} window`, async ({ page }) => {
    for (const [button, title] of [['Ingredient Prices', 'INGREDIENT PRICES'], ['Nutrient Ratios', 'NUTRIENT RATIOS'], ['Formula Models', 'FORMULA MODELS'],
      ['Nutrients Selection', 'NUTRIENTS SELECTION']]) {
      await atHome(page);
      await page.getByRole('button', { name: button, exact: true }).click();
      await page.locator('.band h1').filter({ hasText: title }).waitFor();
      await page.locator('.pl-row.sel, tr.pickable.sel').first().waitFor();
      await page.locator('#stage table, #stage .tool-empty, #stage .sel-grid').first().waitFor();
      await checkFit(page);
      assert.deepEqual(await layoutFaults(page), [], title);
      await snap(page, `${title.toLowerCase()} ${size[0]}`);
      await page.getByRole('button', { name: 'HOME' }).click();
    }
  }, { size });
}
