// The Default Reset dialog of Home: the password twice, a second question, the
// reset, and what became of the old data.

import { call } from './client.js';
import { ask, msgbox, openDialog } from './dialogs.js';
import { $ } from './dom.js';
import { SECOND_QUESTION, canReset, doneText, resetHtml } from './reset_view.js';

/** Runs the dialog. @returns {Promise<boolean>} true when the data was reset */
async function defaultReset() {
  const { panel, close } = openDialog(resetHtml());
  const pass = /** @type {HTMLInputElement} */ ($('#reset-pass', panel));
  const confirm = /** @type {HTMLInputElement} */ ($('#reset-confirm', panel));
  const button = /** @type {HTMLButtonElement} */ ($('[data-act="reset"]', panel));
  const sync = () => { button.disabled = !canReset(pass.value, confirm.value); };
  pass.addEventListener('input', sync);
  confirm.addEventListener('input', sync);
  pass.focus();
  /** @type {boolean} */
  const go = await new Promise((resolve) => {
    panel.addEventListener('submit', async (e) => {
      e.preventDefault();
      if (button.disabled) return;
      const body = { step: 'check', password: pass.value, confirm: confirm.value };
      if (await call('reset', body)) resolve(true);
      else pass.focus();
    });
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-act="cancel"]')) resolve(false);
    });
  });
  const body = { password: pass.value, confirm: confirm.value };
  close();
  if (!go || (await ask(SECOND_QUESTION, 'DEFAULT RESET')) !== 'Yes') return false;
  const r = await call('reset', body);
  if (!r) return false;
  await msgbox(doneText(r), ['OK'], 'info', 'DEFAULT RESET');
  return true;
}

export { defaultReset };
