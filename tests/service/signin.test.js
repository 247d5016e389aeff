'use strict';
// The stand-in's sign-in as a client meets it: IM "login", the session
// tokens it hands out and the cookie rows that check them. Runs the service
// as its own process, once as the run command starts it (no test hooks) and
// once as the test fixtures do.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));
const { request, imSocket, imLogin, plainAndHooked } = require('./support/service');

// As the run command starts it (`plain`) and as the test fixtures do (`hooked`).
const { plain, hooked, sockets } = plainAndHooked();

async function socketOn(port) {
  const s = await imSocket(port);
  sockets.push(s);
  return s;
}

test('passwords: only the right password of a known account signs in', async () => {
  const s = await socketOn(plain.port);
  const refused = { status: 1, messages: '用户名或密码错误', data: {} };
  const cases = [
    ['alice', 'liveclass-demo', 0],
    ['bob', 'bob-teacher', 0],
    ['carol', 'carol-student', 0],
    ['dave', 'dave-unverified', 0],
    ['alice', 'wrong', 1],
    ['alice', 'LIVECLASS-DEMO', 1],
    ['alice', '', 1],
    ['alice', undefined, 1],
    ['nobody', 'liveclass-demo', 1],
    ['', '', 1],
    [{ $ne: null }, 'x', 1],
  ];
  for (const [username, password, status] of cases) {
    const ack = await imLogin(s, username, password);
    if (status === 0) {
      assert.equal(ack.status, 0, `${username}`);
      assert.equal(ack.messages, '');
      assert.equal(ack.data.username, username);
    } else {
      assert.deepEqual(ack, refused, `${JSON.stringify(username)} / ${JSON.stringify(password)}`);
    }
  }
});

test('the sign-in reply carries the user and a fresh token', async () => {
  const s = await socketOn(plain.port);
  const a = await imLogin(s, 'carol', 'carol-student');
  const d = a.data;
  assert.equal(d.id, 10003);
  assert.equal(d.inviterId, 10002);
  assert.equal(d.gender, 'F');
  assert.equal(d.nick, '卡罗');
  assert.equal(typeof d.registerDate, 'number');
  assert.ok(Array.isArray(d.roles) && Array.isArray(d.medals));
  assert.match(d.avatar, /^http:\/\/127\.0\.0\.1:\d+\/img\/avatar\/10003\.png$/);
  assert.match(d.sign, /^[0-9a-f]{32}$/, '128 bits');
  assert.ok(d.qcloudSign.length > 0);
  const b = await imLogin(s, 'carol', 'carol-student');
  assert.notEqual(b.data.sign, d.sign);
  // The user signature names the user; it is no session secret of its own.
  const payload = Buffer.from(b.data.qcloudSign.split('.')[0], 'base64url').toString('utf8');
  assert.equal(payload.split('\n')[0], '10003');
  assert.notEqual(b.data.qcloudSign, b.data.sign);
});

test('cookie rows accept only tokens as issued; a forced sign-in revokes the older one', async () => {
  const s = await socketOn(plain.port);
  const first = (await imLogin(s, 'alice', 'liveclass-demo')).data.sign;
  const view = (cookie) => request(plain.port, 'GET', '/v2/member/view?id=10002', { cookie });

  assert.equal((await view()).status, 401);
  assert.equal((await view('__ynkn__=')).status, 401);
  assert.equal((await view('__ynkn__=' + 'a'.repeat(32))).status, 401);
  assert.equal((await view('__ynkn__=' + first.toUpperCase())).status, 401);
  assert.equal((await view('__ynkn__=' + first + 'x')).status, 401);
  assert.equal((await view('uid=10001')).status, 401);
  assert.equal((await view('__ynkn__=' + first)).status, 200);

  const other = await socketOn(plain.port);
  const second = (await imLogin(other, 'alice', 'liveclass-demo')).data.sign;
  assert.equal((await view('__ynkn__=' + first)).status, 401, 'revoked');
  assert.equal((await view('__ynkn__=' + second)).status, 200);
});

test('the profile row shows the user signature only in the caller\'s own record', async () => {
  const s = await socketOn(plain.port);
  const cookie = '__ynkn__=' + (await imLogin(s, 'bob', 'bob-teacher')).data.sign;
  const own = await request(plain.port, 'GET', '/v2/member/view?id=10002', { cookie });
  const other = await request(plain.port, 'GET', '/v2/member/view?id=10001', { cookie });
  assert.ok(own.json.qcloudSign.length > 0);
  assert.equal(other.json.qcloudSign, '');
  assert.equal(other.json.username, 'alice');
  const nobody = await request(plain.port, 'GET', '/v2/member/view?id=99', { cookie });
  assert.deepEqual(nobody.json, {});
});

test('the verification row answers each account its own state and nobody another\'s', async () => {
  const cases = [['alice', 'liveclass-demo', 10001, 1], ['dave', 'dave-unverified', 10004, 0]];
  const cookies = {};
  for (const [name, password, id] of cases) {
    const s = await socketOn(plain.port);
    cookies[id] = '__ynkn__=' + (await imLogin(s, name, password)).data.sign;
  }
  for (const [name, , id, flag] of cases) {
    const own = await request(plain.port, 'GET', `/v2/member/real-name-status?id=${id}`, { cookie: cookies[id] });
    assert.deepEqual(own.json, { status: 200, message: '', data: { is_real_name: flag } }, name);
    for (const other of [10001, 10002, 10003, 10004].filter((o) => o !== id)) {
      const r = await request(plain.port, 'GET', `/v2/member/real-name-status?id=${other}`, { cookie: cookies[id] });
      assert.equal(r.json.status, 403, `${name} asking for ${other}`);
      assert.equal(r.json.data.is_real_name, undefined);
    }
  }
  assert.equal((await request(plain.port, 'GET', '/v2/member/real-name-status?id=10001')).status, 401);
});

test('the session row checks the password; uid alone only with the test hooks', async () => {
  const post = (port, body) => request(port, 'POST', '/v2/session?platform=4&signType=uid', { body });
  const good = await post(plain.port, 'username=bob&password=bob-teacher');
  assert.equal(good.json.id, 10002);
  assert.match(good.headers['set-cookie'][0], /^__ynkn__=[0-9a-f]{32};/);
  for (const body of ['username=bob&password=nope', 'username=bob', 'uid=10002']) {
    const r = await post(plain.port, body);
    assert.deepEqual(r.json, {}, body);
    assert.equal(r.headers['set-cookie'], undefined, body);
  }
  const hookedUid = await post(hooked.port, 'uid=10002');
  assert.equal(hookedUid.json.id, 10002);
});

test('test routes and the chat namespace\'s uid cookie exist only with the hooks', async () => {
  assert.equal((await request(plain.port, 'GET', '/_test/requests')).status, 404);
  assert.equal((await request(plain.port, 'GET', '/_test/echo')).status, 404);
  assert.equal((await request(hooked.port, 'GET', '/_test/requests')).status, 200);

  const chatUser = (port) => new Promise((resolve) => {
    const c = io(`http://127.0.0.1:${port}/chat`, {
      transports: ['websocket'], reconnection: false,
      extraHeaders: { cookie: 'uid=10001' }, query: { room_id: '3021' },
    });
    sockets.push(c);
    c.on('logined', (list) => resolve(list[0].id));
    c.on('connect', () => c.emit('login'));
    c.on('connect_error', () => resolve('refused'));
  });
  assert.equal(await chatUser(plain.port), 'refused', 'no session, no room');
  assert.equal(await chatUser(hooked.port), 10001);
});

test('stored passwords are salted scrypt hashes, never the password', () => {
  const data = JSON.parse(fs.readFileSync(path.join(root, 'service/data/demo.json'), 'utf8'));
  const salts = new Set();
  for (const u of data.users) {
    assert.match(u.password, /^scrypt\$\d+\$\d+\$\d+\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$/, u.username);
    salts.add(u.password.split('$')[4]);
    assert.equal(u.qcloudSign, undefined);
  }
  assert.equal(salts.size, data.users.length);
});
