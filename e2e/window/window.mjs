// The program's own window, run by scripts/window_test.sh on a virtual X
// display: the program starts without -serve and opens Chromium in its
// application mode on a one-time start code. Checked here: the first screen
// (a screenshot of the X display), that neither the process list nor the
// address nor the history holds the token, that the start code works once
// only, that closing the window ends the program with its data whole, and that
// logging out from the page ends it at once.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';

const env = process.env;
for (const k of ['ZARN_BIN', 'ZARN_SHOTS', 'ZARN_TMP', 'ZARN_CDP', 'ZARN_PATH', 'ZARN_HOME', 'DISPLAY']) {
  if (!env[k]) throw new Error(`${k} is unset: run this through scripts/window_test.sh`);
}
const tmp = env.ZARN_TMP;
const data = join(tmp, 'mill', 'ZARN DATA', 'ZARN Data.zarn');
const starter = JSON.parse(readFileSync(new URL('../../data/starter.json', import.meta.url), 'utf8')).settings;
/** Generous: the program under test is the sanitizer build on a busy machine. */
const WAIT = 60_000;

/** @typedef {{proc: import('node:child_process').ChildProcess, started: number, ended: Promise<{code: ?number, at: number}>, out: () => string, err: () => string}} Program */

/** Starts the program in window mode on the test's data file. */
function startProgram() {
  const proc = spawn(env.ZARN_BIN, ['-data', data], {
    env: { ...env, PATH: env.ZARN_PATH, HOME: env.ZARN_HOME, XDG_CACHE_HOME: '' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  proc.stdout.on('data', (b) => { out += b; });
  proc.stderr.on('data', (b) => { err += b; });
  const ended = new Promise((resolve) => proc.on('exit', (code) => resolve({ code, at: Date.now() })));
  return /** @type {Program} */ ({ proc, started: Date.now(), ended, out: () => out, err: () => err });
}

/** The window's page, through the debugging port of the launcher. */
async function windowPage() {
  const until = Date.now() + WAIT;
  for (;;) {
    try {
      const browser = await chromium.connectOverCDP(`http://127.0.0.1:${env.ZARN_CDP}`, { timeout: 5_000 });
      for (;;) {
        const page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('http://127.0.0.1'));
        if (page) return { browser, page };
        if (Date.now() > until) throw new Error('no ZARN page in the window');
        await new Promise((r) => setTimeout(r, 100));
      }
    } catch (e) {
      if (Date.now() > until) throw e;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

/**
 * Asks until the answer is something.
 * @template T
 * @param {() => Promise<T | undefined>} ask
 * @returns {Promise<T>}
 */
async function waitFor(ask) {
  const until = Date.now() + WAIT;
  for (;;) {
    const v = await ask();
    if (v) return v;
    if (Date.now() > until) throw new Error('waited in vain');
    await new Promise((r) => setTimeout(r, 200));
  }
}

/** Every command line on this machine, as text. */
function commandLines() {
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      out.push(readFileSync(`/proc/${pid}/cmdline`, 'latin1').replaceAll('\0', ' '));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

/** The start address the program gave the browser: its base and code. */
function launched() {
  const lines = readFileSync(join(tmp, 'launched'), 'utf8').trim().split('\n');
  const m = /--app=(http:\/\/127\.0\.0\.1:\d+\/)\?c=([0-9a-f]{32})/.exec(lines.at(-1) || '');
  assert.ok(m, 'the window was not opened on a start code: ' + lines.at(-1));
  return { base: m[1], code: m[2], args: lines.at(-1) || '' };
}

/** The example data's notes come over Home once in each page's life: closes them. */
async function closeNotes(/** @type {import('playwright-core').Page} */ page) {
  const notes = page.getByRole('dialog').filter({ hasText: 'Example data' });
  await notes.waitFor({ timeout: WAIT });
  await notes.getByRole('button', { name: 'OK' }).click();
  await notes.waitFor({ state: 'detached' });
}

/** Ends a program that a failed check left running, and its window. */
async function stop(/** @type {Program} */ p) {
  if (p.proc.exitCode === null) p.proc.kill('SIGTERM');
  await p.ended;
  try {
    execFileSync('pkill', ['-f', '--', `--user-data-dir=${env.ZARN_HOME}`]);
  } catch {
    // no window left
  }
}

test('the window opens on a one-time code, never shows the token, and closing it ends ZARN with its data whole', async () => {
  const p = startProgram();
  try {
    const { browser, page } = await windowPage();
    await page.getByRole('heading', { name: 'IMPORT DATA' }).waitFor({ timeout: WAIT });
    console.log(`window: start to first screen drawn ${Date.now() - p.started} ms`);
    execFileSync('import', ['-display', env.DISPLAY, '-window', 'root', join(env.ZARN_SHOTS, 'window-first-screen.png')]);

    const { base, code, args } = launched();
    for (const want of ['--user-data-dir=', '--start-maximized', '--no-first-run', '--window-size=1280,760']) {
      assert.ok(args.includes(want), `the browser was started without ${want}: ${args}`);
    }
    assert.equal(p.out(), '', 'window mode printed something (an address?)');
    assert.equal(await page.evaluate(() => location.search), '', 'the code stayed in the address');
    assert.equal(await page.evaluate(() => history.length), 1, 'the address with the code is in the history');
    const token = await page.evaluate(() => sessionStorage.getItem('zarn.token') || '');
    assert.match(token, /^[0-9a-f]{32}$/);
    const shown = commandLines().filter((c) => c.includes(token));
    assert.deepEqual(shown, [], 'a command line holds the token');

    // The code was traded once: again, or as a token, or sent elsewhere, it opens nothing.
    const again = await fetch(base + 'api/start', { method: 'POST', headers: { 'X-ZARN-Code': code } });
    assert.equal(again.status, 403);
    assert.match((await again.json()).message, /start code is not valid/);
    for (const headers of [{ 'X-ZARN-Code': code }, { 'X-ZARN-Token': code }, {}]) {
      const r = await fetch(base + 'api/session', { headers });
      assert.equal(r.status, 403, `api/session with ${JSON.stringify(headers)} answered ${r.status}`);
    }
    const wrong = await fetch(base + 'api/start', { method: 'POST', headers: { 'X-ZARN-Code': '0'.repeat(32) } });
    assert.equal(wrong.status, 403);

    // A user starts with the example data, then closes the window.
    await page.getByRole('button', { name: 'START WITH ZARN DATA' }).click();
    await page.getByRole('heading', { name: 'WELCOME' }).waitFor({ timeout: WAIT });
    assert.ok(existsSync(data), 'the starter data was not written');
    await browser.close();  // lets go of the debugging connection only
    const wid = execFileSync('xdotool', ['search', '--name', '^ZARN$']).toString().trim().split('\n')[0];
    execFileSync('xdotool', ['windowfocus', '--sync', wid]);
    const closedAt = Date.now();
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+w']);
    const end = await Promise.race([p.ended, new Promise((r) => setTimeout(() => r(null), 90_000))]);
    assert.ok(end, 'ZARN did not end after its window was closed');
    console.log(`window: closed to program ended ${(end.at - closedAt) / 1000} s`);
    assert.equal(end.code, 0, p.err());
    // Whole and ZARN's, with nothing half-written beside it: the next test
    // opens it on the login screen.
    assert.equal(JSON.parse(readFileSync(data, 'utf8')).format, 'ZARN data');
    assert.deepEqual(readdirSync(join(tmp, 'mill', 'ZARN DATA')).filter((n) => n.endsWith('.tmp')), []);
  } finally {
    await stop(p);
  }
});

test('a second start opens the window again; logging out from the window ends ZARN at once', async () => {
  const p = startProgram();
  try {
    const { browser, page } = await windowPage();
    await page.getByRole('heading', { name: 'WELCOME' }).waitFor({ timeout: WAIT });
    await page.getByLabel('USER NAME').fill(starter.loginUser);
    await page.getByLabel('PASSWORD').fill(starter.password);
    await page.getByRole('button', { name: 'LOGIN' }).click();
    await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor({ timeout: WAIT });
    await closeNotes(page);
    execFileSync('import', ['-display', env.DISPLAY, '-window', 'root', join(env.ZARN_SHOTS, 'window-home.png')]);
    // A second start on the same data file ends at once and opens the
    // running program's window again, on a code of its own.
    const second = startProgram();
    const secondEnd = await Promise.race([second.ended, new Promise((r) => setTimeout(() => r(null), WAIT))]);
    assert.ok(secondEnd, 'the second start did not end');
    assert.equal(secondEnd.code, 0, second.err());
    const again = await waitFor(async () => {
      const pages = browser.contexts().flatMap((c) => c.pages()).filter((x) => x !== page && x.url().startsWith('http://127.0.0.1'));
      return pages[0];
    });
    await again.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor({ timeout: WAIT });
    assert.equal(readFileSync(join(tmp, 'launched'), 'utf8').trim().split('\n').length, 3, 'windows opened');
    await again.close();

    // A reload (as after a plant change) keeps the window working without the code.
    await page.reload();
    await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor({ timeout: WAIT });
    await closeNotes(page);

    await page.getByRole('button', { name: 'Logout', exact: true }).click();
    await page.getByRole('dialog').filter({ hasText: 'Do you want to close ZARN?' }).waitFor();
    const asked = Date.now();
    await page.keyboard.press('Enter');
    // The starter data names no backup folder: go on without a backup.
    const backup = page.getByRole('dialog').filter({ hasText: /Backup/ });
    await Promise.race([
      p.ended,
      backup.waitFor({ timeout: WAIT }).then(() => backup.getByRole('button', { name: 'Yes' }).click()),
    ]).catch(() => {});
    const end = await Promise.race([p.ended, new Promise((r) => setTimeout(() => r(null), 30_000))]);
    assert.ok(end, 'ZARN did not end after logout');
    console.log(`window: logout to program ended ${(end.at - asked) / 1000} s`);
    assert.equal(end.code, 0, p.err());
  } finally {
    await stop(p);
  }
});
