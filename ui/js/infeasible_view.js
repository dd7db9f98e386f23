// The not-feasible window as HTML text: the values that break their limits and,
// for one of them, its sources and the solutions. No DOM access, so that it runs
// under node --test.

import { esc } from './html.js';
import { icon } from './icons.js';
import { fmt, fmtLimit } from './numbers.js';

/**
 * @typedef {Object} Violation
 * @property {string} kind   "min", "max", "ratio" or "total"
 * @property {number} [code]
 * @property {string} name
 * @property {number} limit
 * @property {number} value
 * @property {string} [text]
 */

/**
 * @typedef {Object} Source
 * @property {number} code
 * @property {string} name
 * @property {number} content
 * @property {number} [rate]
 * @property {number} ir
 * @property {number} [min]
 * @property {number} [max]
 * @property {string} lever  "max", "min" or "add"
 * @property {string} fix
 * @property {number} [limit]
 * @property {number} [need]
 * @property {number} [newIR]
 * @property {number} [cost]
 * @property {number} [reach]
 */

/**
 * @typedef {Object} Solutions  the solutions for one violated value
 * @property {number} code
 * @property {string} name
 * @property {string} [unit]
 * @property {string} kind
 * @property {string} [ratio]
 * @property {boolean} more      the value must rise (else fall)
 * @property {number} target
 * @property {number} value
 * @property {number} [reach]    the best value reachable
 * @property {boolean} [alone]   reach was found with the other limits kept
 * @property {string[]} [others] other values not met
 * @property {string[]} [tied]
 * @property {boolean} [feasible]  the solver meets every limit; only rounding misses
 * @property {string} [conflict]   limits that contradict each other stand before any single change
 * @property {Source[]} sources
 * @property {Source[]} [holding]
 * @property {Source[]} database
 */

/** @type {Object<string, string>} */
const KIND = { min: 'below its minimum', max: 'above its maximum', ratio: 'ratio not met', total: 'total not 100 %' };
// The same column widths for every table of the pane, so that they line up.
const COLS = '<colgroup><col><col style="width:82px"><col style="width:64px"><col style="width:54px"><col style="width:54px">' +
  '<col style="width:200px"><col style="width:86px"><col style="width:86px"><col style="width:92px"><col style="width:60px"></colgroup>';
/** @type {Object<string, string>} */
const FIX = { feasible: 'Feasible', meets: 'Meets nutrient', tied: 'Tied by ratios', nofix: 'Not the remedy', cannot: 'Cannot reach', nolimit: 'No limit' };

/**
 * The window: the limits that contradict each other, named first, then the
 * violations, each under its index, beside an empty solutions pane.
 * @param {Violation[]} violations
 * @param {string[]} [conflicts]
 * @returns {string}
 */
function windowHtml(violations, conflicts = []) {
  return `<div class="dialog-head"><span class="msg-icon error">${icon('warn', 28)}</span><div><h2>FORMULA IS NOT FEASIBLE</h2>
       <p class="sub">These values break their limits. Click a nutrient to see the solutions.</p></div></div>
       ${conflicts.length ? `<div class="conflicts" role="alert"><b>LIMITS THAT CONTRADICT EACH OTHER</b>${conflicts.map((c) => `<div>${esc(c)}</div>`).join('')}<div class="muted">Change one of these limits first: no ingredient can make up for them.</div></div>` : ''}
       <div class="inf-grid"><div class="inf-list">${violations.map((v, i) => `<div class="viol" data-i="${i}" tabindex="0">
         <div class="n"><span>${esc(v.name)}</span><span class="badge no">${esc(v.kind.toUpperCase())}</span></div>
         <div class="d">${esc(v.text || KIND[v.kind] || '')} · limit ${fmtLimit(v.limit)} · value ${fmt(v.value, 4)}</div></div>`).join('')}</div>
       <div class="sol-pane" data-role="sol"><p class="muted">Select a violated value on the left.</p></div></div>
       <div class="dialog-buttons"><button type="button" class="btn primary" data-act="keep">KEEP RESULT</button>
       <button type="button" class="btn ghost" data-act="clear">CLEAR RESULT</button></div>`;
}

/** The pane for a violation that no single nutrient's solutions explain. @param {Violation} viol */
function totalHtml(viol) {
  return `<div class="summary">${esc(viol.text || 'The ingredient limits do not allow a total of 100 %')}. ` +
    'Lower some ingredient minimums or raise some maximums.</div>';
}

/**
 * The solutions pane: a summary and the tables of sources. A row whose change
 * helps and has a limit to set (or is an ADD) gets a button; the buttons carry
 * the index of their source in `shown`, counted across the tables.
 * @param {Solutions} s
 * @param {string} cur  the currency symbol
 * @returns {{html: string, shown: Source[]}}
 */
function solutionsHtml(s, cur) {
  if (s.conflict) {
    return {
      html: `<div class="summary">${esc(s.conflict)}<br>Change one of these limits, then select Formulate.</div>`,
      shown: [],
    };
  }
  if (s.feasible) {
    return {
      html: '<div class="summary">The solver meets every limit: this value misses its limit only by rounding. Formulate again.</div>',
      shown: [],
    };
  }
  const unit = s.unit ? ' ' + esc(s.unit) : '';
  const lines = [`<b>${esc(s.name)}</b> must ${s.more ? 'rise' : 'fall'} to <b>${fmtLimit(s.target)}${unit}</b>` +
    (s.ratio ? ` (${esc(s.ratio)})` : '') + `; it stands at ${fmt(s.value, 4)}.`];
  if (s.reach !== undefined && s.reach !== null) {
    lines.push(`Best reachable with the other limits ${s.alone ? 'kept' : 'set aside'}: <b>${fmt(s.reach, 4)}</b>.`);
  }
  if (s.others?.length) lines.push(`Also not met: ${s.others.map(esc).join(', ')}.`);
  if (s.tied?.length) lines.push(`Tied by ratios: ${s.tied.map(esc).join(', ')}.`);
  /** @type {Source[]} */
  const shown = [];
  /** @param {string} title @param {Source[]|undefined} rows */
  const table = (title, rows) => {
    if (!rows?.length) return '';
    return `<h4>${title}</h4><table class="sol">${COLS}<thead><tr><th>Ingredient</th><th class="num">Content</th><th class="num">IR %</th>` +
      `<th class="num">Min</th><th class="num">Max</th><th>Solution</th><th class="num">New limit</th><th class="num">New IR %</th>` +
      `<th class="num">Cost ${esc(cur)}</th><th></th></tr></thead><tbody>${rows.map((r) => {
        const i = shown.push(r) - 1;
        const can = ['feasible', 'meets', 'tied'].includes(r.fix) && (r.lever === 'add' || (r.limit !== undefined && r.limit !== null));
        const lever = r.lever === 'add' ? 'Add' : r.lever === 'max' ? 'Raise max' : 'Lower min';
        return `<tr><td class="nm" title="${esc(r.name)}">${esc(r.name)}</td><td class="num">${fmt(r.content, 3)}</td>` +
          `<td class="num">${fmt(r.ir, 3)}</td><td class="num">${fmtLimit(r.min)}</td><td class="num">${fmtLimit(r.max)}</td>` +
          `<td>${lever} <span class="fix ${esc(r.fix)}">${esc(FIX[r.fix] || r.fix)}</span></td>` +
          `<td class="num">${fmtLimit(r.limit ?? r.need)}</td><td class="num">${fmt(r.newIR, 3)}</td><td class="num">${fmt(r.cost, 2)}</td>` +
          `<td>${can ? `<button type="button" class="btn ${r.fix === 'feasible' ? 'green' : 'ghost'}" data-apply="${i}">${r.lever === 'add' ? 'ADD' : 'SET'}</button>` : ''}</td></tr>`;
      }).join('')}</tbody></table>`;
  };
  const html = `<div class="summary">${lines.join('<br>')}</div>` +
    table('TOP SOURCES IN THE FORMULA', s.sources) + table('HOLDING IT BACK', s.holding) + table('FROM THE DATABASE', s.database) +
    (!s.sources?.length && !s.holding?.length && !s.database?.length ? '<p class="muted">No single change of an ingredient helps.</p>' : '');
  return { html, shown };
}

export { windowHtml, totalHtml, solutionsHtml };
