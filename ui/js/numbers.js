// Number writing shared by the screens (typed numbers are read by the program,
// which answers what it read). No DOM access here, so that the rules can be
// tested on their own.

/** @param {*} v */
function absent(v) {
  return v === null || v === undefined || typeof v !== 'number' || Number.isNaN(v);
}

/**
 * Rounds half away from zero on the 15-significant-digit decimal form of the value,
 * so that 1.005 (stored as 1.00499999...) still rounds to 1.01.
 * @param {number} v
 * @param {number} decimals
 * @returns {number}
 */
function roundHalfAway(v, decimals) {
  if (!Number.isFinite(v)) return v;
  const d = Math.max(0, Math.min(20, Math.trunc(decimals)));
  const a = Math.abs(Number(v.toPrecision(15)));
  if (a >= 1e15) return v;
  // Shift the decimal point through the exponent of the text form, so that no
  // binary multiplication creeps in (and 1e-12 stays a number).
  const [mant, exp = '0'] = String(a).split('e');
  const r = Number(Math.round(Number(`${mant}e${Number(exp) + d}`)) + `e-${d}`);
  return v < 0 && r !== 0 ? -r : r;
}

/**
 * Fixed-decimal text of a value; empty for an absent value.
 * @param {number|null|undefined} v
 * @param {number} [decimals]
 * @returns {string}
 */
function fmt(v, decimals = 4) {
  if (typeof v !== 'number' || Number.isNaN(v)) return '';
  if (!Number.isFinite(v)) return String(v);
  const text = roundHalfAway(v, decimals).toFixed(decimals);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

/**
 * A value rounded to at most `decimals` decimals, without trailing zeros; empty
 * for an absent value.
 * @param {number|null|undefined} v
 * @param {number} decimals
 * @returns {string}
 */
function fmtTrim(v, decimals) {
  if (absent(v)) return '';
  let text = fmt(v, decimals);
  if (text.includes('.')) text = text.replace(/0+$/, '').replace(/\.$/, '');
  return text === '-0' ? '0' : text;
}

/**
 * A value rounded to 10 decimals without trailing zeros; empty for an absent value.
 * @param {number|null|undefined} v
 * @returns {string}
 */
function fmtGeneral(v) {
  return fmtTrim(v, 10);
}

/**
 * A limit or a rate as an entry shows it: at most 4 decimals, without trailing
 * zeros (a limit worked out by the program, such as 6.7401471215, shows as 6.7401).
 * @param {number|null|undefined} v
 * @returns {string}
 */
function fmtLimit(v) {
  return fmtTrim(v, 4);
}

/**
 * Text of a value for prints and money columns: fixed decimals with optional
 * thousands commas and negatives in parentheses.
 * @param {number|null|undefined} v
 * @param {number} decimals
 * @param {{thousands?: boolean, parens?: boolean}} [how]
 * @returns {string}
 */
function fmtPrint(v, decimals, how = {}) {
  const text = fmt(v, decimals);
  if (text === '') return '';
  const neg = text.startsWith('-');
  let body = neg ? text.slice(1) : text;
  if (how.thousands) {
    const [whole, frac] = body.split('.');
    body = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + (frac === undefined ? '' : '.' + frac);
  }
  if (!neg) return body;
  return how.parens ? `(${body})` : '-' + body;
}

/**
 * Shortens a long text in the middle with "…" so that it is at most max characters.
 * @param {string} text
 * @param {number} max
 * @returns {string}
 */
function shortenMiddle(text, max) {
  const chars = Array.from(String(text ?? ''));
  if (chars.length <= max) return chars.join('');
  const keep = max - 1;
  const head = Math.ceil(keep / 2);
  return chars.slice(0, head).join('') + '…' + chars.slice(chars.length - (keep - head)).join('');
}

export { roundHalfAway, fmt, fmtTrim, fmtGeneral, fmtLimit, fmtPrint, shortenMiddle };
