// The dialogs of the page: the message box, the Yes/No question, toasts, the busy
// veil and the panel that every other dialog is built on. They sit in the
// overlay above the stage and follow its scale, which the stage hands in.

import { h } from './dom.js';
import { esc } from './html.js';
import { icon } from './icons.js';

let scale = 1;

/**
 * The stage's current scale; the stage sets it whenever it fits the window.
 * @param {number} s
 */
function setScale(s) {
  scale = s;
}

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
    /** @param {number} i */
    const done = (i) => {
      layer.removeEventListener('keydown', onKey, true);
      close();
      if (prev instanceof HTMLElement && document.contains(prev)) prev.focus({ preventScroll: true });
      resolve(buttons[i]);
    };
    /** @param {KeyboardEvent} e */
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
      const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('button[data-i]'));
      if (b) done(Number(b.dataset.i));
    });
    /** @type {?HTMLElement} */ (panel.querySelector(`button[data-i="${def}"]`))?.focus();
  });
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
