'use strict';
// What any HTTP request meets before a route: a malformed target is answered
// 400 and the service goes on (with and without the test hooks, whose
// request log sees every request too); a body longer than its route takes
// is answered 413 without being read; a request a test holds back is
// answered once it is let go; a late reply tells the state of its request's
// arrival, sent after the replies of later requests.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const http = require('node:http');
const { request, session, form, plainAndHooked } = require('./support/service');

const { plain, hooked } = plainAndHooked();

// Sends `text` as it stands; resolves to the reply's status code, or 0 when
// the connection ended without one.
function raw(port, text) {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    let got = '';
    // The status line is the answer; the connection may stay open after it.
    s.on('data', (d) => {
      got += d.toString('latin1');
      if (/^HTTP\/1\.1 \d{3}/.test(got)) s.destroy();
    });
    s.on('error', () => {});
    s.on('close', () => {
      const m = /^HTTP\/1\.1 (\d{3})/.exec(got);
      resolve(m ? Number(m[1]) : 0);
    });
    s.write(text);
    s.setTimeout(10000, () => s.destroy());
  });
}

function get(port, target) {
  return raw(port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
}

const MALFORMED = ['//', '//:', '///', '//@', '//[', 'http://[', '//%', '*', 'http://127.0.0.1/_test/echo', '?', 'x'];

test('every malformed request target gets 400 and the service lives on', async () => {
  for (const svc of [plain, hooked]) {
    for (const target of MALFORMED) {
      assert.equal(await get(svc.port, target), 400, `${svc === plain ? 'plain' : 'hooked'} ${target}`);
    }
    // Odd but well-formed targets get an answer of their own, never an end.
    for (const target of ['/%', '/v2/member/view?id=%', '/_test/echo?%=%zz', '/socket.io/?EIO=%', '/socket.io/%']) {
      const status = await get(svc.port, target);
      assert.ok(status >= 200 && status < 500, `${target}: ${status}`);
    }
    assert.equal((await request(svc.port, 'GET', '/v2/member/view?id=10001')).status, 401);
    assert.equal(svc.child.exitCode, null);
  }
  // The request log of the test hooks took the good requests and not the bad.
  const log = (await request(hooked.port, 'GET', '/_test/requests')).json;
  assert.ok(log.some((e) => e.path === '/v2/member/view'));
});

// Streams `total` bytes of body (in chunks, without a length) and resolves
// to {status, sent}: the answer and how much was written before it.
function stream(port, path, total) {
  return new Promise((resolve) => {
    const req = http.request({ host: '127.0.0.1', port, method: 'POST', path,
      headers: { 'content-type': 'application/x-www-form-urlencoded' } });
    const chunk = Buffer.alloc(256 * 1024, 'a');
    let sent = 0;
    let status = 0;
    const done = () => resolve({ status, sent });
    req.on('response', (res) => {
      status = res.statusCode;
      res.resume();
      res.on('end', done);
      res.on('error', done);
    });
    req.on('error', done);
    const pump = () => {
      while (sent < total && status === 0 && !req.destroyed) {
        sent += chunk.length;
        if (!req.write(chunk)) {
          req.once('drain', pump);
          return;
        }
      }
      if (sent >= total) req.end();
    };
    pump();
  });
}

function post(port, path, size, declared) {
  return raw(port, `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n` +
    `Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ${declared === undefined ? size : declared}\r\n\r\n` +
    'a'.repeat(size));
}

test('request bodies are capped per route: 413 unread, the upload takes more', async () => {
  const MB = 1024 * 1024;
  const cases = [
    // path, body bytes, declared length, status
    ['/v2/session', 1000, undefined, 200],
    ['/v2/session', 2 * MB, undefined, 413],
    ['/v2/session', 10, 1024 * MB, 413],
    ['/no/such/row', 2 * MB, undefined, 413],
    ['/no/such/row', 10, undefined, 404],
    // The upload reads up to 16 MB: a 2 MB body reaches the row (no session).
    ['/live/course/upload', 2 * MB, undefined, 401],
    ['/live/course/upload', 10, 17 * MB, 413],
    // The test hooks' routes take what the tests push.
    ['/_test/echo', 2 * MB, undefined, 200],
    ['/_test/echo', 10, 65 * MB, 413],
  ];
  for (const [path, size, declared, status] of cases) {
    assert.equal(await post(hooked.port, path, size, declared), status, `${path} ${size} (${declared})`);
  }
  // A body without a length is cut off near the cap, not read to its end.
  const r = await stream(hooked.port, '/v2/session', 256 * MB);
  assert.equal(r.status, 413);
  assert.ok(r.sent < 128 * MB, `sent ${r.sent}`);
  assert.equal((await request(hooked.port, 'GET', '/v2/member/view?id=10001')).status, 401);
});

test('a held request is answered, as usual, once released or cleared; others pass', async () => {
  const row = '/v2/member/view';
  for (const how of ['release', 'clear']) {
    const armed = await request(hooked.port, 'POST', '/_test/fault', { json: true,
      body: JSON.stringify({ path: row, kind: 'hold' }) });
    assert.equal(armed.status, 200);
    let done = false;
    const held = request(hooked.port, 'GET', `${row}?id=10001`).then((res) => { done = true; return res; });
    // Held: other requests are answered meanwhile, the same row too (the
    // fault was used up).
    assert.equal((await request(hooked.port, 'GET', '/_test/echo')).status, 200);
    assert.equal((await request(hooked.port, 'GET', `${row}?id=10002`)).status, 401);
    assert.equal(done, false, how);
    const freed = how === 'release'
      ? await request(hooked.port, 'POST', '/_test/fault/release', { json: true, body: JSON.stringify({ path: row }) })
      : await request(hooked.port, 'POST', '/_test/fault/clear');
    assert.equal(freed.status, 200);
    if (how === 'release') assert.equal(freed.json.released, 1);
    assert.equal((await held).status, 401, how);
  }
  // Nothing held: a release answers none.
  const none = await request(hooked.port, 'POST', '/_test/fault/release');
  assert.equal(none.json.released, 0);
});

test('a late reply is made on arrival and sent after later ones: on release, on a clear, after its time', async () => {
  const row = '/v2/user/fetch-fan-medal';
  const alice = await session(hooked.port, 10001);
  const wear = async (id) => {
    const r = await form(hooked.port, '/v2/user/set-fan-medal', alice.cookie, `medal_id=${id}`);
    assert.equal(r.json.status, 200);
  };
  const worn = (r) => r.json.data.filter((m) => m.selected).map((m) => m.medal_id);
  const held = async () => (await request(hooked.port, 'GET', '/_test/fault/held')).json.held;
  for (const how of ['release', 'clear', 'time']) {
    await wear(0);
    const ms = how === 'time' ? 1500 : 0;
    const armed = await request(hooked.port, 'POST', '/_test/fault', { json: true,
      body: JSON.stringify({ path: row, kind: 'late', ms }) });
    assert.equal(armed.status, 200);
    const asked = Date.now();
    let done = false;
    const late = request(hooked.port, 'GET', row, { cookie: alice.cookie }).then((r) => { done = true; return r; });
    // Listed once its reply is made; the change after it and a later ask of
    // the same row are answered meanwhile.
    const end = Date.now() + 10000;
    while (!(await held()).includes(row)) {
      assert.ok(Date.now() < end, `${how}: never held`);
      await new Promise((r) => setTimeout(r, 10));
    }
    await wear(11);
    assert.deepEqual(worn(await request(hooked.port, 'GET', row, { cookie: alice.cookie })), [11], how);
    if (how === 'release') {
      assert.equal(done, false);
      const freed = await request(hooked.port, 'POST', '/_test/fault/release', { json: true,
        body: JSON.stringify({ path: row }) });
      assert.equal(freed.json.released, 1);
    } else if (how === 'clear') {
      assert.equal(done, false);
      assert.equal((await request(hooked.port, 'POST', '/_test/fault/clear')).status, 200);
    }
    const r = await late;
    assert.equal(r.status, 200, how);
    assert.deepEqual(worn(r), [], `${how}: the reply tells the state of its arrival`);
    if (how === 'time') assert.ok(Date.now() - asked >= ms, `${how}: sent early`);
    assert.deepEqual(await held(), [], how);
  }
  await wear(0);
});
