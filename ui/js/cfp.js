// The current formulations print: ticks of the formula models whose current
// rations print side by side, the batch and bag weights, and the print. The
// HTML and the print pages come from stock_view.js.

import { call } from './client.js';
import { msgbox } from './dialogs.js';
import { printDocument } from './print.js';
import { show } from './stage.js';
import { BAND, cfpHtml, cfpPrintPages } from './stock_view.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/** @param {HTMLElement} el */
async function render(el) {
  let c = await call('stock/cfp');
  if (!c) return;
  /** @type {Set<number>} */
  const ticked = new Set(c.slots.filter((/** @type {{file: string}} */ s) => s.file).map((/** @type {{slot: number}} */ s) => s.slot));
  const draw = () => {
    el.innerHTML = cfpHtml(c, ticked);
  };
  draw();
  el.addEventListener('change', async (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (t.dataset.slot) {
      if (t.checked) ticked.add(Number(t.dataset.slot));
      else ticked.delete(Number(t.dataset.slot));
      return;
    }
    if (!t.dataset.field) return;
    const next = await call('stock/cfp', { field: t.dataset.field, value: t.value });
    if (next) c = next;
    draw();
  });
  el.addEventListener('click', async (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'back') show('feedstore');
    else if (act === 'print') {
      if (!ticked.size) return msgbox('Please tick the formula models to print.');
      const p = await call('stock/cfpprint', { slots: [...ticked] });
      if (p) await printDocument('Current Formulations', cfpPrintPages(p, c.bag));
    }
  });
}

function closeRequested() {
  show('feedstore');
}

export { size, band, render, closeRequested };
