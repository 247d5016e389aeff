'use strict';
// The stand-in's live room as the room window meets it: the seeded room
// (teacher Bob, assistant Erin, students Alice, Carol and Frank), chat lines
// relayed to the whole room with the sender the session names, the rating
// invitation and the rating row, the room notice row, and the test hooks
// that push chat messages into a room and treasure notices to everybody.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { request, session, unbase64, channel, member, until, of, ROOM_3021, seededRoom } = require('./support/service');

const { BOB, ERIN, ALICE, CAROL } = ROOM_3021;
const { svc, cookies, sockets, room } = seededRoom();

test('the seeded room has its teacher, an assistant and students', async () => {
  const p = await room();
  const logined = of(p[ERIN], 'logined')[0].args[0][0];
  assert.equal(logined.assistant, true);
  assert.equal(of(p[BOB], 'logined')[0].args[0][0].admin, true);
  for (const uid of [ALICE, CAROL]) {
    const own = of(p[uid], 'logined')[0].args[0][0];
    assert.deepEqual([own.admin, own.assistant], [false, false]);
  }
});

test('a chat line reaches the whole room with the sender the session names', async () => {
  const p = await room();
  p[ALICE].emit('send message', { message: 'hello [微笑] (@Bob Li@)', name: 'Mallory', userId: '1' });
  for (const uid of [BOB, ERIN, ALICE, CAROL])
    assert.ok(await until(() => of(p[uid], 'message').length === 1), `uid ${uid}`);
  const line = of(p[CAROL], 'message')[0].args[0][0];
  assert.equal(line.type, 'C');
  assert.equal(line.content.userId, String(ALICE));
  assert.equal(line.content.name, '小爱');  // her nickname in live rooms
  assert.equal(line.content.message, 'hello [微笑] (@Bob Li@)');

  // A forbidden student's raw emit is not relayed.
  p[BOB].emit('forbid', { id: String(CAROL), forbid: true }, () => {});
  assert.ok(await until(() => of(p[CAROL], 'forbid').length === 1));
  p[CAROL].emit('send message', { message: 'still here' });
  p[ALICE].emit('send message', { message: 'after' });
  assert.ok(await until(() => of(p[BOB], 'message').length === 2));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(of(p[BOB], 'message').map((m) => m.args[0][0].content.message), ['hello [微笑] (@Bob Li@)', 'after']);
});

test('each line carries the role its sender has in the room, as the role table names it', async () => {
  const p = await room();
  const cases = [[BOB, '老师'], [ERIN, '助教'], [ALICE, ''], [CAROL, '']];
  for (const [uid, role] of cases) p[uid].emit('send message', { message: `from ${uid}`, role: 'forged' });
  assert.ok(await until(() => of(p[CAROL], 'message').length === cases.length));
  const roles = new Map(of(p[CAROL], 'message').map((m) => [m.args[0][0].content.userId, m.args[0][0].content.role]));
  for (const [uid, role] of cases) assert.equal(roles.get(String(uid)), role, `uid ${uid}`);
});

test('the rating invitation comes from teacher or assistant and reaches the others', async () => {
  const p = await room();
  p[ALICE].emit('review');
  p[ERIN].emit('review');
  assert.ok(await until(() => of(p[CAROL], 'review').length === 1));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(of(p[CAROL], 'review').map((e) => e.args[0]), [{ teacher_uid: ERIN }]);
  assert.equal(of(p[ERIN], 'review').length, 0);
  assert.equal(of(p[BOB], 'review').length, 1);
});

test('the rating row takes scores 1 to 5 in the session user\'s own name', async () => {
  const row = (uid, params) => request(svc.port, 'POST', '/v2/new-live/review', {
    cookie: cookies[uid], body: `id=3021&teacher_uid=${BOB}&source=1&${params}`,
  });
  const cases = [
    [`form_uid=${ALICE}&score=0&review=x`, 1, '评分无效'],
    [`form_uid=${ALICE}&score=6&review=x`, 1, '评分无效'],
    [`form_uid=${ALICE}&score=-1&review=x`, 1, '评分无效'],
    [`form_uid=${CAROL}&score=5&review=x`, 1, '只能以自己的身份评分'],
    [`form_uid=${ALICE}&score=4&review=${'好'.repeat(201)}`, 1, '评价太长'],
    [`form_uid=${ALICE}&score=1&review=${'好'.repeat(200)}`, 0, null],
    [`form_uid=${ALICE}&score=5&review=${encodeURIComponent('讲得好 & 清楚')}`, 0, null],
  ];
  for (const [params, status, info] of cases) {
    const r = await row(ALICE, params);
    assert.equal(r.json.status, status, params);
    if (info) assert.equal(unbase64(r.json.info), info, params);
  }
});

test('the notice row: members read, teacher and assistant set at most 140 characters', async () => {
  const row = (uid, params) => request(svc.port, 'POST', '/v2/new-live/live-notice', { cookie: cookies[uid], body: `id=3021&${params}` });
  const refused = await row(CAROL, 'type=1&notice=mine');
  assert.equal(refused.json.status, 1);
  assert.equal(unbase64(refused.json.info), '没有权限');
  assert.equal((await row(ERIN, `type=1&notice=${'n'.repeat(141)}`)).json.status, 1);
  const set = await row(ERIN, `type=1&notice=${encodeURIComponent('明天 8 点上课')}`);
  assert.equal(set.json.status, 0);
  assert.equal((await row(BOB, `type=1&notice=${'n'.repeat(140)}`)).json.status, 0);
  const read = await row(ALICE, 'type=0');
  assert.equal(unbase64(read.json.data[0].notice), 'n'.repeat(140));
  // Somebody outside the course reads nothing.
  const dave = (await session(svc.port, 10004)).cookie;
  const outside = await request(svc.port, 'POST', '/v2/new-live/live-notice', { cookie: dave, body: 'id=3021&type=0' });
  assert.equal(outside.json.status, 1);
});

test('hooks push chat messages into a room and a treasure to everybody', async () => {
  const p = await room();
  const batch = [{ type: 'C', date: 1, content: { userId: '10006', name: 'Frank Sun', message: 'pushed' } }];
  const pushed = await request(svc.port, 'POST', '/_test/chat/push', {
    body: JSON.stringify({ room: '3021', event: 'message', args: [batch], count: 3 }), json: true,
  });
  assert.equal(pushed.json.count, 3);
  assert.ok(await until(() => of(p[ALICE], 'message').length === 3));

  const a = await channel(svc.port, cookies[ALICE]);
  const c = await channel(svc.port, cookies[CAROL]);
  sockets.push(a, c);
  const treasure = { course_id: 3024, treasure_id: 9, teacher_uid: BOB, teacher_name: 'Bob Li', expire_duration: 30 };
  const sent = await request(svc.port, 'POST', '/_test/message/push', {
    body: JSON.stringify({ event: 'global_message', payload: treasure }), json: true,
  });
  assert.ok(sent.json.sent >= 2);
  assert.ok(await until(() => of(a, 'global_message').length === 1 && of(c, 'global_message').length === 1));
  assert.deepEqual(of(a, 'global_message')[0].args[0], treasure);
});

test('only the teacher and assistants rule the floor; a refused forbid acks "not allowed" and relays nothing', async () => {
  const p = await room();
  const ack = (socket, ...args) => new Promise((resolve) => socket.emit(...args, (...a) => resolve(a)));
  // A student: refused, nothing reaches anyone.
  assert.deepEqual(await ack(p[CAROL], 'forbid', { id: String(ALICE), forbid: true }), ['not allowed']);
  p[CAROL].emit('allow speak', String(CAROL));
  p[CAROL].emit('stop speak', String(ALICE));
  // The assistant's forbid is relayed, and is the first one the room hears.
  assert.deepEqual(await ack(p[ERIN], 'forbid', { id: String(ALICE), forbid: true }), [null]);
  assert.ok(await until(() => of(p[BOB], 'forbid').length === 1));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(of(p[BOB], 'forbid').map((e) => e.args[0]), [{ id: ALICE, forbid: true }]);
  assert.equal(of(p[BOB], 'allow speak').length, 0);
  assert.equal(of(p[BOB], 'stop speak').length, 0);
  // "stop speak" for oneself is anybody's.
  p[CAROL].emit('stop speak', String(CAROL));
  assert.ok(await until(() => of(p[BOB], 'stop speak').length === 1));
});

test('the room information names the people the floor obeys: the teacher hosts, the assistant moderates, students neither', async () => {
  const p = await room();
  const ack = (socket, ...args) => new Promise((resolve) => socket.emit(...args, (...a) => resolve(a)));
  const cases = [
    ['the teacher', BOB, 'channel_user', [null]],
    ['the assistant', ERIN, 'normal_user', [null]],
    ['a student', ALICE, null, ['not allowed']],
    ['another student', CAROL, null, ['not allowed']],
  ];
  for (const [who, uid, list, answer] of cases) {
    // Every member reads the same lists; the asker's place in them is the
    // role the client gives her.
    for (const reader of [BOB, ERIN, ALICE, CAROL]) {
      const info = await request(svc.port, 'GET', '/v2/new-live/live-info?id=3021', { cookie: cookies[reader] });
      assert.equal(info.json.status, 0, `${who} read by ${reader}`);
      const where = ['channel_user', 'normal_user'].filter((l) => info.json.data[l].includes(uid));
      assert.deepEqual(where, list ? [list] : [], `${who} read by ${reader}`);
    }
    const target = uid === CAROL ? ALICE : CAROL;
    assert.deepEqual(await ack(p[uid], 'forbid', { id: String(target), forbid: false }), answer, who);
  }
});

test('a public channel names the same people as a course: its teacher hosts, its members moderate nothing', async () => {
  await request(svc.port, 'POST', '/_test/chat/reset');
  const ack = (socket, ...args) => new Promise((resolve) => socket.emit(...args, (...a) => resolve(a)));
  // The channel 501: Bob teaches it, Alice is a member.
  const p = {};
  for (const uid of [BOB, ALICE]) {
    p[uid] = await member(svc.port, cookies[uid], '501p');
    sockets.push(p[uid]);
  }
  const rows = {
    'the room information': async (reader) =>
      (await request(svc.port, 'GET', '/v2/new-live/live-info?id=501&source=2', { cookie: cookies[reader] })).json.data,
    'the channel list': async (reader) =>
      (await request(svc.port, 'GET', '/v2/new-live/public-channel-list', { cookie: cookies[reader] }))
        .json.data.find((c) => c.id === 501),
  };
  const cases = [
    ['the channel\'s teacher', BOB, 'channel_user', [null]],
    ['a member of the channel', ALICE, null, ['not allowed']],
  ];
  for (const [who, uid, list, answer] of cases) {
    for (const [row, read] of Object.entries(rows))
      for (const reader of [BOB, ALICE]) {
        const data = await read(reader);
        assert.ok(data, `${row} read by ${reader}`);
        const where = ['channel_user', 'normal_user'].filter((l) => data[l].includes(uid));
        assert.deepEqual(where, list ? [list] : [], `${who} in ${row} read by ${reader}`);
      }
    const target = uid === ALICE ? BOB : ALICE;
    assert.deepEqual(await ack(p[uid], 'forbid', { id: String(target), forbid: false }), answer, who);
  }
});
