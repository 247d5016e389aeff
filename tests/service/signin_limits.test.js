'use strict';
// Password checks run off the event loop, and repeated failures slow down:
// per account at one address (after 5) and per address (after 20), the
// password is then not even looked at for a while; others are not held up,
// and a stranger guessing an account's password never locks its owner out.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const path = require('node:path');
const { startService, request } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

// The session row from a loopback address of our choice: {status, token}.
function signIn(port, username, password, from = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const body = `username=${encodeURIComponent(username)}&password=${encodeURIComponent(password)}`;
    const req = http.request({
      host: '127.0.0.1', port, method: 'POST', path: '/v2/session?platform=4&signType=uid', localAddress: from,
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(body) },
    }, (res) => {
      res.resume();
      res.on('end', () => {
        const m = /__ynkn__=([0-9a-f]+)/.exec(String(res.headers['set-cookie'] || ''));
        resolve({ status: res.statusCode, token: m ? m[1] : '' });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

const ok = (r) => r.status === 200 && r.token !== '';
const refused = (r) => r.status === 200 && r.token === '';
const slowed = (r) => r.status === 429 && r.token === '';

test('a sign-in flood from one address does not hold up other requests', async () => {
  const svc = await startService(false);
  try {
    const order = [];
    const flood = [];
    for (let i = 0; i < 20; i++) {
      flood.push(signIn(svc.port, 'alice', `wrong-${i}`, '127.0.0.2').then(() => order.push('sign-in')));
    }
    const view = request(svc.port, 'GET', '/v2/member/view?id=10001').then((r) => order.push(`view ${r.status}`));
    await Promise.all(flood.concat(view));
    assert.ok(order.indexOf('view 401') >= 0 && order.indexOf('view 401') < order.length - 1, order.join(', '));
  } finally {
    svc.child.kill();
  }
});

test('an account that keeps failing is slowed down, other accounts are not', async () => {
  // A first wait long enough for the checks below on a busy machine.
  const svc = await startService(false, { env: { LC_SERVICE_SIGNIN_WAIT_MS: '10000' } });
  try {
    for (let i = 0; i < 6; i++) assert.ok(refused(await signIn(svc.port, 'alice', `wrong-${i}`)), `try ${i}`);
    // Now even the right password waits its turn, unchecked.
    assert.ok(slowed(await signIn(svc.port, 'alice', 'liveclass-demo')));
    assert.ok(ok(await signIn(svc.port, 'bob', 'bob-teacher')));
    // The IM sign-in is refused alike, with its own text.
    const socket = io(`http://127.0.0.1:${svc.port}`, { transports: ['websocket'], reconnection: false });
    const ack = await new Promise((resolve) => socket.emit('login',
      { authType: 'basic', username: 'alice', password: 'liveclass-demo', force: true }, resolve));
    socket.close();
    assert.equal(ack.status, 1);
    assert.match(ack.messages, /频繁/);
    // The wait ends (the first wait after the sixth failure), and a success
    // clears the count.
    const end = Date.now() + 60000;
    let r;
    do r = await signIn(svc.port, 'alice', 'liveclass-demo'); while (slowed(r) && Date.now() < end);
    assert.ok(ok(r), JSON.stringify(r));
    for (let i = 0; i < 5; i++) assert.ok(refused(await signIn(svc.port, 'alice', `again-${i}`)), `again ${i}`);
    assert.ok(ok(await signIn(svc.port, 'alice', 'liveclass-demo')));
  } finally {
    svc.child.kill();
  }
});

test("a stranger guessing an account's password from another address does not lock its owner out", async () => {
  const waitMs = 30000;  // the longest wait the service gives
  const svc = await startService(false, { env: { LC_SERVICE_SIGNIN_WAIT_MS: String(waitMs) } });
  let guessing = true;
  const guesses = [];  // {r, at}: the answer and when it came
  let waitFrom = 0;
  try {
    // Past the free failures: the stranger's own address is now refused
    // unchecked, for a wait that starts after the sixth guess was sent.
    for (let i = 0; i < 6; i++) {
      if (i === 5) waitFrom = Date.now();
      assert.ok(refused(await signIn(svc.port, 'alice', `guess-${i}`, '127.0.0.4')), `guess ${i}`);
    }
    assert.ok(slowed(await signIn(svc.port, 'alice', 'liveclass-demo', '127.0.0.4')));
    // ... and goes on guessing while alice signs in from her own address.
    const attacker = (async () => {
      for (let i = 0; guessing; i++) {
        const r = await signIn(svc.port, 'alice', `more-${i}`, '127.0.0.4');
        guesses.push({ r, at: Date.now() });
        await new Promise((res) => setTimeout(res, 50));
      }
    })();
    for (let i = 0; i < 6; i++) {
      assert.ok(ok(await signIn(svc.port, 'alice', 'liveclass-demo', '127.0.0.1')), `alice ${i}`);
      const socket = io(`http://127.0.0.1:${svc.port}`, { transports: ['websocket'], reconnection: false, forceNew: true });
      const ack = await new Promise((resolve) => socket.emit('login',
        { authType: 'basic', username: 'alice', password: 'liveclass-demo', force: true }, resolve));
      socket.close();
      assert.equal(ack.status, 0, JSON.stringify(ack));
    }
    guessing = false;
    await attacker;
    // Each guess answered before the wait can have ended was not looked at;
    // later ones (a slow machine outlasts the wait) may be, and fail. None
    // signs the stranger in.
    const inWait = guesses.filter((g) => g.at < waitFrom + waitMs);
    assert.ok(inWait.length > 0 && inWait.every((g) => slowed(g.r)), JSON.stringify(guesses));
    assert.ok(guesses.every((g) => slowed(g.r) || refused(g.r)), JSON.stringify(guesses));
    // Alice's own mistakes still count against her at her address.
    for (let i = 0; i < 6; i++) assert.ok(refused(await signIn(svc.port, 'alice', `typo-${i}`, '127.0.0.5')), `typo ${i}`);
    assert.ok(slowed(await signIn(svc.port, 'alice', 'liveclass-demo', '127.0.0.5')));
    assert.ok(ok(await signIn(svc.port, 'alice', 'liveclass-demo', '127.0.0.1')));
  } finally {
    guessing = false;
    svc.child.kill();
  }
});

test('an address that keeps failing is slowed down, other addresses are not', async () => {
  const svc = await startService(false);
  try {
    for (let i = 0; i < 21; i++) assert.ok(refused(await signIn(svc.port, `nobody${i}`, 'x', '127.0.0.3')), `try ${i}`);
    assert.ok(slowed(await signIn(svc.port, 'bob', 'bob-teacher', '127.0.0.3')));
    assert.ok(ok(await signIn(svc.port, 'bob', 'bob-teacher', '127.0.0.1')));
  } finally {
    svc.child.kill();
  }
});
