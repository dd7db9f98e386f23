// The Plant List and Profile List overlays over Home: choose the plant in use
// or the active profile, add, rename and delete (not the one in use), and for
// profiles paste the active profile's values into another slot. A list changed
// on another device comes back fresh with a notice. The HTML comes from
// lists_view.js.

import { call } from './client.js';
import { ask, msgbox, openDialog } from './dialogs.js';
import { $ } from './dom.js';
import { WORDS, countText, inUseSlot, overlayHtml, slotRowsHtml, slotToolsHtml } from './lists_view.js';

/** @typedef {import('./lists_view.js').SlotList} SlotList */
/** @typedef {import('./lists_view.js').ListKind} ListKind */

/**
 * Opens a list over the screen; resolves when it is closed, with true when
 * anything in it was changed (what Home shows may have changed with it).
 * @param {ListKind} kind
 * @returns {Promise<boolean>}
 */
async function openList(kind) {
  /** @type {?SlotList} */
  let d = kind === 'plants' ? await call('plants') : await call('profiles');
  if (!d) return false;
  const first = inUseSlot(kind, d);
  let changed = false;
  let n = d.rows.some((r) => r.n === first) ? first : d.rows[0]?.n ?? 0;
  const { panel, close } = openDialog(overlayHtml(kind), 'slot-list list-overlay');

  const paint = () => {
    const list = /** @type {SlotList} */ (d);
    /** @type {HTMLElement} */ ($('[data-role="rows"]', panel)).innerHTML = slotRowsHtml(kind, list, n);
    /** @type {HTMLElement} */ ($('[data-role="tools"]', panel)).innerHTML = slotToolsHtml(kind, list, n);
    /** @type {HTMLElement} */ ($('[data-role="count"]', panel)).textContent = countText(kind, list);
  };

  /**
   * One action on the chosen slot; the answer is the fresh list.
   * @param {string} action
   * @param {string} [name]
   */
  const act = async (action, name = '') => {
    const list = /** @type {SlotList} */ (d);
    const row = list.rows.find((r) => r.n === n);
    const body = kind === 'plants'
      ? { action, n, name, id: row?.id ?? '' }
      : { action, n, name, expect: row?.name ?? '', active: list.active };
    /** @type {?SlotList} */
    const r = kind === 'plants' ? await call('plants/action', body) : await call('profiles/action', body);
    if (!r) return;
    d = r;
    changed = changed || !r.listChanged;
    if (!d.rows.some((x) => x.n === n)) n = d.rows[d.rows.length - 1]?.n ?? 0;
    paint();
    if (r.listChanged) await msgbox(r.listChanged, ['OK'], 'warn', WORDS[kind].title);
    if (r.note) await msgbox(r.note, ['OK'], 'info', WORDS[kind].title);
  };

  paint();
  await new Promise((resolve) => {
    panel.addEventListener('click', async (e) => {
      const t = /** @type {HTMLElement} */ (e.target);
      if (t.closest('[data-close]')) return resolve(undefined);
      const row = /** @type {?HTMLElement} */ (t.closest('.pl-row'));
      if (row) {
        n = Number(row.dataset.n);
        paint();
        return;
      }
      const a = /** @type {?HTMLElement} */ (t.closest('button[data-act]'))?.dataset.act;
      const list = /** @type {SlotList} */ (d);
      const name = list.rows.find((r) => r.n === n)?.name || '';
      if (a === 'rename') await act('rename', /** @type {HTMLInputElement} */ ($('[data-role="slot-name"]', panel)).value);
      else if (a === 'select') await act('select');
      else if (a === 'paste') {
        if ((await ask(`Copy the values of the active profile into slot ${n}${name ? ` (${name})` : ''}?`, 'PROFILE LIST')) === 'Yes') await act('paste');
      } else if (a === 'delete') {
        if ((await ask(`Delete the ${WORDS[kind].one} "${name}"?`, WORDS[kind].title)) === 'Yes') await act('delete');
      }
    });
    panel.addEventListener('keydown', (e) => {
      const t = /** @type {HTMLElement} */ (e.target);
      if (e.key === 'Enter' && t.dataset.role === 'slot-name') {
        e.preventDefault();
        act('rename', /** @type {HTMLInputElement} */ (t).value);
      }
    });
  });
  close();
  return changed;
}

export { openList };
