// The stage: the registry of screens, the one screen shown, scaled to the
// window, with its band painted behind it; the ping that notices data changed
// elsewhere, the window's close request, quit, and the start of the page.

import { installCells } from './cells.js';
import { api, begin, call, callToEnd, hasEnded, onPlantChanged } from './client.js';
import { msgbox, setScale, toast } from './dialogs.js';
import { $$, h } from './dom.js';
import { esc } from './html.js';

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
 * @property {boolean} [resume]  a screen drawn from the open formulation: a reload of the page
 *   comes back to it while the formulation is open
 */

const PAGE = '#ECF1F7';
const LAST_SCREEN = 'zarn.screen';
const UPDATED_HOME = 'The data was updated by ZARN on your other device.';
const UPDATED_OTHER = 'The data was updated by ZARN on your other device. Open the screen again to see it.';

/** @type {Map<string, Screen>} */
const registry = new Map();
let current = '';
/** @type {?Screen} */
let currentModule = null;
let reloading = false;
let lastVersion = /** @type {?number} */ (null);

function stage() {
  return /** @type {HTMLElement} */ (document.getElementById('stage'));
}

/** Scales the stage to the window and paints the band behind it across the window. */
function fit() {
  const mod = currentModule;
  const [w, hgt] = mod ? mod.size : [1791, 1180];
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const scale = Math.min(vw / w, vh / hgt);
  setScale(scale);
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
  try {
    sessionStorage.setItem(LAST_SCREEN, name);
  } catch {
    // a page without storage starts on Home after a reload
  }
  const st = stage();
  st.replaceChildren();
  const el = h(`<div class="screen ${esc(name)}"></div>`);
  st.append(el);
  fit();
  try {
    await mod.render(el, params);
  } catch (e) {
    console.error(e);
    await msgbox('Something went wrong:\n' + (/** @type {?Error} */ (e)?.message || String(e)), ['OK'], 'error');
  }
}

// ---- ping and close request ----

async function ping() {
  if (hasEnded()) return;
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
  for (const b of $$('#overlay-root .list-overlay [data-close]')) b.click();
  if (currentModule?.closeRequested) currentModule.closeRequested();
  else show('home', { closeHint: true });
}

/** Ends the program from the start screens. */
async function quit() {
  await callToEnd('quit', {});
}

/**
 * A plant changed on another device: the page starts again, except on the
 * screens that come before the data is in use.
 * @returns {boolean} true when the page is reloading
 */
function plantChanged() {
  if (current === 'login' || current === 'importdata') return false;
  if (!reloading) {
    reloading = true;
    location.reload();
  }
  return true;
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

/**
 * After a reload: the screen the page showed, when it is drawn from the open
 * formulation and that is still open; asked quietly, so that nothing is shown
 * when it is not.
 * @returns {Promise<string>}
 */
async function resumable() {
  let last = '';
  try {
    last = sessionStorage.getItem(LAST_SCREEN) || '';
  } catch {
    return '';
  }
  if (!registry.get(last)?.resume) return '';
  try {
    const env = await api('formulation');
    return env?.ok ? last : '';
  } catch {
    return '';
  }
}

/** Starts the page on the screen the session calls for; the screens are registered before. */
async function start() {
  guards();
  onPlantChanged(plantChanged);
  installCells(stage());
  window.addEventListener('resize', fit);
  /** @type {Window & {ZARN?: Object}} */ (window).ZARN = { closeRequested };
  fit();
  if (!(await begin())) return;
  const s = await call('session');
  if (!s) return;
  if (s.note) await msgbox(s.note, ['OK'], 'warn', 'ZARN FOLDER');
  if (!s.hasData) await show('importdata', { session: s });
  else if (!s.loggedIn) await show('login', { session: s });
  else await show(await resumable() || 'home');
  if (s.plantChanged) await msgbox(s.plantChanged, ['OK'], 'warn', 'PLANT');
  setTimeout(() => {
    ping();
    setInterval(ping, 5000);
  }, 500);
}

export { register, start, show, currentScreen, quit };
