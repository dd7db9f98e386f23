// The program's own folder window over GET /api/fs/list: places to start,
// the folders and files of one folder, and a path box.

import { call } from './client.js';
import { openDialog } from './dialogs.js';
import { $, $$ } from './dom.js';
import { esc } from './html.js';
import { icon } from './icons.js';

/**
 * @typedef {Object} Listing  the answer of fs/list
 * @property {string} [path]
 * @property {string} [parent]
 * @property {string} [sep]
 * @property {string[]} [roots]
 * @property {string[]} [rootNames]
 * @property {string} [programFolder]
 * @property {string} [error]
 * @property {string[]} [dirs]
 * @property {string[]} [files]
 */

/**
 * Lets the user choose a folder or a file.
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
    /** @param {?string} v */
    const finish = (v) => {
      close();
      resolve(v);
    };
    /** @param {string} name */
    const join = (name) => (shown.path.endsWith(shown.sep) ? shown.path : shown.path + shown.sep) + name;
    /** @param {string} path */
    async function load(path) {
      /** @type {?Listing} */
      const d = await call('fs/list?' + new URLSearchParams({ path, ext: ext || '' }));
      if (!d) return;
      shown = { path: d.path ?? path, parent: d.parent ?? '', sep: d.sep || '\\' };
      selected = null;
      box.value = shown.path;
      const chips = (d.roots || []).map((r, i) =>
        `<button type="button" class="chip" data-path="${esc(r)}">${esc(d.rootNames?.[i] || r)}</button>`);
      if (d.programFolder) chips.push(`<button type="button" class="chip" data-path="${esc(d.programFolder)}">ZARN program folder</button>`);
      /** @type {HTMLElement} */ ($('.chips', panel)).innerHTML = chips.join('');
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
    // The list for the keyboard: the arrows move the selection, Enter opens a
    // folder (as a double-click does).
    list.addEventListener('keydown', (e) => {
      const rows = $$('.picker-row', list);
      const at = rows.findIndex((r) => r.classList.contains('sel'));
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const next = rows[Math.max(0, Math.min(rows.length - 1, at + (e.key === 'ArrowDown' ? 1 : -1)))];
        if (!next) return;
        rows.forEach((r) => r.classList.toggle('sel', r === next));
        selected = { name: next.dataset.name || '', dir: next.dataset.dir === '1' };
        next.scrollIntoView({ block: 'nearest' });
      } else if (e.key === 'Enter' && selected?.dir) {
        e.preventDefault();
        load(join(selected.name));
      }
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

export { pickPath };
