import assert from 'node:assert/strict';
import { test } from 'node:test';
import { makeClient, tokenFrom, NOT_RESPONDING, OTHER_WORK } from '../../ui/js/api.js';

/** A client over a stubbed fetch that records requests and shown dialogs. */
function fixture(reply, { plantChanged } = {}) {
  const sent = [];
  const shown = [];
  const client = makeClient({
    token: 'abc123',
    fetch: async (url, init) => {
      sent.push({ url, init });
      return reply(url, init);
    },
    message: async (t) => shown.push(['message', t]),
    error: async (t) => shown.push(['error', t]),
    plantChanged,
  });
  return { client, sent, shown };
}

const json = (body, status = 200) => ({ status, json: async () => body });

test('token comes from the page address', () => {
  assert.equal(tokenFrom('?t=0123abcd'), '0123abcd');
  assert.equal(tokenFrom('?x=1&t=ff'), 'ff');
  assert.equal(tokenFrom(''), '');
  assert.equal(tokenFrom('?t='), '');
});

test('a request without a body is a GET, with a body a POST of JSON; both carry the token', async () => {
  const { client, sent } = fixture(() => json({ ok: true, data: null }));
  await client.api('session');
  await client.api('login', { user: 'admin', password: 'x' });
  assert.equal(sent[0].url, 'api/session');
  assert.equal(sent[0].init.method, 'GET');
  assert.equal(sent[0].init.body, undefined);
  assert.equal(sent[0].init.headers['X-ZARN-Token'], 'abc123');
  assert.equal(sent[1].init.method, 'POST');
  assert.equal(sent[1].init.headers['Content-Type'], 'application/json');
  assert.equal(sent[1].init.headers['X-ZARN-Token'], 'abc123');
  assert.deepEqual(JSON.parse(sent[1].init.body), { user: 'admin', password: 'x' });
});

test('call: data, null data, messages and errors of the envelope', async () => {
  const cases = [
    [{ ok: true, data: { a: 1 } }, { a: 1 }, []],
    [{ ok: true, data: null }, {}, []],
    [{ ok: true, data: [1, 2] }, [1, 2], []],
    [{ ok: false, message: 'Please Enter Correct Information' }, undefined, [['message', 'Please Enter Correct Information']]],
    [{ ok: false, error: 'EOF' }, undefined, [['error', 'Something went wrong:\nEOF']]],
    [{ ok: false }, undefined, [['error', 'Something went wrong:\nunknown error']]],
  ];
  for (const [env, want, dialogs] of cases) {
    const { client, shown } = fixture(() => json(env));
    assert.deepEqual(await client.call('x', {}), want, JSON.stringify(env));
    assert.deepEqual(shown, dialogs, JSON.stringify(env));
  }
});

test('no answer at all shows that ZARN is not responding; a bad status names it', async () => {
  const down = fixture(() => {
    throw new TypeError('Failed to fetch');
  });
  assert.equal(await down.client.call('ping', {}), undefined);
  assert.deepEqual(down.shown, [['error', NOT_RESPONDING]]);
  await assert.rejects(down.client.api('ping', {}), { message: NOT_RESPONDING });

  const forbidden = fixture(() => ({ status: 403, json: async () => { throw new SyntaxError('not json'); } }));
  await assert.rejects(forbidden.client.api('home'), { message: 'ZARN error 403' });
  assert.equal(await forbidden.client.call('home'), undefined);
  assert.deepEqual(forbidden.shown, [['error', 'Something went wrong:\nZARN error 403']]);
});

test('a plant change holds the answer back while the page reloads, except where the screen takes it', async () => {
  const env = { ok: false, message: 'The plant in use was changed', plantChanged: true };
  let reloads = 0;
  const reloading = fixture(() => json(env), { plantChanged: () => { reloads++; return true; } });
  const pending = reloading.client.call('home');
  const winner = await Promise.race([pending.then(() => 'answered'), new Promise((r) => setTimeout(() => r('held'), 50))]);
  assert.equal(winner, 'held');
  assert.equal(reloads, 1);
  assert.deepEqual(reloading.shown, []);

  const onLogin = fixture(() => json(env), { plantChanged: () => false });
  assert.equal(await onLogin.client.call('login', {}), undefined);
  assert.deepEqual(onLogin.shown, [['message', 'The plant in use was changed']]);
});

test('the formulation a screen shows goes with each request; a refusal for another one draws the open one', async () => {
  let work = '7';
  let again = 0;
  const sent = [];
  const shown = [];
  const client = makeClient({
    token: 't',
    fetch: async (url, init) => {
      sent.push(init.headers['X-ZARN-Work']);
      return json(init.headers['X-ZARN-Work'] === '7' ? { ok: false, message: OTHER_WORK } : { ok: true, data: { work: 8 } });
    },
    message: async (t) => shown.push(t),
    error: async (t) => shown.push(t),
    work: () => work,
    otherWork: async () => {
      again++;
      work = '';
    },
  });
  assert.equal(await client.call('formulation/edit', {}), undefined);
  assert.deepEqual(shown, [OTHER_WORK]);
  assert.equal(again, 1);
  assert.deepEqual(await client.call('formulation'), { work: 8 });
  assert.deepEqual(sent, ['7', undefined]);
  assert.equal(again, 1, 'only that refusal draws the formulation again');
});
