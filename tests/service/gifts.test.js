'use strict';
// The stand-in's gift rows: gift exchanges for score (row 23) and the cash
// reward's payment codes (rows 26/27) with their orders and the pay hook.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const http = require('node:http');
const path = require('node:path');
const { startService, request, session, form, unbase64, member, until } = require('./support/service');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../..');

let svc;
before(async () => { svc = await startService(true); });
after(() => svc.child.kill());

const hook = (p, obj) => request(svc.port, 'POST', p, { body: JSON.stringify(obj), json: true });

test('a gift exchange checks the room, the stage, the kind, the count and the balance, then debits', async () => {
  const alice = await session(svc.port, 10001);
  const dave = await session(svc.port, 10004);
  const exchange = (s, course, number, type) =>
    form(svc.port, '/v2/exp/live-exchange', s.cookie, `course_id=${course}&public=0&more=score&number=${number}&type=${type}`);
  const status = async (s, course, number, type) => {
    const r = await exchange(s, course, number, type);
    return [r.json.status, r.json.message];
  };
  assert.equal((await hook('/_test/gifts/score', { uid: 10001, score: 1000 })).json.available_score, 1000);
  assert.deepEqual(await status(alice, 3021, 1, 4), [4, '此时没有人上台']);
  await hook('/_test/gifts/stage', { course_id: 3021, on: true });
  await hook('/_test/gifts/stage', { course_id: 3022, on: true });
  // count x kind x room: the refusals and their order.
  const refused = [
    [dave, 3021, 1, 4, 1],       // not a member
    [alice, 9999, 1, 4, 1],      // no such course
    [alice, 3021, 0, 4, 1],      // count 0
    [alice, 3021, 10000, 4, 1],  // count above 9,999
    [alice, 3021, '-1', 4, 1],
    [alice, 3021, 'abc', 4, 1],
    [alice, 3021, 1, 5, 1],      // no such kind
    [alice, 3022, 1, 2, 2],      // the room allows no small fireworks
    [alice, 3021, 6, 3, 3],      // 1,200 > 1,000
  ];
  for (const [s, course, number, type, want] of refused) {
    const [st] = await status(s, course, number, type);
    assert.equal(st, want, `${course} ${number} ${type}`);
  }
  // The service's prices: flower 1, gold microphone per_gift_score (10),
  // small 100, big 200.
  const spend = [[3, 4, 997], [2, 1, 977], [1, 2, 877], [1, 3, 677], [677, 4, 0]];
  for (const [number, type, left] of spend) {
    const r = await exchange(alice, 3021, number, type);
    assert.deepEqual(r.json, { status: 0, message: 'ok', data: { more: { available_score: left } } }, `${number} x ${type}`);
  }
  assert.deepEqual(await status(alice, 3021, 1, 4), [3, '积分不足']);
  const score = await request(svc.port, 'GET', '/v2/exp/user-exchange-gift-score?is_gkk=0', { cookie: alice.cookie });
  assert.equal(score.json.data.available_score, 0);
  await hook('/_test/gifts/stage', { course_id: 3021, on: false });
});

test('reward orders: amounts in cents within 0.66 to 200, rooms with rewards, members, each random once; paid once', async () => {
  const carol = await session(svc.port, 10003);
  const dave = await session(svc.port, 10004);
  const get = (p, s) => request(svc.port, 'GET', p, { cookie: s.cookie });
  const wechat = (s, amount, random, course = 3021) =>
    get(`/v2/order/reward-qrcode?payment_platform=20&user_id=10002&amount=${amount}&live_course_id=${course}&random=${random}`, s);
  const ali = (s, amount, random, course = 3021) =>
    get(`/v2/order/reward-alipay-qrcode?user_id=10002&amount=${amount}&live_course_id=${course}&random=${random}`, s);
  for (const [amount, ok] of [['0.65', false], ['0.66', true], ['5.20', true], ['200.00', true], ['200.01', false],
    ['NaN', false], ['-1', false], ['1e2', false], ['5.205', false], ['', false]]) {
    const r = await wechat(carol, amount, `w-${amount}`);
    assert.equal(r.headers['content-type'] === 'image/png', ok, amount);
    if (!ok) assert.notEqual(r.json.status, 0, amount);
  }
  assert.notEqual((await wechat(carol, '5.20', 'w-5.20')).json.status, 0);  // the same random again
  assert.notEqual((await wechat(dave, '5.20', 'd1')).json.status, 0);       // not a member
  assert.notEqual((await wechat(carol, '5.20', 'n1', 3022)).json.status, 0);  // no rewards in that room
  const link = await ali(carol, '5.2', 'a-1');
  assert.equal(Buffer.from(link.text, 'base64').toString('utf8'), 'alipay://pay?amount=5.20&to=10002');

  const paid = await hook('/_test/gifts/pay', { random: 'w-5.20' });
  assert.equal(paid.status, 200);
  assert.equal((await hook('/_test/gifts/pay', { random: 'w-5.20' })).status, 409);
  assert.equal((await hook('/_test/gifts/pay', { random: 'none' })).status, 404);
  assert.equal((await hook('/_test/gifts/pay', { uid: 10003 })).status, 200);  // the latest unpaid: a-1
  const orders = (await request(svc.port, 'GET', '/_test/gifts/orders')).json;
  assert.deepEqual(orders.filter((o) => o.paid).map((o) => [o.random, o.cents]).sort(), [['a-1', 520], ['w-5.20', 520]]);
});

test('whoever enters reads the stage totals with the flowers and gold microphones given as gifts', async () => {
  const bob = await session(svc.port, 10002);
  const alice = await session(svc.port, 10001);
  const carol = await session(svc.port, 10003);
  const sockets = [];
  const enter = async (s) => {
    const m = await member(svc.port, s.cookie, '3021');
    sockets.push(m);
    return m;
  };
  const totals = (m) => new Promise((resolve) => m.emit('get living teacher', (t) => resolve(t && [t.flowers, t.goldMics])));
  try {
    const teacher = await enter(bob);
    const first = await enter(carol);
    teacher.emit('control', 'live', 'on');
    assert.ok(await until(() => first.events.some((e) => e.event === 'control')));
    const [flowers, mics] = await totals(first);
    await hook('/_test/gifts/score', { uid: 10001, score: 1000 });
    const exchange = (number, type) =>
      form(svc.port, '/v2/exp/live-exchange', alice.cookie, `course_id=3021&public=0&more=score&number=${number}&type=${type}`);
    for (const [number, type] of [[10, 4], [5, 1], [2, 4], [1, 2]]) {
      assert.equal((await exchange(number, type)).json.status, 0, `${number} x ${type}`);
    }
    // Carol leaves and comes back; a newcomer reads the same.
    first.close();
    for (const s of [carol, alice]) assert.deepEqual(await totals(await enter(s)), [flowers + 12, mics + 5]);
  } finally {
    for (const m of sockets) m.close();
  }
});
