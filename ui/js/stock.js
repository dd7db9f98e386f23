// The stock projection: the projection settings, the ration plan (the current
// ration of each formula model chosen from the Feed Store and its share of the
// production), the stock on hand typed per ingredient, and the print. The HTML
// and the print pages come from stock_view.js.

import { call } from './client.js';
import { printDocument } from './print.js';
import { show } from './stage.js';
import { BAND, stockHtml, stockPrintPages } from './stock_view.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @param {HTMLElement} el
 * @param {{view?: import('./stock_view.js').StockData}} params  the plan as the last change left it
 */
async function render(el, params) {
  /** @type {import('./stock_view.js').StockData} */
  let d = params.view || (await call('stock'));
  if (!d) return;
  const draw = () => {
    el.innerHTML = stockHtml(d);
  };
  draw();
  el.addEventListener('change', async (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (!t.dataset.target) return;
    const next = await call('stock/edit', { target: t.dataset.target, field: t.dataset.field || '',
      slot: Number(t.dataset.slot || 0), code: Number(t.dataset.code || 0), value: t.value });
    if (next) d = next;
    draw();
  });
  el.addEventListener('keydown', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    if (e.key === 'Enter' && t.dataset.target) t.blur();
  });
  el.addEventListener('click', async (e) => {
    const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'));
    const act = b?.dataset.act;
    const slot = Number(b?.dataset.slot || 0);
    if (act === 'close') show('home');
    else if (act === 'choose') {
      show('storenav', { what: `RATION ${slot}`,
        pick: { label: `SELECT AS RATION ${slot}`, to: 'stock', body: { slot }, back: 'stock' } });
    } else if (act === 'remove') {
      const next = await call('stock/remove', { slot });
      if (next) d = next;
      draw();
    } else if (act === 'print') {
      const p = await call('stock/print');
      if (p) await printDocument('Stock Projection', stockPrintPages(p));
    }
  });
}

function closeRequested() {
  show('home');
}

export { size, band, render, closeRequested };
