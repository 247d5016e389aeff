'use strict';
// Session tokens end: after a time unused, a time after they were handed
// out, when their IM socket signs another account in (a sign-out), and the
// least used of an account's many; a token in use stays.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startService, request, session } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

async function status(port, cookie) {
  return (await request(port, 'GET', '/v2/member/view?id=10001', { cookie })).status;
}

test('a session ends a set time after it was handed out, used or not', async () => {
  const svc = await startService(true, { env: { LC_SERVICE_SESSION_MAX_MS: '5000' } });
  try {
    const s = await session(svc.port, 10001);
    assert.equal(await status(svc.port, s.cookie), 200);
    const end = Date.now() + 60000;
    let last;
    do last = await status(svc.port, s.cookie); while (last === 200 && Date.now() < end);
    assert.equal(last, 401, 'the session never ended');
    // A new sign-in gets a fresh one.
    assert.equal(await status(svc.port, (await session(svc.port, 10001)).cookie), 200);
  } finally {
    svc.child.kill();
  }
});

test('a session unused for a while ends; one in use stays', async () => {
  const idle = 3000;
  const svc = await startService(true, { env: { LC_SERVICE_SESSION_IDLE_MS: String(idle) } });
  try {
    const used = await session(svc.port, 10001);
    const unused = await session(svc.port, 10001);
    const start = Date.now();
    // Three idle times pass while one token keeps being used.
    while (Date.now() - start < 3 * idle) assert.equal(await status(svc.port, used.cookie), 200);
    assert.equal(await status(svc.port, unused.cookie), 401);
    assert.equal(await status(svc.port, used.cookie), 200);
  } finally {
    svc.child.kill();
  }
});

// One service with the default times for the tests that need no other.
let shared;
function hooked() {
  if (!shared) shared = startService(true);
  return shared;
}
after(async () => { if (shared) (await shared).child.kill(); });

function login(socket, username, password) {
  return new Promise((resolve) => socket.emit('login', { authType: 'basic', username, password, force: true }, resolve));
}

test('signing another account in on an IM socket ends the previous account\'s session', async () => {
  const svc = await hooked();
  const socket = io(`http://127.0.0.1:${svc.port}`, { transports: ['websocket'], reconnection: false });
  try {
    const alice = await login(socket, 'alice', 'liveclass-demo');
    const aliceCookie = `__ynkn__=${alice.data.sign}`;
    assert.equal(await status(svc.port, aliceCookie), 200);
    const bob = await login(socket, 'bob', 'bob-teacher');
    assert.equal(bob.status, 0);
    assert.equal(await status(svc.port, aliceCookie), 401);
    assert.equal(await status(svc.port, `__ynkn__=${bob.data.sign}`), 200);
  } finally {
    socket.close();
  }
});

test('an account holds a bounded number of sessions: the least used goes first', async () => {
  const svc = await hooked();
  const first = await session(svc.port, 10001);
  const kept = await session(svc.port, 10001);
  for (let i = 0; i < 70; i++) {
    await session(svc.port, 10001);
    if (i % 10 === 0) assert.equal(await status(svc.port, kept.cookie), 200);
  }
  assert.equal(await status(svc.port, first.cookie), 401);
  assert.equal(await status(svc.port, kept.cookie), 200);
});
