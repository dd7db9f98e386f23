// The store navigation: the place being filled by another screen (a ration of
// the comparison or of the stock plan) is chosen from the Formulation Store or
// the Analysis Store.

import { storeNavHtml, BAND } from './feedstore_view.js';
import { show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;
let back = 'home';

/**
 * @param {HTMLElement} el
 * @param {{what?: string, pick?: import('./feedstore.js').Pick}} params
 */
async function render(el, params) {
  const pick = params.pick;
  if (!pick) return show('home');
  back = pick.back;
  el.innerHTML = storeNavHtml(params.what || '');
  el.addEventListener('click', (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'back') show(pick.back);
    else if (act === 'rations' || act === 'analyses')
      show('feedstore', { kind: act === 'rations' ? 'ration' : 'analysis', pick });
  });
}

function closeRequested() {
  show(back);
}

export { size, band, render, closeRequested };
