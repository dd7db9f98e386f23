// Home as HTML text: the four cards of buttons and the workspace summary from
// what the program sends, and the panels that Home opens. No DOM access, so
// that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { shortenMiddle } from './numbers.js';

/** @typedef {{key: string, label: string, icon: string}} HomeButton */

/**
 * @typedef {Object} Currency
 * @property {string} code
 * @property {string} name
 * @property {string} symbol
 */

/**
 * @typedef {Object} HomeData  what the program sends for Home
 * @property {string} welcome
 * @property {string} today
 * @property {string} plant
 * @property {string} profile
 * @property {string} priceList     empty when no price list is in use
 * @property {string} feedStore     a folder, empty when not set
 * @property {string} backup        a folder, empty when not set
 * @property {string} [feedStoreName]  the folders as the user knows them, with a ZARN folder
 * @property {string} [backupName]
 * @property {Currency} currency
 * @property {string} lastHome      the key of the button pressed last
 * @property {?string[]} notes      notes of the last import, shown once
 * @property {boolean} waiting      data waits to be imported
 * @property {boolean} shortcut
 * @property {{name: string, local: boolean, device: string, fixed: boolean}} [zarnFolder]
 */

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

/** The label of a Home button; the key itself for an unknown one. @param {string} key */
function buttonLabel(key) {
  return CARDS.flatMap((c) => c.buttons).find((b) => b.key === key)?.label || key;
}

/**
 * A folder row of the workspace: the folder (shortened, whole in its tooltip)
 * or "Not set", and the button that chooses it unless the folders are fixed.
 * @param {HomeData} d
 * @param {string} key
 * @param {string} label
 * @param {string} value
 * @param {string} [display]
 */
function folderRowHtml(d, key, label, value, display) {
  return `<div class="ws-row"><span class="k">${label}</span>
      ${value ? `<span class="v link" data-open="${key}" title="${esc(value)}">${esc(shortenMiddle(display || value, 40))}</span>`
              : '<span class="v none">Not set</span>'}
      ${d.zarnFolder?.fixed ? '<span></span>' : `<button type="button" class="icon-btn" data-folder="${key}" title="Choose a folder">${icon('folder', 20)}</button>`}</div>`;
}

/** The whole screen. @param {HomeData} d @returns {string} */
function homeHtml(d) {
  const cur = d.currency || /** @type {Currency} */ ({});
  const zf = d.zarnFolder;
  return bandHtml(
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
          ${folderRowHtml(d, 'feedStore', 'FEED STORE', d.feedStore, d.feedStoreName)}
          ${folderRowHtml(d, 'backup', 'BACKUP', d.backup, d.backupName)}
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
}

/** The note beside Logout after the window was asked to close. */
const CLOSE_HINT = '<div class="close-hint" role="note"><b>Click Logout to close ZARN</b>Logout saves and backs up ZARN first.</div>';

/** The DATABASE PASSWORD panel. @returns {string} */
function dbPasswordHtml() {
  return `<div class="dialog-head"><span class="msg-icon info" data-role="lock">${icon('lock', 26)}</span><h2>DATABASE PASSWORD</h2></div>
     <form class="form" novalidate><div class="field"><label for="db-pass">PASSWORD</label>
     <input id="db-pass" class="entry plain" type="password" autocomplete="off"></div>
     <div class="dialog-buttons"><button type="submit" class="btn primary">OPEN</button>
     <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div></form>`;
}

/** The frame of the currency panel. @returns {string} */
function currencyPanelHtml() {
  return `<div class="dialog-head"><span class="msg-icon info">${icon('currency', 26)}</span><h2>CURRENCY</h2></div>
     <input class="search-box plain" placeholder="Search by code, name or symbol" spellcheck="false">
     <div class="cur-list"></div><div class="cur-count"></div>
     <div class="dialog-buttons"><button type="button" class="btn primary" data-act="apply">Apply</button>
     <button type="button" class="btn ghost" data-act="cancel">Cancel</button></div>`;
}

/**
 * The currencies that match the search text in their code, name or symbol, in
 * any case, with the chosen one marked; and the count line under them.
 * @param {Currency[]} list
 * @param {string} search
 * @param {string} chosen  a currency code
 * @returns {{html: string, count: string}}
 */
function currencyRows(list, search, chosen) {
  const q = search.trim().toLowerCase();
  const rows = list.filter((c) => !q || [c.code, c.name, c.symbol].some((x) => String(x).toLowerCase().includes(q)));
  return {
    html: rows.map((c) => `<div class="cur-row${c.code === chosen ? ' sel' : ''}" data-code="${esc(c.code)}">
      <b>${esc(c.code)}</b><span>${esc(c.name)}</span><span class="right">${esc(c.symbol)}</span></div>`).join(''),
    count: `${rows.length} of ${list.length} currencies`,
  };
}

/** What the page shows after Logout ended the program. @param {boolean} backup  a backup copy was written */
function closedHtml(backup) {
  return `<div class="closed-note"><h2>ZARN is closed</h2>
    <p>Your data is saved${backup ? ' and the backup copy is written.' : '.'}</p></div>`;
}

export { CARDS, CLOSE_HINT, buttonLabel, homeHtml, dbPasswordHtml, currencyPanelHtml, currencyRows, closedHtml };
