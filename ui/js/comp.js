// The formula comparison: the three places, each chosen from a store of the
// Feed Store or removed; COMPARE SELECTED RATIONS once two are chosen. The
// HTML comes from comp_view.js.

import { call } from './client.js';
import { BAND, setupHtml } from './comp_view.js';
import { show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @param {HTMLElement} el
 * @param {{view?: import('./comp_view.js').CompSetup}} params  the places as the last choice left them
 */
async function render(el, params) {
  /** @type {import('./comp_view.js').CompSetup} */
  let s = params.view || (await call('comparison'));
  if (!s) return;
  el.innerHTML = setupHtml(s);
  el.addEventListener('click', async (e) => {
    const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'));
    const act = b?.dataset.act;
    const n = Number(b?.dataset.n || 0);
    if (act === 'close') show('home');
    else if (act === 'choose') {
      show('storenav', { what: `RATION ${n}`,
        pick: { label: `SELECT AS RATION ${n}`, to: 'comparison', body: { n }, back: 'comp' } });
    } else if (act === 'remove' || act === 'new') {
      const next = act === 'new' ? await call('comparison/start', {}) : await call('comparison/unload', { n });
      if (next) {
        s = next;
        el.innerHTML = setupHtml(s);
      }
    } else if (act === 'compare') show('compview');
  });
}

function closeRequested() {
  show('home');
}

export { size, band, render, closeRequested };
