'use strict';
// The stage's class-wide commands in the stand-in's seeded room (teacher
// Bob, assistant Erin, students Alice and Carol): "duang" in its eight
// shapes and "dismiss" reach the others only from the teacher or an
// assistant; a student's are dropped, as are shapes out of range.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { request, until, of, ROOM_3021, seededRoom } = require('./support/service');

const { BOB, ERIN, ALICE, CAROL } = ROOM_3021;
const { svc, room } = seededRoom();

const PLAIN = ['send flower', 'redpacket', 'goldmic', 'emoticon'];

test('the teacher and the assistant reach the others with every shape', async () => {
  const p = await room();
  const sent = [
    { type: 'duang', count: 30, duration: 30 },
    { type: 'duang', count: 0, duration: 0 },
    { type: 'duang', count: 100, duration: 100 },
    { type: 'reply', content: '1' },
    { type: 'reply', content: '2' },
    ...PLAIN.map((type) => ({ type })),
  ];
  for (const m of sent) p[BOB].emit('duang', m);
  assert.ok(await until(() => of(p[ALICE], 'duang').length === sent.length));
  assert.deepEqual(of(p[ALICE], 'duang').map((e) => e.args[0]), sent);
  p[ERIN].emit('duang', { type: 'duang', count: 7, duration: 7 });
  p[BOB].emit('dismiss');
  assert.ok(await until(() => of(p[ALICE], 'duang').length === sent.length + 1 && of(p[ALICE], 'dismiss').length === 1));
  assert.ok(await until(() => of(p[CAROL], 'duang').length === sent.length + 1));
  assert.deepEqual(of(p[CAROL], 'duang').map((e) => e.args[0]), of(p[ALICE], 'duang').map((e) => e.args[0]));
  // Not back to the sender.
  assert.equal(of(p[BOB], 'duang').length, 1);
  const observed = (await request(svc.port, 'GET', '/_test/chat/duang')).json;
  assert.ok(observed.some((r) => r.from === BOB && r.args[0].count === 30));
});

test('a student\'s commands and shapes out of range are dropped', async () => {
  const p = await room();
  await request(svc.port, 'DELETE', '/_test/chat/duang');
  p[ALICE].emit('duang', { type: 'duang', count: 30, duration: 30 });
  p[ALICE].emit('duang', { type: 'goldmic' });
  p[ALICE].emit('dismiss');
  for (const bad of [
    { type: 'duang', count: 101 }, { type: 'duang', count: -1 }, { type: 'duang', count: '30' },
    { type: 'duang', count: 2.5 }, { type: 'reply', content: '' }, { type: 'reply', content: 'x'.repeat(1001) },
    { type: 'reply' }, { type: 'script' }, 'duang', null,
  ]) p[BOB].emit('duang', bad);
  // Something relayed after them arrives alone.
  p[BOB].emit('duang', { type: 'duang', count: 12, extra: '<b>' });
  assert.ok(await until(() => of(p[CAROL], 'duang').length >= 1));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(of(p[CAROL], 'duang').map((e) => e.args[0]), [{ type: 'duang', count: 12, duration: 12 }]);
  assert.equal(of(p[CAROL], 'dismiss').length, 0);
  assert.equal(of(p[BOB], 'duang').length, 0);
  const observed = (await request(svc.port, 'GET', '/_test/chat/duang')).json;
  assert.deepEqual(observed.map((r) => r.from), [BOB]);
});
