// The Default Reset dialog's HTML and the texts of its questions; no DOM access.

import { icon } from './icons.js';

/** The dialog: the login password twice; RESET waits until both agree. @returns {string} */
function resetHtml() {
  return `<div class="dialog-head"><span class="msg-icon warn">${icon('reset', 26)}</span><h2>DEFAULT RESET</h2></div>
     <form class="form" novalidate>
     <p style="margin:0 0 14px;max-width:470px;line-height:1.45">Default Reset puts ZARN back to its first settings: plants, price lists, formula models and
     profile values start again; ingredient and nutrient names stay. A copy of the data is kept first.</p>
     <div class="field"><label for="reset-pass">ENTER PASSWORD</label>
     <input id="reset-pass" class="entry plain" type="password" autocomplete="off"></div>
     <div class="field"><label for="reset-confirm">CONFIRM PASSWORD</label>
     <input id="reset-confirm" class="entry plain" type="password" autocomplete="off"></div>
     <div class="dialog-buttons"><button type="submit" class="btn danger" data-act="reset" disabled>RESET</button>
     <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div></form>`;
}

/** RESET is offered while both boxes hold the same, non-empty text. @param {string} a @param {string} b */
function canReset(a, b) {
  return a !== '' && a === b;
}

/** What the user is told after the reset. @param {{copy: string, note: string}} r */
function doneText(r) {
  const kept = `ZARN has been reset to its default data.\n\nThe data before the reset is kept in:\n${r.copy}`;
  return r.note ? `${kept}\n\n${r.note}` : kept;
}

const SECOND_QUESTION = 'Reset ZARN to its default data now?\n\nEvery plant, price list and formula model of this data ' +
  'starts again. The saved rations of the plants are moved out of the Feed Store.';

export { resetHtml, canReset, doneText, SECOND_QUESTION };
