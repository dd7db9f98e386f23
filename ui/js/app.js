// The screen shell: the stage, the registry of screens, the API client with the
// token, the message box, the file picker, toasts, the ping and the close request.

import { ApiFailure, NOT_RESPONDING, makeClient, readEnvelope, tokenFrom } from './api.js';
import { installCells } from './cells.js';
import { icon } from './icons.js';
import { registerAll } from './screens.js';

/**
 * @typedef {Object} Band
 * @property {number} height           pixels of the design
 * @property {string} color
 * @property {[number, number, string]} [rule]  a thin line: from and to (design pixels), colour
 * @property {string} [page]           the page colour under the band
 */

/**
 * @typedef {Object} Screen
 * @property {[number, number]} size
 * @property {Band} band
 * @property {(el: HTMLElement, params: Object) => (void|Promise<void>)} render
 * @property {() => void} [leave]
 * @property {() => void} [closeRequested]
 */

const PAGE = '#ECF1F7';
const UPDATED_HOME = 'The data was updated by ZARN on your other device.';
const UPDATED_OTHER = 'The data was updated by ZARN on your other device. Open the screen again to see it.';

/** @type {Map<string, Screen>} */
const registry = new Map();
let current = '';
/** @type {?Screen} */
let currentModule = null;
let scale = 1;
let reloading = false;
let lastVersion = /** @type {?number} */ (null);

const token = tokenFrom(location.search);

// ---- small helpers for the screens ----

const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** HTML escaping of & < > " ' @param {*} text @returns {string} */
function esc(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ESC[c]);
}

/** An element from HTML text (the first element of it). @param {string} html @returns {HTMLElement} */
function h(html) {
  const t = document.createElement('template');
  t.innerHTML = html.trim();
  return /** @type {HTMLElement} */ (t.content.firstElementChild);
}

/** First match of a selector. */
function $(sel, root = document) {
  return root.querySelector(sel);
}

/** All matches of a selector, as an array. */
function $$(sel, root = document) {
  return Array.from(root.querySelectorAll(sel));
}

// ---- stage ----

function stage() {
  return /** @type {HTMLElement} */ (document.getElementById('stage'));
}

/** Scales the stage to the window and paints the band behind it across the window. */
function fit() {
  const mod = currentModule;
  const [w, hgt] = mod ? mod.size : [1791, 1180];
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  scale = Math.min(vw / w, vh / hgt);
  const left = Math.max(0, Math.round((vw - w * scale) / 2));
  const top = Math.max(0, Math.round((vh - hgt * scale) / 2));
  const st = stage();
  st.style.width = w + 'px';
  st.style.height = hgt + 'px';
  st.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
  // The band and its rule are painted here, behind the stage and across the
  // whole window, on whole pixels: painted inside the scaled stage as well, their
  // edges would fall between pixels and show a seam where the stage ends.
  const band = mod?.band;
  const vp = /** @type {HTMLElement} */ (document.getElementById('viewport'));
  const bandBottom = band ? Math.round(top + band.height * scale) : 0;
  let bg = `linear-gradient(to bottom, ${band ? band.color : PAGE} 0, ${band ? band.color : PAGE} ${bandBottom}px, ` +
    `${band?.page || PAGE} ${bandBottom}px)`;
  if (band?.rule) {
    const [from, to, colour] = band.rule;
    const y1 = Math.round(top + from * scale);
    const y2 = Math.max(y1 + 2, Math.round(top + to * scale));
    bg = `linear-gradient(to bottom, transparent ${y1}px, ${colour} ${y1}px, ${colour} ${y2}px, transparent ${y2}px), ` + bg;
  }
  vp.style.background = bg;
}

// ---- screens ----

/** @param {string} name @param {Screen} mod */
function register(name, mod) {
  registry.set(name, mod);
}

/** @returns {string} */
function currentScreen() {
  return current;
}

/**
 * Replaces the current screen.
 * @param {string} name
 * @param {Object} [params]
 */
async function show(name, params = {}) {
  const mod = registry.get(name);
  if (!mod) throw new Error('unknown screen ' + name);
  if (currentModule?.leave) {
    try {
      currentModule.leave();
    } catch (e) {
      console.error(e);
    }
  }
  current = name;
  currentModule = mod;
  const st = stage();
  st.replaceChildren();
  const el = h(`<div class="screen ${esc(name)}"></div>`);
  st.append(el);
  fit();
  try {
    await mod.render(el, params);
  } catch (e) {
    console.error(e);
    await msgbox('Something went wrong:\n' + (e?.message || String(e)), ['OK'], 'error');
  }
}

// ---- dialogs ----

function overlayRoot() {
  return /** @type {HTMLElement} */ (document.getElementById('overlay-root'));
}

/**
 * Puts a dialog panel into the overlay, scaled like the stage. Gives the panel and
 * a function that removes it.
 * @param {string} html  the panel's inner HTML
 * @param {string} [cls] extra classes of the panel
 */
function openDialog(html, cls = '') {
  const layer = h(`<div class="modal-layer"><div class="dialog ${esc(cls)}" role="dialog">${html}</div></div>`);
  const panel = /** @type {HTMLElement} */ (layer.firstElementChild);
  panel.style.transform = `scale(${Math.max(0.55, Math.min(scale * 1.15, 1.25))})`;
  overlayRoot().append(layer);
  return { layer, panel, close: () => layer.remove() };
}

/**
 * The message box. Enter chooses the default button, Escape the last one.
 * @param {string} text
 * @param {string[]} [buttons]
 * @param {'info'|'question'|'warn'|'error'} [kind]
 * @param {string} [title]
 * @param {number} [def]  index of the default button
 * @returns {Promise<string>} the chosen button's text
 */
function msgbox(text, buttons = ['OK'], kind = 'info', title = 'ZARN', def = 0) {
  return new Promise((resolve) => {
    const btns = buttons.map((b, i) =>
      `<button type="button" class="btn ${i === def ? 'primary' : 'ghost'}" data-i="${i}">${esc(b)}</button>`).join('');
    const { layer, panel, close } = openDialog(
      `<div class="dialog-head"><span class="msg-icon ${esc(kind)}">${icon(kind, 28)}</span><h2>${esc(title)}</h2></div>` +
      `<div class="msg-text">${esc(text)}</div><div class="dialog-buttons">${btns}</div>`, 'msgbox');
    const prev = document.activeElement;
    const done = (i) => {
      layer.removeEventListener('keydown', onKey, true);
      close();
      if (prev instanceof HTMLElement && document.contains(prev)) prev.focus({ preventScroll: true });
      resolve(buttons[i]);
    };
    const onKey = (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        const f = document.activeElement;
        done(f instanceof HTMLElement && f.dataset.i !== undefined && panel.contains(f) ? Number(f.dataset.i) : def);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        done(buttons.length - 1);
      }
    };
    layer.addEventListener('keydown', onKey, true);
    panel.addEventListener('click', (e) => {
      const b = /** @type {HTMLElement} */ (e.target).closest('button[data-i]');
      if (b) done(Number(/** @type {HTMLElement} */ (b).dataset.i));
    });
    /** @type {HTMLElement} */ (panel.querySelector(`button[data-i="${def}"]`))?.focus();
  });
}

/** A Yes/No question. @param {string} text @returns {Promise<string>} */
function ask(text, title = 'ZARN') {
  return msgbox(text, ['Yes', 'No'], 'question', title, 0);
}

/**
 * A short note at the foot of the window; stays, then fades out over 600 ms.
 * @param {string} text
 * @param {number} [ms]
 */
function toast(text, ms = 4000) {
  const t = h(`<div class="toast" role="status">${esc(text)}</div>`);
  overlayRoot().append(t);
  setTimeout(() => {
    t.classList.add('fade');
    setTimeout(() => t.remove(), 600);
  }, ms);
}

/**
 * Shows a busy veil with a text while work runs; gives the function that ends it.
 * @param {string} text
 */
function busy(text) {
  const v = h(`<div class="busy-layer"><div class="busy-box"><span class="spinner"></span>${esc(text)}</div></div>`);
  overlayRoot().append(v);
  return () => v.remove();
}

// ---- API ----

const client = makeClient({
  fetch: (url, init) => fetch(url, init),
  token,
  message: (text) => msgbox(text, ['OK'], 'info'),
  error: (text) => msgbox(text, ['OK'], 'error'),
  plantChanged: () => {
    if (current === 'login' || current === 'importdata') return false;
    if (!reloading) {
      reloading = true;
      location.reload();
    }
    return true;
  },
});

/** One API request; the answer's envelope. */
const api = client.api;
/** A request whose refusals and errors go to the message box; the data or undefined. */
const call = client.call;

/**
 * Says plainly that a part of ZARN is not in this version yet.
 * @param {string} what
 */
function notYet(what) {
  return msgbox(`${what} is not part of this version of ZARN yet.`, ['OK'], 'info', what.toUpperCase());
}

/**
 * `call` for an action that this version of the program may not have yet:
 * when the program has no such endpoint, the user reads that the part named
 * `what` is not there yet instead of an error number.
 * @param {string} path
 * @param {Object} body
 * @param {string} what
 */
async function callFeature(path, body, what) {
  let env;
  try {
    env = await api(path, body);
  } catch (e) {
    if (e instanceof ApiFailure && e.message === 'ZARN error 404') await notYet(what);
    else if (e instanceof ApiFailure && e.message !== NOT_RESPONDING) await msgbox('Something went wrong:\n' + e.message, ['OK'], 'error');
    return undefined;
  }
  const r = readEnvelope(env);
  if (r.kind === 'data') return r.data;
  await msgbox(r.text, ['OK'], r.kind === 'message' ? 'info' : 'error');
  return undefined;
}

// ---- file picker ----

/**
 * The program's own folder window over GET /api/fs/list.
 * @param {string} title
 * @param {string} subtitle
 * @param {string} start       the folder shown first
 * @param {string} ext         extension filter, e.g. ".xlsm"
 * @param {'folders'|'files'} mode
 * @returns {Promise<?string>}
 */
function pickPath(title, subtitle, start, ext, mode) {
  return new Promise((resolve) => {
    const folders = mode === 'folders';
    const { panel, close } = openDialog(
      `<div class="dialog-head"><span class="msg-icon info">${icon('folder', 28)}</span><div><h2>${esc(title)}</h2>` +
      `<p class="sub">${esc(subtitle)}</p></div></div>` +
      '<div class="picker-path"><button type="button" class="btn ghost" data-act="up">' + icon('up', 18) + ' Up</button>' +
      '<input class="plain path-box" spellcheck="false"><button type="button" class="btn ghost" data-act="go">Go</button></div>' +
      '<div class="chips"></div><div class="picker-list" tabindex="0"></div>' +
      `<p class="hint">${folders ? 'Double-click a folder to open it.' : 'Double-click a file to open it.'}</p>` +
      `<div class="dialog-buttons"><button type="button" class="btn primary" data-act="ok">${folders ? 'Select Folder' : 'Open'}</button>` +
      '<button type="button" class="btn ghost" data-act="cancel">Cancel</button></div>', 'picker');
    const box = /** @type {HTMLInputElement} */ ($('.path-box', panel));
    const list = /** @type {HTMLElement} */ ($('.picker-list', panel));
    let shown = { path: '', parent: '', sep: '\\' };
    let selected = /** @type {?{name: string, dir: boolean}} */ (null);
    const finish = (v) => {
      close();
      resolve(v);
    };
    const join = (name) => (shown.path.endsWith(shown.sep) ? shown.path : shown.path + shown.sep) + name;
    async function load(path) {
      const d = await call('fs/list?' + new URLSearchParams({ path, ext: ext || '' }));
      if (!d) return;
      shown = { path: d.path ?? path, parent: d.parent ?? '', sep: d.sep || '\\' };
      selected = null;
      box.value = shown.path;
      const chips = (d.roots || []).map((r, i) =>
        `<button type="button" class="chip" data-path="${esc(r)}">${esc(d.rootNames?.[i] || r)}</button>`);
      if (d.programFolder) chips.push(`<button type="button" class="chip" data-path="${esc(d.programFolder)}">ZARN program folder</button>`);
      $('.chips', panel).innerHTML = chips.join('');
      const rows = [];
      if (d.error) rows.push(`<div class="picker-note">${esc(d.error)}</div>`);
      for (const f of d.dirs || []) rows.push(`<div class="picker-row" data-dir="1" data-name="${esc(f)}">${icon('folder', 18)}<span>${esc(f)}</span></div>`);
      if (!folders) for (const f of d.files || []) rows.push(`<div class="picker-row" data-name="${esc(f)}">${icon('models', 18)}<span>${esc(f)}</span></div>`);
      if (!(d.dirs || []).length && (folders || !(d.files || []).length)) {
        rows.push(`<div class="picker-note">${folders ? 'No sub-folders.' : 'No matching files in this folder.'}</div>`);
      }
      list.innerHTML = rows.join('');
    }
    panel.addEventListener('click', (e) => {
      const t = /** @type {HTMLElement} */ (e.target);
      const row = /** @type {?HTMLElement} */ (t.closest('.picker-row'));
      if (row) {
        $$('.picker-row.sel', panel).forEach((r) => r.classList.remove('sel'));
        row.classList.add('sel');
        selected = { name: row.dataset.name || '', dir: row.dataset.dir === '1' };
        return;
      }
      const chip = /** @type {?HTMLElement} */ (t.closest('.chip'));
      if (chip) return void load(chip.dataset.path || '');
      const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
      if (act === 'up' && shown.parent) load(shown.parent);
      else if (act === 'go') load(box.value);
      else if (act === 'cancel') finish(null);
      else if (act === 'ok') {
        if (folders) finish(selected?.dir ? join(selected.name) : shown.path);
        else if (selected && !selected.dir) finish(join(selected.name));
      }
    });
    panel.addEventListener('dblclick', (e) => {
      const row = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.picker-row'));
      if (!row) return;
      if (row.dataset.dir === '1') load(join(row.dataset.name || ''));
      else finish(join(row.dataset.name || ''));
    });
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        load(box.value);
      }
    });
    load(start || '');
  });
}

// ---- ping and close request ----

async function ping() {
  let env;
  try {
    env = await api('ping', {});
  } catch {
    return;
  }
  const d = env?.ok ? env.data : null;
  if (!d || typeof d.dataVersion !== 'number') return;
  if (lastVersion === null) {
    lastVersion = d.dataVersion;
    return;
  }
  if (d.dataVersion === lastVersion) return;
  lastVersion = d.dataVersion;
  if (current === 'home') {
    await show('home');
    toast(UPDATED_HOME);
  } else {
    toast(UPDATED_OTHER);
  }
}

async function closeRequested() {
  try {
    await api('close-request', {});
  } catch {
    // the answer only shows that the page is alive
  }
  for (const b of $$('#overlay-root .list-overlay [data-close]')) /** @type {HTMLElement} */ (b).click();
  if (currentModule?.closeRequested) currentModule.closeRequested();
  else show('home', { closeHint: true });
}

/** Ends the program from the start screens. */
async function quit() {
  await call('quit', {});
}

// ---- guards of the page ----

function guards() {
  document.addEventListener('contextmenu', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    if (!(t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement)) e.preventDefault();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'F5') {
      e.preventDefault();
      return;
    }
    if ((e.ctrlKey || e.metaKey) && ['+', '-', '=', '0', 'p', 'P', 's', 'S'].includes(e.key)) e.preventDefault();
  });
  window.addEventListener('wheel', (e) => {
    if (e.ctrlKey) e.preventDefault();
  }, { passive: false });
}

// ---- start ----

async function start() {
  guards();
  registerAll(register);
  installCells(stage());
  window.addEventListener('resize', fit);
  window.ZARN = { closeRequested };
  fit();
  const s = await call('session');
  if (!s) return;
  if (s.note) await msgbox(s.note, ['OK'], 'warn', 'ZARN FOLDER');
  if (!s.hasData) await show('importdata', { session: s });
  else if (!s.loggedIn) await show('login', { session: s });
  else await show('home');
  if (s.plantChanged) await msgbox(s.plantChanged, ['OK'], 'warn', 'PLANT');
  setTimeout(() => {
    ping();
    setInterval(ping, 5000);
  }, 500);
}

if (typeof document !== 'undefined' && document.getElementById('stage')) start();

export { api, call, callFeature, notYet, show, register, currentScreen, msgbox, ask, pickPath, toast, busy, openDialog, quit, h, esc, $, $$ };
