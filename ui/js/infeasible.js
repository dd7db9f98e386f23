// The not-feasible window: the values that break their limits and, for a clicked
// nutrient, its sources and the solutions, applied with SET or ADD. The HTML
// comes from infeasible_view.js; this module holds the events.

import { openDialog } from './dialogs.js';
import { $ } from './dom.js';
import { solutionsHtml, totalHtml, windowHtml } from './infeasible_view.js';

/** @typedef {import('./infeasible_view.js').Violation} Violation */
/** @typedef {import('./infeasible_view.js').Source} Source */

/**
 * @typedef {Object} InfeasibleHost
 * @property {Violation[]} violations
 * @property {string[]} [conflicts]  limits that contradict each other
 * @property {(code: number, kind: string) => Promise<{solutions: import('./infeasible_view.js').Solutions, currency: string}|undefined>} solutions
 * @property {(src: Source) => Promise<boolean>} apply  carries out SET or ADD; true when done
 */

/**
 * Opens the window. Answers "keep" or "clear" (what to do with the infeasible
 * result) or "applied" after a solution was applied.
 * @param {InfeasibleHost} host
 * @returns {Promise<'keep'|'clear'|'applied'>}
 */
function openInfeasible(host) {
  return new Promise((resolve) => {
    const { panel, close } = openDialog(windowHtml(host.violations, host.conflicts), 'infeasible list-overlay');
    const pane = /** @type {HTMLElement} */ ($('[data-role="sol"]', panel));
    /** @type {Source[]} */
    let shown = [];
    /** @param {'keep'|'clear'|'applied'} how */
    const finish = (how) => {
      close();
      resolve(how);
    };
    // The window's own close (also used by the window close request) keeps the result.
    const closer = document.createElement('button');
    closer.hidden = true;
    closer.dataset.close = '1';
    closer.addEventListener('click', () => finish('keep'));
    panel.append(closer);

    panel.addEventListener('click', async (e) => {
      const t = /** @type {HTMLElement} */ (e.target);
      const v = /** @type {?HTMLElement} */ (t.closest('.viol'));
      if (v) {
        panel.querySelectorAll('.viol.sel').forEach((x) => x.classList.remove('sel'));
        v.classList.add('sel');
        const viol = host.violations[Number(v.dataset.i)];
        if (viol.kind === 'total' || !viol.code) {
          pane.innerHTML = totalHtml(viol);
          return;
        }
        pane.innerHTML = '<p class="muted">Working out the solutions ...</p>';
        const r = await host.solutions(viol.code, viol.kind);
        if (!r) {
          pane.innerHTML = '';
          return;
        }
        const sol = solutionsHtml(r.solutions, r.currency);
        pane.innerHTML = sol.html;
        shown = sol.shown;
        return;
      }
      const ap = /** @type {?HTMLElement} */ (t.closest('[data-apply]'));
      if (ap) {
        if (await host.apply(shown[Number(ap.dataset.apply)])) finish('applied');
        return;
      }
      const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
      if (act === 'keep' || act === 'clear') finish(act);
    });
    // The violations are a list for the keyboard: Enter or Space shows one's
    // solutions, the arrows move to the one before or after and show it.
    panel.addEventListener('keydown', (e) => {
      const v = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('.viol'));
      if (!v) return;
      const step = e.key === 'ArrowDown' ? v.nextElementSibling : e.key === 'ArrowUp' ? v.previousElementSibling : null;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        v.click();
      } else if (step instanceof HTMLElement) {
        e.preventDefault();
        step.focus();
        step.click();
      }
    });
    const first = /** @type {?HTMLElement} */ ($('.viol', panel));
    first?.focus();
    first?.click();
  });
}

export { openInfeasible };
