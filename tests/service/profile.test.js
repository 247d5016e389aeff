'use strict';
// The stand-in's profile rows and events as a client meets them: who may
// read a user's extended data, the checks of the profile update, and the
// limits of the signature, remark and troop events.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request: requestOn, imSocket, imLogin, ask } = require('./support/service');

let service;
const sockets = [];

const request = (method, p, options) => requestOn(service.port, method, p, options);

async function signIn(username, password) {
  const r = await request('POST', '/v2/session', { body: `username=${username}&password=${password}` });
  return /__ynkn__=[0-9a-f]+/.exec(r.headers['set-cookie'][0])[0];
}

async function socketOf(username, password) {
  const s = await imSocket(service.port);
  sockets.push(s);
  const ack = await imLogin(s, username, password);
  assert.equal(ack.status, 0);
  return s;
}

const PASS = { alice: 'liveclass-demo', bob: 'bob-teacher', carol: 'carol-student' };
const cookies = {};

before(async () => {
  service = await startService(true);
  for (const [name, pass] of Object.entries(PASS)) cookies[name] = await signIn(name, pass);
});

after(() => {
  for (const s of sockets) s.close();
  service.child.kill();
});

test('extended data: the user and the inviter only, never without a session', async () => {
  const cases = [
    ['carol', 200, { qq: '123456789', email: 'carol@example.com', mobile: '13800000003', invite_user: { id: 10002, name: 'bob' } }],
    ['bob', 200, { qq: '123456789', email: 'carol@example.com', mobile: '13800000003', invite_user: { id: 10002, name: 'bob' } }],
    ['alice', 403, undefined],
  ];
  for (const [who, status, data] of cases) {
    const r = await request('GET', '/v2/member/10003/sales', { cookie: cookies[who] });
    assert.equal(r.json.status, status, who);
    assert.deepEqual(r.json.data, data, who);
  }
  assert.equal((await request('GET', '/v2/member/10003/sales')).status, 401);
  assert.equal((await request('GET', '/v2/member/424242/sales', { cookie: cookies.alice })).json.data, undefined);
});

test('profile update: own record only, names checked, three renames a month, the inviter once', async () => {
  const update = (who, fields) => request('POST', '/v2/user/update', {
    cookie: cookies[who], body: new URLSearchParams(fields).toString(),
  });
  const base = { id: '10001', gender: 'F', username: 'alice', name: 'Alice Zhang', nickname: '小爱' };
  assert.equal((await request('POST', '/v2/user/update', { body: 'id=10001' })).status, 401);
  const refusals = [
    ['bob', base, '只能修改自己的资料'],
    ['alice', { ...base, username: '' }, '用户名长度应为1-15个字符'],
    ['alice', { ...base, username: 'a'.repeat(16) }, '用户名长度应为1-15个字符'],
    ['alice', { ...base, username: 'bob' }, '用户名已存在'],
    ['alice', { ...base, invite_user_id: '10001' }, '班主任不存在'],
    ['alice', { ...base, invite_user_id: '99999' }, '班主任不存在'],
    ['alice', { ...base, invite_user_id: 'abc' }, '班主任UID无效'],
    ['carol', { id: '10003', gender: 'F', username: 'carol', name: 'C', nickname: 'c', invite_user_id: '10001' }, '班主任已经设置过了'],
  ];
  for (const [who, fields, info] of refusals) assert.deepEqual((await update(who, fields)).json, { status: 1, info }, info);

  for (const name of ['alice1', 'alice2', 'alice3']) {
    assert.deepEqual((await update('alice', { ...base, username: name })).json, { status: 0, info: '' });
  }
  const fourth = await update('alice', { ...base, username: 'alice4' });
  assert.deepEqual(fourth.json, { status: 1, info: '您本月的3次用户名修改机会已用完' });
  // Other fields still change; the inviter is taken once.
  assert.equal((await update('alice', { ...base, username: 'alice3', name: '张爱', invite_user_id: '10002' })).json.status, 0);
  const view = await request('GET', '/v2/member/view?id=10001', { cookie: cookies.alice });
  assert.equal(view.json.username, 'alice3');
  assert.equal(view.json.name, '张爱');
  assert.equal(view.json.invite_user_id, 10002);
});

test('IM limits: signature 50, remark 15, troop name 1-15 trimmed, logo only an issued upload', async () => {
  const bob = await socketOf('bob', PASS.bob);
  cookies.bob = await signIn('bob', PASS.bob);  // the IM sign-in revoked the older token
  assert.equal((await ask(bob, 'updateProfile', { signature: 'x'.repeat(50) })).status, 0);
  assert.equal((await ask(bob, 'updateProfile', { signature: 'x'.repeat(51) })).status, 1);
  assert.equal((await ask(bob, 'updateFriend', { friendId: 10003, remarkNick: '十五个字十五个字十五个字十五个' })).status, 0);
  assert.equal((await ask(bob, 'updateFriend', { friendId: 10003, remarkNick: 'r'.repeat(16) })).status, 1);
  assert.equal((await ask(bob, 'updateFriend', { friendId: 10004, remarkNick: 'dave' })).status, 1);
  assert.equal((await ask(bob, 'updateGroup', { groupId: 301, name: '   ' })).status, 1);
  assert.equal((await ask(bob, 'updateGroup', { groupId: 301, name: `  ${'n'.repeat(15)}  ` })).status, 0);
  assert.equal((await ask(bob, 'updateGroup', { groupId: 301, name: 'n'.repeat(16) })).status, 1);
  assert.equal((await ask(bob, 'updateGroup', { groupId: 301, logo: `http://127.0.0.1:${service.port}/upload/0/x.png` })).status, 1);

  // The upload takes only real pictures: a 1x1 PNG.
  const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
    '1f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a40000000049454e44ae426082', 'hex');
  const boundary = 'XyZ';
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="logo.png"\r\n` +
      'Content-Type: image/png\r\n\r\n'),
    png,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  const up = await request('POST', '/live/course/upload', {
    cookie: cookies.bob, body, type: `multipart/form-data; boundary=${boundary}`,
  });
  assert.equal(up.json.status, true);
  assert.equal((await ask(bob, 'updateGroup', { groupId: 301, logo: up.json.origin })).status, 0);
});
