// The parametric screen as HTML text: the set-up of a single or multiple run
// or of a candidate comparison, the results as a table and as a chart (SVG
// drawn here, no library), and the printed results. No DOM access, so that it
// runs under node --test.

import { esc } from './html.js';
import { icon } from './icons.js';
import { fmtGeneral, fmtPrint } from './numbers.js';

/**
 * @typedef {Object} PItem  a row of the set-up lists
 * @property {number} code
 * @property {string} name
 * @property {string} [unit]
 * @property {?number} min
 * @property {?number} max
 * @property {number} [rate]
 * @property {number} [ir]
 * @property {number} [listRate]
 */

/**
 * @typedef {Object} PSetup
 * @property {PItem[]} ings
 * @property {PItem[]} nuts
 * @property {PItem[]} all
 * @property {?number} cost
 * @property {number} candMax
 * @property {string} name
 * @property {{plant: string, profile: string, priceList: string}} context
 * @property {string} currency
 * @property {number} steps
 * @property {?PRequest} last
 * @property {boolean} solved
 */

/**
 * @typedef {Object} PParam  a parameter as the run request carries it
 * @property {string} kind   "ing", "nut" or "rate"
 * @property {number} code
 * @property {string} bound  "min" or "max"
 * @property {number|string} start
 * @property {number|string} step
 */

/**
 * @typedef {Object} PCand
 * @property {number} code
 * @property {?number|string} rate
 * @property {?number|string} [min]
 * @property {?number|string} [max]
 */

/**
 * @typedef {Object} PRequest
 * @property {string} mode   "single", "multiple" or "evaluation"
 * @property {PParam[]} params
 * @property {PCand[]} [cands]
 */

/**
 * @typedef {Object} PStep
 * @property {Array<?number>} values
 * @property {boolean} feasible
 * @property {Array<{name: string, text?: string}>} [violations]
 * @property {Object<string, number>} ir
 * @property {Object<string, number>} nut
 * @property {number} material
 * @property {number} total
 */

/**
 * @typedef {Object} PResult
 * @property {string} mode
 * @property {Array<{kind: string, code: number, label: string, unit?: string, stop?: number, current?: ?number, rate?: ?number}>} params
 * @property {PStep[]} steps
 * @property {?PStep} base
 * @property {Array<{code: number, name: string, unit?: string, used?: boolean}>} ings
 * @property {Array<{code: number, name: string, unit?: string, used?: boolean}>} nuts
 * @property {{name: string, plant: string}} model
 * @property {string} currency
 * @property {?number} bag
 * @property {string} date
 * @property {number} seconds
 */

/** @type {Array<[string, string]>} */
const KINDS = [['ing', 'Ingredient Limit'], ['nut', 'Nutrient Limit'], ['rate', 'Ingredient Rate']];
/** @type {Array<[string, string]>} */
const MODES = [['single', 'Single Parametric Analysis'], ['multiple', 'Multiple Parametric Analysis'],
  ['evaluation', 'Nutrient Content Evaluation']];

/** @param {?number|string|undefined} v */
function cellText(v) {
  return v === null || v === undefined ? '' : typeof v === 'number' ? fmtGeneral(v) : String(v);
}

/** @param {Array<[string, string]>} opts @param {string} on */
function options(opts, on) {
  return opts.map(([v, t]) => `<option value="${esc(v)}"${v === on ? ' selected' : ''}>${esc(t)}</option>`).join('');
}

/**
 * One parameter row of the set-up.
 * @param {PSetup} s
 * @param {number} n  0 to 2
 * @param {?PParam} p
 */
function paramRowHtml(s, n, p) {
  const kind = p?.kind || (n === 0 ? 'nut' : '');
  const list = kind === 'nut' ? s.nuts : s.ings;
  const subjects = /** @type {Array<[string, string]>} */ ([['', '—'], ...list.map((x) => [String(x.code), x.name])]);
  return `<tr data-param="${n}">
    <td class="pn">${n + 1}</td>
    <td><select class="entry" data-p="kind">${options([['', '—'], ...KINDS], kind)}</select></td>
    <td><select class="entry" data-p="code">${options(subjects, p ? String(p.code) : '')}</select></td>
    <td><select class="entry" data-p="bound"${kind === 'rate' ? ' disabled' : ''}>${options([['min', 'Change Minimum'], ['max', 'Change Maximum']], p?.bound || 'min')}</select></td>
    <td><input class="entry num right" data-p="start" value="${esc(cellText(p?.start))}" aria-label="Start value ${n + 1}"></td>
    <td><input class="entry num right" data-p="step" value="${esc(cellText(p?.step))}" aria-label="Step value ${n + 1}"></td></tr>`;
}

/**
 * One candidate row of a comparison.
 * @param {PSetup} s
 * @param {number} n
 * @param {?PCand} c
 */
function candRowHtml(s, n, c) {
  const subjects = /** @type {Array<[string, string]>} */ ([['', '—'], ...s.all.map((x) => [String(x.code), x.name])]);
  return `<tr data-cand="${n}">
    <td class="pn">${n + 1}</td>
    <td><select class="entry" data-c="code">${options(subjects, c ? String(c.code) : '')}</select></td>
    <td><input class="entry num right" data-c="rate" value="${esc(cellText(c?.rate))}" aria-label="Rate ${n + 1}"></td>
    <td><input class="entry num right" data-c="min" value="${esc(cellText(c?.min))}" aria-label="Minimum ${n + 1}"></td>
    <td><input class="entry num right" data-c="max" value="${esc(cellText(c?.max))}" aria-label="Maximum ${n + 1}"></td></tr>`;
}

/**
 * The set-up card: the mode, the parameters (or the candidates) and RUN.
 * @param {PSetup} s
 * @param {PRequest} req  what the form shows
 */
function setupHtml(s, req) {
  const evaluation = req.mode === 'evaluation';
  const rows = evaluation
    ? Array.from({ length: s.candMax }, (_, n) => candRowHtml(s, n, req.cands?.[n] || null)).join('')
    : [0, 1, 2].map((n) => paramRowHtml(s, n, req.params[n] || null)).join('');
  const head = evaluation
    ? '<th>#</th><th>Ingredient</th><th class="num">Rate / Kg</th><th class="num">Min %</th><th class="num">Max %</th>'
    : '<th>#</th><th>Parameter</th><th>Subject</th><th>Change</th><th class="num">Start value</th><th class="num">Step value</th>';
  return `<div class="pm-modes">${MODES.map(([v, t]) => `<label class="tick"><input type="radio" class="plain" name="pm-mode" value="${v}"${v === req.mode ? ' checked' : ''}> ${t}</label>`).join('')}</div>
    <div class="tbl-wrap"><table class="grid pm-setup"><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table></div>
    <p class="hint">${evaluation ? 'Each candidate is tried in turn with the others left out.'
    : `Each parameter takes ${s.steps} values: the start value and ${s.steps - 1} steps. A step may be negative.`}</p>`;
}

/** @param {number} v @param {number} d */
function fixed(v, d) {
  return fmtPrint(v, d, { thousands: true });
}

/**
 * The table of the results: a column per step (and the current formula when
 * it is formulated), the parameters' values, cost, then ingredients and
 * nutrients.
 * @param {PResult} r
 * @returns {{head: string[], rows: Array<{label: string, cells: string[], kind: string}>}}
 */
function resultTable(r) {
  const cols = [...r.steps];
  const head = ['', ...r.steps.map((_, k) => `Step ${k + 1}`)];
  if (r.base) {
    cols.unshift(r.base);
    head.splice(1, 0, r.mode === 'evaluation' ? 'Formula' : 'Current');
  }
  const evaluation = r.mode === 'evaluation';
  /** @type {Array<{label: string, cells: string[], kind: string}>} */
  const rows = [];
  if (evaluation) {
    rows.push({ label: 'Candidate', kind: 'param', cells: cols.map((s, k) => (r.base && k === 0 ? '' : r.params[r.base ? k - 1 : k]?.label || '')) });
    rows.push({ label: 'Rate / Kg', kind: 'param', cells: cols.map((s) => cellText(s.values[0])) });
  } else {
    r.params.forEach((p, i) => rows.push({ label: p.label + (p.unit ? ` (${p.unit})` : ''), kind: 'param', cells: cols.map((s) => cellText(s.values[i])) }));
  }
  rows.push({ label: 'Feasible', kind: 'state', cells: cols.map((s) => (s.feasible ? 'Yes' : 'No')) });
  rows.push({ label: `Cost / bag ${r.currency}`, kind: 'cost', cells: cols.map((s) => fixed(s.material, 2)) });
  rows.push({ label: 'IR total %', kind: 'total', cells: cols.map((s) => fixed(s.total, 2)) });
  for (const g of r.ings) {
    rows.push({ label: g.name || `Ingredient ${g.code}`, kind: g.used ? 'ing' : 'ing unused',
      cells: cols.map((s) => (s.ir[String(g.code)] ? fixed(s.ir[String(g.code)], 3) : '')) });
  }
  for (const n of r.nuts) {
    rows.push({ label: n.name + (n.unit ? ` (${n.unit})` : ''), kind: 'nut',
      cells: cols.map((s) => (s.nut[String(n.code)] === undefined ? '' : fixed(s.nut[String(n.code)], 3))) });
  }
  return { head, rows };
}

/** @param {PResult} r */
function resultHtml(r) {
  const t = resultTable(r);
  return `<table class="grid pm-result"><thead><tr>${t.head.map((h, i) => `<th${i ? ' class="num"' : ''}>${esc(h)}</th>`).join('')}</tr></thead>
    <tbody>${t.rows.map((row) => `<tr class="${row.kind}"><td>${esc(row.label)}</td>${row.cells.map((c) => `<td class="num">${esc(c)}</td>`).join('')}</tr>`).join('')}</tbody></table>`;
}

/**
 * A round scale for an axis: from, to and the step of its ticks.
 * @param {number} lo
 * @param {number} hi
 */
function niceScale(lo, hi) {
  if (!(hi > lo)) {
    const pad = Math.abs(lo) * 0.05 || 1;
    lo -= pad;
    hi += pad;
  }
  const raw = (hi - lo) / 4;
  const mag = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 2.5, 5, 10].map((m) => m * mag).find((s) => s >= raw) || 10 * mag;
  return { from: Math.floor(lo / step) * step, to: Math.ceil(hi / step) * step, step };
}

/**
 * The chart of a run: the cost per bag (left axis) and the first parameter's
 * value (right axis) against the steps. A step that broke limits is drawn as
 * a hollow red point.
 * @param {PResult} r
 * @param {number} [w]
 * @param {number} [h]
 * @returns {string} SVG text
 */
function chartSvg(r, w = 760, h = 360) {
  const steps = r.steps;
  const pad = { l: 90, r: 90, t: 30, b: 56 };
  const iw = w - pad.l - pad.r;
  const ih = h - pad.t - pad.b;
  if (!steps.length) return `<svg class="pm-chart" viewBox="0 0 ${w} ${h}" role="img" aria-label="No results"></svg>`;
  const x = (/** @type {number} */ k) => pad.l + (steps.length === 1 ? iw / 2 : (k * iw) / (steps.length - 1));
  const costs = steps.map((s) => s.material);
  const cs = niceScale(Math.min(...costs), Math.max(...costs));
  const yc = (/** @type {number} */ v) => pad.t + ih - ((v - cs.from) / (cs.to - cs.from)) * ih;
  const values = steps.map((s) => s.values[0]).filter((v) => typeof v === 'number');
  const vs = values.length ? niceScale(Math.min(.../** @type {number[]} */ (values)), Math.max(.../** @type {number[]} */ (values))) : null;
  const yv = (/** @type {number} */ v) => (vs ? pad.t + ih - ((v - vs.from) / (vs.to - vs.from)) * ih : 0);
  const label = r.mode === 'evaluation' ? 'Candidate rate / Kg' : (r.params[0]?.label || 'Value');
  const parts = [];
  for (let v = cs.from, n = 0; v <= cs.to + cs.step / 2 && n < 12; v += cs.step, n++) {
    parts.push(`<line class="grid-line" x1="${pad.l}" x2="${w - pad.r}" y1="${yc(v).toFixed(1)}" y2="${yc(v).toFixed(1)}"/>`,
      `<text class="axis cost" x="${pad.l - 10}" y="${(yc(v) + 5).toFixed(1)}" text-anchor="end">${esc(fmtPrint(v, 2, { thousands: true }))}</text>`);
  }
  if (vs) {
    for (let v = vs.from, n = 0; v <= vs.to + vs.step / 2 && n < 12; v += vs.step, n++) {
      parts.push(`<text class="axis value" x="${w - pad.r + 10}" y="${(yv(v) + 5).toFixed(1)}">${esc(fmtGeneral(Number(v.toPrecision(12))))}</text>`);
    }
  }
  steps.forEach((_, k) => parts.push(`<text class="axis" x="${x(k).toFixed(1)}" y="${h - pad.b + 24}" text-anchor="middle">${k + 1}</text>`));
  parts.push(`<text class="axis" x="${pad.l + iw / 2}" y="${h - 10}" text-anchor="middle">${r.mode === 'evaluation' ? 'Candidate' : 'Step'}</text>`);
  const path = (/** @type {Array<[number, number]>} */ pts) => pts.map(([px, py], i) => `${i ? 'L' : 'M'}${px.toFixed(1)} ${py.toFixed(1)}`).join(' ');
  parts.push(`<path class="line cost" d="${path(steps.map((s, k) => [x(k), yc(s.material)]))}"/>`);
  if (vs) {
    const pts = /** @type {Array<[number, number]>} */ (steps.map((s, k) => [x(k), yv(/** @type {number} */ (s.values[0]))]));
    parts.push(`<path class="line value" d="${path(pts)}"/>`);
    pts.forEach(([px, py]) => parts.push(`<rect class="pt value" x="${(px - 5).toFixed(1)}" y="${(py - 5).toFixed(1)}" width="10" height="10"/>`));
  }
  steps.forEach((s, k) => parts.push(`<circle class="pt cost${s.feasible ? '' : ' bad'}" cx="${x(k).toFixed(1)}" cy="${yc(s.material).toFixed(1)}" r="6"><title>Step ${k + 1}: ${esc(fmtPrint(s.material, 2, { thousands: true }))}${s.feasible ? '' : ' (limits broken)'}</title></circle>`));
  const legend = `<g class="legend"><circle class="pt cost" cx="${pad.l + 8}" cy="14" r="6"/><text x="${pad.l + 20}" y="19">Cost / bag ${esc(r.currency)}</text>
    <rect class="pt value" x="${pad.l + 250}" y="9" width="10" height="10"/><text x="${pad.l + 266}" y="19">${esc(label)}</text></g>`;
  return `<svg class="pm-chart" viewBox="0 0 ${w} ${h}" role="img" aria-label="Cost and ${esc(label)} by step">${parts.join('')}${legend}</svg>`;
}

/** The frame of the screen. @param {string} name */
function frameHtml(name) {
  return `<header class="band" style="height:104px">
      <div><h1>PARAMETRIC ANALYSIS</h1><div class="sub">${esc(name)}</div></div><span class="spacer"></span>
      <button type="button" class="btn on-navy" data-act="print" disabled>${icon('print', 22)} PRINT</button>
      <button type="button" class="btn on-navy" data-act="close">${icon('close', 22)} CLOSE</button></header>
    <div class="pm">
      <section class="card pm-set"><h3 class="card-title"><span class="bar"></span>SET UP<span class="right" data-role="cost"></span></h3>
        <div data-role="setup"></div>
        <div class="actions"><button type="button" class="btn formulate" data-act="run">${icon('play', 26)} RUN</button></div>
        <div class="status-bar" data-role="status"></div></section>
      <section class="card pm-chart-card"><h3 class="card-title"><span class="bar"></span>CHART</h3><div data-role="chart" class="pm-chart-box"><p class="hint">Run to see the chart.</p></div></section>
      <section class="card tbl-card pm-res"><h3 class="card-title"><span class="bar"></span>RESULTS<span class="right" data-role="took"></span></h3>
        <div class="tbl-wrap" data-role="result"><p class="hint">Run to see the results.</p></div></section>
    </div>`;
}

/**
 * The printed results: the head, then the table on a landscape page.
 * @param {PResult} r
 * @returns {{title: string, pages: import('./print_view.js').PPage[]}}
 */
function parametricPrint(r) {
  const t = resultTable(r);
  const n = t.head.length;
  /** @type {import('./print_view.js').PRow[]} */
  const rows = [
    { cells: [{ text: r.model.plant || '', colspan: n, bold: true, size: 14, align: 'center' }], height: 28 },
    { cells: [{ text: (MODES.find(([v]) => v === r.mode)?.[1] || '').toUpperCase(), colspan: n, bold: true, size: 11, align: 'center', border: 'B' }], height: 24 },
    { cells: [{ text: 'Ration', bold: true }, { text: r.model.name || '', colspan: n - 1, bold: true }] },
    { cells: [{ text: 'Date', bold: true, border: 'B' }, { text: r.date, colspan: n - 1, border: 'B' }] },
    { cells: t.head.map((h, i) => ({ text: h, bold: true, size: 9, fill: '#E9EEF5', border: 'b', align: i ? 'right' : 'left' })), height: 22 },
    ...t.rows.map((row) => ({ cells: [{ text: row.label, bold: row.kind !== 'ing' && row.kind !== 'nut' && row.kind !== 'ing unused' },
      ...row.cells.map((c) => /** @type {import('./print_view.js').PCell} */ ({ text: c, align: 'right', color: row.kind === 'ing unused' ? '#777' : undefined }))] })),
  ];
  return { title: `${r.model.name || 'Formulation'} - Parametric Analysis`, pages: [{ cols: [260, ...t.head.slice(1).map(() => 110)], rows, orientation: 'landscape' }] };
}

export { KINDS, MODES, setupHtml, paramRowHtml, resultTable, resultHtml, niceScale, chartSvg, frameHtml, parametricPrint };
