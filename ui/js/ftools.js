// The tool windows of the formulation dashboard: costing, previous ration,
// matrix, complete profile, shadow prices with the what-if calculator, and GST
// with its selling-price boxes. The HTML comes from ftools_view.js; this module
// holds the events. CLOSE and Escape go back to the dashboard, and so does a
// window that the program refuses to open.

import { call } from './client.js';
import { toast } from './dialogs.js';
import { $ } from './dom.js';
import { gstPrint, profilePrint, shadowPrint } from './fprint.js';
import { TOOLS, calcHtml, toolBodyHtml, toolFrameHtml } from './ftools_view.js';
import { printDocument } from './print.js';
import { show } from './stage.js';

/** @typedef {import('./ftools_view.js').CalcPick} CalcPick */
/** @typedef {import('./ftools_view.js').CalcResult} CalcResult */
/** @typedef {import('./stage.js').Screen} Screen */

/** @type {[number, number]} */
const size = [1791, 1180];
/** The formulation screen's band, so that the window sits on the dashboard's header. */
/** @type {import('./stage.js').Band} */
const band = { height: 104, color: '#081B36', rule: [101, 104, '#D4AA48'] };

/**
 * What the window on the stage holds.
 * @typedef {Object} ToolState
 * @property {string} screen
 * @property {HTMLElement} el
 * @property {*} view
 * @property {?CalcPick} pick
 * @property {?CalcResult} result
 * @property {string} typed
 */

/** @type {?ToolState} */
let state = null;
/** The dashboard the windows were opened from: the formulation or the analysis. */
let host = 'formulation';

/** @param {KeyboardEvent} e */
function onKey(e) {
  if (e.key !== 'Escape' || e.defaultPrevented || !state) return;
  // A dialog over the window has Escape for itself.
  if (document.querySelector('#overlay-root .modal-layer')) return;
  e.preventDefault();
  back();
}

function back() {
  show(host);
}

/**
 * A tool window as a screen of the stage.
 * @param {string} screen  registry name
 * @param {string} tool    the name the program knows the window by
 * @returns {Screen}
 */
function toolScreen(screen, tool) {
  return {
    size,
    band,
    /** @param {HTMLElement} el @param {{host?: string}} params */
    async render(el, params) {
      host = params?.host === 'analysis' ? 'analysis' : 'formulation';
      const view = host === 'analysis' ? await call('analysis/tool?name=' + encodeURIComponent(tool))
        : await call('formulation/tool?name=' + encodeURIComponent(tool));
      if (!view) {
        // The program said why (its message was shown); the dashboard comes back.
        back();
        return;
      }
      state = { screen, el, view, pick: null, result: null, typed: '' };
      paint();
      el.addEventListener('click', onClick);
      el.addEventListener('change', onChange);
      el.addEventListener('keydown', onFieldKey);
      document.addEventListener('keydown', onKey);
    },
    leave() {
      document.removeEventListener('keydown', onKey);
      state = null;
    },
    closeRequested: back,
    resume: true,
  };
}

function paint() {
  if (!state) return;
  const { el, screen, view } = state;
  el.innerHTML = toolFrameHtml(screen, view.name || '', toolBodyHtml(screen, view, state));
}

/** Draws the calculator's card again, keeping the rest of the window. */
function paintCalc() {
  if (!state) return;
  const card = $('[data-role="calc"]', state.el);
  if (card) card.innerHTML = calcHtml(state.view, state.pick, state.result, state.typed);
  state.el.querySelectorAll('tr.pickable').forEach((tr) => {
    const t = /** @type {HTMLElement} */ (tr);
    t.classList.toggle('sel', !!state?.pick && t.dataset.kind === state.pick.kind && Number(t.dataset.index) === state.pick.index);
  });
}

/** @param {MouseEvent} e */
async function onClick(e) {
  if (!state) return;
  const t = /** @type {HTMLElement} */ (e.target);
  const act = /** @type {?HTMLElement} */ (t.closest('[data-act]'))?.dataset.act;
  if (act === 'close') return back();
  if (act === 'print') return printTool();
  if (act === 'calc') return calculate();
  const row = /** @type {?HTMLElement} */ (t.closest('tr.pickable'));
  if (row && state.screen === 'shadow') pickRow(/** @type {CalcPick['kind']} */ (row.dataset.kind), Number(row.dataset.index));
}

/**
 * Picks a limit for the calculator; its present value is put in the box.
 * @param {CalcPick['kind']} kind
 * @param {number} index
 */
function pickRow(kind, index) {
  if (!state) return;
  const v = state.view;
  state.pick = { kind, index };
  state.result = null;
  const x = kind === 'nut' ? v.nuts?.[index] : (kind === 'max' ? v.maxRows : v.minRows)?.[index];
  state.typed = kind === 'nut' ? x?.set ?? '' : x?.b ?? '';
  paintCalc();
  const box = /** @type {?HTMLInputElement} */ ($('[data-calc="value"]', state.el));
  box?.focus();
  box?.select();
}

async function calculate() {
  if (!state?.pick) return;
  const box = /** @type {?HTMLInputElement} */ ($('[data-calc="value"]', state.el));
  state.typed = box?.value ?? '';
  const at = state;
  const r = await call('formulation/shadowcalc', { kind: at.pick?.kind, index: at.pick?.index, value: at.typed });
  if (state !== at) return;
  at.result = r || null;
  paintCalc();
}

/** Enter in the calculator's box calculates. @param {KeyboardEvent} e */
function onFieldKey(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (e.key === 'Enter' && t instanceof HTMLInputElement && t.dataset.calc) {
    e.preventDefault();
    calculate();
  }
}

/** A GST box was changed: the program takes the value, or the old one comes back. @param {Event} e */
async function onChange(e) {
  const t = /** @type {HTMLElement} */ (e.target);
  if (!state || state.screen !== 'gst' || !(t instanceof HTMLInputElement) || !t.dataset.gst) return;
  const field = t.dataset.gst;
  const at = state;
  const r = await call('formulation/gst', { field, value: t.value });
  if (state !== at) return;
  if (r && r.taken !== false) at.view = r;
  else if (r) toast('Please type a number. The box keeps its value.');
  // Painted from the program's view: a value it did not take is replaced by the old one.
  paint();
  const again = /** @type {?HTMLInputElement} */ ($(`[data-gst="${field}"]`, at.el));
  if (again && r?.taken) again.focus();
}

async function printTool() {
  if (!state) return;
  const { screen, view } = state;
  if (screen === 'gst' && view.print) {
    const d = gstPrint(view.print);
    await printDocument(d.title, d.pages);
  } else if (screen === 'cprofile' && view.print) {
    const d = profilePrint(view.print);
    await printDocument(d.title, d.pages);
  } else if (screen === 'shadow') {
    // The head of the form (plant, date, weights) comes with the print data.
    const p = await call('formulation/print');
    const head = p && !p.empty ? p : null;
    const d = shadowPrint(view, head);
    await printDocument(d.title, d.pages);
  }
}

/** @type {Object<string, Screen>} */
const screens = Object.fromEntries(TOOLS.map((t) => [t.screen, toolScreen(t.screen, t.tool)]));

export { screens };
