// Small DOM helpers of the screens: an element from HTML text and the selector
// shorthands.

/** An element from HTML text (the first element of it). @param {string} html @returns {HTMLElement} */
function h(html) {
  const t = document.createElement('template');
  t.innerHTML = html.trim();
  return /** @type {HTMLElement} */ (t.content.firstElementChild);
}

/**
 * First match of a selector; the page's selectors all name HTML elements.
 * @param {string} sel
 * @param {ParentNode} [root]
 * @returns {?HTMLElement}
 */
function $(sel, root = document) {
  return /** @type {?HTMLElement} */ (root.querySelector(sel));
}

/**
 * All matches of a selector, as an array.
 * @param {string} sel
 * @param {ParentNode} [root]
 * @returns {HTMLElement[]}
 */
function $$(sel, root = document) {
  return /** @type {HTMLElement[]} */ (Array.from(root.querySelectorAll(sel)));
}

export { h, $, $$ };
