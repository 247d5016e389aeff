'use strict';
// The live window's web pages on the stand-in: the public share page, the
// teacher's statistics, and the courseware list only for an attendee's test
// session, with hostile names escaped and the test hook only where hooks are
// on.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { request, session, plainAndHooked } = require('./support/service');

const { plain, hooked } = plainAndHooked();

test('the share page is public and shows the course name escaped', async () => {
  const set = await request(hooked.port, 'POST', '/_test/live/room',
    { body: JSON.stringify({ courseId: 3021, set: { name: '<img src=x onerror=alert(1)>&' } }), json: true });
  assert.equal(set.status, 200);
  const r = await request(hooked.port, 'GET', '/live/course/view?id=3021');
  assert.equal(r.status, 200);
  assert.match(r.text, /&lt;img src=x onerror=alert\(1\)&gt;&amp;/);
  assert.doesNotMatch(r.text, /<img/);
  assert.equal((await request(hooked.port, 'GET', '/live/course/view?id=999999')).status, 404);
});

test('teacher statistics: the course teacher or assistant only', async () => {
  assert.equal((await request(plain.port, 'GET', '/live/course/teacher-count-client-data?id=3021')).status, 401);
  const cases = [[10002, 200], [10005, 200], [10001, 403], [10004, 403]];
  for (const [uid, status] of cases) {
    const s = await session(hooked.port, uid);
    const r = await request(hooked.port, 'GET', '/live/course/teacher-count-client-data?id=3021', { cookie: s.cookie });
    assert.equal(r.status, status, `user ${uid}`);
  }
});

test('courseware: list and files only to an attendee test session, links through clickDownload', async () => {
  const page = '/live/course/pc-down-courseware?course_id=3021';
  assert.equal((await request(hooked.port, 'GET', page)).status, 401);
  const alice = await session(hooked.port, 10001);
  // The production cookie name is not this service's.
  assert.equal((await request(hooked.port, 'GET', page, { cookie: `__ynk__=${alice.token}` })).status, 401);
  const outsider = await session(hooked.port, 10004);
  assert.equal((await request(hooked.port, 'GET', page, { cookie: outsider.cookie })).status, 401);
  const ok = await request(hooked.port, 'GET', page, { cookie: alice.cookie });
  assert.equal(ok.status, 200);
  const links = [...ok.text.matchAll(/data-url="([^"]+)"/g)].map((m) => m[1]);
  assert.ok(links.length >= 1);
  for (const link of links) assert.match(link, new RegExp(`^http://127\\.0\\.0\\.1:${hooked.port}/live/course/courseware-file/3021/\\d+$`));
  assert.match(ok.text, /myGUIObject\.clickDownload/);
  // The files go to the same sessions as the list: an attendee's only.
  const file = new URL(links[0]).pathname;
  for (const [who, cookie, status] of [['nobody', undefined, 401], ['an outsider', outsider.cookie, 403],
    ['an attendee', alice.cookie, 200]]) {
    assert.equal((await request(hooked.port, 'GET', file, { cookie })).status, status, who);
  }
  // Hostile names are escaped; the hook is not there without hooks.
  const hook = { courseId: 3021, files: ['<script>x()</script>', '%1%2%3'] };
  assert.equal((await request(hooked.port, 'POST', '/_test/live/courseware', { body: JSON.stringify(hook), json: true })).status, 200);
  const hostile = await request(hooked.port, 'GET', page, { cookie: alice.cookie });
  assert.match(hostile.text, /&lt;script&gt;x\(\)&lt;\/script&gt;/);
  assert.doesNotMatch(hostile.text, /<script>/);
  assert.equal((await request(plain.port, 'POST', '/_test/live/courseware', { body: JSON.stringify(hook), json: true })).status, 404);
});
