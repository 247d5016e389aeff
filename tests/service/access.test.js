'use strict';
// Who may have what: an upload only through the address its upload handed
// out (no counting through them), the picture routes of the tests only with
// the test hooks, the stream-address row only to the teaching side, a
// rating of at most 200 characters, and the chat's "identity" from the
// sender's role in the room, never from the payload.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { request, session, form, member, unbase64, until, plainAndHooked } = require('./support/service');

const { plain, hooked } = plainAndHooked();

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' +
  '1f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a40000000049454e44ae426082', 'hex');

function upload(port, cookie, bytes) {
  const body = Buffer.concat([
    Buffer.from('--b\r\nContent-Disposition: form-data; name="file"; filename="a.png"\r\n\r\n'), bytes,
    Buffer.from('\r\n--b--\r\n')]);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: '/live/course/upload', method: 'POST', headers: {
      'Content-Type': 'multipart/form-data; boundary=b', 'Content-Length': body.length, Cookie: cookie } }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve(JSON.parse(text)));
    });
    req.on('error', reject);
    req.end(body);
  });
}

function bytesOf(port, p) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: p }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

test('an upload is reached only through the address its upload handed out', async () => {
  const port = hooked.port;
  const alice = await session(port, 10001);
  const first = await upload(port, alice.cookie, PNG);
  const second = await upload(port, alice.cookie, PNG);
  for (const u of [first, second]) assert.match(u.origin, /\/upload\/[0-9a-f]{32}\/a\.png$/);
  assert.notEqual(first.origin, second.origin);
  const got = await bytesOf(port, new URL(first.origin).pathname);
  assert.equal(got.status, 200);
  assert.deepEqual(got.body, PNG);
  // Counting through the uploads finds nothing.
  for (const guess of ['/upload/0/a.png', '/upload/1/a.png', `/upload/${'0'.repeat(32)}/a.png`]) {
    assert.equal((await bytesOf(port, guess)).status, 404, guess);
  }
});

test('the test pictures answer only with the test hooks; the seeded ones always', async () => {
  const cases = [
    // path, status without hooks, status with hooks
    ['/img/garbage/x.png', 404, 200],
    ['/img/big/x.png?bytes=1000000', 404, 200],
    ['/img/pic/anything.png', 404, 200],
    ['/img/pic/course-3021.png', 200, 200],
    ['/img/pic/ad-1.png', 200, 200],
    ['/img/pic/channel-501.png', 200, 200],
  ];
  for (const [p, withoutHooks, withHooks] of cases) {
    assert.equal((await bytesOf(plain.port, p)).status, withoutHooks, `plain ${p}`);
    assert.equal((await bytesOf(hooked.port, p)).status, withHooks, `hooked ${p}`);
  }
  // Without the hooks a seeded picture has its one size, whatever is asked.
  const big = await bytesOf(plain.port, '/img/pic/course-3021.png?w=2048&h=2048&fmt=bmp');
  assert.equal(big.body.readUInt32BE(16), 16);
  assert.equal(big.body.subarray(1, 4).toString('latin1'), 'PNG');
});

test('the stream-address row answers the teaching side only', async () => {
  const cases = [
    // user, query, answer
    [10002, '', 'true'],          // the teacher
    [10005, '', 'true'],          // an assistant of course 3021
    [10005, '?id=3021', 'true'],
    [10005, '?id=3022', 403],     // ... a student of course 3022
    [10001, '', 403],             // a student
    [10001, '?id=3021', 403],
    [10004, '', 403],             // nobody's teacher
  ];
  for (const [uid, query, answer] of cases) {
    const s = await session(hooked.port, uid);
    const r = await request(hooked.port, 'GET', `/v2/live/set-course-rtmp${query}`, { cookie: s.cookie });
    if (answer === 'true') assert.deepEqual([r.status, r.text], [200, 'true'], `${uid}${query}`);
    else assert.equal(r.status, answer, `${uid}${query}`);
  }
});

test('a rating takes at most 200 characters, however they are encoded', async () => {
  const alice = await session(hooked.port, 10001);
  const cases = [
    ['a'.repeat(200), 0],
    ['a'.repeat(201), 1],
    ['好'.repeat(200), 0],
    ['😀'.repeat(200), 0],
    ['😀'.repeat(201), 1],
  ];
  for (const [review, status] of cases) {
    const r = await form(hooked.port, '/v2/new-live/review', alice.cookie,
      `id=3021&form_uid=10001&teacher_uid=10002&score=4&source=1&review=${encodeURIComponent(review)}`);
    assert.equal(r.json.status, status, `${[...review].length} x ${review[0]}`);
    if (status) assert.equal(unbase64(r.json.info), '评价太长');
  }
});

test('the chat relays each sender\'s role in the room as "identity", not the payload\'s', async () => {
  const people = [[10001, 'student'], [10002, 'teacher'], [10005, 'assistant']];
  const sockets = [];
  try {
    for (const [uid] of people) sockets.push(await member(hooked.port, (await session(hooked.port, uid)).cookie, '3021'));
    const listener = sockets[0];
    for (const [i, [uid]] of people.entries()) {
      sockets[i].emit('send message', { message: `from ${uid}`, identity: 'teacher' });
      sockets[i].emit('send message', { message: `bare ${uid}` });
    }
    const texts = () => listener.events.filter((e) => e.event === 'message').map((e) => e.args[0][0].content);
    assert.ok(await until(() => texts().length >= 6), JSON.stringify(texts()));
    for (const [uid, role] of people) {
      for (const c of texts().filter((t) => String(t.id) === String(uid))) assert.equal(c.identity, role, c.message);
    }
  } finally {
    for (const s of sockets) s.close();
  }
});
