// Home: the four cards of buttons, the workspace summary, the currency panel, the
// database password box, the desktop shortcut and the logout. The HTML comes
// from home_view.js; this module holds the events.

import { call, callFeature, callToEnd, notYet } from './client.js';
import { ask, busy, msgbox, openDialog } from './dialogs.js';
import { $, $$, h } from './dom.js';
import { BAND } from './html.js';
import { CLOSE_HINT, buttonLabel, closedHtml, currencyPanelHtml, currencyRows, dbPasswordHtml, homeHtml } from './home_view.js';
import { icon } from './icons.js';
import { openList } from './lists.js';
import { pickPath } from './picker.js';
import { defaultReset } from './reset.js';
import { show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/** Screens reached from Home that this build carries. */
/** @type {Object<string, string>} */
const OPENS = { formulation: 'fmodels', analysis: 'amodels', feedstore: 'feedstore', comparison: 'comp', stock: 'stock', prices: 'prices', ratios: 'ratios', models: 'models', database: 'database' };

let notesShown = false;

/**
 * @param {HTMLElement} el
 * @param {{closeHint?: boolean}} params
 */
async function render(el, params) {
  /** @type {import('./home_view.js').HomeData} */
  const d = await call('home');
  if (!d) return;
  el.innerHTML = homeHtml(d);

  el.addEventListener('click', (e) => onClick(el, /** @type {HTMLElement} */ (e.target), d));
  if (params.closeHint) closeHint(el);
  if (!notesShown && Array.isArray(d.notes) && d.notes.length) {
    notesShown = true;
    await msgbox(d.notes.join('\n'), ['OK'], 'info', 'IMPORT DATA');
  }
}

/**
 * @param {HTMLElement} el
 * @param {HTMLElement} t
 * @param {import('./home_view.js').HomeData} d
 */
async function onClick(el, t, d) {
  const go = /** @type {?HTMLElement} */ (t.closest('[data-go]'))?.dataset.go;
  if (go) return goButton(el, go);
  const folder = /** @type {?HTMLElement} */ (t.closest('[data-folder]'))?.dataset.folder;
  if (folder) {
    // The window opens at the folder in use, so that a neighbour is one step away.
    const p = await pickPath(folder === 'backup' ? 'BACKUP FOLDER' : 'FEED STORE FOLDER',
      folder === 'backup' ? 'Logout writes a backup copy of the data here.' : 'Saved rations and analyses are kept here.',
      (folder === 'backup' ? d.backup : d.feedStore) || '', '', 'folders');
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
  if (key === 'reset') {
    if (await defaultReset()) show('home');
    return;
  }
  if (key === 'plants' || key === 'profiles') {
    if (await openList(key)) show('home');
    return;
  }
  if (key === 'ingredients' || key === 'nutrients') return show('selection', { kind: key === 'nutrients' ? 'nut' : 'ing' });
  if (OPENS[key]) return show(OPENS[key]);
  await notYet(buttonLabel(key));
}

/**
 * Points at Logout: the close button of the window never closes ZARN from Home.
 * @param {HTMLElement} el
 */
function closeHint(el) {
  const tile = /** @type {?HTMLElement} */ ($('[data-go="logout"]', el));
  if (!tile) return;
  tile.classList.remove('blink');
  void tile.offsetWidth;
  tile.classList.add('blink');
  // The note takes the free place beside Logout.
  const tiles = /** @type {HTMLElement} */ (tile.parentElement);
  $('.close-hint', tiles)?.remove();
  tiles.append(h(CLOSE_HINT));
}

function closeRequested() {
  const el = /** @type {?HTMLElement} */ (document.querySelector('#stage .screen.home'));
  if (el) closeHint(el);
}

/** DATABASE PASSWORD: the lock turns green while the password is right. @returns {Promise<boolean>} */
async function dbPassword() {
  const { panel, close } = openDialog(dbPasswordHtml());
  const input = /** @type {HTMLInputElement} */ ($('#db-pass', panel));
  const lock = /** @type {HTMLElement} */ ($('[data-role="lock"]', panel));
  // Every check takes the program a while (the password is kept as a slow
  // digest), so one check is under way at a time: keystrokes during it are
  // checked together, as the text stands when it answers, and an answer about
  // an older text is never shown.
  let asked = 0;
  let checking = false;
  let submitted = false;
  const check = async () => {
    if (checking) return;
    checking = true;
    let n;
    let r;
    do {
      n = asked;
      r = await call('home/db-lock', { password: input.value, check: true });
    } while (n !== asked && !submitted);
    checking = false;
    if (!r || n !== asked) return;
    lock.innerHTML = icon(r.correct ? 'unlock' : 'lock', 26);
    lock.style.background = r.correct ? '#D1FAE5' : '';
    lock.style.color = r.correct ? '#059669' : '';
  };
  input.addEventListener('input', () => {
    asked++;
    void check();
  });
  input.focus();
  const ok = await new Promise((resolve) => {
    panel.addEventListener('submit', async (e) => {
      e.preventDefault();
      asked++;
      submitted = true;
      if (await call('home/db-lock', { password: input.value, check: false })) resolve(true);
      else {
        submitted = false;
        input.focus();
      }
    });
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-act="cancel"]')) resolve(false);
    });
  });
  close();
  return /** @type {boolean} */ (ok);
}

/** The currency panel: search by code, name or symbol; Apply stores the choice. */
async function currencyPanel() {
  /** @type {import('./home_view.js').Currency[]} */
  const list = await call('currencies');
  if (!Array.isArray(list)) return;
  const { panel, close } = openDialog(currencyPanelHtml(), 'cur-panel');
  const box = /** @type {HTMLInputElement} */ ($('.search-box', panel));
  let chosen = '';
  const paint = () => {
    const rows = currencyRows(list, box.value, chosen);
    /** @type {HTMLElement} */ ($('.cur-list', panel)).innerHTML = rows.html;
    /** @type {HTMLElement} */ ($('.cur-count', panel)).textContent = rows.count;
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
  const r = await callToEnd('logout', { step: 'go', skipBackup });
  done();
  if (!r) return;
  const stage = /** @type {HTMLElement} */ (document.querySelector('#stage .screen'));
  stage.innerHTML = closedHtml(!!r.backup);
}

export { size, band, render, closeRequested };
