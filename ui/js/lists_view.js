// The Plant List and Profile List overlays as HTML text: the numbered slots
// with the one in use marked and the free slot for a new name, and the frame
// of the overlay. No DOM access, so that it runs under node --test.

import { esc } from './html.js';
import { icon } from './icons.js';

/**
 * @typedef {Object} SlotRow
 * @property {number} n
 * @property {string} name  empty for the free slot
 * @property {string} [id]  plants only
 */

/**
 * @typedef {Object} SlotList  what the program sends for either list
 * @property {number} [current]   plants: the plant in use
 * @property {number} [active]    profiles: the active profile
 * @property {number} free
 * @property {number} count
 * @property {SlotRow[]} rows
 * @property {string} [note]
 * @property {string} [listChanged]
 */

/** @typedef {'plants'|'profiles'} ListKind */

/** The words of each list. */
const WORDS = {
  plants: { title: 'PLANT LIST', one: 'plant', inUse: 'IN USE', use: 'USE THIS PLANT', icon: 'plant' },
  profiles: { title: 'PROFILE LIST', one: 'profile', inUse: 'ACTIVE', use: 'MAKE ACTIVE', icon: 'profile' },
};

/** The slot in use. @param {ListKind} kind @param {SlotList} d */
function inUseSlot(kind, d) {
  return (kind === 'plants' ? d.current : d.active) ?? 0;
}

/**
 * The rows of the list, the chosen slot marked; the free slot invites a name.
 * @param {ListKind} kind
 * @param {SlotList} d
 * @param {number} n  the chosen slot
 */
function slotRowsHtml(kind, d, n) {
  const w = WORDS[kind];
  const use = inUseSlot(kind, d);
  return d.rows.map((r) => `<div class="pl-row${r.n === n ? ' sel' : ''}${r.name ? '' : ' new'}" data-n="${r.n}">
    <span class="slot-badge">${r.n}</span>
    <span class="pl-name">${r.name ? esc(r.name) : `${icon('plus', 18)} New ${w.one}`}</span>
    <span class="pl-marks">${r.n === use && r.name ? `<span class="badge ok">${w.inUse}</span>` : ''}</span></div>`).join('');
}

/**
 * The controls for the chosen slot: its name, and what the slot allows.
 * @param {ListKind} kind
 * @param {SlotList} d
 * @param {number} n
 */
function slotToolsHtml(kind, d, n) {
  const w = WORDS[kind];
  const row = d.rows.find((r) => r.n === n);
  const named = !!row?.name;
  const inUse = n === inUseSlot(kind, d);
  return `<div class="pl-name-row"><input class="entry plain" data-role="slot-name" maxlength="60" spellcheck="false"
      placeholder="Name of the new ${w.one}" value="${esc(row?.name || '')}">
    <button type="button" class="btn primary small" data-act="rename">${named ? 'RENAME' : 'ADD'}</button></div>
    <div class="pl-acts">
      <button type="button" class="btn ${inUse && named ? 'green' : 'ghost'} small" data-act="select"${named && !inUse ? '' : ' disabled'}>
        ${icon('check', 18)} ${inUse && named ? w.inUse : w.use}</button>
      ${kind === 'profiles' ? `<button type="button" class="btn ghost small" data-act="paste"${inUse ? ' disabled' : ''}
        title="The values of the active profile are copied into this slot">PASTE ACTIVE</button>` : ''}
      <button type="button" class="btn ghost small danger-text" data-act="delete"${named && !inUse ? '' : ' disabled'}>${icon('close', 18)} DELETE</button>
    </div>`;
}

/** The frame of the overlay. @param {ListKind} kind */
function overlayHtml(kind) {
  const w = WORDS[kind];
  return `<div class="dialog-head"><span class="msg-icon info">${icon(w.icon, 26)}</span><div><h2>${w.title}</h2>
    <p class="sub" data-role="count"></p></div></div>
    <div class="slot-rows" data-role="rows"></div><div class="pl-tools" data-role="tools"></div>
    <div class="dialog-buttons"><button type="button" class="btn ghost" data-close>CLOSE</button></div>`;
}

/** The count line. @param {ListKind} kind @param {SlotList} d */
function countText(kind, d) {
  const w = WORDS[kind];
  return `${d.count} ${w.one}${d.count === 1 ? '' : 's'}`;
}

export { WORDS, inUseSlot, slotRowsHtml, slotToolsHtml, overlayHtml, countText };
