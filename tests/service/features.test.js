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

function startService(hooks) {
  return new Promise((resolve, reject) => {
    const env = Object.assign({}, process.env, { LC_SERVICE_TEST_HOOKS: hooks ? '1' : '0' });
    const child = spawn(process.execPath, [path.join(root, 'service/server.js'), '--port', '0'], { env });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening (\d+)/.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`service ended with ${code}`)));
  });
}

function request(port, method, p, { cookie, body, json } = {}) {
  return new Promise((resolve, reject) => {
    const headers = {};
    if (cookie) headers.cookie = cookie;
    if (body) headers['content-type'] = json ? 'application/json' : 'application/x-www-form-urlencoded';
    const req = http.request({ host: '127.0.0.1', port, method, path: p, headers }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => { text += c; });
      res.on('end', () => {
        let parsed = null;
        try { parsed = JSON.parse(text); } catch (e) { parsed = null; }
        resolve({ status: res.statusCode, headers: res.headers, json: parsed, text });
      });
    });
    req.on('error', reject);
    if (body) req.write(body);
    req.end();
  });
}

// A session of a demo account (by uid: the hooked service only).
async function session(port, uid) {
  const r = await request(port, 'POST', '/v2/session', { body: `uid=${uid}` });
  const m = /__ynkn__=([0-9a-f]+)/.exec(String(r.headers['set-cookie'] || ''));
  return m ? { cookie: `__ynkn__=${m[1]}`, token: m[1] } : null;
}

function form(port, p, cookie, body) {
  return request(port, 'POST', p, { cookie, body });
}

function unbase64(text) {
  return Buffer.from(String(text), 'base64').toString('utf8');
}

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
  const info = await form(svc.port, '/v2/new-live/review', undefined, 'live_course_id=3021&score=5');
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

test('flowers, score, reviews and notices follow their rules', async () => {
  const carol = await session(svc.port, 10003);
  const bob = await session(svc.port, 10002);
  const first = await form(svc.port, '/v2/new-live/send-flowers', carol.cookie, 'live_course_id=3021');
  assert.equal(first.json.result, 1);
  const again = await form(svc.port, '/v2/new-live/send-flowers', carol.cookie, 'live_course_id=3021');
  assert.equal(again.json.result, 0);
  assert.ok(again.json.time > 0);
  const total = await form(svc.port, '/v2/new-live/get-teacher-flowers', carol.cookie, 'teacher_id=10002');
  assert.equal(total.json.info, first.json.flowers);

  const short = await form(svc.port, '/v2/exp/live-exchange', carol.cookie, 'gift_type=1&count=1');
  assert.deepEqual([short.json.status, short.json.message], [3, '积分不足']);

  assert.equal(unbase64((await form(svc.port, '/v2/new-live/review', carol.cookie, 'live_course_id=3021&score=6')).json.info), '评分应为1到5');
  assert.equal((await form(svc.port, '/v2/new-live/review', carol.cookie, 'live_course_id=3021&score=4')).json.status, 0);
  assert.equal((await form(svc.port, '/v2/new-live/review', carol.cookie, 'live_course_id=3021&score=4')).json.status, 1);

  const refused = await form(svc.port, '/v2/new-live/live-notice', carol.cookie, 'live_course_id=3021&notice=YQ==');
  assert.equal(refused.json.status, 1);
  const set = await form(svc.port, '/v2/new-live/live-notice', bob.cookie, 'live_course_id=3021&notice=YQ==');
  assert.deepEqual(set.json.data, [{ notice: 'YQ==' }]);
  const read = await form(svc.port, '/v2/new-live/live-notice', carol.cookie, 'live_course_id=3021');
  assert.deepEqual(read.json.data, [{ notice: 'YQ==' }]);

  assert.equal((await request(svc.port, 'GET', '/v2/live/set-course-rtmp', { cookie: bob.cookie })).text, 'true');
  const png = await request(svc.port, 'GET', '/v2/order/reward-qrcode', { cookie: bob.cookie });
  assert.equal(png.headers['content-type'], 'image/png');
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
