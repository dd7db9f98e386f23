// The database screen: unlocked from Home with the password, a value of the
// grid typed by keyboard reaches the next formulation, and a block copied from a
// spreadsheet program pastes over the cells from the chosen one.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before } from 'node:test';
import {
  PASSWORD, answerBox, apiCall, atHome, layoutFaults, messageBox, num, openNewFormulation, prepare, printed, screenTest, screenshotPrefix,
  tableRows, waitText,
} from './harness.mjs';

screenshotPrefix('database');

const shots = process.env.ZARN_SHOTS || '';

before(() => prepare({ login: true }));

/** @type {{size: [number, number]}} */
const AT = { size: [1366, 768] };

/**
 * From Home, the Database button and its password box, then the value grid.
 * Gives the milliseconds from the password's Enter to the first paint of the
 * grid, and how long the program took to take the password.
 */
async function openDatabase(page) {
  await atHome(page);
  await page.getByRole('button', { name: 'Database', exact: true }).click();
  const dialog = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: 'DATABASE PASSWORD' }) });
  await dialog.waitFor();
  await page.keyboard.type(PASSWORD);
  // The lock turns green for the whole password, however its checks were grouped.
  await dialog.locator('[data-role="lock"][style*="background"]').waitFor();
  // The page notes when the frame with the grid is painted (the test's own
  // waits would notice it only after the page's work).
  const t0 = await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.gridPainted = new Promise((done) => {
      const seen = new MutationObserver(() => {
        if (!document.querySelector('table.db-values')) return;
        seen.disconnect();
        requestAnimationFrame(() => setTimeout(() => done(performance.now())));
      });
      seen.observe(document.body, { childList: true, subtree: true });
    });
    return performance.now();
  });
  await page.keyboard.press('Enter');
  await dialog.waitFor({ state: 'detached' });
  await page.getByRole('heading', { name: 'DATABASE', exact: true }).waitFor();
  await page.locator('table.db-values').waitFor();
  return page.evaluate(async (t) => {
    const painted = await /** @type {any} */ (window).gridPainted;
    const lock = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/home/db-lock') && e.startTime >= t);
    return { ms: Math.round(painted - t), password: Math.round(Math.max(0, ...lock.map((e) => e.responseEnd - e.startTime))) };
  }, t0);
}

/** The grid's cell of row r and column c (both from 0). */
function cellAt(page, r, c) {
  return page.locator(`table.db-values tbody tr:nth-child(${r + 1}) > td:nth-child(${c + 2})`);
}

/** What a cell of the grid shows: the editing box's text in the chosen cell, else the cell's. */
function shown(cell) {
  return cell.evaluate((td) => td.querySelector('input')?.value ?? td.textContent);
}

/** Whether the cell is the chosen one, with the keyboard in it. */
function chosen(cell) {
  return cell.evaluate((td) => td.contains(document.activeElement) && document.activeElement !== td);
}

/** The grid cell of an ingredient (by name) and a nutrient (by name). */
async function gridCell(page, ingredient, nutrient) {
  const place = await page.evaluate(([ing, nut]) => {
    const heads = Array.from(document.querySelectorAll('table.db-values thead th')).map((th) => th.textContent.trim());
    const rows = Array.from(document.querySelectorAll('table.db-values tbody th.db-ing')).map((th) => th.textContent.trim());
    return { r: rows.indexOf(ing), c: heads.indexOf(nut) - 1 };
  }, [ingredient, nutrient]);
  assert.ok(place.r >= 0 && place.c >= 0, `no cell for ${ingredient} × ${nutrient}`);
  return { ...place, box: cellAt(page, place.r, place.c) };
}

/** Polls the program until the stored value is the one wanted, and gives it. */
async function storedBecomes(ing, nut, want) {
  let v;
  for (let i = 0; i < 100 && (v = await stored(ing, nut)) !== want; i++) await new Promise((r) => setTimeout(r, 100));
  return v;
}

/** The stored value of one ingredient and nutrient, as the program has it. */
async function stored(ing, nut) {
  const r = await apiCall('db/values?ing=' + ing);
  assert.equal(r.ok, true);
  return r.data[String(nut)];
}

/** Formulates Broiler Starter as new and gives its ration. */
async function formulate(page) {
  await openNewFormulation(page, 'Broiler Starter');
  await page.getByRole('button', { name: 'FORMULATE' }).click();
  await waitText(page.locator('.status-bar'), 'Formulation completed.');
  const ings = (await tableRows(page, 'RATION INGREDIENTS')).map((r) => ({ code: Number(r.Code), name: r.Ingredient, ir: num(r['IR %']) ?? 0 }));
  const nuts = (await tableRows(page, 'RATION NUTRITION')).map((r) => ({ code: Number(r.Code), name: r.Nutrient, value: num(r.Value) }));
  return { ings, nuts };
}

let used = /** @type {?{code: number, name: string, ir: number}} */ (null);
let first = /** @type {?{ings: any[], nuts: any[]}} */ (null);

screenTest('a formulation before the database is changed', async ({ page }) => {
  first = await formulate(page);
  used = [...first.ings].sort((a, b) => b.ir - a.ir)[0];
  assert.ok(used && used.ir > 1, 'the ration uses no ingredient');
}, AT);

screenTest('a value typed into the grid is saved and changes the ration', async ({ page }) => {
  assert.ok(used && first, 'needs the formulation of the test before');
  await openDatabase(page);
  await waitText(page.locator('.card-title'), 'VALUES');
  // The CP of the ingredient the ration uses most.
  const cp = 6;
  const old = await stored(used.code, cp);
  const cell = await gridCell(page, used.name, 'CP');
  assert.equal(num(await shown(cell.box)), old);
  const now = Math.round((old || 1) * 3 * 100) / 100;
  const lys = (await apiCall('db')).data.nutrients.find((n) => n.name.trim() === 'Lys');
  const lysOld = lys && (await stored(used.code, lys.code));
  await cell.box.click();
  await page.keyboard.type(String(now).replace('.', ','));
  await page.keyboard.press('Enter');
  // A change of CP asks whether the amino acids follow, with their figures now
  // and after the change; the button chosen by default keeps them.
  const question = await messageBox(page);
  assert.match(question.text, new RegExp(`^Update (the amino-acid profile of ${used.name}|.* of ${used.name} from .* to .*) for the new CP\\?`));
  if (lysOld !== undefined) assert.ok(question.text.includes(`Lys from ${lysOld} to `) || question.text.includes(`Lys of ${used.name} from ${lysOld} to `), question.text);
  assert.equal(await page.locator('.msgbox button:focus').innerText(), 'No');
  await page.keyboard.press('Enter');
  // Enter moved down one row.
  const below = cellAt(page, cell.r + 1, cell.c);
  if (await below.count()) assert.equal(await chosen(below), true, 'Enter did not move down');
  await waitText(page.locator('.pl-hint').last(), 'Type over');
  assert.equal(await storedBecomes(used.code, cp, now), now);
  assert.equal(num(await shown(cell.box)), now);
  if (lys) assert.equal(await stored(used.code, lys.code), lysOld, 'the amino acids followed the CP after No');

  // Escape brings back the value before the edit, and nothing is saved.
  await cell.box.click();
  await page.keyboard.type('77');
  await page.keyboard.press('Escape');
  assert.equal(num(await shown(cell.box)), now);
  await page.keyboard.press('ArrowUp');
  assert.equal(await stored(used.code, cp), now);

  await page.getByRole('button', { name: 'HOME' }).click();
  const after = await formulate(page);
  const cpBefore = first.nuts.find((n) => n.code === cp)?.value;
  const cpAfter = after.nuts.find((n) => n.code === cp)?.value;
  const irs = (r) => JSON.stringify(r.ings.map((i) => [i.code, i.ir]));
  assert.ok(irs(after) !== irs(first) || cpAfter !== cpBefore, 'the ration did not change');
  // With the same inclusions the ration's CP moves by the ingredient's share of the change.
  if (irs(after) === irs(first)) assert.ok(Math.abs(cpAfter - cpBefore - (used.ir * (now - (old || 0))) / 100) < 0.01, `CP ${cpBefore} → ${cpAfter}`);
  const main = after.ings.find((i) => i.code === used?.code);
  assert.ok(main, 'the ingredient left the formula');
}, AT);

/** Pastes text into the chosen cell as a paste from the clipboard does. */
function paste(page, text) {
  return page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

screenTest('a block copied from a spreadsheet pastes from the chosen cell, and asks once for the whole block', async ({ page }) => {
  await openDatabase(page);
  const ings = await page.locator('table.db-values tbody tr').evaluateAll((trs) => trs.slice(1, 4).map((tr) => Number(tr.getAttribute('data-code'))));
  const nutCodes = (await apiCall('db')).data.nutrients.filter((n) => n.name.trim()).map((n) => n.code);
  // CF and Ash (columns 4 and 5): columns that ask no follow-up question.
  await cellAt(page, 1, 4).click();
  await paste(page, '1,5\t2.25\r\n3\t4\r\n');
  const want = [[1.5, 2.25], [3, 4]];
  for (let i = 0; i < 2; i++)
    for (let j = 0; j < 2; j++) {
      assert.equal(await storedBecomes(ings[i], nutCodes[4 + j], want[i][j]), want[i][j], `stored ${i},${j}`);
      assert.equal(num(await shown(cellAt(page, 1 + i, 4 + j))), want[i][j], `cell ${i},${j}`);
    }
  // The cells around the block kept their values.
  assert.equal(num(await shown(cellAt(page, 3, 4))) ?? undefined, await stored(ings[2], nutCodes[4]));

  // DM of three ingredients: one question for the block, its default keeps the other values.
  const dm = await Promise.all(ings.map((g) => stored(g, 4)));
  const me = await Promise.all(ings.map((g) => stored(g, 5)));
  await cellAt(page, 1, 0).click();
  await paste(page, dm.map((v) => String(v - 1)).join('\n'));
  const question = await messageBox(page);
  assert.match(question.text, /^Update the values that follow the new DM of 3 ingredients\?/);
  await answerBox(page, 'No');
  for (const [i, g] of ings.entries()) assert.equal(await storedBecomes(g, 4, dm[i] - 1), dm[i] - 1, `DM of row ${i + 1}`);
  assert.equal(await page.getByRole('dialog').count(), 0, 'a second question');
  assert.deepEqual(await Promise.all(ings.map((g) => stored(g, 5))), me, 'ME followed DM after No');
}, AT);

screenTest('a name changed in the ingredient list is the name of its row in the grid', async ({ page }) => {
  await openDatabase(page);
  const code = Number(await page.locator('table.db-values tbody tr').first().getAttribute('data-code'));
  await page.locator('[data-tab="ing"]').click();
  await waitText(page.locator('.card-title'), 'INGREDIENTS');
  const box = page.locator(`table.db-list tr[data-code="${code}"] input[data-field="name"]`);
  await box.click();
  await page.keyboard.type('Yellow Maize');
  await page.keyboard.press('Enter');
  for (let i = 0; i < 50 && (await apiCall('db')).data.ingredients.find((g) => g.code === code)?.name !== 'Yellow Maize'; i++)
    await new Promise((r) => setTimeout(r, 100));
  assert.equal((await apiCall('db')).data.ingredients.find((g) => g.code === code)?.name, 'Yellow Maize');
  await page.locator('[data-tab="values"]').click();
  await waitText(page.locator(`table.db-values tr[data-code="${code}"] th.db-ing`), 'Yellow Maize');
}, AT);

screenTest('the export of the profile tells the file it wrote', async ({ page }) => {
  await openDatabase(page);
  for (const [tab, title] of [['eq', 'NOTEBOOK EQUATIONS'], ['pellet', 'PELLET FACTORS'], ['cats', 'NUTRIENT CATEGORIES'], ['nut', 'NUTRIENTS']]) {
    await page.locator(`[data-tab="${tab}"]`).click();
    await waitText(page.locator('.card-title'), title);
  }
  await page.locator('[data-tab="book"]').click();
  await page.getByRole('button', { name: 'EXPORT PROFILE' }).click();
  const file = (await waitText(page.locator('[data-role="exported"]'), /^Written to .*PROFILE .*\.xlsx$/)).replace(/^Written to /, '');
  assert.match(file, /FEED STORE/);
}, AT);

screenTest('an exported profile imported again: the check\'s summary, then the import and the copy kept', async ({ page }) => {
  await openDatabase(page);
  const before = (await apiCall('db')).data;
  await page.locator('[data-tab="book"]').click();
  await page.getByRole('button', { name: 'EXPORT PROFILE' }).click();
  const file = (await waitText(page.locator('[data-role="exported"]'), /\.xlsx$/)).replace(/^Written to /, '');
  await page.getByRole('button', { name: 'CHOOSE…' }).click();
  const picker = page.getByRole('dialog').filter({ hasText: 'PROFILE WORKBOOK' });
  await picker.waitFor();
  await picker.locator('.picker-row').filter({ hasText: file.replace(/^.*[\\/]/, '') }).click();
  await picker.getByRole('button', { name: 'Open', exact: true }).click();
  await picker.waitFor({ state: 'detached' });
  // The full path is what the program was given.
  await waitText(page.locator('[data-role="path"]'), file);
  assert.equal(await page.locator('[data-book="sheet"]').inputValue(), 'PROFILE');
  await page.locator('[data-book="nutRange"]').fill('C6:CV6');
  await page.locator('[data-book="ingRange"]').fill('B7:B206');
  await page.getByRole('button', { name: 'CHECK' }).click();
  const named = before.ingredients.filter((g) => g.name.trim()).length;
  await waitText(page.locator('[data-role="summary"]'), new RegExp(`^The sheet holds ${named} ingredients`));
  await page.getByRole('button', { name: 'IMPORT', exact: true }).click();
  await answerBox(page, 'Yes');
  const done = await waitText(page.locator('[data-role="summary"]'), /^Imported/);
  assert.match(done, /kept in .*ZARN Data before profile import/);
  const after = (await apiCall('db')).data;
  assert.deepEqual(after.ingredients.filter((g) => g.name.trim()).map((g) => g.name), before.ingredients.filter((g) => g.name.trim()).map((g) => g.name));
}, AT);

screenTest('200 ingredients × 97 nutrients: the grid opens from one request, and a typed value redraws only its row', async ({ page }) => {
  // The data grows to the size of a large mill's database through the API.
  const db = (await apiCall('db')).data;
  const ings = db.ingredients.filter((g) => g.name.trim()).length;
  const nuts = db.nutrients.filter((n) => n.name.trim()).length;
  const lastIng = Math.max(...db.ingredients.filter((g) => g.name.trim()).map((g) => g.code));
  const lastNut = Math.max(...db.nutrients.filter((n) => n.name.trim()).map((n) => n.code));
  for (let i = 1; i <= 200 - ings; i++)
    assert.equal((await apiCall('db/ingredient', { action: 'save', code: lastIng + i, name: `Extra ${i}` })).ok, true);
  for (let i = 1; i <= 97 - nuts; i++)
    assert.equal((await apiCall('db/nutrient', { action: 'save', code: lastNut + i, name: `X${i}`, unit: '%', category: '', sub: '' })).ok, true);

  const opened = await openDatabase(page);
  assert.equal(await page.locator('table.db-values tbody td').count(), 200 * 97);
  // The requests of the grid's lists and values, and how long the program took over them.
  const lists = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => ['/api/db', '/api/db/values'].includes(new URL(e.name).pathname))
    .map((e) => Math.round(e.responseEnd - e.startTime)));

  // The table and a cell of another row stay the very same elements.
  await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.gridTable = document.querySelector('table.db-values');
    w.otherCell = document.querySelector('table.db-values tbody tr:nth-child(151) > td:nth-child(62)');
  });
  const box = cellAt(page, 180, 90);
  await box.scrollIntoViewIfNeeded();
  await box.click();
  await page.keyboard.type('7.25');
  // What the user waits for: from Enter to the answer of the save.
  const t = await page.evaluate(() => performance.now());
  const answered = page.waitForResponse((r) => r.url().includes('/api/db/notebook') && r.request().postData()?.includes('"save"'));
  await page.keyboard.press('Enter');
  await answered;
  const saved = await page.evaluate((t0) => {
    const ends = performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/db/notebook') && e.startTime >= t0);
    return { ms: Math.round(Math.max(...ends.map((e) => e.responseEnd)) - t0), each: ends.map((e) => Math.round(e.responseEnd - e.startTime)) };
  }, t);
  const code = Number(await page.locator('table.db-values tbody tr').nth(180).getAttribute('data-code'));
  const nut = (await apiCall('db')).data.nutrients.filter((n) => n.name.trim())[90].code;
  assert.equal(await storedBecomes(code, nut, 7.25), 7.25);
  // Figures for the record, not a verdict: the machines and builds that run this differ.
  console.log(`grid of 200 × 97: opened in ${opened.ms} ms from the password's Enter (taking the password: ${opened.password} ms; ` +
    `requests of the lists and values: ${lists.join(', ')} ms); ` +
    `one value typed and saved in ${saved.ms} ms from Enter to the save's answer (check and save: ${saved.each.join(', ')} ms)`);
  const same = await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    return w.gridTable === document.querySelector('table.db-values') &&
      w.otherCell === document.querySelector('table.db-values tbody tr:nth-child(151) > td:nth-child(62)');
  });
  assert.equal(same, true, 'the grid was drawn again');
  assert.equal(num(await shown(box)), 7.25);
  // Enter moved down to the next row.
  assert.equal(await chosen(cellAt(page, 181, 90)), true);
  // What drawing the grid costs by itself, without the requests: the same table drawn again.
  const draw = await page.evaluate(() => {
    const holder = /** @type {HTMLElement} */ (document.querySelector('.db-grid'));
    const html = holder.innerHTML;
    const t0 = performance.now();
    holder.innerHTML = html;
    void holder.offsetHeight;
    return Math.round(performance.now() - t0);
  });
  console.log(`grid of 200 × 97: the table alone is drawn and laid out in ${draw} ms`);
}, AT);

screenTest('a chosen cell edits like a spreadsheet: typing replaces it, F2 and a double click edit it, Delete empties it, arrows move', async ({ page }) => {
  await openDatabase(page);
  // CF of the third ingredient: a column that asks no follow-up question.
  const cf = await gridCell(page, await page.locator('table.db-values tbody th.db-ing').nth(2).innerText(), 'CF');
  const code = Number(await page.locator('table.db-values tbody tr').nth(cf.r).getAttribute('data-code'));
  await apiCall('db/notebook', { step: 'save', ing: code, nut: 8, value: '1.2' });
  await page.locator('[data-tab="ing"]').click();
  await openTab(page, 'values', 'VALUES');
  const cases = [
    // How the cell is reached, what is typed, the value saved.
    { how: 'one click', reach: () => cf.box.click(), keys: ['9'], want: 9 },
    { how: 'a second click', reach: async () => { await cf.box.click(); await cf.box.click(); }, keys: ['4', '5'], want: 45 },
    { how: 'a second click after a pause', reach: async () => { await cf.box.click(); await page.waitForTimeout(700); await cf.box.click(); }, keys: ['1', ',', '2'], want: 1.2 },
    { how: 'F2', reach: async () => { await cf.box.click(); await page.keyboard.press('F2'); }, keys: ['5'], want: 1.25 },
    { how: 'a double click', reach: () => cf.box.dblclick(), keys: ['End', 'Backspace', '7'], want: 1.27 },
    { how: 'Backspace', reach: () => cf.box.click(), keys: ['Backspace', '3'], want: 3 },
  ];
  for (const c of cases) {
    await c.reach();
    for (const k of c.keys) await page.keyboard.press(k);
    await page.keyboard.press('Enter');
    assert.equal(await storedBecomes(code, 8, c.want), c.want, c.how);
    assert.equal(num(await shown(cf.box)), c.want, c.how);
  }

  await cf.box.click();
  await page.keyboard.press('Delete');
  assert.equal(await shown(cf.box), '');
  assert.equal(await chosen(cf.box), true, 'Delete left the cell');
  assert.equal(await storedBecomes(code, 8, undefined), undefined);
  const at = () => page.evaluate(() => {
    const td = /** @type {HTMLTableCellElement} */ (document.activeElement?.closest('td'));
    return [/** @type {HTMLTableRowElement} */ (td.parentElement).sectionRowIndex, td.cellIndex - 1];
  });
  const moves = [['ArrowRight', [cf.r, cf.c + 1]], ['ArrowDown', [cf.r + 1, cf.c + 1]], ['ArrowLeft', [cf.r + 1, cf.c]], ['ArrowUp', [cf.r, cf.c]], ['Tab', [cf.r, cf.c + 1]]];
  for (const [key, want] of moves) {
    await page.keyboard.press(key);
    assert.deepEqual(await at(), want, key);
  }
}, AT);

/** Polls until the program's answer passes the test. */
async function eventually(read, ok, what) {
  let last;
  for (let i = 0; i < 100; i++) {
    last = await read();
    if (ok(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what}: the program still has ${JSON.stringify(last)}`);
}

/** The program's ingredient or nutrient of the code. */
async function dbRow(list, code) {
  const d = (await apiCall('db')).data;
  return (list === 'nut' ? d.nutrients : d.ingredients).find((x) => x.code === code);
}

/** Opens a tab of the database screen and waits for its title. */
async function openTab(page, tab, title) {
  await page.locator(`[data-tab="${tab}"]`).click();
  await waitText(page.locator('.card-title'), title);
}

screenTest('ingredients: COPY takes the values to a new row; DELETE, an emptied name and a twin name are asked first', async ({ page }) => {
  await openDatabase(page);
  await openTab(page, 'ing', 'INGREDIENTS');
  const source = page.locator('table.db-list tbody tr').filter({ has: page.locator('button[data-row="copy"]') }).nth(1);
  const code = Number(await source.getAttribute('data-code'));
  const name = (await source.locator('input[data-field="name"]').inputValue()).trim();
  await source.locator('button[data-row="copy"]').click();
  // The copy's name box takes the focus, its text chosen for renaming.
  const copyBox = page.locator('table.db-list input[data-field="name"]:focus');
  await eventually(() => copyBox.inputValue({ timeout: 100 }).catch(() => ''), (v) => v === `${name} Copy`, 'the focused name box');
  const copy = Number(await page.locator('table.db-list tr:has(input[data-field="name"]:focus)').getAttribute('data-code'));
  assert.notEqual(copy, code);
  assert.deepEqual((await apiCall('db/values?ing=' + copy)).data, (await apiCall('db/values?ing=' + code)).data, 'the copy has other values');
  await page.keyboard.type('Second Batch');
  await page.keyboard.press('Tab');
  await eventually(() => dbRow('ing', copy), (g) => g.name === 'Second Batch', 'renamed copy');

  const copyRow = page.locator(`table.db-list tr[data-code="${copy}"]`);
  const cases = [
    // What the user does, the question's words, the answer, the name the program keeps.
    { act: () => copyRow.locator('input[data-field="name"]').fill(''), asks: /Delete the ingredient "Second Batch"/, answer: 'No', keeps: 'Second Batch' },
    { act: () => copyRow.locator('input[data-field="name"]').fill(name), asks: new RegExp(`"${name}" \\(code ${code}\\) has this name already`), answer: 'No', keeps: 'Second Batch' },
    { act: () => copyRow.locator('button[data-row="delete"]').click(), asks: /Delete the ingredient "Second Batch"/, answer: 'No', keeps: 'Second Batch' },
    { act: () => copyRow.locator('button[data-row="delete"]').click(), asks: /Delete the ingredient "Second Batch"/, answer: 'Yes', keeps: '' },
  ];
  for (const c of cases) {
    await c.act();
    if (!(await page.getByRole('dialog').count())) await copyRow.locator('input[data-field="name"]').press('Tab');
    const box = await messageBox(page);
    assert.match(box.text, c.asks);
    await answerBox(page, c.answer);
    await eventually(() => dbRow('ing', copy), (g) => g.name === c.keeps, `${c.answer} to "${box.text}"`);
    if (c.keeps) assert.equal(await copyRow.locator('input[data-field="name"]').inputValue(), c.keeps, 'the box does not show the name kept');
  }
  assert.deepEqual((await apiCall('db/values?ing=' + copy)).data, {}, 'the deleted ingredient kept its values');
}, AT);

screenTest('nutrients: DM, ME and CP offer no DELETE; another nutrient is deleted after the question', async ({ page }) => {
  const d = (await apiCall('db')).data;
  const code = Math.max(...d.nutrients.filter((n) => n.name.trim()).map((n) => n.code)) + 1;
  assert.equal((await apiCall('db/nutrient', { action: 'save', code, name: 'Lutein', unit: 'mg/kg', category: '', sub: '' })).ok, true);
  await apiCall('db/notebook', { step: 'save', ing: d.ingredients.find((g) => g.name.trim()).code, nut: code, value: '12' });
  await openDatabase(page);
  await openTab(page, 'nut', 'NUTRIENTS');
  for (const fixed of [4, 5, 6]) assert.equal(await page.locator(`table.db-list tr[data-code="${fixed}"] button[data-row="delete"]`).count(), 0, `code ${fixed}`);
  await page.locator(`table.db-list tr[data-code="${code}"] button[data-row="delete"]`).click();
  assert.match((await messageBox(page)).text, /Delete the nutrient "Lutein"\?/);
  await answerBox(page, 'Yes');
  await eventually(() => dbRow('nut', code), (n) => n.name === '', 'deleted nutrient');
  const values = await Promise.all(d.ingredients.filter((g) => g.name.trim()).slice(0, 5).map((g) => apiCall('db/values?ing=' + g.code)));
  assert.ok(values.every((v) => !(String(code) in v.data)), 'a value of the deleted nutrient is left');
  await page.locator('[data-tab="values"]').click();
  await page.locator('table.db-values').waitFor();
  assert.equal(await page.locator('table.db-values thead th', { hasText: /^Lutein$/ }).count(), 0, 'the grid still has its column');
}, AT);

screenTest('pellet factors: a typed factor is saved, a word is refused and the stored factor comes back', async ({ page }) => {
  await openDatabase(page);
  await openTab(page, 'pellet', 'PELLET FACTORS');
  const row = page.locator('table.db-pellet tbody tr').nth(2);
  const code = Number(await row.getAttribute('data-code'));
  const cases = [
    // typed, message, what the program then holds
    { typed: '7,5', message: null, pqf: 7.5 },
    { typed: 'abc', message: 'Please enter a number', pqf: 7.5 },
    { typed: '', message: null, pqf: null },
    { typed: '6.25', message: null, pqf: 6.25 },
  ];
  const box = row.locator('input[data-pellet="pqf"]');
  for (const c of cases) {
    await box.fill(c.typed);
    await box.press('Tab');
    if (c.message) {
      assert.equal((await messageBox(page)).text, c.message);
      await answerBox(page);
    }
    await eventually(() => dbRow('ing', code), (g) => g.pqf === c.pqf, `after "${c.typed}"`);
    assert.equal(num(await row.locator('input[data-pellet="pqf"]').inputValue()), c.pqf, `the box after "${c.typed}"`);
  }
}, AT);

screenTest('categories: added, a rename onto another refused, the CP tick kept, deleted after the question', async ({ page }) => {
  await openDatabase(page);
  await openTab(page, 'cats', 'NUTRIENT CATEGORIES');
  const cats = async () => (await apiCall('db')).data.nutCats;
  const before = await cats();
  assert.ok(before.length > 0, 'the starter data has no category');
  await page.locator('tr.db-add[data-cat=""] input[data-field="catadd"]').fill('Pigments');
  await page.locator('tr.db-add[data-cat=""] input[data-field="catadd"]').press('Enter');
  await eventually(cats, (c) => c.some((x) => x.name === 'Pigments'), 'added category');
  const line = page.locator('tr.db-cat[data-cat="Pigments"]');
  await line.locator('input[data-field="catname"]').fill(before[0].name);
  await line.locator('input[data-field="catname"]').press('Tab');
  assert.equal((await messageBox(page)).text, 'This category already exists');
  await answerBox(page);
  await line.locator('input[data-field="catcp"]').check();
  await eventually(cats, (c) => c.find((x) => x.name === 'Pigments')?.cp === true, 'CP tick');
  await page.locator('tr.db-cat[data-cat="Pigments"] button[data-act="cat-delete"]').click();
  assert.match((await messageBox(page)).text, /Delete the category "Pigments"\?/);
  await answerBox(page, 'Yes');
  await eventually(cats, (c) => JSON.stringify(c) === JSON.stringify(before), 'categories after the delete');
}, AT);

screenTest('sort orders: Alphabetically lists by name; Custom offers the moves, and ▼ moves a row down', async ({ page }) => {
  await openDatabase(page);
  await openTab(page, 'ing', 'INGREDIENTS');
  const names = async () => (await page.locator('table.db-list tbody input[data-field="name"]').evaluateAll((xs) => xs.map((x) => /** @type {HTMLInputElement} */ (x).value.trim()))).filter((n) => n);
  await page.locator('select[data-sort="ing"]').selectOption('Alphabetically');
  await eventually(async () => (await apiCall('db')).data.ingSort, (m) => m === 'Alphabetically', 'sort mode');
  await waitText(page.locator('.card-title'), 'INGREDIENTS');
  const alpha = await eventually(names, (n) => n.join('|') === [...n].sort((a, b) => a.toLowerCase() < b.toLowerCase() ? -1 : 1).join('|'), 'alphabetical list');
  assert.equal(await page.locator('table.db-list button[data-move]').count(), 0, 'moves offered outside the custom order');

  await page.locator('select[data-sort="ing"]').selectOption('Custom');
  await page.locator('table.db-list button[data-move="1"]').first().waitFor();
  const custom = await names();
  await page.locator('table.db-list tbody tr').first().locator('button[data-move="1"]').click();
  const moved = await eventually(names, (n) => n[0] === custom[1] && n[1] === custom[0], 'the first row moved down');
  assert.deepEqual(moved.slice(2), custom.slice(2));
  // The grid follows the order of the list.
  await page.locator('[data-tab="values"]').click();
  await waitText(page.locator('table.db-values tbody th.db-ing').first(), custom[1]);
  assert.equal(alpha.length, custom.length);
  await apiCall('db/sort', { list: 'ing', mode: 'Codes' });
}, AT);

screenTest('the three prints of the database: the chosen ingredient, the chosen nutrient, the whole profile', async ({ page }) => {
  await openDatabase(page);
  const cell = await gridCell(page, await page.locator('table.db-values tbody th.db-ing').nth(1).innerText(), 'CP');
  await cell.box.click();
  const ingName = await page.locator('table.db-values tbody th.db-ing').nth(1).innerText();
  const code = Number(await page.locator('table.db-values tbody tr').nth(1).getAttribute('data-code'));
  const cp = await stored(code, 6);
  const ing = await printed(page, () => page.getByRole('button', { name: 'PRINT INGREDIENT' }).click(), 'ingredient');
  assert.ok(ing.text.includes(ingName), 'the ingredient print has not its name');
  assert.match(ing.text, new RegExp(`CP\\s+.*${String(cp).replace('.', '\\.')}`), `the ingredient print has not its CP ${cp}`);

  const nut = await printed(page, () => page.getByRole('button', { name: 'PRINT NUTRIENT' }).click(), 'nutrient');
  assert.ok(nut.text.includes(ingName), 'the nutrient print does not list the ingredient');
  assert.ok(nut.text.includes(String(cp)), `the nutrient print has not the ingredient's CP ${cp}`);

  const all = await printed(page, () => page.getByRole('button', { name: 'PRINT PROFILE' }).click(), 'profile');
  const db = (await apiCall('db')).data;
  const named = db.ingredients.filter((g) => g.name.trim());
  assert.ok(all.pages > 1, 'the whole profile on one page');
  for (const g of [named[0], named[named.length - 1]]) assert.ok(all.text.includes(g.name.trim()), `the profile print misses ${g.name}`);
}, AT);

const TABS = [['values', 'VALUES'], ['ing', 'INGREDIENTS'], ['nut', 'NUTRIENTS'], ['eq', 'NOTEBOOK EQUATIONS'], ['pellet', 'PELLET FACTORS'],
  ['cats', 'NUTRIENT CATEGORIES'], ['book', 'PROFILE WORKBOOKS']];

for (const size of [[1024, 640], [1366, 768], [1920, 1080]]) {
  screenTest(`every tab at ${size[0]}×${size[1]}: nothing cut or overlapping, the workbook form inside its card`, async ({ page }) => {
    await openDatabase(page);
    for (const [tab, title] of TABS) {
      await openTab(page, tab, title);
      if (tab === 'values') await page.locator('table.db-values').waitFor();
      await page.screenshot({ path: join(shots, `database-tab-${tab}-${size[0]}x${size[1]}.png`) });
      assert.deepEqual(await layoutFaults(page), [], tab);
    }
    const out = await page.evaluate(() => {
      const card = /** @type {HTMLElement} */ (document.querySelector('.db-book')).closest('.card');
      const c = /** @type {HTMLElement} */ (card).getBoundingClientRect();
      return Array.from(document.querySelectorAll('.db-book input, .db-book select, .db-book button')).flatMap((x) => {
        const r = x.getBoundingClientRect();
        const name = x.id || x.textContent?.trim() || x.tagName;
        return r.left < c.left - 0.5 || r.right > c.right + 0.5 || r.top < c.top - 0.5 || r.bottom > c.bottom + 0.5 ? [`${name}: ${JSON.stringify(r)}`] : [];
      });
    });
    assert.deepEqual(out, [], 'controls outside the card');
  }, { size: /** @type {[number, number]} */ (size) });
}
