'use strict';
// The stand-in's feature rows and its message channel as a client meets
// them: the row styles (envelopes, info in Base64, plain text, picture
// bytes), the rules of each row, the channel's session check, course-start
// and treasure notices, and the channel's test hooks.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const http = require('node:http');
const path = require('node:path');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));
const { startService, request, session, form, unbase64 } = require('./support/service');

// A channel connection; resolves with the socket once the namespace opened,
// or with the error that refused it.
function channel(port, cookie) {
  return new Promise((resolve) => {
    const extraHeaders = cookie ? { cookie } : {};
    const s = io(`http://127.0.0.1:${port}/message`, { transports: ['websocket'], extraHeaders, reconnection: false });
    s.on('connect', () => resolve({ socket: s }));
    s.on('connect_error', (e) => { s.close(); resolve({ error: e.message }); });
  });
}

function next(socket, event, ms = 3000) {
  return new Promise((resolve) => {
    const t = setTimeout(() => resolve(undefined), ms);
    socket.once(event, (payload) => { clearTimeout(t); resolve(payload); });
  });
}

let svc;
before(async () => { svc = await startService(true); });
after(() => svc.child.kill());

test('rows refuse a missing session in their own style', async () => {
  // The chat's review row keeps its text in "info", the fan medal row in "message".
  const info = await form(svc.port, '/v2/new-live/review', undefined, 'id=3021&form_uid=10003&score=5');
  assert.equal(info.status, 401);
  assert.equal(unbase64(info.json.info), '请先登录');
  const env = await request(svc.port, 'GET', '/v2/user/fetch-fan-medal');
  assert.equal(env.status, 401);
  assert.deepEqual([env.json.status, env.json.message], [401, '请先登录']);
});

test('fan medals: own medals only, the choice shows in the list', async () => {
  const alice = await session(svc.port, 10001);
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=21')).json.status, 403);
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=11&userId=10002')).json.status, 403);
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=11')).json.status, 200);
  const list = await request(svc.port, 'GET', '/v2/user/fetch-fan-medal', { cookie: alice.cookie });
  assert.deepEqual(list.json.data.filter((m) => m.selected).map((m) => m.medal_id), [11]);
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=0')).json.status, 200);
});

// Each row the room's chat asks, in the chat's own parameter form, is
// answered by one area of the service; the replies keep their shapes.
test('the chat\'s rows answer in their shapes, each once', async () => {
  const carol = await session(svc.port, 10003);
  const bob = await session(svc.port, 10002);
  const dave = await session(svc.port, 10004);
  const get = (p, s) => request(svc.port, 'GET', p, { cookie: s.cookie });

  const score = await get('/v2/exp/user-exchange-gift-score?is_gkk=0&type=1&uid=10003', carol);
  assert.deepEqual(score.json, { status: 0, message: '', data: { per_gift_score: 10, available_score: 5 } });
  assert.equal((await get('/v2/exp/user-exchange-gift-score?is_gkk=0&type=1&uid=10001', carol)).json.status, 403);

  // Row 22: one flower, then a wait; the teacher's total (row 29) counts it.
  const before = (await form(svc.port, '/v2/new-live/get-teacher-flowers', carol.cookie, 'teacher_id=10002')).json.info;
  const first = await form(svc.port, '/v2/new-live/send-flowers', carol.cookie, 'id=3021');
  assert.equal(first.json.result, 1);
  const again = await form(svc.port, '/v2/new-live/send-flowers', carol.cookie, 'id=3021');
  assert.equal(again.json.result, 0);
  assert.ok(again.json.time > 0);
  assert.equal((await form(svc.port, '/v2/new-live/send-flowers', dave.cookie, 'id=3021')).json.status, 1);  // not his room
  const after = (await form(svc.port, '/v2/new-live/get-teacher-flowers', carol.cookie, 'teacher_id=10002')).json.info;
  assert.equal(after, before + 1);

  const exchange = (s, body) => form(svc.port, '/v2/exp/live-exchange', s.cookie, body);
  // Row 23's rules are gifts.test.js's; here only its refusal style.
  const short = await exchange(carol, 'course_id=3021&public=0&more=1&number=1&type=1');
  assert.deepEqual([short.json.status, short.json.message], [4, '此时没有人上台']);
  assert.equal((await exchange(carol, 'course_id=3021&public=0&more=1&number=1&type=9')).json.status, 1);

  // Rows 24/25: the seeded poll of the room; a student may not start one.
  const list = await get('/poll/instance-list?res_id=3021', carol);
  assert.deepEqual(list.json.data._items.map((p) => [p.id, p.is_on_poll, p.title]), [[71, 0, '今天的课程难吗']]);
  const lastPoll = await get('/poll/instance-last-poll?res_id=3021', carol);
  assert.equal(lastPoll.json.data.poll_id, 71);
  assert.equal(lastPoll.json.data.remain_time, 0);
  assert.equal((await form(svc.port, '/v2/vote/start', carol.cookie, 'res_id=3021&title=x')).status, 403);
  assert.equal((await get('/poll/instance-list?res_id=3021', dave)).json.status, 1);

  const png = await get('/v2/order/reward-qrcode?payment_platform=20&user_id=10002&amount=1.00&live_course_id=3021&random=a1', carol);
  assert.equal(png.headers['content-type'], 'image/png');
  const alipay = await get('/v2/order/reward-alipay-qrcode?user_id=10002&amount=1.00&live_course_id=3021&random=a2', carol);
  assert.match(unbase64(alipay.text), /^alipay:\/\/pay\?amount=1\.00&to=10002$/);

  const review = (body) => form(svc.port, '/v2/new-live/review', carol.cookie, body);
  assert.equal(unbase64((await review('id=3021&form_uid=10003&teacher_uid=10002&score=6')).json.info), '评分无效');
  assert.deepEqual((await review('id=3021&form_uid=10003&teacher_uid=10002&score=4&review=%E5%A5%BD')).json, { status: 0, info: 'ok' });

  // Row 32: the teacher and the room's assistant set, a student reads.
  const notice = (s, body) => form(svc.port, '/v2/new-live/live-notice', s.cookie, body);
  assert.equal(unbase64((await notice(carol, 'id=3021&type=1&notice=a')).json.info), '没有权限');
  assert.deepEqual((await notice(bob, 'id=3021&type=1&notice=a%26b')).json.data, [{ notice: Buffer.from('a&b').toString('base64') }]);
  assert.deepEqual((await notice(carol, 'id=3021&type=0')).json.data, [{ notice: Buffer.from('a&b').toString('base64') }]);
  const frank = await session(svc.port, 10006);
  assert.equal((await notice(frank, 'id=3022&type=1&notice=vip')).json.status, 0);

  assert.equal((await request(svc.port, 'GET', '/v2/live/set-course-rtmp', { cookie: bob.cookie })).text, 'true');
});

test('the message channel needs a session and announces to who may attend', async () => {
  const refused = await channel(svc.port, '__ynkn__=0123456789abcdef0123456789abcdef');
  assert.ok(refused.error);
  const alice = await session(svc.port, 10001);
  const dave = await session(svc.port, 10004);
  const a = (await channel(svc.port, alice.cookie)).socket;
  const d = (await channel(svc.port, dave.cookie)).socket;
  assert.ok(a && d);
  const counts = (await request(svc.port, 'GET', '/_test/message/connections')).json;
  assert.equal(counts['10001'], 1);
  assert.equal(counts['10004'], 1);

  const toAlice = next(a, 'message');
  const toDave = next(d, 'message', 500);
  const started = await request(svc.port, 'POST', '/_test/message/course-start', { body: '{"course_id":3021}', json: true });
  assert.equal(started.json.sent, 1);
  const notice = await toAlice;
  assert.equal(notice.channelId, 3021);
  assert.match(notice.imageUrl, /\/img\/pic\/course-3021\.png$/);
  assert.equal(await toDave, undefined);

  const bob = await session(svc.port, 10002);
  const treasures = [next(a, 'global_message'), next(d, 'global_message')];
  const buried = await form(svc.port, '/v2/new-live/send-treasure', bob.cookie,
    'amount=10&number=2&expire_duration=30&live_course_id=3022&signal=s');
  assert.equal(buried.json.status, 200);
  for (const t of await Promise.all(treasures)) {
    assert.equal(t.type, 'treasure');
    assert.equal(t.data.course_id, 3022);
    assert.equal(t.data.teacher_uid, 10002);
  }

  const pushed = next(a, 'global_message');
  const n = await request(svc.port, 'POST', '/_test/message/push',
    { body: '{"event":"global_message","payload":null,"user":10001}', json: true });
  assert.equal(n.json.sent, 1);
  assert.equal(await pushed, null);
  a.close();
  d.close();
});

// A room chat connection of a session; resolves with the socket and the
// first "logined" once the login went through.
function chat(port, cookie, room) {
  return new Promise((resolve) => {
    const s = io(`http://127.0.0.1:${port}/chat`, {
      transports: ['websocket'], extraHeaders: { cookie }, query: { room_id: room }, reconnection: false, forceNew: true,
    });
    s.on('connect', () => {
      s.once('logined', (users, mode) => resolve({ socket: s, me: users[0], mode }));
      s.emit('login');
    });
    s.on('connect_error', (e) => { s.close(); resolve({ error: e.message }); });
  });
}

test('the VIP room: its assistant, roles and fan medals as the chat reads them', async () => {
  const frank = await chat(svc.port, (await session(svc.port, 10006)).cookie, '3022');
  assert.deepEqual([frank.me.assistant, frank.me.admin, frank.me.fanMedal, frank.me.fanMedalLevel], [true, false, '萌新', 1]);
  const erin = await chat(svc.port, (await session(svc.port, 10005)).cookie, '3022');
  assert.deepEqual([erin.me.roles, erin.me.fanMedal, erin.me.fanMedalLevel], [['vip-student', 'monitor'], '常客', 2]);
  const listed = next(erin.socket, 'online');
  erin.socket.emit('get online users');
  const byId = Object.fromEntries((await listed).map((u) => [u.id, u]));
  assert.deepEqual(Object.keys(byId).sort(), ['10005', '10006']);
  // A text carries the sender's medal to the room.
  const heard = next(frank.socket, 'message');
  erin.socket.emit('send message', { message: 'hi' });
  const [m] = await heard;
  assert.deepEqual([m.content.fanMedal, m.content.fanMedalLevel, m.content.identity], ['常客', 2, 'student']);
  // Enrolled nowhere: refused.
  assert.ok((await chat(svc.port, (await session(svc.port, 10004)).cookie, '3022')).error);
  frank.socket.close();
  erin.socket.close();
});

test('a room without its own medal seed shows the medal the user wears', async () => {
  const cookie = (await session(svc.port, 10003)).cookie;  // carol wears medal 21 of Bob
  const carol = await chat(svc.port, cookie, '3021');
  assert.deepEqual([carol.me.fanMedal, carol.me.fanMedalLevel], ['铁粉', 3]);
  carol.socket.close();
  const alice = await session(svc.port, 10001);
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=13')).json.status, 200);
  const worn = await chat(svc.port, alice.cookie, '3021');
  assert.deepEqual([worn.me.fanMedal, worn.me.fanMedalLevel], ['常客', 2]);
  worn.socket.close();
  assert.equal((await form(svc.port, '/v2/user/set-fan-medal', alice.cookie, 'medal_id=0')).json.status, 200);
  const none = await chat(svc.port, alice.cookie, '3021');
  assert.deepEqual([none.me.fanMedal, none.me.fanMedalLevel], ['', 0]);
  none.socket.close();
});
