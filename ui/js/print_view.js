// Printed pages as HTML text: the page model that every print document is
// built from (one table per page: fixed column widths, rows with heights,
// cells), the document the print frame writes, and the scale that fits a table
// to its page. No DOM access, so that it runs under node --test.

import { esc } from './html.js';

/**
 * @typedef {Object} PCell
 * @property {string} [text]
 * @property {boolean} [bold]
 * @property {boolean} [italic]
 * @property {'left'|'center'|'right'} [align]
 * @property {number} [size]     font size in points, 9 to 14 (10 when not given)
 * @property {string} [border]   the ruled sides: letters t, b, l, r; a capital letter rules that side heavy
 * @property {string} [fill]     background colour
 * @property {string} [color]    text colour
 * @property {number} [colspan]
 */

/**
 * @typedef {Object} PRow
 * @property {number} [height]   pixels; 20 when not given
 * @property {PCell[]} cells
 */

/**
 * @typedef {Object} Margins  inches
 * @property {number} left
 * @property {number} right
 * @property {number} top
 * @property {number} bottom
 */

/**
 * @typedef {Object} PPage
 * @property {number[]} cols                        column widths in pixels
 * @property {PRow[]} rows
 * @property {'portrait'|'landscape'} [orientation] on Letter paper; portrait when not given
 * @property {Partial<Margins>} [margins]
 * @property {string} [header]                      a line 0.1 inch from the top of the sheet
 * @property {number} [zoom]                        a fixed scale instead of the fit
 */

/** @type {Margins} */
const MARGINS = { left: 0.25, right: 0.25, top: 0.5, bottom: 0.25 };
/** Pixels of an inch in the printed document. */
const PX = 96;
const ROW_HEIGHT = 20;
/** Letter paper, inches. */
const LETTER = { w: 8.5, h: 11 };

/** @param {number} size */
function fontSize(size) {
  return Math.max(9, Math.min(14, Math.round(size || 10)));
}

/**
 * The sheet and the area inside its margins, in pixels.
 * @param {PPage} page
 */
function pageBox(page) {
  const land = page.orientation === 'landscape';
  const m = { ...MARGINS, ...(page.margins || {}) };
  const w = (land ? LETTER.h : LETTER.w) * PX;
  const h = (land ? LETTER.w : LETTER.h) * PX;
  return { w, h, m, inner: { w: w - (m.left + m.right) * PX, h: h - (m.top + m.bottom) * PX } };
}

/**
 * The scale of a table on its page: the page's fixed zoom when it has one,
 * else the largest that fits the area inside the margins, never above 1.
 * @param {{w: number, h: number}} table  the table's size as laid out, pixels
 * @param {{w: number, h: number}} area
 * @param {number} [zoom]
 * @returns {number}
 */
function fitScale(table, area, zoom) {
  if (zoom && zoom > 0) return zoom;
  if (!(table.w > 0) || !(table.h > 0)) return 1;
  return Math.min(1, area.w / table.w, area.h / table.h);
}

/** @param {string} [border] */
function borderCss(border) {
  if (!border) return '';
  /** @type {Object<string, string>} */
  const side = { t: 'top', b: 'bottom', l: 'left', r: 'right' };
  return Array.from(border).filter((c) => side[c.toLowerCase()])
    .map((c) => `border-${side[c.toLowerCase()]}:${c === c.toUpperCase() ? '2px' : '1px'} solid #222;`).join('');
}

/** @param {PCell} c */
function cellHtml(c) {
  let css = `font-size:${fontSize(c.size ?? 10)}pt;`;
  if (c.bold) css += 'font-weight:700;';
  if (c.italic) css += 'font-style:italic;';
  if (c.align && c.align !== 'left') css += `text-align:${c.align};`;
  if (c.fill) css += `background:${esc(c.fill)};`;
  if (c.color) css += `color:${esc(c.color)};`;
  css += borderCss(c.border);
  const span = c.colspan && c.colspan > 1 ? ` colspan="${Math.trunc(c.colspan)}"` : '';
  return `<td${span} style="${css}">${esc(c.text ?? '')}</td>`;
}

/**
 * One page: its sheet, the header line and the table.
 * @param {PPage} page
 * @param {number} i  the page's position in the document
 */
function pageHtml(page, i) {
  const b = pageBox(page);
  const width = page.cols.reduce((a, w) => a + w, 0);
  const cols = page.cols.map((w) => `<col style="width:${w}px">`).join('');
  const rows = page.rows.map((r) => `<tr style="height:${r.height ?? ROW_HEIGHT}px">${r.cells.map(cellHtml).join('')}</tr>`).join('');
  const head = page.header ? `<div class="ph" style="top:0.1in;left:${b.m.left * PX}px;right:${b.m.right * PX}px">${esc(page.header)}</div>` : '';
  return `<section class="sheet ${page.orientation === 'landscape' ? 'land' : 'port'}" data-page="${i}" ` +
    `data-zoom="${page.zoom && page.zoom > 0 ? page.zoom : ''}" style="width:${b.w}px;height:${b.h}px">${head}` +
    `<div class="area" style="left:${b.m.left * PX}px;top:${b.m.top * PX}px;width:${b.inner.w}px;height:${b.inner.h}px">` +
    `<table style="width:${width}px">${cols}${rows}</table></div></section>`;
}

/**
 * The whole document the print frame writes: a sheet per page, each its own
 * printed page of Letter paper (the margins are the sheet's own, so the
 * printer's margins are none).
 * @param {string} title
 * @param {PPage[]} pages
 * @returns {string}
 */
function documentHtml(title, pages) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${esc(title)}</title><style>
@page { size: 8.5in 11in; margin: 0; }
@page land { size: 11in 8.5in; margin: 0; }
html, body { margin: 0; padding: 0; background: #fff; }
body { font-family: "Segoe UI", Arial, "Liberation Sans", "DejaVu Sans", sans-serif; color: #111;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.sheet { position: relative; overflow: hidden; break-after: page; page: port; }
.sheet.land { page: land; }
.sheet:last-child { break-after: auto; }
.ph { position: absolute; font-size: 8pt; color: #444; text-align: right; }
.area { position: absolute; }
table { border-collapse: collapse; table-layout: fixed; transform-origin: 0 0; }
td { padding: 0 4px; white-space: nowrap; overflow: hidden; text-overflow: clip; vertical-align: middle; line-height: 1.15; }
</style></head><body>${pages.map(pageHtml).join('')}</body></html>`;
}

export { MARGINS, PX, LETTER, pageBox, fitScale, pageHtml, documentHtml };
