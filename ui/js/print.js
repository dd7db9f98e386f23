// The print frame: a print document (pages built with print_view.js) is written
// into a hidden frame off the screen, each page's table is scaled down to its
// page once fonts and pictures are in, and the window's print dialog opens for
// it with the document's title as the job name.

import { msgbox } from './dialogs.js';
import { documentHtml, fitScale, pageBox } from './print_view.js';

/** @typedef {import('./print_view.js').PPage} PPage */

/** The frame keeps this id, and its document stays until the next print. */
const FRAME_ID = 'print-frame';

/** @returns {HTMLIFrameElement} a fresh frame in place of the last one */
function freshFrame() {
  document.getElementById(FRAME_ID)?.remove();
  const f = document.createElement('iframe');
  f.id = FRAME_ID;
  f.setAttribute('aria-hidden', 'true');
  f.tabIndex = -1;
  // Off the screen rather than hidden: a frame without layout would measure nothing.
  f.style.cssText = 'position:fixed;left:-20000px;top:0;width:1200px;height:1000px;border:0;';
  document.body.append(f);
  return f;
}

/** @param {Document} doc */
async function loaded(doc) {
  await Promise.all(Array.from(doc.images).map((img) => (img.complete ? null
    : new Promise((resolve) => {
      img.addEventListener('load', resolve, { once: true });
      img.addEventListener('error', resolve, { once: true });
    }))));
  await doc.fonts?.ready;
}

/**
 * Scales each page's table down to the area inside its margins and centres it
 * across the page.
 * @param {Document} doc
 * @param {PPage[]} pages
 */
function fitPages(doc, pages) {
  doc.querySelectorAll('section.sheet').forEach((sheet, i) => {
    const table = /** @type {?HTMLTableElement} */ (sheet.querySelector('table'));
    const page = pages[i];
    if (!table || !page) return;
    const area = pageBox(page).inner;
    const s = fitScale({ w: table.offsetWidth, h: table.offsetHeight }, area, page.zoom);
    const left = Math.max(0, (area.w - table.offsetWidth * s) / 2);
    table.style.transform = `translate(${left}px, 0) scale(${s})`;
    table.dataset.scale = String(s);
  });
}

/**
 * Prints a document: builds it in the print frame and opens the print dialog.
 * Resolves once the dialog was asked for (it does not wait for the dialog);
 * gives false when printing could not start, which the user is told.
 * @param {string} title  the job's name
 * @param {PPage[]} pages
 * @returns {Promise<boolean>}
 */
async function printDocument(title, pages) {
  try {
    if (!pages.length) throw new Error('there is nothing to print');
    const frame = freshFrame();
    const doc = frame.contentDocument;
    const win = frame.contentWindow;
    if (!doc || !win) throw new Error('the print frame has no document');
    doc.open();
    doc.write(documentHtml(title, pages));
    doc.close();
    await loaded(doc);
    fitPages(doc, pages);
    frame.dataset.ready = '1';
    const pageTitle = document.title;
    const focused = document.activeElement;
    document.title = title;
    // The dialog is asked for after this call has returned, so that nothing
    // waits on it; the page's own title and focus come back once it is closed
    // (keys must reach the page again, not the frame).
    setTimeout(() => {
      try {
        win.print();
      } catch (e) {
        msgbox('Printing did not start: ' + (/** @type {Error} */ (e)?.message || String(e)), ['OK'], 'error');
      } finally {
        document.title = pageTitle;
        if (focused instanceof HTMLElement && document.contains(focused)) focused.focus({ preventScroll: true });
        else window.focus();
      }
    }, 0);
    return true;
  } catch (e) {
    await msgbox('Printing did not start: ' + (/** @type {Error} */ (e)?.message || String(e)), ['OK'], 'error');
    return false;
  }
}

export { FRAME_ID, printDocument };
