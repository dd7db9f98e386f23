// Home: the four cards of buttons, the workspace summary, the currency panel, the
// database password box, the desktop shortcut and the logout.

import { $, $$, ask, busy, call, callFeature, esc, h, msgbox, notYet, openDialog, pickPath, show } from './app.js';
import { icon } from './icons.js';
import { BAND, bandHtml, shortenMiddle } from './widgets.js';

const size = [1791, 1180];
const band = BAND;

/** @typedef {{key: string, label: string, icon: string}} HomeButton */

/** @type {Array<{title: string, buttons: HomeButton[]}>} */
const CARDS = [
  { title: 'UPDATE', buttons: [
    { key: 'database', label: 'Database', icon: 'database' },
    { key: 'prices', label: 'Ingredient Prices', icon: 'tag' },
    { key: 'models', label: 'Formula Models', icon: 'models' },
    { key: 'ratios', label: 'Nutrient Ratios', icon: 'ratio' }] },
  { title: 'SELECT', buttons: [
    { key: 'plants', label: 'Plant List', icon: 'plant' },
    { key: 'profiles', label: 'Profile List', icon: 'profile' },
    { key: 'ingredients', label: 'Ingredients Selection', icon: 'list' },
    { key: 'nutrients', label: 'Nutrients Selection', icon: 'check' }] },
  { title: 'FORMULATION', buttons: [
    { key: 'formulation', label: 'Formulation', icon: 'flask' },
    { key: 'analysis', label: 'Formula Analysis', icon: 'analysis' },
    { key: 'feedstore', label: 'Feed Store', icon: 'store' },
    { key: 'comparison', label: 'Formula Comparison', icon: 'compare' }] },
  { title: 'GENERAL', buttons: [
    { key: 'stock', label: 'Stock Projection', icon: 'stock' },
    { key: 'reset', label: 'Default Reset', icon: 'reset' },
    { key: 'logout', label: 'Logout', icon: 'logout' }] },
];

/** Screens reached from Home that this build carries. */
const OPENS = { formulation: 'fmodels' };

let notesShown = false;

/**
 * @param {HTMLElement} el
 * @param {{closeHint?: boolean}} params
 */
async function render(el, params) {
  const d = await call('home');
  if (!d) return;
  const cur = d.currency || {};
  const zf = d.zarnFolder;
  const folderRow = (key, label, value, display) => `<div class="ws-row"><span class="k">${label}</span>
      ${value ? `<span class="v link" data-open="${key}" title="${esc(value)}">${esc(shortenMiddle(display || value, 40))}</span>`
              : '<span class="v none">Not set</span>'}
      ${zf?.fixed ? '<span></span>' : `<button type="button" class="icon-btn" data-folder="${key}" title="Choose a folder">${icon('folder', 20)}</button>`}</div>`;
  el.innerHTML = bandHtml(
    `<div><h1>ZARN Dashboard</h1><div class="sub">Welcome, ${esc(d.welcome)}</div></div>`,
    `<div class="meta">Today<br><b>${esc(d.today)}</b></div>`) +
    `<div class="home-grid">
      ${CARDS.map((c) => `<section class="card home-card"><h3 class="card-title"><span class="bar"></span>${c.title}</h3>
        <div class="tiles">${c.buttons.map((b) =>
          `<button type="button" class="tile${b.key === d.lastHome ? ' marked' : ''}${b.key === 'logout' ? ' logout' : ''}" data-go="${b.key}">
            <span class="ti">${icon(b.icon, 26)}</span><span>${esc(b.label)}</span></button>`).join('')}</div></section>`).join('')}
      <section class="card workspace"><h3 class="card-title"><span class="bar"></span>WORKSPACE</h3>
        <div class="ws-rows">
          <div class="ws-row"><span class="k">PLANT IN USE</span><span class="v">${esc(d.plant)}</span><span></span></div>
          <div class="ws-row"><span class="k">ACTIVE PROFILE</span><span class="v">${esc(d.profile)}</span><span></span></div>
          <div class="ws-row"><span class="k">PRICE LIST</span>${d.priceList
            ? `<span class="v">${esc(d.priceList)}</span>` : '<span class="v none">No price list in use</span>'}<span></span></div>
          ${folderRow('feedStore', 'FEED STORE', d.feedStore, d.feedStoreName)}
          ${folderRow('backup', 'BACKUP', d.backup, d.backupName)}
          <div class="ws-row"><span class="k">CURRENCY</span><span class="v">${esc(cur.code || '')} · ${esc(cur.symbol || '')}
            <span class="muted">${esc(cur.name || '')}</span></span>
            <button type="button" class="icon-btn" data-act="currency" title="Change the currency">${icon('currency', 20)}</button></div>
        </div>
        <div class="ws-actions">
          ${zf ? `<button type="button" class="btn ghost" data-act="zarnfolder" title="${esc(zf.name || '')}">${icon('cloud', 22)}<span class="btn-text">ZARN FOLDER · ${esc(shortenMiddle(zf.name || '', 22))}</span></button>` : ''}
          <button type="button" class="btn ${d.waiting ? 'attention' : 'ghost'}" data-act="import">${icon('import', 22)} IMPORT DATA</button>
          ${d.shortcut ? `<button type="button" class="btn ghost" data-act="shortcut">${icon('shortcut', 22)} DESKTOP SHORTCUT</button>` : ''}
        </div>
      </section>
    </div>`;

  el.addEventListener('click', (e) => onClick(el, /** @type {HTMLElement} */ (e.target)));
  if (params.closeHint) closeHint(el);
  if (!notesShown && Array.isArray(d.notes) && d.notes.length) {
    notesShown = true;
    await msgbox(d.notes.join('\n'), ['OK'], 'info', 'IMPORT DATA');
  }
}

/** @param {HTMLElement} el @param {HTMLElement} t */
async function onClick(el, t) {
  const go = /** @type {?HTMLElement} */ (t.closest('[data-go]'))?.dataset.go;
  if (go) return goButton(el, go);
  const folder = /** @type {?HTMLElement} */ (t.closest('[data-folder]'))?.dataset.folder;
  if (folder) {
    const p = await pickPath(folder === 'backup' ? 'BACKUP FOLDER' : 'FEED STORE FOLDER',
      folder === 'backup' ? 'Logout writes a backup copy of the data here.' : 'Saved rations and analyses are kept here.', '', '', 'folders');
    if (p && (await call('folder', { which: folder, path: p }))) show('home');
    return;
  }
  const open = /** @type {?HTMLElement} */ (t.closest('[data-open]'))?.dataset.open;
  if (open) return void call('open-folder', { which: open });
  const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
  if (act === 'currency') await currencyPanel();
  else if (act === 'import') show('importdata', { again: true });
  else if (act === 'shortcut') await shortcut();
  else if (act === 'zarnfolder') await notYet('ZARN FOLDER');
}

/** @param {HTMLElement} el @param {string} key */
async function goButton(el, key) {
  if (key === 'database' && !(await dbPassword())) return;
  const r = await call('home/go', { button: key });
  if (!r) return;
  $$('.tile.marked', el).forEach((x) => x.classList.remove('marked'));
  $(`[data-go="${key}"]`, el)?.classList.add('marked');
  if (key === 'logout') return logout();
  if (OPENS[key]) return show(OPENS[key]);
  const label = CARDS.flatMap((c) => c.buttons).find((b) => b.key === key)?.label || key;
  await notYet(label);
}

/** Points at Logout: the close button of the window never closes ZARN from Home. */
function closeHint(el) {
  const tile = /** @type {?HTMLElement} */ ($('[data-go="logout"]', el));
  if (!tile) return;
  tile.classList.remove('blink');
  void tile.offsetWidth;
  tile.classList.add('blink');
  // The note takes the free place beside Logout.
  const tiles = /** @type {HTMLElement} */ (tile.parentElement);
  $('.close-hint', tiles)?.remove();
  tiles.append(h('<div class="close-hint" role="note"><b>Click Logout to close ZARN</b>Logout saves and backs up ZARN first.</div>'));
}

function closeRequested() {
  const el = /** @type {?HTMLElement} */ (document.querySelector('#stage .screen.home'));
  if (el) closeHint(el);
}

/** DATABASE PASSWORD: the lock turns green while the password is right. @returns {Promise<boolean>} */
async function dbPassword() {
  const { panel, close } = openDialog(
    `<div class="dialog-head"><span class="msg-icon info" data-role="lock">${icon('lock', 26)}</span><h2>DATABASE PASSWORD</h2></div>
     <form class="form" novalidate><div class="field"><label for="db-pass">PASSWORD</label>
     <input id="db-pass" class="entry plain" type="password" autocomplete="off"></div>
     <div class="dialog-buttons"><button type="submit" class="btn primary">OPEN</button>
     <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div></form>`);
  const input = /** @type {HTMLInputElement} */ ($('#db-pass', panel));
  const lock = /** @type {HTMLElement} */ ($('[data-role="lock"]', panel));
  let asked = 0;
  input.addEventListener('input', async () => {
    const n = ++asked;
    const r = await call('home/db-lock', { password: input.value, check: true });
    if (n !== asked || !r) return;
    lock.innerHTML = icon(r.correct ? 'unlock' : 'lock', 26);
    lock.style.background = r.correct ? '#D1FAE5' : '';
    lock.style.color = r.correct ? '#059669' : '';
  });
  input.focus();
  const ok = await new Promise((resolve) => {
    panel.addEventListener('submit', async (e) => {
      e.preventDefault();
      asked++;
      if (await call('home/db-lock', { password: input.value, check: false })) resolve(true);
      else input.focus();
    });
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-act="cancel"]')) resolve(false);
    });
    panel.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') resolve(false);
    });
  });
  close();
  return /** @type {boolean} */ (ok);
}

/** The currency panel: search by code, name or symbol; Apply stores the choice. */
async function currencyPanel() {
  const list = await call('currencies');
  if (!Array.isArray(list)) return;
  const { panel, close } = openDialog(
    `<div class="dialog-head"><span class="msg-icon info">${icon('currency', 26)}</span><h2>CURRENCY</h2></div>
     <input class="search-box plain" placeholder="Search by code, name or symbol" spellcheck="false">
     <div class="cur-list"></div><div class="cur-count"></div>
     <div class="dialog-buttons"><button type="button" class="btn primary" data-act="apply">Apply</button>
     <button type="button" class="btn ghost" data-act="cancel">Cancel</button></div>`, 'cur-panel');
  const box = /** @type {HTMLInputElement} */ ($('.search-box', panel));
  let chosen = '';
  const paint = () => {
    const q = box.value.trim().toLowerCase();
    const rows = list.filter((c) => !q || [c.code, c.name, c.symbol].some((x) => String(x).toLowerCase().includes(q)));
    $('.cur-list', panel).innerHTML = rows.map((c) => `<div class="cur-row${c.code === chosen ? ' sel' : ''}" data-code="${esc(c.code)}">
      <b>${esc(c.code)}</b><span>${esc(c.name)}</span><span class="right">${esc(c.symbol)}</span></div>`).join('');
    $('.cur-count', panel).textContent = `${rows.length} of ${list.length} currencies`;
  };
  box.addEventListener('input', paint);
  paint();
  box.focus();
  await new Promise((resolve) => {
    panel.addEventListener('click', async (e) => {
      const t = /** @type {HTMLElement} */ (e.target);
      const row = /** @type {?HTMLElement} */ (t.closest('.cur-row'));
      if (row) {
        chosen = row.dataset.code || '';
        paint();
        return;
      }
      const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
      if (act === 'cancel') resolve(undefined);
      if (act === 'apply') {
        if (await call('currency', { code: chosen })) {
          resolve(undefined);
          show('home');
        }
      }
    });
  });
  close();
}

/** The desktop shortcut, asking before it replaces one that opens something else. */
async function shortcut() {
  let r = await callFeature('shortcut', { mode: '' }, 'Desktop shortcut');
  if (!r) return;
  if (r.exists) {
    const c = await msgbox(`A shortcut named "${r.name}" on the Desktop opens something else.`, ['REPLACE', 'KEEP BOTH', 'CANCEL'], 'question', 'DESKTOP SHORTCUT', 1);
    if (c === 'CANCEL' || c === undefined) return;
    r = await call('shortcut', { mode: c === 'REPLACE' ? 'replace' : 'both' });
    if (!r) return;
  }
  await msgbox(`The shortcut "${r.name}" is on the Desktop${r.updated ? ' (made again)' : ''}.`, ['OK'], 'info', 'DESKTOP SHORTCUT');
}

/** Logout: check the backup folder, save, back up, and end the program. */
async function logout() {
  if ((await msgbox('Do you want to close ZARN?', ['Logout', 'Cancel'], 'question', 'LOGOUT', 0)) !== 'Logout') return;
  let skipBackup = false;
  for (;;) {
    const c = await call('logout', { step: 'check' });
    if (!c) return;
    if (c.state === 'ok') break;
    if (c.state === 'noBackup') {
      if ((await ask('You have not Selected any Backup Folder, Continue Without Backup?')) === 'Yes') {
        skipBackup = true;
        break;
      }
      await msgbox('Please Select a Backup Folder', ['OK'], 'info');
    } else {
      await msgbox('Backup Folder is Moved or Deleted, Please Select Another Folder', ['OK'], 'warn');
    }
    const p = await pickPath('BACKUP FOLDER', 'Logout writes a backup copy of the data here.', '', '', 'folders');
    if (!p) return;
    if (!(await call('folder', { which: 'backup', path: p }))) return;
  }
  const done = busy('Logging out ...');
  const r = await call('logout', { step: 'go', skipBackup });
  done();
  if (!r) return;
  const stage = /** @type {HTMLElement} */ (document.querySelector('#stage .screen'));
  stage.innerHTML = `<div class="closed-note"><h2>ZARN is closed</h2>
    <p>Your data is saved${r.backup ? ' and the backup copy is written.' : '.'}</p></div>`;
}

export { size, band, render, closeRequested };
