// The login screen: user name and password, the password change and the
// forgotten-password path.

import { call } from './client.js';
import { msgbox, openDialog } from './dialogs.js';
import { $ } from './dom.js';
import { BAND, bandHtml, esc } from './html.js';
import { icon, logo } from './icons.js';
import { quit, show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @param {HTMLElement} el
 * @param {{session?: Object}} params
 */
async function render(el, params) {
  const s = params.session || (await call('session'));
  if (!s) return;
  el.innerHTML = bandHtml(
    `<div class="brand">${logo(64)}<span class="word">ZARN</span></div>`,
    `<div class="meta">Least-cost feed formulation<br><b>${esc(s.today || '')}</b></div>`) +
    `<div class="start-wrap"><form class="card start-card login-card" autocomplete="off" novalidate>
      ${logo(104)}
      <h2>WELCOME</h2>
      <p class="lead" data-role="name">${esc(s.name || 'ZARN USER')}</p>
      <div class="form">
        <div class="field"><label for="lg-user">USER NAME</label>
          <div class="entry-icon">${icon('user')}<input id="lg-user" class="entry plain" name="user" spellcheck="false" autocomplete="off"></div></div>
        <div class="field"><label for="lg-pass">PASSWORD</label>
          <div class="entry-icon">${icon('lock')}<input id="lg-pass" class="entry plain" name="password" type="password" autocomplete="off"></div></div>
        <button type="submit" class="btn primary wide login-btn" data-role="login">${icon('key', 22)} LOGIN</button>
      </div>
      <div class="links">
        <button type="button" class="linkbtn" data-act="change">CHANGE PASSWORD?</button>
        <button type="button" class="linkbtn" data-act="forgot">Forgot Password?</button>
      </div>
      ${s.example ? exampleHtml(s.example) : ''}
    </form></div>`;

  const user = /** @type {HTMLInputElement} */ ($('#lg-user', el));
  const pass = /** @type {HTMLInputElement} */ ($('#lg-pass', el));
  const btn = /** @type {HTMLElement} */ ($('[data-role="login"]', el));
  let timer = 0;
  let asked = 0;
  const creds = () => ({ user: user.value, password: pass.value });

  // The button turns green while the entries are right; the check runs 120 ms
  // after the last keystroke and an older answer never overwrites a newer one.
  el.addEventListener('input', () => {
    clearTimeout(timer);
    timer = window.setTimeout(async () => {
      const n = ++asked;
      const r = await call('login', { ...creds(), check: true });
      if (n !== asked || !r) return;
      btn.classList.toggle('green', r.correct === true);
      btn.classList.toggle('primary', r.correct !== true);
    }, 120);
  });
  el.addEventListener('submit', async (e) => {
    e.preventDefault();
    clearTimeout(timer);
    asked++;
    const r = await call('login', { ...creds(), check: false });
    if (r) show('home');
    else pass.focus();
  });
  el.addEventListener('click', async (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'change') {
      const r = await call('login/change', creds());
      if (r && (await newPassword())) $('[data-role="example"]', el)?.remove();
    } else if (act === 'forgot') {
      await forgot();
    }
  });
  user.focus();
}

/**
 * The starter data's login, shown while it is still the login of the data,
 * with the advice to change it.
 * @param {{user: string, password: string}} ex
 */
function exampleHtml(ex) {
  return `<div class="example-login" data-role="example">${icon('key', 22)}<div>
      Example login: user name <b>${esc(ex.user)}</b>, password <b>${esc(ex.password)}</b>.
      <br>Anyone who opens ZARN can read it here: enter it above, then choose CHANGE PASSWORD? to set your own.</div></div>`;
}

/** FORGOT PASSWORD: the administrator password authorises a new password. */
async function forgot() {
  const { panel, close } = openDialog(
    `<div class="dialog-head"><span class="msg-icon warn">${icon('key', 26)}</span><h2>FORGOT PASSWORD</h2></div>
     <form class="form" novalidate><div class="field"><label for="fg-admin">ADMIN PASSWORD</label>
     <input id="fg-admin" class="entry plain" type="password" autocomplete="off"></div>
     <div class="dialog-buttons"><button type="submit" class="btn primary">PROCEED</button>
     <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div></form>`);
  const admin = /** @type {HTMLInputElement} */ ($('#fg-admin', panel));
  admin.focus();
  const ok = await new Promise((resolve) => {
    panel.addEventListener('submit', async (e) => {
      e.preventDefault();
      const r = await call('login/forgot', { admin: admin.value });
      if (r) resolve(true);
      else admin.focus();
    });
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-act="cancel"]')) resolve(false);
    });
  });
  close();
  if (ok && (await newPassword())) $('.login-card [data-role="example"]')?.remove();
}

/**
 * SETTING NEW PASSWORD: PROCEED is enabled while both entries are equal; closing cancels.
 * @returns {Promise<boolean>} true when the password was changed
 */
async function newPassword() {
  const { panel, close } = openDialog(
    `<div class="dialog-head"><span class="msg-icon info">${icon('lock', 26)}</span><h2>SETTING NEW PASSWORD</h2></div>
     <form class="form" novalidate>
       <div class="field"><label for="np-new">NEW PASSWORD</label><input id="np-new" class="entry plain" type="password" autocomplete="off"></div>
       <div class="field"><label for="np-confirm">CONFIRM PASSWORD</label><input id="np-confirm" class="entry plain" type="password" autocomplete="off"></div>
       <div class="dialog-buttons"><button type="submit" class="btn primary" data-role="proceed">PROCEED</button>
       <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div></form>`);
  const a = /** @type {HTMLInputElement} */ ($('#np-new', panel));
  const b = /** @type {HTMLInputElement} */ ($('#np-confirm', panel));
  const proceed = /** @type {HTMLButtonElement} */ ($('[data-role="proceed"]', panel));
  const sync = () => { proceed.disabled = a.value !== b.value; };
  panel.addEventListener('input', sync);
  sync();
  a.focus();
  const changed = await new Promise((resolve) => {
    const cancel = async () => {
      await call('login/password', { cancel: true });
      resolve(false);
    };
    panel.addEventListener('submit', async (e) => {
      e.preventDefault();
      if (proceed.disabled) return;
      const r = await call('login/password', { new: a.value, confirm: b.value });
      if (!r) return;
      if (r.message) await msgbox(r.message, ['OK'], 'info');
      resolve(true);
    });
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-act="cancel"]')) cancel();
    });
  });
  close();
  return /** @type {boolean} */ (changed);
}

function closeRequested() {
  quit();
}

export { size, band, render, closeRequested };
