// The client of the local API: one JSON request per action, the token header, and
// the reading of the answer envelope. No DOM access: the shell hands in what it
// needs (fetch, the dialogs, the reload) so that the rules can be tested alone.

/**
 * @typedef {Object} Envelope
 * @property {boolean} ok
 * @property {*} [data]
 * @property {string} [message]      a refusal meant for the user
 * @property {string} [error]        any other failure
 * @property {boolean} [plantChanged]
 */

/**
 * @typedef {Object} ApiRequest  what the client hands to fetch
 * @property {string} method
 * @property {Object<string, string>} headers
 * @property {string} [body]
 */

/** @typedef {{status: number, json: () => Promise<*>}} ApiAnswer  what the client reads of fetch's answer */

/**
 * @typedef {Object} ClientHooks
 * @property {(url: string, init: ApiRequest) => Promise<ApiAnswer>} fetch
 * @property {string} token
 * @property {string} [base]                        page-relative root, "api/" by default
 * @property {(text: string) => Promise<*>} message  shows a message (the message box)
 * @property {(text: string) => Promise<*>} error    shows an error (the message box with the error icon)
 * @property {() => boolean} [plantChanged]           true when the page is reloading and the answer must be held back
 * @property {() => string} [work]                    the formulation the screen shows (its "work" number), or ''
 * @property {() => (void|Promise<void>)} [otherWork]  after OTHER_WORK was shown: the screen shows the open formulation again
 */

const NOT_RESPONDING = 'ZARN is not responding. Please close ZARN and start it again.';
/** The refusal of a request from a screen that shows a formulation replaced since (another tab opened one). */
const OTHER_WORK = 'Another formulation was opened in another window since this one was shown. The formulation open now is shown.';

/** An API request that failed before an envelope came back. */
class ApiFailure extends Error {
  /** @param {string} text */
  constructor(text) {
    super(text);
    this.name = 'ApiFailure';
  }
}

/**
 * The token of this run, from the page address's query text.
 * @param {string} search  e.g. location.search
 * @returns {string}
 */
function tokenFrom(search) {
  return new URLSearchParams(search || '').get('t') ?? '';
}

/**
 * The one-time start code of a window's address, from its query text.
 * @param {string} search  e.g. location.search
 * @returns {string}
 */
function startCodeFrom(search) {
  return new URLSearchParams(search || '').get('c') ?? '';
}

/**
 * Trades a window's start code for the token. Gives the token, or fails with
 * an ApiFailure whose text is meant for the user.
 * @param {(url: string, init: ApiRequest) => Promise<ApiAnswer>} fetchFn
 * @param {string} code
 * @param {string} [base]
 * @returns {Promise<string>}
 */
async function tradeStartCode(fetchFn, code, base = 'api/') {
  let res;
  try {
    res = await fetchFn(base + 'start', { method: 'POST', headers: { 'X-ZARN-Code': code } });
  } catch {
    throw new ApiFailure(NOT_RESPONDING);
  }
  let env;
  try {
    env = await res.json();
  } catch {
    throw new ApiFailure('ZARN error ' + res.status);
  }
  if (env && env.ok === true && typeof env.data?.token === 'string' && env.data.token !== '') return env.data.token;
  throw new ApiFailure(env && typeof env.message === 'string' && env.message !== '' ? env.message : 'ZARN error ' + res.status);
}

/**
 * What `call` makes of an envelope.
 * @param {Envelope} env
 * @returns {{kind: 'data', data: *} | {kind: 'message', text: string} | {kind: 'error', text: string}}
 */
function readEnvelope(env) {
  if (env && env.ok === true) {
    return { kind: 'data', data: env.data === null || env.data === undefined ? {} : env.data };
  }
  if (env && typeof env.message === 'string' && env.message !== '') {
    return { kind: 'message', text: env.message };
  }
  const err = env && typeof env.error === 'string' && env.error !== '' ? env.error : 'unknown error';
  return { kind: 'error', text: 'Something went wrong:\n' + err };
}

/**
 * Makes the API client of the page.
 * @param {ClientHooks} hooks
 * @returns {{api: (path: string, body?: Object) => Promise<Envelope>, call: (path: string, body?: Object) => Promise<*>}}
 */
function makeClient(hooks) {
  const base = hooks.base ?? 'api/';

  /**
   * One request: GET without a body, POST of the body as JSON with one.
   * Fails with an ApiFailure when there is no usable answer.
   * @param {string} path
   * @param {Object} [body]
   * @returns {Promise<Envelope>}
   */
  async function api(path, body) {
    /** @type {ApiRequest} */
    const init = { method: body === undefined ? 'GET' : 'POST', headers: { 'X-ZARN-Token': hooks.token } };
    const work = hooks.work ? hooks.work() : '';
    if (work) init.headers['X-ZARN-Work'] = work;
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    let res;
    try {
      res = await hooks.fetch(base + path, init);
    } catch {
      await hooks.error(NOT_RESPONDING);
      throw new ApiFailure(NOT_RESPONDING);
    }
    if (res.status < 200 || res.status > 299) throw new ApiFailure('ZARN error ' + res.status);
    let env;
    try {
      env = await res.json();
    } catch {
      throw new ApiFailure('ZARN error ' + res.status);
    }
    if (env && env.plantChanged === true && hooks.plantChanged && hooks.plantChanged()) {
      // The page is starting again; nothing of the old screen may go on.
      return new Promise(() => {});
    }
    return env;
  }

  /**
   * A request whose refusals and errors are shown to the user. Gives the data
   * ({} for null), or undefined after a message or an error.
   * @param {string} path
   * @param {Object} [body]
   * @returns {Promise<*>}
   */
  async function call(path, body) {
    let env;
    try {
      env = await api(path, body);
    } catch (e) {
      if (e instanceof ApiFailure && e.message !== NOT_RESPONDING) {
        await hooks.error('Something went wrong:\n' + e.message);
      }
      return undefined;
    }
    const r = readEnvelope(env);
    if (r.kind === 'data') return r.data;
    if (r.kind === 'message') await hooks.message(r.text);
    else await hooks.error(r.text);
    if (r.kind === 'message' && r.text === OTHER_WORK && hooks.otherWork) await hooks.otherWork();
    return undefined;
  }

  return { api, call };
}

export { ApiFailure, NOT_RESPONDING, OTHER_WORK, tokenFrom, startCodeFrom, tradeStartCode, readEnvelope, makeClient };
