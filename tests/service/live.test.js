'use strict';
// The stand-in's live rows as a client meets them: the session every row
// needs, who may read a room and act in it, the beacons' checks, the page
// that carries a session to the web site, and the test hooks that exist only
// with LC_SERVICE_TEST_HOOKS=1.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');
const SITE_KEY = require(path.join(root, 'service/data/demo.json')).stat.siteKey;
const { request, session, plainAndHooked } = require('./support/service');

const { plain, hooked } = plainAndHooked();

const ROWS = [
  ['GET', '/v2/new-live/get-mgr-live?per-page=1000'],
  ['GET', '/v2/new-live/list?per-page=1000'],
  ['GET', '/v2/new-live/get-open-live?per-page=1000'],
  ['GET', '/v2/new-live/public-channel-list?per-page=1000'],
  ['GET', '/v2/new-live/live-info?id=3021'],
  ['GET', '/v2/new-live/new-noble-list?teacher_uid=10002&expand=user'],
  ['GET', '/v2/new-live/last-noble-list?teacher_uid=10002&expand=user'],
  ['POST', '/v2/new-live/send-treasure'],
  ['POST', '/v2/new-live/dig-treasure'],
  ['GET', '/v2/new-live/treasure-dig-info?live_course_id=3021'],
  ['GET', '/v2/course/share-subject?id=3021&full=1'],
  ['GET', '/s?ass=l&et=e&uid=10001'],
];

test('every live row needs a session the service handed out', async () => {
  for (const service of [plain, hooked]) {
    for (const [method, p] of ROWS) {
      for (const cookie of [undefined, '__ynkn__=0123456789abcdef0123456789abcdef']) {
        const r = await request(service.port, method, p, { cookie });
        assert.equal(r.status, 401, `${method} ${p}`);
      }
    }
  }
});

test('who may read a room, and what the lists show', async () => {
  const alice = await session(hooked.port, 10001);
  const dave = await session(hooked.port, 10004);
  const carol = await session(hooked.port, 10003);
  const info = (s, id) => request(hooked.port, 'GET', `/v2/new-live/live-info?id=${id}`, { cookie: s.cookie });

  const own = await info(alice, 3022);
  assert.equal(own.json.status, 0);
  // The teacher hosts, the assistant moderates; the students (alice, erin)
  // are in neither list.
  assert.deepEqual(own.json.data.channel_user, [10002]);
  assert.deepEqual(own.json.data.normal_user, [10006]);
  assert.equal((await info(carol, 3022)).json.status, 2);
  assert.equal((await info(dave, 3021)).json.status, 2);
  assert.equal((await info(dave, 3024)).json.status, 0);  // an open course
  assert.equal((await info(alice, 1)).json.status, 1);

  const list = await request(hooked.port, 'GET', '/v2/new-live/list?per-page=1000', { cookie: dave.cookie });
  assert.deepEqual(list.json, []);
  const mgr = await request(hooked.port, 'GET', '/v2/new-live/get-mgr-live?per-page=1000',
    { cookie: (await session(hooked.port, 10002)).cookie });
  assert.deepEqual(mgr.json.data.map((c) => c.id).sort(), [3021, 3022, 3024, 3026]);
  // An assistant manages the rooms it assists.
  const assisted = await request(hooked.port, 'GET', '/v2/new-live/get-mgr-live?per-page=1000',
    { cookie: (await session(hooked.port, 10006)).cookie });
  assert.deepEqual(assisted.json.data.map((c) => c.id).sort(), [3022, 3024]);
  // The room without reward offers no gold microphone either; the VIP room
  // is one.
  const plain = (await info(alice, 3026)).json.data;
  assert.deepEqual([plain.reward_enable, plain.live_gift_enable.gift_type_1], [0, 0]);
  assert.deepEqual([plain.channel_user, plain.normal_user], [[10002], [10003]]);

  // The ranking names the caller only when the caller ranks.
  const ranks = (s) => request(hooked.port, 'GET', '/v2/new-live/last-noble-list?teacher_uid=10002&expand=user',
    { cookie: s.cookie });
  assert.deepEqual((await ranks(alice)).json.data.user, { rank: 1, value: 1200 });
  assert.equal((await ranks(dave)).json.data.user, undefined);
  // Each row names its user as the room does (the live nickname) beside
  // the account name.
  const rows = (await ranks(dave)).json.data._items;
  assert.deepEqual(rows.slice(0, 2).map((r) => [r.username, r.nickname]), [['alice', '小爱'], ['carol', '卡罗']]);
});

test('treasure rights: the teacher buries and reads, a student digs once as himself', async () => {
  const bob = await session(hooked.port, 10002);
  const alice = await session(hooked.port, 10001);
  const send = (s, body) => request(hooked.port, 'POST', '/v2/new-live/send-treasure', { cookie: s.cookie, body });
  const dig = (s, body) => request(hooked.port, 'POST', '/v2/new-live/dig-treasure', { cookie: s.cookie, body });
  const draw = 'amount=30&expire_duration=60&live_course_id=3024&number=3&signal=go';

  assert.equal((await send(alice, draw)).json.status, 403);
  assert.equal((await send(bob, 'amount=-1&expire_duration=60&live_course_id=3024&number=3')).json.status, 400);
  assert.equal((await dig(alice, '&live_course_id=3024&user_id=10001')).json.status, 404);  // nothing buried
  assert.equal((await send(bob, draw)).json.status, 200);
  const again = await send(bob, draw);
  assert.equal(again.json.status, 409);
  assert.deepEqual(again.json.data, { code: 409 });
  assert.equal((await dig(alice, '&live_course_id=3024&user_id=10001')).json.status, 403);  // before the delay
  await request(hooked.port, 'POST', '/_test/treasure/shorten',
    { body: JSON.stringify({ course_id: 3024, delay: 0 }), json: true });
  assert.equal((await dig(alice, '&live_course_id=3024&user_id=10003')).json.status, 403);  // for another
  assert.equal((await dig(bob, '&live_course_id=3024&user_id=10002')).json.status, 403);    // the teacher
  const first = await dig(alice, '&live_course_id=3024&user_id=10001');
  assert.equal(first.json.status, 200);
  assert.ok(first.json.data >= 1 && first.json.data <= 28);
  assert.equal((await dig(alice, '&live_course_id=3024&user_id=10001')).json.status, 403);  // once per draw
  const details = await request(hooked.port, 'GET', '/v2/new-live/treasure-dig-info?&live_course_id=3024',
    { cookie: bob.cookie });
  assert.equal(details.json.data.info.rest_count, 2);
  assert.equal(details.json.data.info.total_count, 3);
  assert.equal(details.json.data._items[0].username, 'alice');
  assert.equal(details.json.data._items[0].score, first.json.data);
  const refused = await request(hooked.port, 'GET', '/v2/new-live/treasure-dig-info?live_course_id=3024',
    { cookie: alice.cookie });
  assert.equal(refused.json.status, 403);
  // The draw ends: digging is over.
  await request(hooked.port, 'POST', '/_test/treasure/shorten',
    { body: JSON.stringify({ course_id: 3024, expire: 0 }), json: true });
  await new Promise((r) => setTimeout(r, 20));
  assert.equal((await dig(alice, '&live_course_id=3024&user_id=10001')).json.status, 404);
});

test('beacons: the session\'s user and the column\'s key, else 400', async () => {
  const alice = await session(hooked.port, 10001);
  await request(hooked.port, 'DELETE', '/_test/beacons');
  const beacon = (q) => request(hooked.port, 'GET', `/s?${q}`, { cookie: alice.cookie });
  assert.equal((await beacon(`sh=${SITE_KEY}&ass=l&et=e&uid=10001&cid=3021&sid=1&bt=1&nt=2&tp=L`)).status, 200);
  assert.equal((await beacon(`sh=${SITE_KEY}&ass=l&et=le&tid=10001&cid=3021&sid=1&tm=2`)).status, 200);
  assert.equal((await beacon(`sh=${SITE_KEY}&ass=l&et=e&uid=10002&cid=3021`)).status, 400);
  assert.equal((await beacon(`sh=${SITE_KEY}&ass=l&et=le&tid=10002&cid=3021`)).status, 400);
  assert.equal((await beacon('sh=00000000000000000000000000000000&ass=l&et=e&uid=10001')).status, 400);
  assert.equal((await beacon(`sh=${SITE_KEY}&ass=x&et=e&uid=10001`)).status, 400);
  const seen = (await request(hooked.port, 'GET', '/_test/beacons')).json;
  assert.equal(seen.length, 6);
  assert.equal(seen.filter((b) => b.accepted).length, 2);
  assert.ok(seen.every((b) => b.query.sh === undefined), 'the key is not kept');
});

test('the session page redirects only to the service\'s own pages', async () => {
  const alice = await session(hooked.port, 10001);
  const own = `http://127.0.0.1:${hooked.port}/course/share/3021`;
  const page = (token, target) => request(hooked.port, 'GET',
    `/v2/session/verify-cookies?cookies=${token}&url=${encodeURIComponent(target)}`);
  const ok = await page(alice.token, own);
  assert.equal(ok.status, 302);
  assert.equal(ok.headers.location, own);
  assert.equal((await page('nope', own)).status, 401);
  for (const other of ['http://evil.example/x', `ftp://127.0.0.1:${hooked.port}/x`, 'javascript:alert(1)',
    `http://127.0.0.1:${hooked.port + 1}/course/share/3021`]) {
    assert.equal((await page(alice.token, other)).status, 400, other);
  }
  const share = await request(hooked.port, 'GET', '/v2/course/share-subject?id=3021&full=1', { cookie: alice.cookie });
  assert.deepEqual(share.json, { status: 0, data: { url: own } });
});

test('test hooks: a room of N members and a room\'s information, only with the hooks', async () => {
  assert.equal((await request(plain.port, 'GET', '/_test/beacons')).status, 404);
  for (const p of ['/_test/live/room-members', '/_test/live/room', '/_test/live/course']) {
    assert.equal((await request(plain.port, 'POST', p, { body: '{}', json: true })).status, 404, p);
  }
  const seeded = await request(hooked.port, 'POST', '/_test/live/room-members',
    { body: JSON.stringify({ courseId: 3021, count: 5 }), json: true });
  assert.equal(seeded.json.seeded, 5);
  const member = await session(hooked.port, seeded.json.members[4].id);
  assert.ok(member);
  const info = await request(hooked.port, 'GET', '/v2/new-live/live-info?id=3021', { cookie: member.cookie });
  assert.equal(info.json.status, 0);
  assert.ok(!info.json.data.normal_user.includes(seeded.json.members[4].id), 'a member is no moderator');
  assert.equal((await request(hooked.port, 'POST', '/_test/live/room-members',
    { body: JSON.stringify({ courseId: 3021, count: 0 }), json: true })).status, 400);

  await request(hooked.port, 'POST', '/_test/live/room',
    { body: JSON.stringify({ courseId: 3021, set: { course_type: 'R', flowers: 99 } }), json: true });
  const changed = await request(hooked.port, 'GET', '/v2/new-live/live-info?id=3021', { cookie: member.cookie });
  assert.equal(changed.json.data.course_type, 'R');
  assert.equal(changed.json.data.flowers, 99);

  // A course added, then removed, as alice's VIP list shows it.
  const alice = await session(hooked.port, 10001);
  const vip = async () => (await request(hooked.port, 'GET', '/v2/new-live/list', { cookie: alice.cookie }))
    .json.map((c) => c.id);
  const course = { id: 3900, name: '新课', teacher_id: 10002, students: [10001], play_status: 2 };
  const hook = (body) => request(hooked.port, 'POST', '/_test/live/course', { body: JSON.stringify(body), json: true });
  assert.equal((await hook({ add: course })).status, 200);
  assert.equal((await hook({ add: course })).status, 400, 'an id already there');
  assert.ok((await vip()).includes(3900));
  assert.equal((await hook({ remove: 3900 })).status, 200);
  assert.ok(!(await vip()).includes(3900));
  assert.equal((await hook({ remove: 3900 })).status, 400);
});
