'use strict';
// Which chat room a live room is, as the client names it: a course by its
// plain id, open or not (the seeded open course 3024: teacher Bob, assistant
// Frank, students Alice and Carol, open to anybody signed in), and a public
// channel by its id followed by "p" (the seeded channel 501: teacher Bob,
// member Alice). The rows that take a room's id find the channel where the
// client sends "source=2" ("public=1" for a gift exchange), and only the
// channel's own people get in.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { request, session, form, unbase64, member, until, of, hookedService } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

const ALICE = 10001;
const BOB = 10002;
const CAROL = 10003;
const DAVE = 10004;

const { svc, cookies, sockets } = hookedService([ALICE, BOB, CAROL, DAVE]);

const hook = (p, obj) => request(svc.port, 'POST', p, { body: JSON.stringify(obj), json: true });
const get = (uid, p) => request(svc.port, 'GET', p, { cookie: cookies[uid] });
const post = (uid, p, body) => form(svc.port, p, cookies[uid], body);

async function enter(uid, room) {
  const s = await member(svc.port, cookies[uid], room);
  sockets.push(s);
  return s;
}

// The handshake's outcome: 'in' or the refusal's message.
function tryEnter(uid, room) {
  return new Promise((resolve) => {
    const s = io(`http://127.0.0.1:${svc.port}/chat`, {
      transports: ['websocket'], extraHeaders: { cookie: cookies[uid] }, query: { room_id: room },
      reconnection: false, forceNew: true,
    });
    s.on('connect', () => { s.close(); resolve('in'); });
    s.on('connect_error', (e) => { s.close(); resolve(e.message); });
  });
}

async function reset() {
  for (const s of sockets) s.close();
  sockets.length = 0;
  await request(svc.port, 'POST', '/_test/chat/reset');
}

test('an open course is its plain id: members and passers-by chat, take the stage, get gifts and votes', async () => {
  await reset();
  // The open course lets anybody signed in into "3024"; "3024p" names no room.
  for (const uid of [ALICE, BOB, DAVE]) assert.equal(await tryEnter(uid, '3024'), 'in', `user ${uid}`);
  for (const uid of [ALICE, BOB]) assert.equal(await tryEnter(uid, '3024p'), 'no such room', `user ${uid}`);

  const bob = await enter(BOB, '3024');
  const alice = await enter(ALICE, '3024');
  const dave = await enter(DAVE, '3024');
  dave.emit('send message', { message: 'hello from the street' });
  assert.ok(await until(() => of(alice, 'message').length === 1 && of(bob, 'message').length === 1));
  assert.equal(of(alice, 'message')[0].args[0][0].content.message, 'hello from the street');

  // The stage the teacher takes in "3024" is the one a gift exchange needs,
  // and the gift reaches that room.
  await hook('/_test/gifts/score', { uid: ALICE, score: 50 });
  const give = () => post(ALICE, '/v2/exp/live-exchange', 'course_id=3024&public=0&more=score&number=2&type=4');
  assert.equal((await give()).json.status, 4);  // nobody on the stage yet
  bob.emit('control', 'live', 'on');
  assert.ok(await until(() => of(alice, 'control').length === 1));
  assert.equal((await give()).json.status, 0);
  assert.ok(await until(() => of(dave, 'message').some((e) => e.args[0][0].type === 'G')));

  // One name for alice in every line of the room: her text, her gift, the
  // reward she pays and her entry in the online list.
  alice.emit('send message', { message: 'hi', name: 'Alice Zhang' });
  await hook('/_test/chat/pay', { room: '3024', uid: ALICE, amount: 1 });
  const line = (type) => of(dave, 'message').map((e) => e.args[0][0])
    .find((m) => m.type === type && String(m.content.id || m.content.sid) === String(ALICE));
  assert.ok(await until(() => line('C') && line('G') && line('R')));
  const entry = of(dave, 'online').flatMap((e) => e.args[0]).find((u) => u.id === ALICE || u.id === String(ALICE));
  assert.equal(line('C').content.name, '小爱');
  assert.equal(line('G').content.sender, line('C').content.name);
  assert.equal(line('R').content.sender, line('C').content.name);
  if (entry) assert.equal(entry.nickname, line('C').content.name);

  // A vote the teacher starts is announced in the same room.
  const started = await post(BOB, '/v2/vote/start', 'res_id=3024&title=Go%3F&option=yes&option=no&minutes=1');
  assert.equal(started.json.status, 200);
  const poll = started.json.data.poll_id;
  assert.ok(await until(() => of(alice, 'room_message').some((e) => e.args[0][0].content.poll_id === poll)));
});

test('a channel\'s room information answers its members in a course\'s form and refuses the rest', async () => {
  const info = (uid, query) => get(uid, `/v2/new-live/live-info?${query}`);
  const mine = await info(ALICE, 'id=501&source=2');
  assert.equal(mine.json.status, 0);
  const d = mine.json.data;
  assert.equal(d.teacher_id, BOB);
  assert.equal(d.teacher.user_id, BOB);
  assert.equal(d.course_name, '公共频道一');
  assert.deepEqual(d.channel_user, [BOB]);
  assert.deepEqual(d.normal_user, []);  // a member moderates nothing
  assert.equal(d.reward_enable, 1);
  assert.equal((await info(BOB, 'id=501&source=2')).json.status, 0);

  const cases = [
    ['a stranger', DAVE, 'id=501&source=2', 2],
    ['another stranger', CAROL, 'id=501&source=2', 2],
    ['an unknown channel', ALICE, 'id=999&source=2', 1],
    ['the channel\'s id as a course', ALICE, 'id=501', 1],
    ['a course\'s id as a channel', ALICE, 'id=3021&source=2', 1],
  ];
  for (const [what, uid, query, status] of cases) assert.equal((await info(uid, query)).json.status, status, what);

  // The room's page: "open=1" is the client's form for a channel.
  const page = await request(svc.port, 'GET', '/live/course/view?id=501&open=1');
  assert.equal(page.status, 200);
  assert.match(page.text, /公共频道一/);
  assert.equal((await request(svc.port, 'GET', '/live/course/view?id=501')).status, 404);
});

test('a channel\'s people chat in "<id>p"; strangers and other spellings are refused', async () => {
  await reset();
  const cases = [
    ['the member', ALICE, '501p', 'in'],
    ['the teacher', BOB, '501p', 'in'],
    ['a stranger', DAVE, '501p', 'no such room'],
    ['a student of the teacher\'s courses', CAROL, '501p', 'no such room'],
    ['the plain id', ALICE, '501', 'no such room'],
  ];
  for (const [what, uid, room, outcome] of cases) assert.equal(await tryEnter(uid, room), outcome, what);

  const bob = await enter(BOB, '501p');
  const alice = await enter(ALICE, '501p');
  // The channel's teacher manages its room.
  assert.equal(of(bob, 'logined')[0].args[0][0].admin, true);
  assert.equal(of(alice, 'logined')[0].args[0][0].admin, false);
  alice.emit('send message', { message: '频道里好' });
  assert.ok(await until(() => of(bob, 'message').length === 1));
  const m = of(bob, 'message')[0].args[0][0];
  assert.equal(m.content.message, '频道里好');
  assert.equal(m.content.userId, String(ALICE));
  bob.emit('control', 'live', 'on');
  assert.ok(await until(() => of(alice, 'control').some((e) => e.args[0].uid === BOB)));
  // A member's "control live" is not the teacher's.
  alice.emit('control', 'live', 'off');
  bob.emit('send message', { message: 'still mine' });
  assert.ok(await until(() => of(alice, 'message').length === 2));
  assert.equal(of(alice, 'control').length, 1);
});

test('the rows that take a room\'s id serve a channel with "source=2" and refuse its strangers', async () => {
  await reset();
  const bob = await enter(BOB, '501p');
  const alice = await enter(ALICE, '501p');

  // Flowers count on the channel the list shows.
  const listed = async () => (await get(ALICE, '/v2/new-live/public-channel-list')).json.data.find((c) => c.id === 501);
  const flowersBefore = (await listed()).flowers;
  const flower = await post(ALICE, '/v2/new-live/send-flowers', 'id=501&source=2');
  assert.equal(flower.json.result, 1);
  assert.equal(flower.json.flowers, flowersBefore + 1);
  assert.equal((await listed()).flowers, flowersBefore + 1);

  // The channel's notice is its own, not a course's of the same number.
  const notice = await post(BOB, '/v2/new-live/live-notice', 'id=501&type=1&source=2&notice=channel%20news');
  assert.equal(notice.json.status, 0);
  const read = await post(ALICE, '/v2/new-live/live-notice', 'id=501&type=0&source=2');
  assert.equal(unbase64(read.json.data[0].notice), 'channel news');
  assert.equal(unbase64((await post(ALICE, '/v2/new-live/live-notice', 'id=501&type=1&source=2&notice=x')).json.info),
    '没有权限');

  // A gift while the teacher is on the channel's stage reaches "501p".
  await hook('/_test/gifts/score', { uid: ALICE, score: 500 });
  const give = (uid) => post(uid, '/v2/exp/live-exchange', 'course_id=501&public=1&more=score&number=1&type=2');
  assert.equal((await give(ALICE)).json.status, 4);
  bob.emit('control', 'live', 'on');
  assert.ok(await until(() => of(alice, 'control').length === 1));
  assert.equal((await give(ALICE)).json.status, 0);
  assert.ok(await until(() => of(bob, 'message').some((e) => e.args[0][0].type === 'G')));

  // A reward paid through the channel's payment code is told in "501p".
  const code = await get(ALICE,
    `/v2/order/reward-alipay-qrcode?user_id=${BOB}&amount=5.20&live_course_id=501&source=2&random=ch-1`);
  assert.equal(code.status, 200);
  assert.match(unbase64(code.text), new RegExp(`to=${BOB}$`));
  assert.equal((await hook('/_test/gifts/pay', { random: 'ch-1' })).json.ok, true);
  const paid = (e) => e.args[0][0].type === 'R' && e.args[0][0].content.amount === 5.2;
  assert.ok(await until(() => of(alice, 'message').some(paid)));

  // A stranger is refused by every one of them.
  const refusals = [
    ['flowers', () => post(DAVE, '/v2/new-live/send-flowers', 'id=501&source=2'), (r) => r.json.status === 1],
    ['notice', () => post(DAVE, '/v2/new-live/live-notice', 'id=501&type=0&source=2'), (r) => r.json.status === 1],
    ['gift', () => give(DAVE), (r) => r.json.status === 1],
    ['reward code',
      () => get(DAVE, `/v2/order/reward-qrcode?payment_platform=20&user_id=${BOB}&amount=1&live_course_id=501&source=2&random=ch-2`),
      (r) => r.json && r.json.status === 1],
  ];
  for (const [what, ask, refused] of refusals) assert.ok(refused(await ask()), what);

  // Votes belong to courses: the channel's teacher is told no.
  const vote = await post(BOB, '/v2/vote/start', 'res_id=501&title=Go%3F&option=yes&option=no&minutes=1');
  assert.equal(vote.status, 403);
});
