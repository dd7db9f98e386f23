// What every browser test file shares: the program that scripts/e2e.sh started
// for this file (its address in ZARN_URL), a Chromium page on it, waits that
// read what the user sees, and a screenshot of the last state of each test.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { after, test } from 'node:test';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

/** Generous: the program under test is the sanitizer build on a busy machine. */
const WAIT = 60_000;
/** The two window sizes that the screens are checked at. */
const SIZES = [[1280, 760], [1920, 1080]];

const address = process.env.ZARN_URL || '';
const shots = process.env.ZARN_SHOTS || '';
if (!address || !shots) throw new Error('ZARN_URL and ZARN_SHOTS are unset: run the browser tests through scripts/e2e.sh');
mkdirSync(shots, { recursive: true });

const base = address.replace(/\?.*$/, '');
const token = new URL(address).searchParams.get('t') || '';

/** The login of the starter data, as the data carries it. */
const starter = JSON.parse(readFileSync(new URL('../../data/starter.json', import.meta.url), 'utf8')).settings;
const USER = starter.loginUser;
const PASSWORD = starter.password;

/**
 * One request to the program's API (for preparing a state, never for checking
 * what the screens show). Gives the envelope.
 * @param {string} path
 * @param {Object} [body]
 */
async function apiCall(path, body) {
  const res = await fetch(base + 'api/' + path, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'X-ZARN-Token': token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(res.status, 200, `api/${path} answered HTTP ${res.status}`);
  return res.json();
}

/** Gives the program the starter data and, when asked, logs in. */
async function prepare({ login = false } = {}) {
  const s = await apiCall('starter', {});
  assert.equal(s.ok, true, 'starter data: ' + JSON.stringify(s));
  if (login) {
    const l = await apiCall('login', { user: USER, password: PASSWORD });
    assert.equal(l.ok, true, 'login: ' + JSON.stringify(l));
  }
}

/**
 * @typedef {Object} Session
 * @property {import('playwright-core').Page} page
 * @property {string[]} problems  uncaught page errors, console errors and failed requests
 */

let browser = /** @type {?import('playwright-core').BrowserContext} */ (null);
let profile = '';

/**
 * Starts Chromium once for the file (closed after its last test) and opens a
 * page at the given window size on the program's start address.
 * @param {[number, number]} [size]
 * @returns {Promise<Session>}
 */
async function openPage(size = SIZES[0]) {
  if (!browser) {
    profile = mkdtempSync(join(tmpdir(), 'zarn-chromium-'));
    browser = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.ZARN_CHROMIUM || '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
      viewport: { width: size[0], height: size[1] },
      timeout: WAIT,
    });
    browser.setDefaultTimeout(WAIT);
    if (process.env.ZARN_UI_DIR) await serveScreensFrom(browser, process.env.ZARN_UI_DIR);
  }
  const page = await browser.newPage();
  await page.setViewportSize({ width: size[0], height: size[1] });
  /** @type {string[]} */
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console error: ' + m.text());
  });
  page.on('response', async (r) => {
    if (!new URL(r.url()).pathname.startsWith('/api/')) return;
    if (r.status() !== 200) return void problems.push(`${r.url()} answered HTTP ${r.status()}`);
    const env = await r.json().catch(() => null);
    if (env?.error) problems.push(`${r.url()} answered the error ${JSON.stringify(env.error)}`);
  });
  page.on('requestfailed', (r) => {
    // A ping cut off by the end of the program is no fault of the page.
    if (!r.url().endsWith('/api/ping')) problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`);
  });
  await page.goto(address);
  return { page, problems };
}

/**
 * For work on the screens: the page takes its files from a folder instead of
 * the ones built into the program, so that a change shows without a rebuild.
 * @param {import('playwright-core').BrowserContext} ctx
 * @param {string} dir
 */
async function serveScreensFrom(ctx, dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png' };
  await ctx.route((url) => url.href.startsWith(base) && !url.pathname.startsWith('/api/'), (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = join(dir, path === '/' ? 'index.html' : decodeURIComponent(path));
    if (!existsSync(file)) return route.continue();
    return route.fulfill({ body: readFileSync(file), contentType: types[extname(file)] || 'application/octet-stream' });
  });
}

after(async () => {
  await browser?.close();
  browser = null;
  if (profile) rmSync(profile, { recursive: true, force: true });
});

/**
 * A test whose last state is saved as "<file>-<name>.png" in the screenshot
 * folder, failed or not. The function gets a fresh page at the given size,
 * opened after `before` (which prepares the program's state) has run.
 * @param {string} name
 * @param {(s: Session) => Promise<void>} fn
 * @param {{size?: [number, number], before?: () => Promise<*>}} [how]
 */
function screenTest(name, fn, how = {}) {
  test(name, { timeout: 10 * WAIT }, async () => {
    if (how.before) await how.before();
    const s = await openPage(how.size);
    try {
      await fn(s);
      assert.deepEqual(s.problems, [], 'the page reported problems');
    } catch (e) {
      // What the page reported is often the reason why a wait ran out.
      if (s.problems.length && e instanceof Error) e.message += '\nThe page reported:\n' + s.problems.join('\n');
      throw e;
    } finally {
      const file = `${fileTag}-${name}`.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
      await s.page.screenshot({ path: join(shots, file + '.png') }).catch(() => {});
      await s.page.close().catch(() => {});
    }
  });
}

let fileTag = 'zarn';
/** Names the screenshots of this file. @param {string} tag */
function screenshotPrefix(tag) {
  fileTag = tag;
}

// ---- reading the screen ----

/**
 * Waits for the message box and gives its title and text.
 * @param {import('playwright-core').Page} page
 * @returns {Promise<{title: string, text: string}>}
 */
async function messageBox(page) {
  const box = page.getByRole('dialog').filter({ has: page.locator('.msg-text') }).last();
  await box.waitFor();
  return { title: (await box.locator('h2').innerText()).trim(), text: await box.locator('.msg-text').innerText() };
}

/** Presses a button of the message box and waits until the box is gone. */
async function answerBox(page, button = 'OK') {
  const box = page.getByRole('dialog').filter({ has: page.locator('.msg-text') }).last();
  await box.getByRole('button', { name: button, exact: true }).click();
  await box.waitFor({ state: 'detached' });
}

/**
 * Waits for Home and closes the import notes that a page shows over its first
 * Home (they are drawn in the same step as Home, so they are there by now).
 * @param {import('playwright-core').Page} page
 */
async function atHome(page) {
  await page.getByRole('heading', { name: 'ZARN Dashboard' }).waitFor();
  const notes = page.getByRole('dialog').filter({ hasText: 'IMPORT DATA' });
  if (await notes.count()) await answerBox(page);
}

/**
 * From Home, opens a formula model of the list as a New Formulation.
 * @param {import('playwright-core').Page} page
 * @param {string} model  the model's name as the list shows it
 */
async function openNewFormulation(page, model) {
  await atHome(page);
  await page.getByRole('button', { name: 'Formulation', exact: true }).click();
  await page.locator('.lb-row').filter({ hasText: model }).click();
  await page.getByRole('button', { name: 'NEW FORMULATION' }).click();
  await waitText(page.locator('.status-bar'), 'Set ingredient and nutrient limits, then select Formulate.');
}

/**
 * From Home, opens the given formula models together in the multiblend
 * screen: the model list is waited for as a user sees it before choosing
 * MULTIBLEND, and the choice dialog before its boxes are ticked.
 * @param {import('playwright-core').Page} page
 * @param {string[]} models  the models' names as the list shows them
 */
async function openMultiblend(page, models) {
  await atHome(page);
  await page.getByRole('button', { name: 'Formulation', exact: true }).click();
  await page.locator('.lb-row').filter({ hasText: models[0] }).waitFor();
  const button = page.getByRole('button', { name: 'MULTIBLEND' });
  const pick = page.getByRole('dialog').filter({ hasText: 'Select the formula models to formulate side by side.' });
  await button.click();
  // A click lost by a loaded browser (seen once on a slow machine, never
  // here) is given again, as a user would, when no dialog has opened.
  const opened = await pick.waitFor({ timeout: WAIT / 4 }).then(() => true, () => false);
  if (!opened && !(await page.getByRole('dialog').count())) {
    console.log(`# MULTIBLEND clicked again: no dialog ${WAIT / 4000} s after the first click`);
    await button.click();
  }
  await pick.waitFor();
  for (const m of models) await pick.getByLabel(m).check();
  await pick.getByRole('button', { name: 'OPEN' }).click();
}

/**
 * Waits until the text of a locator passes a test, and gives it.
 * @param {import('playwright-core').Locator} loc
 * @param {RegExp|string|((t: string) => boolean)} want
 */
async function waitText(loc, want) {
  const ok = typeof want === 'function' ? want : typeof want === 'string' ? (t) => t.includes(want) : (t) => want.test(t);
  const deadline = Date.now() + WAIT;
  let last = '';
  for (;;) {
    last = await loc.innerText({ timeout: WAIT }).catch(() => last);
    if (ok(last)) return last;
    if (Date.now() > deadline) assert.fail(`waited for ${want} but the text is ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Reads a number as the screens write it: thousands commas, a currency symbol
 * before it, parentheses or a minus for negatives. Blank gives null.
 * @param {string} text
 * @returns {?number}
 */
function num(text) {
  const t = String(text).replace(/[^\d.()-]/g, '');
  if (t === '' || t === '-' || t === '.') return null;
  const neg = t.startsWith('(') || t.startsWith('-');
  const n = Number(t.replace(/[()-]/g, ''));
  assert.ok(Number.isFinite(n), `not a number: ${JSON.stringify(text)}`);
  return neg ? -n : n;
}

/**
 * The rows of the table under the card whose heading holds the title, each as
 * an object from column heading to the text the user sees (an entry's value
 * for entry cells).
 * @param {import('playwright-core').Page} page
 * @param {string} title
 * @returns {Promise<Array<Object<string, string>>>}
 */
function tableRows(page, title) {
  return page.evaluate((title) => {
    const card = Array.from(document.querySelectorAll('#stage section'))
      .find((s) => s.querySelector('h3')?.textContent?.includes(title));
    const table = card?.querySelector('table');
    if (!table) return [];
    const heads = Array.from(table.querySelectorAll('thead th')).map((th) => th.textContent.trim());
    return Array.from(table.querySelectorAll('tbody tr')).map((tr) => {
      const row = {};
      Array.from(tr.cells).forEach((td, i) => {
        const input = td.querySelector('input');
        row[heads[i] || String(i)] = input ? input.value : td.innerText.trim();
      });
      return row;
    });
  }, title);
}

/**
 * The label-value lines of a card (costing, quality factors) as pairs.
 * @param {import('playwright-core').Page} page
 * @param {string} title
 * @returns {Promise<Array<[string, string]>>}
 */
function cardLines(page, title) {
  return page.evaluate((title) => {
    const card = Array.from(document.querySelectorAll('#stage section'))
      .find((s) => s.querySelector('h3')?.textContent?.includes(title));
    if (!card) return [];
    return Array.from(card.querySelectorAll('.kv, .q-row')).map((r) => {
      const parts = Array.from(r.children).map((c) => c.textContent.trim());
      return [parts[0], parts.slice(1).join(' ')];
    });
  }, title);
}

/**
 * The colour of one pixel of the page as drawn, [red, green, blue].
 * @param {import('playwright-core').Page} page
 * @param {number} x
 * @param {number} y
 */
async function pixel(page, x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  // A one-pixel PNG: the inflated image data is a filter byte and the pixel
  // itself, whatever the filter (its neighbours all count as zero).
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const len = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  return [raw[1], raw[2], raw[3]];
}

/**
 * The stage against the window: no scroll bars, the whole stage inside the
 * window and centred, the header band running across the full width.
 * @param {import('playwright-core').Page} page
 */
async function checkFit(page) {
  const f = await page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    const se = document.scrollingElement;
    return { w: innerWidth, h: innerHeight, sw: se.scrollWidth, sh: se.scrollHeight, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });
  assert.ok(f.sw <= f.w && f.sh <= f.h, `scroll bars: page ${f.sw}x${f.sh} in a window of ${f.w}x${f.h}`);
  assert.ok(f.left >= -0.5 && f.top >= -0.5 && f.right <= f.w + 0.5 && f.bottom <= f.h + 0.5, `stage outside the window: ${JSON.stringify(f)}`);
  assert.ok(Math.abs(f.left - (f.w - f.right)) <= 1.5 && Math.abs(f.top - (f.h - f.bottom)) <= 1.5, `stage not centred: ${JSON.stringify(f)}`);
  const band = await pixel(page, Math.round((f.left + f.right) / 2), Math.round(f.top) + 2);
  assert.notDeepEqual(band, await pixel(page, 0, f.h - 1), 'no header band: the top of the window has the colour of the page');
  assert.deepEqual(await pixel(page, 0, Math.round(f.top) + 2), band, 'the band does not reach the left edge of the window');
  assert.deepEqual(await pixel(page, f.w - 1, Math.round(f.top) + 2), band, 'the band does not reach the right edge of the window');
}

/**
 * Elements of the stage and its dialogs whose text is cut off or that overlap
 * a sibling; texts meant to end in "…" (marked with a title) are allowed.
 * @param {import('playwright-core').Page} page
 * @returns {Promise<string[]>}
 */
function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const roots = [document.getElementById('stage'), ...document.querySelectorAll('#overlay-root [role="dialog"]')];
    const all = (sel) => roots.flatMap((r) => Array.from(r.querySelectorAll(sel)));
    const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const name = (e) => `${e.tagName.toLowerCase()}${e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\s+/).join('.') : ''}` +
      ` "${(e.innerText || e.value || '').trim().slice(0, 30)}"`;
    for (const e of all('*')) {
      if (!visible(e) || e.closest('[title]') || e.tagName === 'svg' || e.closest('svg')) continue;
      const text = Array.from(e.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
      const cs = getComputedStyle(e);
      if (e instanceof HTMLInputElement) {
        if (e.scrollWidth > e.clientWidth + 1) faults.push('cut off: ' + name(e));
      } else if (text && cs.overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1) {
        faults.push('cut off: ' + name(e));
      }
    }
    // Siblings laid out side by side or one above the other must not overlap.
    for (const p of all('*')) {
      if (p.closest('svg')) continue;
      const kids = Array.from(p.children).filter((k) => visible(k) && getComputedStyle(k).position !== 'absolute' &&
        getComputedStyle(k).position !== 'fixed' && !['TR', 'TD', 'TH', 'TBODY', 'THEAD', 'TFOOT', 'BR'].includes(k.tagName));
      for (let i = 0; i < kids.length; i++) {
        for (let j = i + 1; j < kids.length; j++) {
          const a = kids[i].getBoundingClientRect();
          const b = kids[j].getBoundingClientRect();
          const ox = Math.min(a.right, b.right) - Math.max(a.left, b.left);
          const oy = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
          if (ox > 1.5 && oy > 1.5) faults.push(`overlap: ${name(kids[i])} and ${name(kids[j])}`);
        }
      }
    }
    return faults;
  });
}

// ---- prints ----

/**
 * Runs a print, takes the document the print frame built, prints it to PDF
 * with Chromium and gives the PDF's text; the PDF and a picture of its first
 * page are kept as <file tag>-<name>.pdf and <file tag>-<name>-print.png.
 * @param {import('playwright-core').Page} page
 * @param {() => Promise<void>} start  what the user does to print
 * @param {string} name
 */
async function printed(page, start, name) {
  await page.evaluate(() => document.getElementById('print-frame')?.remove());
  await start();
  const frame = page.locator('#print-frame[data-ready="1"]');
  await frame.waitFor({ state: 'attached' });
  const doc = await page.evaluate(() => {
    const d = /** @type {HTMLIFrameElement} */ (document.getElementById('print-frame')).contentDocument;
    const scales = Array.from(d.querySelectorAll('table')).map((t) => Number(t.dataset.scale));
    return { html: '<!doctype html>' + d.documentElement.outerHTML, title: d.title, scales };
  });
  for (const s of doc.scales) assert.ok(s > 0.3 && s <= 1, `${name}: a page scaled by ${s}`);
  const p = await page.context().newPage();
  try {
    await p.setContent(doc.html);
    const pdf = await p.pdf({ preferCSSPageSize: true, printBackground: true });
    const file = join(shots, `${fileTag}-${name}.pdf`);
    writeFileSync(file, pdf);
    execFileSync('pdftoppm', ['-png', '-r', '60', '-singlefile', file, join(shots, `${fileTag}-${name}-print`)]);
    const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
    const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))?.[1]);
    return { text, title: doc.title, pages };
  } finally {
    await p.close();
  }
}

export {
  WAIT, SIZES, USER, PASSWORD, apiCall, prepare, openPage, screenTest, screenshotPrefix,
  messageBox, answerBox, atHome, openNewFormulation, openMultiblend, waitText, num, tableRows, cardLines, checkFit, layoutFaults, printed,
};
