// The list of ingredients or nutrients to choose from, shared by the
// formulation and the analysis dashboards: a search box over the ticks, each
// tick sent at once, the dashboard drawn again after every accepted tick; the
// list stays open until CLOSE.
import { openDialog } from './dialogs.js';
import { $ } from './dom.js';
import { choiceDialogHtml, choiceRowsHtml } from './formulation_view.js';

/**
 * @param {'ing'|'nut'} kind
 * @param {import('./formulation_view.js').Choice[]} items
 * @param {(code: number, on: boolean) => Promise<any>} select  sends one tick; the new view, or nothing when refused
 * @param {(view: any) => void} shown  draws the view an accepted tick gave
 */
async function chooseFromList(kind, items, select, shown) {
  const { panel, close } = openDialog(choiceDialogHtml(kind), 'choose list-overlay');
  const box = /** @type {HTMLInputElement} */ ($('.search-box', panel));
  const paintList = () => {
    /** @type {HTMLElement} */ ($('.choose-list', panel)).innerHTML = choiceRowsHtml(items, box.value);
  };
  box.addEventListener('input', paintList);
  paintList();
  box.focus();
  panel.addEventListener('change', async (e) => {
    const cb = /** @type {HTMLInputElement} */ (e.target);
    if (!cb.dataset.code) return;
    const code = Number(cb.dataset.code);
    const r = await select(code, cb.checked);
    if (!r) {
      cb.checked = !cb.checked;
      return;
    }
    const it = items.find((x) => x.code === code);
    if (it) it.on = cb.checked;
    shown(r);
  });
  await new Promise((resolve) => {
    panel.addEventListener('click', (e) => {
      if (/** @type {HTMLElement} */ (e.target).closest('[data-close]')) resolve(undefined);
    });
  });
  close();
}

export { chooseFromList };
