'use strict';
// The stand-in IM server's rights: friend and troop operations in a table
// (who, event, payload, expected status), the pushes reaching only the
// affected sockets, and the live-course HTTP rows with and without a session.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startService, ask, imSignedIn } = require('./support/service');

const PASSWORDS = { alice: 'liveclass-demo', bob: 'bob-teacher', carol: 'carol-student', dave: 'dave-unverified' };
const IDS = { alice: 10001, bob: 10002, carol: 10003, dave: 10004 };

let service;
const clients = {};

async function signIn(name) {
  const { socket: s, ack } = await imSignedIn(service.port, name, PASSWORDS[name]);
  const client = { socket: s, token: ack.data.sign, pushed: [] };
  s.onAny((event, ...args) => client.pushed.push({ event, args }));
  return client;
}

function get(pathAndQuery, token) {
  return new Promise((resolve, reject) => {
    const headers = token ? { Cookie: `__ynkn__=${token}` } : {};
    http.get({ host: '127.0.0.1', port: service.port, path: pathAndQuery, headers }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ code: res.statusCode, json: body ? JSON.parse(body) : null }));
    }).on('error', reject);
  });
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 200));

// Waits (at most 5 s) until every named client heard its events, then a
// little longer so that a push to a wrong socket would show too.
async function heard(expected) {
  const deadline = Date.now() + 5000;
  const done = () => Object.entries(expected).every(([who, list]) => list.every((e) => events(who).includes(e)));
  while (!done() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
  await settle();
}
const events = (name) => clients[name].pushed.map((p) => p.event);
// A push goes out before the acknowledgement of the request that caused it,
// but on another socket; one round trip on every socket makes sure the pushes
// of earlier requests have all arrived before they are cleared.
async function clearPushed() {
  await Promise.all(Object.values(clients).map((c) => ask(c.socket, 'getFriendGroups')));
  for (const c of Object.values(clients)) c.pushed.length = 0;
}
const text = (id, type, body) => ({ type: 'T', session: { id, type }, content: { text: body } });

before(async () => {
  service = await startService(false, { seed: {
    im: {
      friendGroups: [{ id: 201, owner: 10001, name: 'G' }],
      friends: [{ user: 10001, friend: 10002, group: 0 }, { user: 10002, friend: 10001, group: 0 }],
      teachers: [],
      troops: [
        { id: 301, name: 'T', tempChat: 0, courseId: 401, members: [{ userId: 10002, grole: 2 }, { userId: 10003, grole: 1 },
          { userId: 10001 }, { userId: 10004, forbid: 1 }] },
        { id: 302, name: 'U', tempChat: 1, members: [{ userId: 10002, grole: 2 }, { userId: 10003 }] },
      ],
      requests: [{ from: 10004, to: 10001, remark: 'hi', applyTime: 1000 }],
      liveCourses: [{ id: 401, courseId: 501, courseType: 'L', name: 'C', userId: 10002,
        students: [{ userId: 10001, createTime: 5 }, { userId: 10003, createTime: 6 }] }],
      messages: [],
    },
  } });
  for (const name of Object.keys(PASSWORDS)) clients[name] = await signIn(name);
  await settle();
});

after(() => {
  for (const c of Object.values(clients)) c.socket.close();
  service.child.kill();
});

test('operations are allowed only to whom they belong', async () => {
  const m301 = (who) => 301 * 1000 + ['bob', 'carol', 'alice', 'dave'].indexOf(who) + 1;
  const cases = [
    ['alice', 'sendMessage', text(10003, 'P', 'no friend, no common temp-chat troop'), 1],
    ['bob', 'sendMessage', text(10003, 'P', 'fellow member, temp chats allowed'), 0],
    ['dave', 'sendMessage', text(301, 'G', 'muted'), 1],
    ['alice', 'sendMessage', text(301, 'G', 'member'), 0],
    ['alice', 'sendMessage', text(302, 'G', 'no member'), 1],
    ['alice', 'applyAddFriend', { toUser: 10002, remark: 'already friends' }, 1],
    ['alice', 'applyAddFriend', { toUser: 99999, remark: 'nobody' }, 1],
    ['alice', 'applyAddFriend', { toUser: 10001, remark: 'myself' }, 1],
    ['bob', 'responseApplyAddFriend', { toUser: 10004, action: 'Agree', remark: '', remark_nick: '' }, 1],
    ['alice', 'responseApplyAddFriend', { toUser: 10004, action: 'Maybe', remark: '', remark_nick: '' }, 1],
    ['alice', 'responseApplyAddFriend', { toUser: 10004, action: 'Agree', remark: 'ok', remark_nick: 'D' }, 0],
    ['carol', 'removeFriend', { friendId: 10001, removeMyself: false }, 1],
    ['carol', 'updateFriend', { friendId: 10001, remarkNick: 'x' }, 1],
    ['alice', 'updateFriend', { friendId: 10004, remarkNick: 'x', groupId: 999 }, 1],
    ['alice', 'updateFriend', { friendId: 10004, remarkNick: 'Dave', groupId: 201 }, 0],
    ['alice', 'updateGroup', { groupId: 301, name: 'mine now' }, 1],
    ['carol', 'updateGroup', { groupId: 301, logo: 'file:///etc/passwd' }, 1],
    ['carol', 'updateGroupMember', { groupId: 301, memberId: m301('alice'), role: 1 }, 1],
    ['carol', 'removeGroupMember', { groupId: 301, memberId: m301('bob') }, 1],
    ['alice', 'removeGroup', { groupId: 301 }, 1],
    ['dave', 'getGroupMember', { groupId: 302, page: 1, size: 200, version: '0' }, 1],
    ['alice', 'getMessages', { destId: 302, size: 20, currentMessageId: 0, type: 'G' }, 1],
    ['bob', 'updateGroupMember', { groupId: 301, memberId: m301('carol'), forbid: 1 }, 1],
    ['carol', 'updateGroupMember', { groupId: 301, memberId: m301('carol'), forbid: 1 }, 1],
    ['bob', 'updateGroupMember', { groupId: 301, memberId: m301('dave'), role: 1 }, 1],
    ['bob', 'updateGroupMember', { groupId: 301, memberId: m301('alice'), role: 1 }, 0],
  ];
  for (const [who, event, payload, status] of cases) {
    const ack = await ask(clients[who].socket, event, payload);
    assert.equal(ack.status, status, `${who} ${event} ${JSON.stringify(payload)}`);
    if (status !== 0) assert.equal(typeof ack.messages, 'string');
  }
  // The refused answer changed nothing: alice and dave are friends only by
  // the accepted answer, and the group 201 holds dave for alice.
  const groupFriends = await ask(clients.alice.socket, 'getFriends', { groupId: 201 });
  assert.deepEqual(groupFriends.friends.map((f) => f.id), [10004]);
  assert.equal(groupFriends.friends[0].remarkNick, 'Dave');
  // A stored avatar path comes back as an address on this service, port included.
  assert.equal(groupFriends.friends[0].avatar, `http://127.0.0.1:${service.port}/img/avatar/10004.png`);
});

test('pushes reach only the affected sockets', async () => {
  await clearPushed();
  assert.equal((await ask(clients.carol.socket, 'applyAddFriend', { toUser: 10004, remark: 'hello' })).status, 0);
  await heard({ dave: ['applyAddFriend'] });
  assert.deepEqual(events('dave'), ['applyAddFriend']);
  assert.deepEqual([...events('alice'), ...events('bob'), ...events('carol')], []);

  await clearPushed();
  assert.equal((await ask(clients.dave.socket, 'responseApplyAddFriend',
    { toUser: 10003, action: 'Deny', remark: 'no', remark_nick: '' })).status, 0);
  await heard({ carol: ['responseAddFriend'] });
  assert.deepEqual(events('carol'), ['responseAddFriend']);
  assert.deepEqual([...events('alice'), ...events('bob'), ...events('dave')], []);
  const answers = await ask(clients.carol.socket, 'getPendency', { size: 20, type: 'response' });
  assert.equal(answers.data[0].action, 'Deny');
  assert.equal(answers.data[0].remark, 'no');

  await clearPushed();
  assert.equal((await ask(clients.alice.socket, 'removeFriend', { friendId: 10002, removeMyself: false })).status, 0);
  await heard({ bob: ['removeFriend'] });
  assert.deepEqual(clients.bob.pushed, [{ event: 'removeFriend', args: [{ userId: 10001 }] }]);
  assert.deepEqual([...events('carol'), ...events('dave')], []);
  assert.equal((await ask(clients.alice.socket, 'sendMessage', text(10002, 'P', 'gone'))).status, 1);

  await clearPushed();
  assert.equal((await ask(clients.carol.socket, 'updateGroup', { groupId: 301, name: 'Renamed' })).status, 0);
  await heard({ bob: ['groupChange'], alice: ['groupChange'], dave: ['groupChange'] });
  for (const who of ['bob', 'alice', 'dave']) assert.deepEqual(events(who), ['groupChange'], who);
  assert.deepEqual(events('carol'), []);

  // The owner removes dave: he hears groupChange and finds the troop at
  // status 1; the others hear memberChange; his posts are refused.
  await clearPushed();
  assert.equal((await ask(clients.bob.socket, 'removeGroupMember', { groupId: 301, memberId: 301004 })).status, 0);
  await heard({ dave: ['groupChange'], alice: ['memberChange'], carol: ['memberChange'] });
  assert.deepEqual(events('dave'), ['groupChange']);
  assert.deepEqual(events('alice'), ['memberChange']);
  assert.deepEqual(events('carol'), ['memberChange']);
  const daves = await ask(clients.dave.socket, 'getGroup', { version: '0' });
  assert.equal(daves.data.groups.find((g) => g.id === 301).status, 1);
  assert.equal((await ask(clients.dave.socket, 'sendMessage', text(301, 'G', 'still here?'))).status, 1);
  await clearPushed();
  assert.equal((await ask(clients.alice.socket, 'sendMessage', text(301, 'G', 'after'))).status, 0);
  await heard({ bob: ['gmessage'] });
  assert.deepEqual(events('dave'), []);
  assert.deepEqual(events('bob'), ['gmessage']);
});

test('troops: created, paged members with "x.y" versions, removed by the owner only', async () => {
  const created = await ask(clients.carol.socket, 'addGroup', { name: 'Big', autoJoin: 0, liveCourseId: 0 });
  assert.equal(created.status, 0);
  const id = created.data.groupId;
  assert.equal((await ask(clients.carol.socket, 'addGroupMember', { groupId: id, uids: [10001, 10002, 10002, 99999] })).status, 0);
  const page = await ask(clients.alice.socket, 'getGroupMember', { groupId: id, page: 1, size: 200, version: '7' });
  assert.match(page.data.version, /^7\.\d+$/);
  assert.deepEqual(page.data.members.map((m) => m.userId), [10003, 10001, 10002]);
  assert.equal(page.data.members[0].grole, 2);
  assert.equal((await ask(clients.alice.socket, 'removeGroup', { groupId: id })).status, 1);
  assert.equal((await ask(clients.carol.socket, 'removeGroup', { groupId: id })).status, 0);
  const list = await ask(clients.alice.socket, 'getGroup', { version: '0' });
  assert.equal(list.data.groups.find((g) => g.id === id).status, 1);
});

test('live-course rows: a session is needed, and their own rights', async () => {
  const rows = ['/v2/new-live/get-admin-mgr-live?user_id=10002', '/v2/new-live/get-recommend-by-user?user_id=10001',
    '/api/livecourse/my', '/api/livecourse/info?liveCourseId=401&groupId=301', '/api/livecourse/student?asc=false&liveCourseId=401&page=1'];
  for (const row of rows) assert.equal((await get(row)).code, 401, row);
  assert.equal((await get(rows[0], 'not-a-token')).code, 401);

  const bob = clients.bob.token;
  const alice = clients.alice.token;
  assert.deepEqual((await get(rows[0], alice)).json, { status: 0, message: '', data: [{ id: 501, name: 'C', course_type: 'L' }] });
  const signed = (await get(rows[1], alice)).json;
  assert.equal(signed.data.type, 'signup');
  assert.deepEqual((await get(rows[2], bob)).json.data, [{ id: 401, courseId: 501, name: 'C', userId: 10002 }]);
  assert.deepEqual((await get(rows[2], alice)).json.data, []);
  assert.deepEqual((await get(rows[3], alice)).json.data, { id: 401, courseId: 501, courseType: 'L', name: 'C', userId: 10002 });
  assert.equal((await get('/api/livecourse/info?liveCourseId=401&groupId=302', alice)).json.status, 1);
  assert.equal((await get(rows[4], alice)).json.status, 1);
  const students = (await get(rows[4], bob)).json;
  assert.equal(students.status, 0);
  assert.deepEqual(students.data.map((s) => s.userId), [10003, 10001]);
  const asc = (await get('/api/livecourse/student?asc=true&liveCourseId=401&username=ali&page=1', bob)).json;
  assert.deepEqual(asc.data, [{ userId: 10001, username: 'alice', createTime: 5 }]);
});

// A 1 x 1 PNG.
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
  '1f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a40000000049454e44ae426082', 'hex');
const multipart = (bytes) => Buffer.concat([
  Buffer.from('--b\r\nContent-Disposition: form-data; name="file"; filename="a.png"\r\n\r\n'), bytes,
  Buffer.from('\r\n--b--\r\n')]);

test('the picture upload takes pictures from signed-in users only', async () => {
  let body = multipart(PNG);
  const post = (token) => new Promise((resolve, reject) => {
    const headers = { 'Content-Type': 'multipart/form-data; boundary=b', 'Content-Length': Buffer.byteLength(body) };
    if (token) headers.Cookie = `__ynkn__=${token}`;
    const req = http.request({ host: '127.0.0.1', port: service.port, path: '/live/course/upload', method: 'POST', headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ code: res.statusCode, json: JSON.parse(text) }));
    });
    req.on('error', reject);
    req.end(body);
  });
  assert.equal((await post()).code, 401);
  const ok = await post(clients.alice.token);
  assert.equal(ok.code, 200);
  assert.equal(ok.json.status, true);
  assert.match(ok.json.origin, /^http:\/\/127\.0\.0\.1:\d+\/upload\//);
  // Text named .png, a PNG signature without a header, a picture too large.
  const huge = Buffer.from(PNG);
  huge.writeUInt32BE(100000, 16);
  for (const bytes of [Buffer.from('xyz'), PNG.subarray(0, 12), huge]) {
    body = multipart(bytes);
    const refused = await post(clients.alice.token);
    assert.equal(refused.json.status, false);
    assert.equal(typeof refused.json.message, 'string');
  }
});
