// IMPORT DATA: the start without data (starter data or the previous edition's
// workbook) and the import again from Home.

import { call, callFeature } from './client.js';
import { ask, busy, msgbox } from './dialogs.js';
import { $ } from './dom.js';
import { BAND, bandHtml, esc } from './html.js';
import { icon, logo } from './icons.js';
import { pickPath } from './picker.js';
import { quit, show } from './stage.js';

/** @type {[number, number]} */
const size = [1791, 1180];
const band = BAND;
let again = false;

/**
 * @param {HTMLElement} el
 * @param {{again?: boolean, session?: Object}} params
 */
async function render(el, params) {
  again = !!params.again;
  const s = params.session || (await call('session'));
  if (!s) return;
  const first = !s.hasData;
  let path = '';
  el.innerHTML = bandHtml(
    `<div class="brand">${logo(64)}<span class="word">ZARN</span></div>`,
    `<div class="meta">Least-cost feed formulation<br><b>${esc(s.today || '')}</b></div>`) +
    `<div class="start-wrap"><div class="card start-card" style="width:${first && s.starter ? 1060 : 760}px">
      <h2>IMPORT DATA</h2>
      <p class="lead">${first ? 'ZARN has no data yet. Choose how to begin.' : 'Replace the data of ZARN with the data of your previous ZARN workbook.'}</p>
      <div class="${first && s.starter ? 'choice-row' : ''}">
        ${first && s.starter ? `<div class="choice">
          <h3>${icon('star')} ZARN DATA</h3>
          <p>Begin with the example database that comes with ZARN: ingredients, nutrients, a plant with broiler starter, grower and finisher models, and price lists. You can change all of it later.</p>
          <button type="button" class="btn green" data-act="starter">${icon('play', 20)} START WITH ZARN DATA</button>
        </div>` : ''}
        <div class="choice">
          <h3>${icon('import')} PREVIOUS ZARN WORKBOOK</h3>
          <p>Bring in the data of the macro-enabled workbook (.xlsm) of the previous edition of ZARN.</p>
          <div class="import-path" data-role="path">No workbook chosen.</div>
          <button type="button" class="btn ghost" data-act="choose">${icon('folder', 20)} CHOOSE WORKBOOK</button>
          <button type="button" class="btn primary" data-act="import">${icon('import', 20)} IMPORT DATA</button>
          ${again ? '<button type="button" class="btn ghost" data-act="later">LATER</button>' : ''}
        </div>
      </div>
    </div></div>
    <div class="foot-note">Welcome, ${esc(s.name || 'ZARN USER')}</div>`;

  el.addEventListener('click', async (e) => {
    const act = /** @type {?HTMLElement} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'))?.dataset.act;
    if (act === 'starter') {
      const done = busy('Preparing the ZARN data ...');
      const r = await call('starter', {});
      done();
      if (r) await afterData();
    } else if (act === 'choose') {
      const p = await pickPath('IMPORT DATA', 'Choose the workbook of the previous edition of ZARN', '', '.xlsm,.xlsx', 'files');
      if (p) {
        path = p;
        /** @type {HTMLElement} */ ($('[data-role="path"]', el)).textContent = p;
      }
    } else if (act === 'import') {
      if (!path) {
        await msgbox('Please Select ZARN File First', ['OK'], 'warn');
        return;
      }
      if (!first && (await ask('The data of ZARN will be replaced by the data of this workbook. A copy of the current data is kept first. Continue?')) !== 'Yes') return;
      const done = busy('Importing the data ...');
      const r = await callFeature('import', { path }, 'Import of a workbook');
      done();
      if (!r) return;
      const lines = ['DATA HAS BEEN IMPORTED SUCCESSFULLY'];
      if (r.backup) lines.push('', 'A copy of the data before the import was kept:', r.backup);
      if (Array.isArray(r.notes) && r.notes.length) lines.push('', ...r.notes);
      await msgbox(lines.join('\n'), ['OK'], 'info', 'IMPORT DATA');
      await afterData();
    } else if (act === 'later') {
      show('home');
    }
  });
}

/** After new data the user logs in again, unless the session says otherwise. */
async function afterData() {
  const s = await call('session');
  if (!s) return;
  if (s.loggedIn) show('home');
  else show('login', { session: s });
}

function closeRequested() {
  if (again) show('home', { closeHint: true });
  else quit();
}

export { size, band, render, closeRequested };
