'use strict';
// IM message ids never go back across a restart of the service: without an
// id file they start from the clock in seconds, with one (--id-file) above
// every id an earlier run reserved there, also when that run handed out
// more ids than seconds have passed.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

function ask(socket, event, ...args) {
  return new Promise((resolve) => socket.emit(event, ...args, resolve));
}

// Starts the service, has alice send `count` texts to bob and stops it;
// resolves to the ids handed out, in order.
async function run(args, count) {
  const svc = await startService(false, { args });
  const s = io(`http://127.0.0.1:${svc.port}`, { transports: ['websocket'], reconnection: false, forceNew: true });
  try {
    const login = await ask(s, 'login', { authType: 'basic', username: 'alice', password: 'liveclass-demo', force: true });
    assert.equal(login.status, 0);
    const ids = [];
    for (let i = 0; i < count; i++) {
      const ack = await ask(s, 'sendMessage', { type: 'T', session: { id: 10002, type: 'P' }, content: { text: `m${i}` } });
      assert.equal(ack.status, 0, JSON.stringify(ack));
      ids.push(ack.data.id);
    }
    return ids;
  } finally {
    s.close();
    const ended = new Promise((resolve) => svc.child.once('exit', resolve));
    svc.child.kill();
    await ended;
  }
}

function ascending(ids) {
  return ids.every((id, i) => i === 0 || id > ids[i - 1]);
}

test('without an id file, a restart goes on above the earlier ids once the clock has passed them', async () => {
  const first = await run([], 3);
  // The ids start from the clock in seconds: a run that handed out fewer ids
  // than seconds passed since its start is behind the clock when it ends.
  const last = first[first.length - 1];
  while (Math.floor(Date.now() / 1000) <= last) await new Promise((r) => setTimeout(r, 100));
  const second = await run([], 3);
  assert.ok(ascending(first.concat(second)), `${first} then ${second}`);
  for (const id of first.concat(second)) assert.ok(id > 0 && id < 2 ** 31, String(id));
});

test('with an id file, ids stay above what an earlier run reserved, ahead of the clock or not', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lc-ids-'));
  const file = path.join(dir, 'message-ids');
  try {
    // An earlier run that handed out ids far ahead of the clock.
    const ahead = Math.floor(Date.now() / 1000) + 100000;
    fs.writeFileSync(file, String(ahead));
    const first = await run(['--id-file', file], 3);
    assert.ok(first[0] > ahead, `${first[0]} <= ${ahead}`);
    const second = await run(['--id-file', file], 3);
    assert.ok(ascending(first.concat(second)), `${first} / ${second}`);
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    // A file that holds no number counts as none.
    // Its ids come from the clock of the run: not before the run began, nor
    // after it ended, however long the start took.
    fs.writeFileSync(file, 'garbage');
    const began = Math.floor(Date.now() / 1000);
    const fresh = await run(['--id-file', file], 1);
    const ended = Math.floor(Date.now() / 1000);
    assert.ok(fresh[0] >= began && fresh[0] <= ended + 1, `${fresh[0]} outside ${began}..${ended + 1}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Signs alice in on a service started with `args`, reads what her client
// fetches of the welcome text (from bob) and the troop notice (troop 301),
// and stops the service; resolves to the messages, {id, text}.
async function fetchSeeds(args) {
  const svc = await startService(false, { args });
  const s = io(`http://127.0.0.1:${svc.port}`, { transports: ['websocket'], reconnection: false, forceNew: true });
  try {
    const login = await ask(s, 'login', { authType: 'basic', username: 'alice', password: 'liveclass-demo', force: true });
    assert.equal(login.status, 0);
    const out = [];
    for (const [type, destId] of [['P', 10002], ['G', 301]]) {
      const ack = await ask(s, 'getMessages', { type, destId, currentMessageId: 0, size: 50 });
      assert.equal(ack.status, 0, JSON.stringify(ack));
      for (const m of ack.data) out.push({ id: m.id, text: m.content.text });
    }
    return out;
  } finally {
    s.close();
    const ended = new Promise((resolve) => svc.child.once('exit', resolve));
    svc.child.kill();
    await ended;
  }
}

test('the seed messages are handed out once per id file, not again after a restart', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lc-ids-'));
  const file = path.join(dir, 'message-ids');
  try {
    const first = await fetchSeeds(['--id-file', file]);
    assert.deepEqual(first.map((m) => m.text).sort(), ['本周六上午十点上课。', '欢迎来到直播课堂！'].sort());
    // The client keeps messages by id: what it holds after a restart of the
    // service on the same file.
    const history = new Map(first.map((m) => [m.id, m.text]));
    for (const m of await fetchSeeds(['--id-file', file])) history.set(m.id, m.text);
    const texts = [...history.values()].sort();
    assert.deepEqual(texts, ['本周六上午十点上课。', '欢迎来到直播课堂！'].sort(), JSON.stringify([...history]));
    assert.equal(fs.statSync(`${file}.seeds`).mode & 0o777, 0o600);
    // Another id file is another world: the seed is handed out there.
    assert.equal((await fetchSeeds(['--id-file', path.join(dir, 'other-ids')])).length, 2);
    // Without an id file nothing is kept, and every run has its seed.
    assert.equal((await fetchSeeds([])).length, 2);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
