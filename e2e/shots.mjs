// Walks the screens against the stand-in API and saves a screenshot of each, at
// two window sizes, for looking at the design: node shots.mjs
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const out = new URL('./screenshots/', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const srv = spawn(process.execPath, [new URL('./mock/server.mjs', import.meta.url).pathname]);
const address = await new Promise((r) => srv.stdout.once('data', (d) => r(String(d).trim())));
const browser = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'zarn-chrome-')), {
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ],
});
try {
  for (const [w, h] of [[1280, 760], [1920, 1080]]) {
    await fetch(address.replace(/\?.*/, '') + 'reset').catch(() => {});
    const page = await browser.newPage();
    await page.setViewportSize({ width: w, height: h });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const shot = (name) => page.screenshot({ path: join(out, `${name}-${w}x${h}.png`) });
    await page.goto(address);
    await page.waitForSelector('.screen.importdata .start-card');
    await shot('1-importdata');
    await page.click('[data-act="starter"]');
    await page.waitForSelector('.screen.login #lg-user');
    await page.fill('#lg-user', 'admin');
    await page.fill('#lg-pass', 'wrong');
    await page.click('[data-role="login"]');
    await page.waitForSelector('.msgbox');
    await shot('2-login-refused');
    await page.keyboard.press('Enter');
    await page.fill('#lg-pass', 'zarn2020');
    await page.waitForSelector('.login-btn.green');
    await shot('3-login');
    await page.click('[data-role="login"]');
    await page.waitForSelector('.screen.home .tile');
    await shot('4-home');
    await page.click('[data-go="formulation"]');
    await page.waitForSelector('.screen.fmodels .lb-row');
    await shot('5-fmodels');
    await page.click('[data-act="new"]');
    await page.waitForSelector('.screen.formulation tbody tr');
    await page.click('[data-act="formulate"]');
    await page.waitForSelector('.status-bar.ok');
    await shot('6-formulation');
    await page.click('input[data-target="nut"][data-code="6"][data-field="min"]');
    await page.keyboard.type('32,5');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.status-bar [data-role="statusText"]').textContent.startsWith('Input'));
    await page.click('[data-act="formulate"]');
    await page.waitForSelector('table.sol');
    await shot('7-infeasible');
    await page.close();
  }
} finally {
  await browser.close();
  srv.kill();
}
console.log('screenshots in', out);
