// The Feed Store: the hub, and the Formulation Store and the Analysis Store
// with their filters, the preview of a file, opening it into its dashboard and
// deleting it. Other screens use a store to choose a file (params.pick). The
// HTML comes from feedstore_view.js.

import { call } from './client.js';
import { ask, msgbox, toast } from './dialogs.js';
import { $, $$ } from './dom.js';
import { BAND, hubHtml, previewHtml, storeHtml } from './feedstore_view.js';
import { show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;

/**
 * @typedef {Object} Pick  a file chosen for another screen
 * @property {string} label  the button, e.g. "SELECT AS RATION 2"
 * @property {'comparison'|'stock'} to  the screen's API that takes {kind, file} plus body
 * @property {Object} body
 * @property {string} back   the screen shown after the choice or with BACK
 */

/**
 * @param {HTMLElement} el
 * @param {{kind?: 'ration'|'analysis', pick?: Pick}} params
 */
async function render(el, params) {
  if (!params.kind) return hub(el);
  const kind = params.kind;
  /** @param {Object} [body] */
  const list = (body) => (kind === 'analysis' ? call('store/analyses', body) : call('store/formulations', body));
  /** @type {import('./feedstore_view.js').StoreList} */
  let d = await list();
  if (!d) return;
  let sel = -1;

  const draw = () => {
    el.innerHTML = storeHtml(kind, d, { pick: params.pick });
    sel = -1;
  };
  /** @param {Object} body */
  const refresh = async (body) => {
    const next = await list({ current: d.current, ...body });
    if (!next) return;
    d = next;
    draw();
  };
  const selected = () => (sel >= 0 ? d.rows[sel] : undefined);
  const need = async () => {
    const r = selected();
    if (!r) await msgbox('Please select a ration first.');
    return r;
  };

  draw();
  el.addEventListener('click', async (e) => {
    const t = /** @type {HTMLElement} */ (e.target);
    const tr = /** @type {?HTMLElement} */ (t.closest('tr[data-i]'));
    if (tr) {
      for (const r of $$('tr.sel', el)) r.classList.remove('sel');
      tr.classList.add('sel');
      sel = Number(tr.dataset.i);
      return;
    }
    const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
    if (act === 'back') show(params.pick ? params.pick.back : 'feedstore');
    else if (act === 'all-on' || act === 'all-off') refresh({ all: act === 'all-on' });
    else if (act === 'preview') {
      const r = await need();
      if (!r) return;
      const p = await call('store/preview?' + new URLSearchParams({ kind, file: r.file }));
      if (p) /** @type {HTMLElement} */ ($('[data-role="preview"]', el)).innerHTML = previewHtml(p);
    } else if (act === 'open') open(await need());
    else if (act === 'delete') {
      const r = await need();
      if (!r || !(await ask(`Do you want to delete the saved file\n${r.file}?`, 'DELETE'))) return;
      const done = await call('store/delete', { file: r.file });
      if (done) {
        toast(`${done.deleted} deleted.`);
        refresh({});
      }
    } else if (act === 'pick') {
      const r = await need();
      if (!r || !params.pick) return;
      const body = { ...params.pick.body, kind, file: r.file };
      const view = params.pick.to === 'stock' ? await call('stock/load', body) : await call('comparison/load', body);
      if (view) show(params.pick.back, { view });
    }
  });
  el.addEventListener('dblclick', (e) => {
    if (/** @type {HTMLElement} */ (e.target).closest('tr[data-i]') && !params.pick) open(selected());
  });
  el.addEventListener('change', (e) => {
    const t = /** @type {HTMLInputElement} */ (e.target);
    if (t.dataset.slot) refresh({ slot: Number(t.dataset.slot), on: t.checked });
    else if (t.dataset.role === 'search') refresh({ search: t.value });
    else if (t.dataset.role === 'month') refresh({ month: t.value });
    else if (t.dataset.role === 'year') refresh({ year: t.value.trim() });
    else if (t.dataset.role === 'current') refresh({ current: t.checked });
  });

  /** @param {import('./feedstore_view.js').StoreRow|undefined} r */
  async function open(r) {
    if (!r) return;
    const view = await call('store/open', { kind, file: r.file });
    if (view) show(kind === 'analysis' ? 'analysis' : 'formulation', { view });
  }
}

/** @param {HTMLElement} el */
async function hub(el) {
  const d = await call('store/formulations');
  if (!d) return;
  el.innerHTML = hubHtml(d.folder);
  el.addEventListener('click', (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'close') show('home');
    else if (act === 'rations') show('feedstore', { kind: 'ration' });
    else if (act === 'analyses') show('feedstore', { kind: 'analysis' });
    else if (act === 'cfp') show('cfp');
  });
}

function closeRequested() {
  show('home');
}

export { size, band, render, closeRequested };
