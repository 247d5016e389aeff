'use strict';
// The stand-in's treasure draws: the publication's rules as a table, the
// random split, digging after the delay and before the end once per draw,
// the points credited to the gift score, and none left.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const http = require('node:http');
const path = require('node:path');
const { startService, request, session } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');

let svc;

before(async () => { svc = await startService(true); });
after(() => { svc.child.kill(); });

const send = (s, body) => request(svc.port, 'POST', '/v2/new-live/send-treasure', { cookie: s.cookie, body });
const dig = (s, course, uid) =>
  request(svc.port, 'POST', '/v2/new-live/dig-treasure', { cookie: s.cookie, body: `live_course_id=${course}&user_id=${uid}` });
const shorten = (body) =>
  request(svc.port, 'POST', '/_test/treasure/shorten', { body: JSON.stringify(body), json: true });
const score = async (s) =>
  (await request(svc.port, 'GET', '/v2/exp/user-exchange-gift-score?is_gkk=0', { cookie: s.cookie })).json.data.available_score;

test('publication rules: teacher only, 1 <= number <= amount <= 100000, 30-300 s, a signal of 1-20', async () => {
  const bob = await session(svc.port, 10002);
  const alice = await session(svc.port, 10001);
  const ROWS = [
    // [who, amount, number, expire, signal, status]
    [alice, 10, 2, 30, 's', 403],
    [bob, 5, 6, 30, 's', 400],
    [bob, 10, 0, 30, 's', 400],
    [bob, 100001, 2, 30, 's', 400],
    [bob, 10, 2, 29, 's', 400],
    [bob, 10, 2, 301, 's', 400],
    [bob, 10, 2, 30, '', 400],
    [bob, 10, 2, 30, 'x'.repeat(21), 400],
    [bob, 10, 2, 30, '中'.repeat(20), 200],
  ];
  for (const [who, amount, number, expire, signal, status] of ROWS) {
    const r = await send(who, `amount=${amount}&expire_duration=${expire}&live_course_id=3022&number=${number}` +
      `&signal=${encodeURIComponent(signal)}`);
    assert.equal(r.json.status, status, `${amount} ${number} ${expire} ${signal.length}`);
    if (status !== 200) assert.ok(r.json.message.length > 0);
  }
  // 100,000 points in one treasure is within the limit (another course).
  const big = await send(bob, 'amount=100000&expire_duration=300&live_course_id=3024&number=1&signal=big');
  assert.equal(big.json.status, 200);
});

test('digging: after the delay, once, credited; the points add up; none left is 400', async () => {
  const bob = await session(svc.port, 10002);
  const alice = await session(svc.port, 10001);
  const carol = await session(svc.port, 10003);
  const erin = await session(svc.port, 10006);
  // A fresh draw in 3021: two treasures holding 7 points between them.
  const sent = await send(bob, 'amount=7&expire_duration=60&live_course_id=3021&number=2&signal=x%26amount%3D999999');
  assert.equal(sent.json.status, 200);
  // Still in the delay: a refusal, not the 400 of "none left".
  assert.equal((await dig(alice, 3021, 10001)).json.status, 403);
  await shorten({ course_id: 3021, delay: 0 });
  const before = await score(alice);
  const a = await dig(alice, 3021, 10001);
  assert.equal(a.json.status, 200);
  assert.equal(await score(alice), before + a.json.data);
  assert.equal((await dig(alice, 3021, 10001)).json.status, 403);
  const c = await dig(carol, 3021, 10003);
  assert.equal(c.json.status, 200);
  assert.equal(a.json.data + c.json.data, 7);
  assert.ok(a.json.data >= 1 && c.json.data >= 1);
  const none = await dig(erin, 3021, 10006);
  assert.equal(none.json.status, 400);
  const info = await request(svc.port, 'GET', '/v2/new-live/treasure-dig-info?live_course_id=3021', { cookie: bob.cookie });
  assert.deepEqual(info.json.data._items.map((i) => i.user_id), [10001, 10003]);
  assert.equal(info.json.data.info.rest_count, 0);
  // A spent draw does not block the next one.
  assert.equal((await send(bob, 'amount=3&expire_duration=30&live_course_id=3021&number=3&signal=s')).json.status, 200);
});

test('a member who enters while a draw runs finds it in the room information, with the seconds left', async () => {
  const bob = await session(svc.port, 10002);
  const alice = await session(svc.port, 10001);
  const info = async () =>
    (await request(svc.port, 'GET', '/v2/new-live/live-info?id=3026', { cookie: alice.cookie })).json.data.live_treasure;
  assert.equal((await info()).treasure_id, 0);  // nothing buried yet
  const sent = await send(bob, 'amount=9&expire_duration=120&live_course_id=3026&number=1&signal=go');
  assert.equal(sent.json.status, 200);
  const running = await info();
  assert.ok(running.treasure_id > 0);
  assert.equal(running.signal, 'go');
  assert.ok(running.expire_duration > 100 && running.expire_duration <= 120, String(running.expire_duration));
  assert.ok(running.delay_duration > 0 && running.delay_duration <= 10, String(running.delay_duration));
  // Seconds left, not the durations buried: moved on by the hook.
  await shorten({ course_id: 3026, delay: 0, expire: 40 });
  const later = await info();
  assert.equal(later.treasure_id, running.treasure_id);
  assert.equal(later.delay_duration, 0);
  assert.ok(later.expire_duration <= 40, String(later.expire_duration));
  // Dug out: the room has no draw to show any more.
  assert.equal((await dig(alice, 3026, 10001)).json.status, 200);
  assert.equal((await info()).treasure_id, 0);
});
