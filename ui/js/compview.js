// The rations compared side by side: typed prices, inclusion rates and
// weights (for the comparison only), the nutrients shown, and the print. The
// HTML and the print pages come from comp_view.js.

import { call } from './client.js';
import { BAND, compPrintPages, compareHtml } from './comp_view.js';
import { printDocument } from './print.js';
import { show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/** @param {HTMLElement} el */
async function render(el) {
  /** @type {import('./comp_view.js').CompData} */
  let v = await call('comparison/view');
  const nuts = await call('comparison/nutrients');
  if (!v || !nuts) return;
  let all = nuts.all;
  const draw = () => {
    el.innerHTML = compareHtml(v, all);
  };
  draw();
  el.addEventListener('change', async (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (t.dataset.role === 'nut-add' && t.value) {
      const c = await call('comparison/nutrients', { code: Number(t.value), on: true });
      if (c) all = c.all;
      return reload();
    }
    if (!t.dataset.field) return;
    const next = await call('comparison/edit',
      { field: t.dataset.field, n: Number(t.dataset.n || 0), index: Number(t.dataset.index || 0), value: t.value });
    if (next) v = next;
    draw();
  });
  el.addEventListener('keydown', (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    if (e.key === 'Enter' && t.dataset.field) t.blur();
  });
  el.addEventListener('click', async (e) => {
    const b = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'));
    const act = b?.dataset.act;
    if (act === 'back') show('comp');
    else if (act === 'print') await printDocument('Ration Comparison', compPrintPages(v, new Date().toISOString().slice(0, 10)));
    else if (act === 'nut-off') {
      const c = await call('comparison/nutrients', { code: Number(b?.dataset.code), on: false });
      if (c) all = c.all;
      await reload();
    }
  });
  async function reload() {
    const next = await call('comparison/view');
    if (next) v = next;
    draw();
  }
}

function closeRequested() {
  show('comp');
}

export { size, band, render, closeRequested };
