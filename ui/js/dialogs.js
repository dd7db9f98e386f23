// The dialogs of the page: the message box, the Yes/No question, toasts, the busy
// veil and the panel that every other dialog is built on. They sit in the
// overlay above the stage and follow its scale, which the stage hands in.

import { h } from './dom.js';
import { esc } from './html.js';
import { icon } from './icons.js';

let scale = 1;

/**
 * The stage's current scale; the stage sets it whenever it fits the window.
 * The open dialogs follow.
 * @param {number} s
 */
function setScale(s) {
  scale = s;
  for (const d of open) fitPanel(d.panel);
}

/**
 * Scales a panel a little larger than the stage, so that its text reads well
 * in a small window, but never larger than the window: the whole panel, every
 * column of a wide one included, stays in view.
 * @param {HTMLElement} panel
 */
function fitPanel(panel) {
  const want = Math.max(0.7, Math.min(scale * 1.15, 1.25));
  const w = panel.offsetWidth;
  const hgt = panel.offsetHeight;
  if (!w || !hgt) return;
  const room = Math.min((window.innerWidth - 24) / w, (window.innerHeight - 24) / hgt);
  panel.style.transform = `scale(${Math.min(want, room)})`;
}

function overlayRoot() {
  return /** @type {HTMLElement} */ (document.getElementById('overlay-root'));
}

/**
 * @typedef {Object} OpenDialog
 * @property {HTMLElement} layer
 * @property {HTMLElement} panel
 * @property {?HTMLElement} back  where the focus goes when the dialog closes
 * @property {string} backAs      a selector for that element drawn anew, or ""
 */

/** @type {OpenDialog[]} the open dialogs, the top one last */
const open = [];
/** @type {?ResizeObserver} */
let resized = null;
let keysInstalled = false;

/** The elements of a panel that Tab reaches, in order; of a group of radio buttons only the chosen one. @param {HTMLElement} panel */
function tabStops(panel) {
  const all = /** @type {HTMLElement[]} */ (Array.from(panel.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')));
  return all.filter((e) => {
    if (e.tabIndex < 0 || e.hidden || /** @type {HTMLButtonElement} */ (e).disabled) return false;
    if (!e.getClientRects().length || getComputedStyle(e).visibility === 'hidden') return false;
    if (e instanceof HTMLInputElement && e.type === 'radio' && e.name) {
      const group = all.filter((r) => r instanceof HTMLInputElement && r.type === 'radio' && r.name === e.name);
      const chosen = group.find((r) => /** @type {HTMLInputElement} */ (r).checked);
      return e === (chosen || group[0]);
    }
    return true;
  });
}

/** Puts the focus into a dialog: its default button, else the first stop, else the panel. @param {OpenDialog} d */
function focusInto(d) {
  const def = /** @type {?HTMLElement} */ (d.panel.querySelector('[data-default]'));
  const target = def && tabStops(d.panel).includes(def) ? def : tabStops(d.panel)[0] || d.panel;
  target.focus({ preventScroll: true });
}

/** The button that Escape presses: the one marked as such, else the dialog's cancel or close. @param {HTMLElement} panel */
function cancelButton(panel) {
  return /** @type {?HTMLElement} */ (panel.querySelector('[data-cancel]') || panel.querySelector('.dialog-buttons [data-act="cancel"]') ||
    panel.querySelector('[data-close]') || panel.querySelector('[data-act="cancel"]'));
}

/** The button that Enter presses: the one marked as such, else the dialog's primary button. @param {HTMLElement} panel */
function defaultButton(panel) {
  const b = /** @type {?HTMLButtonElement} */ (panel.querySelector('[data-default]') || panel.querySelector('.dialog-buttons .btn.primary'));
  return b && !b.disabled ? b : null;
}

/**
 * Whether Enter on this element does its own work: a button or link presses
 * itself, a text area takes a line, a list opens, and a box of a form sends
 * the form.
 * @param {Element} t
 */
function ownEnter(t) {
  if (t instanceof HTMLButtonElement || t instanceof HTMLAnchorElement || t instanceof HTMLTextAreaElement || t instanceof HTMLSelectElement) return true;
  return t instanceof HTMLInputElement && t.form !== null;
}

/**
 * The keys of the top dialog. In the capture phase, before anything under it
 * sees them: Tab and Shift+Tab go round its own stops, and a key pressed while
 * the focus is somewhere else (the page after a click on the veil) is kept from
 * the screen underneath and brings the focus back.
 * @param {KeyboardEvent} e
 */
function onKeyCapture(e) {
  const top = open[open.length - 1];
  if (!top) return;
  if (e.key === 'Tab') {
    e.preventDefault();
    const stops = tabStops(top.panel);
    if (!stops.length) return void top.panel.focus({ preventScroll: true });
    const i = stops.indexOf(/** @type {HTMLElement} */ (document.activeElement));
    const n = stops.length;
    const next = i < 0 ? (e.shiftKey ? n - 1 : 0) : (i + (e.shiftKey ? n - 1 : 1)) % n;
    stops[next].focus({ preventScroll: true });
    return;
  }
  if (e.target instanceof Node && top.layer.contains(e.target)) return;
  e.preventDefault();
  e.stopPropagation();
  focusInto(top);
  if (e.key === 'Escape') cancelButton(top.panel)?.click();
  else if (e.key === 'Enter') defaultButton(top.panel)?.click();
}

/**
 * Escape and Enter of a dialog, after its own handlers (one that used the key
 * marks it done with preventDefault).
 * @param {OpenDialog} d
 * @param {KeyboardEvent} e
 */
function onDialogKey(d, e) {
  if (e.defaultPrevented || e.isComposing) return;
  const t = /** @type {Element} */ (e.target);
  let b = null;
  if (e.key === 'Escape') b = cancelButton(d.panel);
  else if (e.key === 'Enter' && !ownEnter(t)) b = defaultButton(d.panel);
  if (!b) return;
  e.preventDefault();
  e.stopPropagation();
  b.click();
}

/**
 * A selector that finds an element again after its screen has drawn it anew
 * (a cell of a table painted again while a dialog was open): its tag with its
 * id or its data attributes; empty for an element that has neither.
 * @param {?HTMLElement} e
 */
function selectorOf(e) {
  if (!e) return '';
  if (e.id) return '#' + CSS.escape(e.id);
  const data = Object.entries(e.dataset).map(([k, v]) =>
    `[data-${k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}="${CSS.escape(v ?? '')}"]`).join('');
  return data ? e.tagName.toLowerCase() + data : '';
}

/** Focus that lands outside the top dialog (a screen underneath focusing one of its boxes) goes back into it. @param {FocusEvent} e */
function onFocusIn(e) {
  const top = open[open.length - 1];
  if (top && e.target instanceof Node && !top.layer.contains(e.target)) focusInto(top);
}

/**
 * Puts a dialog panel into the overlay, scaled like the stage, and makes it
 * modal for the keyboard: the focus moves in (to the button marked
 * data-default, else the first control; a caller may focus another), Tab goes
 * round inside, Escape presses the cancel or close button, Enter the default
 * button (unless the focus is on another button or in a box that uses Enter),
 * and the focus returns where it was when the dialog closes. A dialog opened
 * over another holds the keyboard until it closes. Gives the panel and the
 * function that closes it.
 * @param {string} html  the panel's inner HTML
 * @param {string} [cls] extra classes of the panel
 */
function openDialog(html, cls = '') {
  const layer = h(`<div class="modal-layer"><div class="dialog ${esc(cls)}" role="dialog" aria-modal="true" tabindex="-1">${html}</div></div>`);
  const panel = /** @type {HTMLElement} */ (layer.firstElementChild);
  if (!keysInstalled) {
    keysInstalled = true;
    document.addEventListener('keydown', onKeyCapture, true);
    document.addEventListener('focusin', onFocusIn);
  }
  const active = document.activeElement;
  const back = active instanceof HTMLElement && active !== document.body ? active : null;
  /** @type {OpenDialog} */
  const d = { layer, panel, back, backAs: selectorOf(back) };
  layer.addEventListener('keydown', (e) => onDialogKey(d, e));
  open.push(d);
  overlayRoot().append(layer);
  fitPanel(panel);
  // A panel that grows with what it shows is fitted again.
  resized ??= new ResizeObserver((entries) => entries.forEach((en) => fitPanel(/** @type {HTMLElement} */ (en.target))));
  resized.observe(panel);
  focusInto(d);
  const close = () => {
    const i = open.indexOf(d);
    if (i < 0) return;
    open.splice(i, 1);
    resized?.unobserve(panel);
    layer.remove();
    if (i < open.length) {
      // A dialog under another closed first: the one above now returns the
      // focus where this one would have.
      open[i].back = d.back;
      open[i].backAs = d.backAs;
      return;
    }
    const top = open[open.length - 1];
    let to = d.back && document.contains(d.back) ? d.back : null;
    if (!to && d.backAs) to = /** @type {?HTMLElement} */ ((top ? top.layer : document).querySelector(d.backAs));
    if (to && (!top || top.layer.contains(to))) to.focus({ preventScroll: true });
    else if (top) focusInto(top);
  };
  return { layer, panel, close };
}

/** @type {Map<string, Promise<string>>} the message boxes showing, by what they show */
const showing = new Map();

/**
 * The message box. Enter chooses the default button, Escape the last one. A box
 * that shows the same as one already showing is not opened again: the caller
 * gets the answer of the one showing.
 * @param {string} text
 * @param {string[]} [buttons]
 * @param {'info'|'question'|'warn'|'error'} [kind]
 * @param {string} [title]
 * @param {number} [def]  index of the default button
 * @returns {Promise<string>} the chosen button's text
 */
function msgbox(text, buttons = ['OK'], kind = 'info', title = 'ZARN', def = 0) {
  const key = JSON.stringify([text, buttons, kind, title]);
  const same = showing.get(key);
  if (same) return same;
  const answer = new Promise((resolve) => {
    const last = buttons.length - 1;
    const btns = buttons.map((b, i) => `<button type="button" class="btn ${i === def ? 'primary' : 'ghost'}" data-i="${i}"` +
      `${i === def ? ' data-default' : ''}${i === last ? ' data-cancel' : ''}>${esc(b)}</button>`).join('');
    const { panel, close } = openDialog(
      `<div class="dialog-head"><span class="msg-icon ${esc(kind)}">${icon(kind, 28)}</span><h2>${esc(title)}</h2></div>` +
      `<div class="msg-text">${esc(text)}</div><div class="dialog-buttons">${btns}</div>`, 'msgbox');
    panel.addEventListener('click', (e) => {
      const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('button[data-i]'));
      if (!b) return;
      showing.delete(key);
      close();
      resolve(buttons[Number(b.dataset.i)]);
    });
  });
  showing.set(key, answer);
  return answer;
}

/** A Yes/No question. @param {string} text @param {string} [title] @returns {Promise<string>} */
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
 * @returns {() => void}
 */
function busy(text) {
  const v = h(`<div class="busy-layer"><div class="busy-box"><span class="spinner"></span>${esc(text)}</div></div>`);
  overlayRoot().append(v);
  return () => v.remove();
}

export { setScale, openDialog, msgbox, ask, toast, busy };
