'use strict';
// The stand-in's votes as the vote pages and the room meet them: who may
// start one and with what, who may answer and how often, what rows 24/25
// tell each user, the end hook, and the pages themselves.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const support = require('./support/service');

const BOB = 10002;    // teacher of 3021
const ALICE = 10001;  // student of 3021
const CAROL = 10003;  // student of 3021
const ASSISTANT = 10005;
const OUTSIDER = 10004;

let svc;
const cookies = {};
const request = (method, p, options) => support.request(svc.port, method, p, options);
async function as(uid) {
  if (!cookies[uid]) cookies[uid] = (await support.session(svc.port, uid)).cookie;
  return cookies[uid];
}
const post = async (uid, p, body) => request('POST', p, { cookie: await as(uid), body });
const get = async (uid, p) => request('GET', p, { cookie: await as(uid) });
const start = (uid, fields) => post(uid, '/v2/vote/start', new URLSearchParams(fields).toString());

before(async () => { svc = await support.startService(true); });
after(() => svc.child.kill());

test('only the course\'s teacher starts a vote, within the limits', async () => {
  const ok = [['res_id', '3021'], ['title', 'A'], ['option', 'x'], ['option', 'y'], ['minutes', '1']];
  const refused = await start(CAROL, ok);
  assert.deepEqual([refused.status, refused.json.status, refused.json.message], [403, 403, '只有本课程的老师可以发起投票']);
  assert.equal((await start(ASSISTANT, ok)).status, 403);
  assert.equal((await start(BOB, [['res_id', '999'], ...ok.slice(1)])).status, 403);
  const without = (key) => ok.filter(([k]) => k !== key);
  const cases = [
    [[...without('title'), ['title', 'x'.repeat(101)]], 400],
    [[...without('title'), ['title', '   ']], 400],
    [[...without('title'), ['title', '题'.repeat(100)]], 200],
    [[...without('option'), ['option', 'only']], 400],
    [[...without('option'), ...Array.from({ length: 7 }, (_, i) => ['option', `o${i}`])], 400],
    [[...without('option'), ...Array.from({ length: 6 }, (_, i) => ['option', `o${i}`])], 200],
    [[...without('option'), ['option', 'x'], ['option', '']], 400],
    [[...without('minutes'), ['minutes', '0']], 400],
    [[...without('minutes'), ['minutes', '61']], 400],
    [[...without('minutes'), ['minutes', '60']], 200],
    [[...without('minutes'), ['minutes', '-1']], 400],
  ];
  for (const [fields, status] of cases) {
    const r = await start(BOB, fields);
    assert.equal(r.json.status, status, JSON.stringify(fields).slice(0, 120));
    if (status !== 200) assert.ok(r.json.message.length > 0);
  }
});

test('each member answers a running vote once; rows 24/25 say so per user; the end closes it', async () => {
  const r = await start(BOB, [['res_id', '3021'], ['title', '<b>Q</b>'], ['option', 'yes'], ['option', 'no'],
    ['minutes', '5']]);
  const id = r.json.data.poll_id;
  const before = await get(ALICE, `/v2/vote/detail?id=${id}`);
  assert.deepEqual(before.json.data.options, [{ text: 'yes' }, { text: 'no' }]);  // no counts before voting
  assert.equal(before.json.data.total, null);
  const answer = (uid, option) => post(uid, '/v2/vote/answer', `id=${id}&option=${option}`);
  for (const bad of ['2', '-1', 'x', '', '1e1']) assert.equal((await answer(ALICE, bad)).json.status, 400, bad);
  assert.equal((await answer(OUTSIDER, '0')).json.status, 404);
  assert.equal((await answer(ALICE, '1')).json.status, 200);
  const again = await answer(ALICE, '0');
  assert.deepEqual([again.json.status, again.json.message], [409, '您已经投过票了']);
  const after = await get(ALICE, `/v2/vote/detail?id=${id}`);
  assert.deepEqual(after.json.data.options, [{ text: 'yes', count: 0 }, { text: 'no', count: 1 }]);
  assert.equal(after.json.data.my_option, 1);

  const last = async (uid) => (await get(uid, '/poll/instance-last-poll?res_id=3021')).json.data;
  assert.deepEqual([(await last(ALICE)).poll_id, (await last(ALICE)).user_has_poll], [id, 1]);
  assert.equal((await last(CAROL)).user_has_poll, 0);
  const listed = (await get(CAROL, '/poll/instance-list?res_id=3021')).json.data;
  assert.equal(listed.is_teacher, false);
  assert.deepEqual(listed._items.filter((p) => p.id === id).map((p) => [p.is_on_poll, p.user_has_poll, p.title]),
    [[1, 0, '<b>Q</b>']]);
  assert.equal((await get(BOB, '/poll/instance-list?res_id=3021')).json.data.is_teacher, true);

  const end = await request('POST', '/_test/vote/end', { body: JSON.stringify({ poll_id: id }), json: true });
  assert.equal(end.json.ended, true);
  assert.equal((await last(CAROL)).is_on_poll, 0);
  const late = await answer(CAROL, '0');
  assert.deepEqual([late.json.status, late.json.message], [410, '投票已结束']);
  // Ended: everyone sees the counts.
  assert.deepEqual((await get(CAROL, `/v2/vote/detail?id=${id}`)).json.data.options.map((o) => o.count), [0, 1]);
});

test('the seeded vote ended before the service started: every member reads it ended, with its counts, and no answer is taken', async () => {
  // Asked first long after the start or at once, by whoever: the same.
  for (const uid of [ALICE, CAROL, BOB]) {
    const last = (await get(uid, '/poll/instance-last-poll?res_id=3021')).json.data;
    if (last.poll_id === 71) assert.deepEqual([last.is_on_poll, last.remain_time], [0, 0]);
    const listed = (await get(uid, '/poll/instance-list?res_id=3021')).json.data._items.find((p) => p.id === 71);
    assert.deepEqual([listed.is_on_poll, listed.user_has_poll], [0, uid === CAROL ? 1 : 0]);
    const detail = (await get(uid, '/v2/vote/detail?id=71')).json.data;
    assert.deepEqual([detail.is_on_poll, detail.remain_time, detail.total], [0, 0, 1]);
    assert.deepEqual(detail.options.map((o) => o.count), [1, 0]);
  }
  for (const uid of [ALICE, ALICE, CAROL]) {
    const r = await post(uid, '/v2/vote/answer', 'id=71&option=1');
    assert.deepEqual([r.json.status, r.json.message], [410, '投票已结束']);
  }
  assert.equal((await get(ALICE, '/v2/vote/detail?id=71')).json.data.total, 1);
});

test('the pages load their scripts from the service only', async () => {
  for (const p of ['/vote/vote-list.html?res_id=3021', '/vote/vote.html?id=71']) {
    const page = await request('GET', p);
    assert.equal(page.status, 200);
    assert.match(page.headers['content-security-policy'], /script-src 'self'/);
    assert.match(page.text, /<script src="jquery.min.js"><\/script>/);
    assert.doesNotMatch(page.text, /<script>/);
  }
  const jq = await request('GET', '/vote/jquery.min.js');
  assert.equal(jq.status, 200);
  assert.match(jq.text, /jQuery/);
  assert.equal((await request('GET', '/v2/vote/detail?id=71')).status, 401);
});

// The program offers the teacher's vote and treasure commands only in a room
// of kind 'R'; the demo teacher must have one running that the demo student
// can enter, or a new user finds no way to start a vote.
test('the demo teacher has a running room of the kind that offers votes, open to the demo student', async () => {
  const managed = await get(BOB, '/v2/new-live/get-mgr-live?per-page=1000');
  const running = managed.json.data.filter((c) => c.living_status === 1 && c.status === 1);
  const kinds = [];
  for (const c of running) {
    const info = await get(BOB, `/v2/new-live/live-info?id=${c.id}`);
    if (info.json.status === 0 && info.json.data.course_type === 'R') kinds.push(c.id);
  }
  assert.ok(kinds.length > 0, `running rooms: ${running.map((c) => c.id)}`);
  const id = kinds[0];
  const seen = await get(ALICE, `/v2/new-live/live-info?id=${id}`);
  assert.equal(seen.json.status, 0);
  assert.ok(!seen.json.data.normal_user.includes(ALICE), 'a student is no moderator');
  const lists = [...(await get(ALICE, '/v2/new-live/list?per-page=1000')).json,
    ...(await get(ALICE, '/v2/new-live/get-open-live?per-page=1000')).json.data];
  assert.ok(lists.some((c) => c.id === id && c.living_status === 1), 'alice sees it running');
});
