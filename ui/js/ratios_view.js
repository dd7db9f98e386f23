// The nutrient-ratio screen as HTML text: the formula models of the plant and
// the ratio equations of the chosen one as rows to edit, and the rows as the
// program receives them. No DOM access, so that it runs under node --test.

import { bandHtml, esc } from './html.js';
import { icon } from './icons.js';
import { fmtGeneral } from './numbers.js';

/**
 * @typedef {Object} RatioModel
 * @property {number} slot
 * @property {string} name
 * @property {string} code
 */

/**
 * @typedef {Object} Ratio  as the program sends it
 * @property {boolean} use
 * @property {string} dependent
 * @property {number} relation  0 not chosen, 1 "=>", 2 "<="
 * @property {string} source
 * @property {number} [factor]
 */

/**
 * @typedef {Object} RatioDraft  a row being edited: the factor as typed
 * @property {boolean} use
 * @property {string} dependent
 * @property {number} relation
 * @property {string} source
 * @property {string} factor
 */

/** The relations as the rows show them, by number. */
const RELATIONS = ['', '=>', '<='];

/**
 * The rows to edit from the ratios of a model (none gives none).
 * @param {?Ratio[]|undefined} ratios
 * @returns {RatioDraft[]}
 */
function toDrafts(ratios) {
  return (ratios || []).map((r) => ({
    use: !!r.use, dependent: r.dependent || '', relation: r.relation === 1 || r.relation === 2 ? r.relation : 0,
    source: r.source || '', factor: fmtGeneral(r.factor),
  }));
}

/** A new empty row. @returns {RatioDraft} */
function emptyDraft() {
  return { use: true, dependent: '', relation: 1, source: '', factor: '' };
}

/**
 * Whether the rows differ from the ratios stored.
 * @param {RatioDraft[]} drafts
 * @param {?Ratio[]|undefined} stored
 */
function changed(drafts, stored) {
  return JSON.stringify(drafts) !== JSON.stringify(toDrafts(stored));
}

/**
 * The equation a row stands for, in words the user reads: "Ca ≥ 1.5 × P".
 * Empty until dependent, relation, source and factor are all there.
 * @param {RatioDraft} d
 */
function equationText(d) {
  const f = d.factor.trim();
  if (!d.dependent.trim() || !d.source.trim() || !d.relation || !f) return '';
  return `${d.dependent.trim()} ${d.relation === 1 ? '≥' : '≤'} ${f} × ${d.source.trim()}`;
}

/**
 * The header band; the button goes back where the screen was opened from.
 * @param {boolean} fromDashboard
 */
function ratiosBandHtml(fromDashboard) {
  return bandHtml(
    '<div><h1>NUTRIENT RATIOS</h1><div class="sub">Ratio equations of each formula model</div></div>',
    `<button type="button" class="btn on-navy" data-act="close">${fromDashboard
      ? `${icon('flask', 22)} BACK TO FORMULATION` : `${icon('home', 22)} HOME`}</button>`);
}

/**
 * The formula models, the chosen one marked.
 * @param {RatioModel[]} models
 * @param {number} slot
 */
function modelsHtml(models, slot) {
  if (!models.length) return '<div class="lb-empty">This plant has no formula models yet. Add them in Formula Models.</div>';
  return models.map((m) => `<div class="pl-row${m.slot === slot ? ' sel' : ''}" data-slot="${m.slot}">
    <span class="slot-badge">${m.slot}</span><span class="pl-name">${esc(m.name.trim())}</span>
    <span class="muted">${esc(m.code.trim())}</span></div>`).join('');
}

/**
 * A choice of nutrient names; a name that the database no longer has stays
 * chosen and is marked.
 * @param {string} field
 * @param {number} i
 * @param {string} value
 * @param {string[]} nutrients
 */
function nutrientSelect(field, i, value, nutrients) {
  const names = nutrients.map((n) => n.trim());
  const v = value.trim();
  const missing = v && !names.some((n) => n.toLowerCase() === v.toLowerCase());
  return `<select class="rt-pick" data-field="${field}" data-i="${i}"><option value=""${v ? '' : ' selected'}>—</option>${
    missing ? `<option value="${esc(v)}" selected>${esc(v)} (not in the database)</option>` : ''}${
    names.map((n) => `<option value="${esc(n)}"${!missing && n.toLowerCase() === v.toLowerCase() ? ' selected' : ''}>${esc(n)}</option>`).join('')}</select>`;
}

/**
 * The ratio rows of a model to edit: use, dependent, relation, source, factor
 * and the equation they make.
 * @param {RatioDraft[]} drafts
 * @param {string[]} nutrients
 */
function ratioRowsHtml(drafts, nutrients) {
  if (!drafts.length) {
    return `<div class="tool-empty">${icon('ratio', 26)}<span>This model has no ratios. ADD RATIO starts one.</span></div>`;
  }
  return `<div class="tbl-wrap"><table class="grid ratios" data-arrows="updown"><thead><tr><th>#</th><th class="center">Use</th>
    <th>Dependent nutrient</th><th class="center">Relation</th><th>Source nutrient</th><th class="num">Factor</th><th>Equation</th><th></th></tr></thead>
    <tbody>${drafts.map((d, i) => `<tr data-i="${i}"><td class="code">${i + 1}</td>
      <td class="center"><input type="checkbox" data-field="use" data-i="${i}"${d.use ? ' checked' : ''} aria-label="Use ratio ${i + 1}"></td>
      <td>${nutrientSelect('dependent', i, d.dependent, nutrients)}</td>
      <td class="center"><select class="rt-rel" data-field="relation" data-i="${i}">${RELATIONS.map((r, k) =>
        `<option value="${k}"${k === d.relation ? ' selected' : ''}>${r || '—'}</option>`).join('')}</select></td>
      <td>${nutrientSelect('source', i, d.source, nutrients)}</td>
      <td class="num"><input class="cell" data-field="factor" data-i="${i}" value="${esc(d.factor)}"></td>
      <td class="eq${d.use ? '' : ' off'}">${esc(equationText(d))}</td>
      <td class="right"><button type="button" class="icon-btn small" data-act="remove" data-i="${i}" title="Remove this ratio">${icon('close', 16)}</button></td>
    </tr>`).join('')}</tbody></table></div>`;
}

/**
 * The rows as the program receives them on save: the factor stays text.
 * @param {RatioDraft[]} drafts
 */
function saveBody(drafts) {
  return drafts.map((d) => ({ use: d.use, dependent: d.dependent, relation: d.relation, source: d.source, factor: d.factor }));
}

/**
 * The COPY dialog: the other models to copy the ratios to.
 * @param {RatioModel} from
 * @param {RatioModel[]} models
 */
function copyDialogHtml(from, models) {
  const others = models.filter((m) => m.slot !== from.slot);
  return `<div class="dialog-head"><span class="msg-icon question">${icon('ratio', 26)}</span><div><h2>COPY RATIOS</h2>
    <p class="sub">The ratios of ${esc(from.name.trim())} replace those of the model chosen here.</p></div></div>
    <div class="form rt-copy">${others.length ? others.map((m, i) => `<label class="tick"><input type="radio" name="copy-to" value="${m.slot}"${
      i === 0 ? ' checked' : ''}> <span class="slot-badge">${m.slot}</span> ${esc(m.name.trim())}</label>`).join('')
      : '<p class="hint">There is no other formula model to copy to.</p>'}</div>
    <div class="dialog-buttons"><button type="button" class="btn primary" data-act="copy"${others.length ? '' : ' disabled'}>COPY</button>
    <button type="button" class="btn ghost" data-act="cancel">CANCEL</button></div>`;
}

export {
  RELATIONS, toDrafts, emptyDraft, changed, equationText, ratiosBandHtml, modelsHtml, ratioRowsHtml, saveBody, copyDialogHtml,
};
