// Line icons, 24 x 24, drawn in the current text colour.

/** @type {Object<string, string>} */
const PATHS = {
  print: '<path d="M7 8V3.5h10V8"/><rect x="3.5" y="8" width="17" height="8.5" rx="2"/><path d="M7 14h10v6.5H7ZM17 11.5h.01"/>',
  grid: '<rect x="3.5" y="3.5" width="17" height="17" rx="2"/><path d="M3.5 9.5h17M3.5 15h17M9.5 3.5v17M15 3.5v17"/>',
  shadow: '<path d="M4 19.5h16M6 16l4-5 3 3 5-7"/><path d="M15 7h3v3"/>',
  history: '<path d="M4 12a8 8 0 1 0 2.4-5.7L4 8.5"/><path d="M4 4v4.5h4.5M12 8v4.5l3 2"/>',
  info: '<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.01"/>',
  question: '<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7v.5M12 17v.01"/>',
  warn: '<path d="M12 3.5 2.8 19.5h18.4Z"/><path d="M12 10v4.5M12 17v.01"/>',
  error: '<circle cx="12" cy="12" r="9"/><path d="m9 9 6 6M15 9l-6 6"/>',
  user: '<circle cx="12" cy="8" r="4"/><path d="M4.5 20a7.5 7.5 0 0 1 15 0"/>',
  lock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>',
  unlock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 7.7-1.5"/>',
  key: '<circle cx="8" cy="15" r="4"/><path d="m11 12 8-8M16 7l2 2M14 9l2 2"/>',
  folder: '<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2Z"/>',
  database: '<ellipse cx="12" cy="6" rx="7" ry="3"/><path d="M5 6v12c0 1.7 3.1 3 7 3s7-1.3 7-3V6M5 12c0 1.7 3.1 3 7 3s7-1.3 7-3"/>',
  tag: '<path d="M3 12V4h8l10 10-8 8Z"/><circle cx="7.5" cy="8.5" r="1.5"/>',
  models: '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 8h8M8 12h8M8 16h5"/>',
  ratio: '<path d="M6 18 18 6"/><circle cx="7" cy="7" r="2.5"/><circle cx="17" cy="17" r="2.5"/>',
  plant: '<path d="M3 21V10l6 4V10l6 4V5h6v16Z"/>',
  profile: '<path d="M4 20V10M10 20V4M16 20v-7M22 20H2"/>',
  list: '<path d="M9 6h11M9 12h11M9 18h11M4 6h.01M4 12h.01M4 18h.01"/>',
  check: '<path d="m5 12.5 4.5 4.5L19 7.5"/>',
  flask: '<path d="M9 3h6M10 3v6L4.5 19a1.5 1.5 0 0 0 1.3 2h12.4a1.5 1.5 0 0 0 1.3-2L14 9V3"/><path d="M7 15h10"/>',
  analysis: '<path d="M4 20V4M4 20h16"/><path d="m7 15 4-4 3 3 5-6"/>',
  store: '<path d="M3 9 5 4h14l2 5M3 9v11h18V9M3 9h18M9 14h6"/>',
  compare: '<rect x="3" y="4" width="7" height="16" rx="1"/><rect x="14" y="4" width="7" height="16" rx="1"/>',
  stock: '<path d="M12 3 3 7.5l9 4.5 9-4.5Z"/><path d="m3 12 9 4.5 9-4.5M3 16.5 12 21l9-4.5"/>',
  reset: '<path d="M4 12a8 8 0 1 0 2.3-5.7M4 4v4h4"/>',
  logout: '<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4M10 16l-4-4 4-4M6 12h10"/>',
  currency: '<circle cx="12" cy="12" r="9"/><path d="M15 9c-.5-1.2-1.7-2-3-2-1.9 0-3 1.1-3 2.5 0 3.3 6 1.7 6 5 0 1.4-1.3 2.5-3 2.5-1.4 0-2.6-.8-3.1-2M12 5.5v13"/>',
  cloud: '<path d="M7 18a4.5 4.5 0 0 1-.5-9A6 6 0 0 1 18 10a4 4 0 0 1 0 8Z"/>',
  import: '<path d="M12 3v12M7 10l5 5 5-5M4 17v3h16v-3"/>',
  shortcut: '<rect x="3" y="4" width="18" height="13" rx="2"/><path d="M8 21h8M12 17v4M10 9h4v4"/><path d="m10 13 4-4"/>',
  close: '<path d="m6 6 12 12M18 6 6 18"/>',
  home: '<path d="m3 11 9-7 9 7M5 9.5V20h5v-6h4v6h5V9.5"/>',
  play: '<path d="M7 4.5v15l12-7.5Z"/>',
  search: '<circle cx="11" cy="11" r="6.5"/><path d="m16 16 4.5 4.5"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  up: '<path d="M12 19V5M6 11l6-6 6 6"/>',
  eye: '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12Z"/><circle cx="12" cy="12" r="3"/>',
  blend: '<circle cx="9" cy="10" r="5"/><circle cx="15" cy="14" r="5"/>',
  star: '<path d="m12 3.5 2.6 5.4 5.9.8-4.3 4.1 1 5.9L12 16.9l-5.2 2.8 1-5.9-4.3-4.1 5.9-.8Z"/>',
};

/**
 * The SVG text of a line icon; an unknown name gives an empty text.
 * @param {string} name
 * @param {number} [size]
 * @returns {string}
 */
function icon(name, size = 24) {
  const p = PATHS[name];
  if (!p) return '';
  return `<svg class="icon" width="${size}" height="${size}" viewBox="0 0 24 24" fill="none" stroke="currentColor" ` +
    `stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${p}</svg>`;
}

/**
 * The ZARN logo as a vector drawing: a gold grain ear in a navy ring.
 * @param {number} [size]
 * @returns {string}
 */
function logo(size = 96) {
  return `<svg class="logo" width="${size}" height="${size}" viewBox="0 0 96 96" aria-label="ZARN">` +
    '<circle cx="48" cy="48" r="45" fill="#081B36"/>' +
    '<circle cx="48" cy="48" r="39" fill="none" stroke="#D4AA48" stroke-width="2.5"/>' +
    '<path d="M48 24v50" stroke="#D4AA48" stroke-width="3" stroke-linecap="round"/>' +
    '<g fill="#D4AA48">' +
    '<path d="M48 30c-8-2-11 4-11 8 6 1 10-2 11-8Z"/><path d="M48 30c8-2 11 4 11 8-6 1-10-2-11-8Z"/>' +
    '<path d="M48 42c-8-2-11 4-11 8 6 1 10-2 11-8Z"/><path d="M48 42c8-2 11 4 11 8-6 1-10-2-11-8Z"/>' +
    '<path d="M48 54c-8-2-11 4-11 8 6 1 10-2 11-8Z"/><path d="M48 54c8-2 11 4 11 8-6 1-10-2-11-8Z"/>' +
    '<path d="M48 18c-3 3-3 8 0 11 3-3 3-8 0-11Z"/></g></svg>';
}

export { icon, logo };
