// Building HTML text: the escaping of every text put into it and the header band
// of the screens. No DOM access, so that the views built with it run under
// node --test.

/** @type {Object<string, string>} */
const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/**
 * HTML escaping of & < > " '; null and undefined give an empty text.
 * @param {*} text
 * @returns {string}
 */
function esc(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ESC[c]);
}

/**
 * The header band every screen draws, 120 design pixels high with the gold rule.
 * @type {{height: number, color: string, rule: [number, number, string]}}
 */
const BAND = { height: 120, color: '#081B36', rule: [117, 120, '#D4AA48'] };

/**
 * The HTML of a screen's header band.
 * @param {string} titleHtml  the left part (already escaped)
 * @param {string} [rightHtml] the right part (already escaped)
 * @param {number} [height]
 * @returns {string}
 */
function bandHtml(titleHtml, rightHtml = '', height = BAND.height) {
  return `<header class="band" style="height:${height}px">${titleHtml}<span class="spacer"></span>${rightHtml}</header>`;
}

export { BAND, esc, bandHtml };
