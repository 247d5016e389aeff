'use strict';
// The stand-in's friend and troop rules behind the friend windows, on the
// default demo world: who may create a troop of a course, add members, set a
// logo, read a course's students (and how the filters and pages apply), and
// the friend requests.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startService, ask, imSignedIn } = require('./support/service');

const PASSWORDS = {
  tina: 'tina-teacher', tom: 'tom-teacher', grace: 'grace-friends', ivy: 'student-demo', stu001: 'student-demo',
  alice: 'liveclass-demo', bob: 'bob-teacher', carol: 'carol-student',
};
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
  '1f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a40000000049454e44ae426082', 'hex');

let service;
const clients = {};

async function signIn(name) {
  const { socket, ack } = await imSignedIn(service.port, name, PASSWORDS[name]);
  return { socket, token: ack.data.sign, id: ack.data.id };
}

function request(method, pathAndQuery, token, body, headers) {
  return new Promise((resolve, reject) => {
    const h = Object.assign(token ? { Cookie: `__ynkn__=${token}` } : {}, headers || {});
    const req = http.request({ host: '127.0.0.1', port: service.port, path: pathAndQuery, method, headers: h }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve(text ? JSON.parse(text) : null));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const students = (who, query) => request('GET', `/api/livecourse/student?${query}`, clients[who].token);

async function upload(who, bytes) {
  const body = Buffer.concat([Buffer.from('--b\r\nContent-Disposition: form-data; name="file"; filename="logo.png"\r\n\r\n'),
    bytes, Buffer.from('\r\n--b--\r\n')]);
  return request('POST', '/live/course/upload', clients[who].token, body,
    { 'Content-Type': 'multipart/form-data; boundary=b', 'Content-Length': body.length });
}

before(async () => {
  service = await startService(false);
  for (const name of Object.keys(PASSWORDS)) clients[name] = await signIn(name);
});

after(() => {
  for (const c of Object.values(clients)) c.socket.close();
  service.child.kill();
});

test('row 37 lists the teacher\'s own courses', async () => {
  const mine = await request('GET', '/api/livecourse/my', clients.tina.token);
  assert.deepEqual(mine.data.map((c) => c.id), [411, 412]);
  assert.deepEqual((await request('GET', '/api/livecourse/my', clients.tom.token)).data.map((c) => c.id), [413]);
});

test('row 39: rights, pages of 200 and every filter', async () => {
  const all = [];
  for (let page = 1; page <= 3; page++) {
    const r = await students('tina', `asc=true&liveCourseId=411&page=${page}`);
    assert.equal(r.status, 0);
    all.push(...r.data);
  }
  assert.equal(all.length, 450);
  assert.deepEqual(all.slice(0, 2).map((s) => s.username), ['stu001', 'stu002']);
  const desc = await students('tina', 'asc=false&liveCourseId=411&page=1');
  assert.equal(desc.data[0].username, 'stu450');
  const cases = [
    ['inviterUid=10022', 150],
    ['uid=20005', 1],
    [`startTime=${1483228800 + 10 * 3600}&endTime=${1483228800 + 19 * 3600}`, 10],
    ['inviterUid=10021&uid=20003', 1],
    ['inviterUid=10021&uid=20004', 0],
  ];
  for (const [query, n] of cases) {
    const r = await students('tina', `asc=true&liveCourseId=411&page=1&${query}`);
    assert.equal(r.data.length, n, query);
  }
  // The troop's manager through groupId; others refused.
  assert.equal((await students('ivy', 'asc=true&liveCourseId=411&page=1&groupId=950')).data.length, 200);
  assert.equal((await students('ivy', 'asc=true&liveCourseId=411&page=1')).status, 1);
  assert.equal((await students('stu001', 'asc=true&liveCourseId=411&page=1&groupId=950')).status, 1);
  assert.equal((await students('tom', 'asc=true&liveCourseId=411&page=1')).status, 1);
  assert.equal((await students('ivy', 'asc=true&liveCourseId=412&page=1&groupId=950')).status, 1);
});

test('addGroup: the course\'s teacher, a name of 1 to 15 characters', async () => {
  const ok = await ask(clients.tina.socket, 'addGroup', { name: ' 新群 ', autoJoin: 0, liveCourseId: 412 });
  assert.equal(ok.status, 0);
  assert.ok(ok.data.groupId > 0);
  const refused = [
    ['tom', { name: 'x', autoJoin: 0, liveCourseId: 411 }],
    ['tina', { name: 'x', autoJoin: 0, liveCourseId: 999 }],
    ['tina', { name: '   ', autoJoin: 0, liveCourseId: 411 }],
    ['tina', { name: 'a'.repeat(16), autoJoin: 0, liveCourseId: 411 }],
  ];
  for (const [who, payload] of refused) {
    const r = await ask(clients[who].socket, 'addGroup', payload);
    assert.notEqual(r.status, 0, JSON.stringify(payload));
    assert.equal(typeof r.messages, 'string');
  }
  assert.equal((await ask(clients.tina.socket, 'addGroup', { name: 'a'.repeat(15), autoJoin: 0, liveCourseId: 411 })).status, 0);
});

test('addGroupMember: owner or manager; present members skipped', async () => {
  const byMember = await ask(clients.stu001.socket, 'addGroupMember', { groupId: 950, uids: [20010] });
  assert.notEqual(byMember.status, 0);
  const byManager = await ask(clients.ivy.socket, 'addGroupMember', { groupId: 950, uids: [20001, 20010, 20011] });
  assert.equal(byManager.status, 0);
  const page = await ask(clients.tina.socket, 'getGroupMember', { groupId: 950, page: 1, size: 200, version: '0' });
  const ids = page.data.members.map((m) => m.userId);
  assert.equal(ids.filter((id) => id === 20001).length, 1);
  assert.ok(ids.includes(20010) && ids.includes(20011));
});

test('updateGroup takes only a logo the upload handed out; the upload takes pictures only', async () => {
  const text = await upload('tina', Buffer.from('not a picture'));
  assert.equal(text.status, false);
  assert.equal(typeof text.message, 'string');
  const pic = await upload('tina', PNG);
  assert.equal(pic.status, true);
  const foreign = await ask(clients.tina.socket, 'updateGroup', { groupId: 950, logo: 'http://example.com/x.png' });
  assert.notEqual(foreign.status, 0);
  assert.equal((await ask(clients.tina.socket, 'updateGroup', { groupId: 950, logo: pic.origin })).status, 0);
});

test('friend requests: nine waiting for grace; refusals; removal on both sides', async () => {
  const pending = await ask(clients.grace.socket, 'getPendency', { type: 'apply', size: 20 });
  assert.equal(pending.data.length, 9);
  for (const to of [clients.grace.id, 99999]) {
    assert.notEqual((await ask(clients.grace.socket, 'applyAddFriend', { toUser: to, remark: '' })).status, 0);
  }
  // Answers only to an open request to the sender.
  assert.notEqual((await ask(clients.grace.socket, 'responseApplyAddFriend', { action: 'AgreeAndAdd', toUser: 10001, remark: '', remark_nick: '' })).status, 0);
  assert.equal((await ask(clients.grace.socket, 'responseApplyAddFriend', { action: 'AgreeAndAdd', toUser: 20001, remark: '', remark_nick: '' })).status, 0);
  assert.notEqual((await ask(clients.grace.socket, 'applyAddFriend', { toUser: 20001, remark: '' })).status, 0);
  assert.equal((await ask(clients.grace.socket, 'removeFriend', { friendId: 20001, removeMyself: 1 })).status, 0);
  const friends = await ask(clients.stu001.socket, 'getFriends', { groupId: 0 });
  assert.ok(!friends.data.some((f) => f.id === clients.grace.id));
});
