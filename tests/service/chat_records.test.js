'use strict';
// The chat keeps what its users send only for the test hooks, and bounded:
// without the hooks a student's megabytes of events leave nothing behind;
// with them, long arguments are kept as the event's name alone.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startService, request, session, member } = require('./support/service');

const MB = 1024 * 1024;

function rssBytes(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(m[1]) * 1024;
}

// Sends `count` events of `size` bytes, ten at a time, each ten followed by
// an acknowledged event (so the connection's heartbeat gets through), and
// resolves when the service has handled them all.
async function flood(socket, count, size) {
  const text = 'a'.repeat(size);
  for (let sent = 0; sent < count;) {
    for (let i = 0; i < 10 && sent < count; i++, sent++) socket.emit('junk', { text });
    const answered = await new Promise((resolve) => {
      const t = setTimeout(() => resolve(false), 120000);
      socket.emit('get living teacher', () => { clearTimeout(t); resolve(true); });
    });
    assert.ok(answered && socket.connected, `no answer after ${sent} events`);
  }
}

// A sign-in by password on the plain service (no sign-in by uid there).
function imSession(port) {
  const path = require('node:path');
  const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
  const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));
  const s = io(`http://127.0.0.1:${port}`, { transports: ['websocket'], reconnection: false, forceNew: true });
  return new Promise((resolve) => s.emit('login', { authType: 'basic', username: 'alice', password: 'liveclass-demo' },
    (ack) => { s.close(); resolve(`__ynkn__=${ack.data.sign}`); }));
}

test('without the test hooks a student\'s events are not kept', async () => {
  const svc = await startService(false);
  let socket;
  try {
    socket = await member(svc.port, await imSession(svc.port), '3021');
    await flood(socket, 5, MB);
    const before = rssBytes(svc.child.pid);
    await flood(socket, 200, MB);
    const grown = rssBytes(svc.child.pid) - before;
    assert.ok(grown < 100 * MB, `the service grew by ${Math.round(grown / MB)} MB`);
    assert.equal(svc.child.exitCode, null);
  } finally {
    if (socket) socket.close();
    svc.child.kill();
  }
});

test('with the test hooks the events are kept, long arguments without them', async () => {
  const svc = await startService(true);
  let socket;
  try {
    socket = await member(svc.port, (await session(svc.port, 10001)).cookie, '3021');
    socket.emit('small', { n: 1 });
    await flood(socket, 40, MB);
    const r = await request(svc.port, 'GET', '/_test/chat/received?uid=10001');
    assert.ok(r.text.length < MB, `${r.text.length} bytes`);
    const small = r.json.find((e) => e.event === 'small');
    assert.deepEqual(small.args, [{ n: 1 }]);
    const junk = r.json.filter((e) => e.event === 'junk');
    assert.equal(junk.length, 40);
    for (const e of junk) assert.deepEqual([e.args, e.dropped], [[], true]);
  } finally {
    if (socket) socket.close();
    svc.child.kill();
  }
});
