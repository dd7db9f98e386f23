// The page's API client: the client of api.js wired to this page's token, to
// fetch and to the message box, and the plain answer for a part of ZARN that
// this version does not have yet.

import { ApiFailure, NOT_RESPONDING, makeClient, readEnvelope, startCodeFrom, tokenFrom, tradeStartCode } from './api.js';
import { msgbox } from './dialogs.js';

const TOKEN_KEY = 'zarn.token';

/** The token this page kept when it traded its start code, or ''. */
function keptToken() {
  try {
    return sessionStorage.getItem(TOKEN_KEY) || '';
  } catch {
    return '';
  }
}

// The token: from the address in the development serve mode, else the one
// traded for the window's start code (kept for this window's reloads).
let token = tokenFrom(location.search) || keptToken();

/**
 * Runs before the first request. A window opened on a start code trades it for
 * the token; the code leaves the address first, so that neither the history
 * nor a reload carries it. Gives false when the page cannot go on (the reason
 * was shown).
 * @returns {Promise<boolean>}
 */
async function begin() {
  const code = startCodeFrom(location.search);
  if (!code) return true;
  history.replaceState(null, '', location.pathname);
  try {
    token = await tradeStartCode((url, init) => fetch(url, init), code);
  } catch (e) {
    // A window that already holds the token goes on with it.
    if (token) return true;
    await msgbox(e instanceof Error ? e.message : String(e), ['OK'], 'error');
    return false;
  }
  try {
    sessionStorage.setItem(TOKEN_KEY, token);
  } catch {
    // Without storage a reload of this window asks for a new start.
  }
  return true;
}

/** @type {() => boolean} */
let plantChanged = () => false;
// Set once the program has been closed on purpose (logout, quit): from then on
// an unanswered request is what the user asked for, not a fault to report.
let ended = false;

/**
 * What happens when an answer says that another device changed the plant: the
 * stage decides (it knows the screen) and gives true when the page reloads and
 * the answer must be held back.
 * @param {() => boolean} fn
 */
function onPlantChanged(fn) {
  plantChanged = fn;
}

/** The formulation the screen shows: its number goes with every request. */
let shownWork = '';
/** @type {() => (void|Promise<void>)} */
let otherWork = () => {};

/**
 * The formulation screen names the formulation it shows ('' when it shows
 * none); `again` draws the open one when the program says it was replaced.
 * @param {string} work
 * @param {() => (void|Promise<void>)} [again]
 */
function showingWork(work, again) {
  shownWork = work;
  if (again) otherWork = again;
}

const client = makeClient({
  fetch: (url, init) => fetch(url, init),
  get token() {
    return token;
  },
  message: (text) => msgbox(text, ['OK'], 'info'),
  error: (text) => (ended ? Promise.resolve() : msgbox(text, ['OK'], 'error')),
  plantChanged: () => plantChanged(),
  work: () => shownWork,
  otherWork: () => {
    shownWork = '';
    return otherWork();
  },
});

/** True once the program was closed on purpose. */
function hasEnded() {
  return ended;
}

/** One API request; the answer's envelope. */
const api = client.api;
/** A request whose refusals and errors go to the message box; the data or undefined. */
const call = client.call;

/**
 * A request that ends the program (logout, quit). From the moment it is sent
 * the program counts as closed on purpose, so that its silence afterwards is
 * not reported; a refusal is shown as `call` shows it, and the program counts
 * as running again. Gives the data, or undefined after a refusal or when no
 * answer came.
 * @param {string} path
 * @param {Object} body
 * @returns {Promise<*>}
 */
async function callToEnd(path, body) {
  ended = true;
  let env;
  try {
    env = await api(path, body);
  } catch (e) {
    if (e instanceof ApiFailure && e.message !== NOT_RESPONDING) {
      ended = false;
      await msgbox('Something went wrong:\n' + e.message, ['OK'], 'error');
    }
    return undefined;
  }
  const r = readEnvelope(env);
  if (r.kind === 'data') return r.data;
  ended = false;
  await msgbox(r.text, ['OK'], r.kind === 'message' ? 'info' : 'error');
  return undefined;
}

/**
 * Says plainly that a part of ZARN is not in this version yet.
 * @param {string} what
 */
function notYet(what) {
  return msgbox(`${what} is not part of this version of ZARN yet.`, ['OK'], 'info', what.toUpperCase());
}

/**
 * `call` for an action that this version of the program may not have yet:
 * when the program has no such endpoint, the user reads that the part named
 * `what` is not there yet instead of an error number.
 * @param {string} path
 * @param {Object} body
 * @param {string} what
 * @returns {Promise<*>}
 */
async function callFeature(path, body, what) {
  let env;
  try {
    env = await api(path, body);
  } catch (e) {
    if (e instanceof ApiFailure && e.message === 'ZARN error 404') await notYet(what);
    else if (e instanceof ApiFailure && e.message !== NOT_RESPONDING) await msgbox('Something went wrong:\n' + e.message, ['OK'], 'error');
    return undefined;
  }
  const r = readEnvelope(env);
  if (r.kind === 'data') return r.data;
  await msgbox(r.text, ['OK'], r.kind === 'message' ? 'info' : 'error');
  return undefined;
}

export { api, begin, call, callFeature, callToEnd, notYet, onPlantChanged, hasEnded, showingWork };
