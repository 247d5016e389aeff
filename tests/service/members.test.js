'use strict';
// The people-list demo world and its hooks as a client meets them: the
// online entries carry every field the member tree groups by, the teacher's
// weekly rankings place the demo student 25th of 30, her medals span the
// levels 0 to 11, and the hooked service seeds a crowd as one online list
// and changes a member through the room's own events.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));
const { startService, request: requestOn, session: sessionOn } = require('./support/service');

const TEACHER = 10130;
const MINA = 10152;
const ROOM = '3041';

// An object body goes as JSON.
function request(port, method, p, { cookie, body } = {}) {
  const json = Boolean(body) && typeof body === 'object';
  return requestOn(port, method, p, { cookie, body: json ? JSON.stringify(body) : body, json });
}

async function session(port, uid) {
  const s = await sessionOn(port, uid);
  return s ? s.cookie : null;
}

function chat(port, cookie) {
  return new Promise((resolve, reject) => {
    const s = io(`http://127.0.0.1:${port}/chat`, {
      transports: ['websocket'], extraHeaders: { cookie }, query: { room_id: ROOM }, reconnection: false,
    });
    s.on('connect', () => resolve(s));
    s.on('connect_error', (e) => { s.close(); reject(e); });
  });
}

function next(socket, event, ms = 3000) {
  return new Promise((resolve) => {
    const t = setTimeout(() => resolve(undefined), ms);
    socket.once(event, (...args) => { clearTimeout(t); resolve(args); });
  });
}

let service;
let port;
const sockets = [];

before(async () => {
  service = await startService(true);
  port = service.port;
});

after(() => {
  for (const s of sockets) s.close();
  service.child.kill();
});

async function enter(uid) {
  const cookie = await session(port, uid);
  assert.ok(cookie, `a session for ${uid}`);
  const s = await chat(port, cookie);
  sockets.push(s);
  const logined = next(s, 'logined');
  s.emit('login');
  const [entries] = await logined;
  return { socket: s, cookie, own: entries[0] };
}

test('online entries carry the grouping fields of every role', async () => {
  const mina = await enter(MINA);
  assert.equal(mina.own.iid, 10132);
  assert.equal(mina.own.iname, 'Hank 班主任');
  assert.equal(mina.own.leng, 0);
  const lena = await enter(10138);
  assert.equal(lena.own.leng, 1);
  const led = await enter(10140);
  assert.equal(led.own.lid, 10134);
  const olga = await enter(10131);
  assert.equal(olga.own.assistant, true);
  const hank = await enter(10132);
  assert.equal(hank.own.role, '班主任');
  assert.deepEqual(hank.own.roles, ['head-teacher']);
  const teacher = await enter(TEACHER);
  assert.equal(teacher.own.admin, true);
  const list = next(teacher.socket, 'online');
  teacher.socket.emit('get online users');
  const [entries] = await list;
  assert.deepEqual(entries.map((e) => e.id).sort(), [MINA, 10138, 10140, 10131, 10132, TEACHER].sort());
});

test('both weekly rankings place the demo student 25th of 30', async () => {
  const cookie = await session(port, MINA);
  for (const row of ['new-noble-list', 'last-noble-list']) {
    const r = await request(port, 'GET', `/v2/new-live/${row}?teacher_uid=${TEACHER}&expand=user`, { cookie });
    assert.equal(r.json.status, 200);
    assert.equal(r.json.data._items.length, 30);
    assert.equal(r.json.data.user.rank, 25);
    assert.equal(r.json.data._items[24].user_id, MINA);
    assert.deepEqual(r.json.data._items.map((e) => e.rank), Array.from({ length: 30 }, (_, i) => i + 1));
  }
});

test('the demo student has medals of every level with long names', async () => {
  const cookie = await session(port, MINA);
  const r = await request(port, 'GET', '/v2/user/fetch-fan-medal', { cookie });
  const levels = r.json.data.map((m) => m.level).sort((a, b) => a - b);
  assert.deepEqual(levels, Array.from({ length: 12 }, (_, i) => i));
  assert.ok(r.json.data.some((m) => [...m.fan_medal].length >= 10), 'a long name');
  assert.equal(r.json.data.filter((m) => m.selected).length, 1);
});

test('hooks seed a crowd as one online list and change a member', async () => {
  const watcher = await enter(10133);
  const seeded = next(watcher.socket, 'online');
  const r = await request(port, 'POST', '/_test/members/seed', { body: { room: ROOM, count: 1000, firstId: 700000 } });
  assert.equal(r.json.count, 1000);
  const [list] = await seeded;
  assert.equal(list.length, 1000);
  assert.equal(list[0].id, 700000);
  assert.ok(list.some((e) => e.leng === 1) && list.some((e) => e.iid === 10132) && list.some((e) => e.forbid));

  const renamed = next(watcher.socket, 'change nickname');
  const forbidden = next(watcher.socket, 'forbid');
  const online = next(watcher.socket, 'online');
  const c = await request(port, 'POST', '/_test/members/change',
    { body: { room: ROOM, id: MINA, name: '<b>x</b>', role: 'VIP学员', forbid: true } });
  assert.deepEqual(c.json.sent, ['change nickname', 'online', 'forbid']);
  assert.deepEqual((await renamed)[0], { id: MINA, nickname: '<b>x</b>' });
  assert.deepEqual((await forbidden)[0], { id: MINA, forbid: true });
  const [entries] = await online;
  assert.equal(entries[0].id, MINA);
  assert.equal(entries[0].role, 'VIP学员');
});

test('without the test hooks there is no seeding', async () => {
  const plain = await startService(false);
  try {
    const r = await request(plain.port, 'POST', '/_test/members/seed', { body: { room: ROOM, count: 5 } });
    assert.equal(r.status, 404);
  } finally {
    plain.child.kill();
  }
});
