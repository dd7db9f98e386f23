// Home's DESKTOP SHORTCUT: the launcher on the Desktop of the program's home
// folder (scripts/e2e.sh gives the program one of its own, ZARN_HOME), made,
// made again, and asked about when a shortcut of that name opens another
// program.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { answerBox, atHome, messageBox, prepare, screenTest, screenshotPrefix } from './harness.mjs';

screenshotPrefix('shortcut');

const home = process.env.ZARN_HOME || '';
if (!home) throw new Error('ZARN_HOME is unset: run the browser tests through scripts/e2e.sh');
const desktop = join(home, 'Desktop');

/** A screenshot of a step, beside the one of the test's end. */
const snap = (page, name) => page.screenshot({ path: join(process.env.ZARN_SHOTS || '', `shortcut-${name}.png`) });

/** The program that a launcher opens: its Exec line's first word, unquoted. */
function execOf(file) {
  const exec = readFileSync(file, 'utf8').match(/^Exec=(.*)$/m);
  assert.ok(exec, `no Exec line in ${file}`);
  const m = exec[1].match(/^"((?:[^"\\]|\\.)*)"|^(\S+)/);
  assert.ok(m, `no program in ${exec[1]}`);
  return m[1] !== undefined ? m[1].replace(/\\(.)/g, '$1') : m[2];
}

screenTest('the shortcut is made, made again, and kept beside another program\'s', async ({ page }) => {
  await atHome(page);
  const button = page.getByRole('button', { name: 'DESKTOP SHORTCUT' });

  await button.click();
  let box = await messageBox(page);
  assert.equal(box.title, 'DESKTOP SHORTCUT');
  const made = box.text.match(/^The shortcut "(.+)" is on the Desktop\.$/);
  assert.ok(made, box.text);
  const name = made[1];
  await snap(page, 'made');
  await answerBox(page);
  const link = join(desktop, `${name}.desktop`);
  assert.ok(existsSync(link), `${link} was not written`);
  const program = execOf(link);
  assert.match(program, new RegExp(`/${name}$`));

  await button.click();
  box = await messageBox(page);
  assert.equal(box.text, `The shortcut "${name}" is on the Desktop (made again).`);
  await answerBox(page);

  // Another program's launcher under the name: the user is asked.
  const other = '[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other-mill-program\n';
  writeFileSync(link, other);
  await button.click();
  box = await messageBox(page);
  assert.equal(box.title, 'DESKTOP SHORTCUT');
  assert.equal(box.text, `A shortcut named "${name}" on the Desktop opens something else.`);
  const question = page.getByRole('dialog').filter({ hasText: 'opens something else' });
  assert.deepEqual(await question.getByRole('button').allInnerTexts(), ['REPLACE', 'KEEP BOTH', 'CANCEL']);
  assert.equal(await question.locator('[data-default]').innerText(), 'KEEP BOTH');
  await snap(page, 'question');
  await answerBox(page, 'CANCEL');
  assert.equal(readFileSync(link, 'utf8'), other, 'CANCEL left the other launcher');
  assert.deepEqual(readdirSync(desktop), [`${name}.desktop`]);

  // The answer's message may follow at once: the question itself is answered.
  await button.click();
  await question.getByRole('button', { name: 'KEEP BOTH', exact: true }).click();
  await question.waitFor({ state: 'detached' });
  box = await messageBox(page);
  assert.equal(box.text, `The shortcut "${name} (2)" is on the Desktop.`);
  assert.equal(readFileSync(link, 'utf8'), other, 'KEEP BOTH left the other launcher');
  assert.equal(execOf(join(desktop, `${name} (2).desktop`)), program);
  await answerBox(page);

  // REPLACE: the name opens this program again.
  await button.click();
  await question.getByRole('button', { name: 'REPLACE', exact: true }).click();
  await question.waitFor({ state: 'detached' });
  box = await messageBox(page);
  assert.equal(box.text, `The shortcut "${name}" is on the Desktop.`);
  assert.equal(execOf(link), program);
  await answerBox(page);
  assert.deepEqual(readdirSync(desktop).sort(), [`${name} (2).desktop`, `${name}.desktop`]);
}, { before: () => prepare({ login: true }) });

screenTest('no Desktop folder is said plainly', async ({ page }) => {
  await atHome(page);
  renameSync(desktop, desktop + '.away');
  try {
    await page.getByRole('button', { name: 'DESKTOP SHORTCUT' }).click();
    const box = await messageBox(page);
    assert.equal(box.text, `The shortcut could not be made on the Desktop:\nthe Desktop folder was not found (${desktop})`);
    await snap(page, 'no-desktop');
    await answerBox(page);
  } finally {
    renameSync(desktop + '.away', desktop);
  }
});
