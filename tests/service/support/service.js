'use strict';
// What the stand-in service's contract tests share: a service of their own
// on a free port (with or without the test hooks, with a seed of their own),
// the services of a whole test file, plain HTTP requests, a demo account's
// session, Base64 text, chat and channel sockets that collect their events,
// and the IM server's sockets and sign-in.
const { before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

// options: env (more environment variables), args (more arguments), seed
// (the world it starts with, in place of the demo's).
function startService(hooks, options = {}) {
  return new Promise((resolve, reject) => {
    const env = Object.assign({}, process.env, { LC_SERVICE_TEST_HOOKS: hooks ? '1' : '0' }, options.env || {});
    const args = [path.join(root, 'service/server.js'), '--port', '0'].concat(options.args || []);
    if (options.seed) {
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'seed-')), 'seed.json');
      fs.writeFileSync(file, JSON.stringify(options.seed));
      args.push('--seed', file);
    }
    const child = spawn(process.execPath, args, { env });
    let out = '';
    // What the service logs is kept (its last 64 KB), so that a full pipe
    // never stops it.
    child.log = '';
    child.stderr.on('data', (d) => { child.log = (child.log + d).slice(-65536); });
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening (\d+)/.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`service ended with ${code}`)));
  });
}

// A body goes as a form, as JSON with `json`, or as the content `type` given.
function request(port, method, p, { cookie, body, json, type } = {}) {
  return new Promise((resolve, reject) => {
    const headers = {};
    if (cookie) headers.cookie = cookie;
    if (body) headers['content-type'] = type || (json ? 'application/json' : 'application/x-www-form-urlencoded');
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

// A signed-in member of the room's chat, logged in and collecting events.
function member(port, cookie, room) {
  return new Promise((resolve, reject) => {
    const s = io(`http://127.0.0.1:${port}/chat`, {
      transports: ['websocket'], extraHeaders: { cookie }, query: { room_id: room }, reconnection: false,
    });
    s.events = [];
    s.onAny((event, ...args) => s.events.push({ event, args }));
    s.on('connect', () => {
      s.emit('login');
      s.once('logined', () => resolve(s));
    });
    s.on('connect_error', reject);
  });
}

function channel(port, cookie) {
  return new Promise((resolve, reject) => {
    const s = io(`http://127.0.0.1:${port}/message`, { transports: ['websocket'], extraHeaders: { cookie }, reconnection: false });
    s.events = [];
    s.onAny((event, ...args) => s.events.push({ event, args }));
    s.on('connect', () => resolve(s));
    s.on('connect_error', reject);
  });
}

// The events of one name a chat or channel socket collected.
const of = (s, event) => s.events.filter((e) => e.event === event);

// A socket of the IM server, once connected.
function imSocket(port) {
  return new Promise((resolve) => {
    const s = io(`http://127.0.0.1:${port}`, { transports: ['websocket'], reconnection: false });
    s.on('connect', () => resolve(s));
  });
}

// Sends an event and resolves to its acknowledgement.
function ask(socket, event, ...args) {
  return new Promise((resolve) => socket.emit(event, ...args, resolve));
}

// The IM "login" with a password; resolves to its acknowledgement.
function imLogin(socket, username, password, force = true) {
  return ask(socket, 'login', { authType: 'basic', username, password, force });
}

// A socket of the IM server signed in with a password; a refusal fails the
// test. Resolves to the socket and the acknowledgement.
async function imSignedIn(port, username, password) {
  const socket = await imSocket(port);
  const ack = await imLogin(socket, username, password);
  assert.equal(ack.status, 0, username);
  return { socket, ack };
}

// For a whole test file: the hooked service and a session of each of `uids`,
// made before its tests; after them the sockets left in `sockets` are closed
// and the service stops. `svc` holds child and port once the tests run.
function hookedService(uids = []) {
  const svc = {};
  const cookies = {};
  const sockets = [];
  before(async () => {
    Object.assign(svc, await startService(true));
    for (const uid of uids) cookies[uid] = (await session(svc.port, uid)).cookie;
  });
  after(() => {
    for (const s of sockets) s.close();
    svc.child.kill();
  });
  return { svc, cookies, sockets };
}

// The room `room` of a hookedService() afresh: its chat reset, the sockets
// in `sockets` closed, and a member of each of `uids` (by uid) in their place.
async function freshRoom({ svc, cookies, sockets }, uids, room) {
  await request(svc.port, 'POST', '/_test/chat/reset');
  for (const s of sockets) s.close();
  sockets.length = 0;
  const people = {};
  for (const uid of uids) {
    people[uid] = await member(svc.port, cookies[uid], room);
    sockets.push(people[uid]);
  }
  return people;
}

// The seeded live room 3021 and its people: teacher Bob, assistant Erin,
// students Alice and Carol.
const ROOM_3021 = { BOB: 10002, ERIN: 10005, ALICE: 10001, CAROL: 10003 };

// For a whole test file: the hooked service with the seeded room 3021;
// room() gives it afresh with a member of each of its people (by uid).
function seededRoom() {
  const uids = Object.values(ROOM_3021);
  const fixture = hookedService(uids);
  return Object.assign(fixture, { room: () => freshRoom(fixture, uids, '3021') });
}

// For a whole test file: a service as the run command starts it (`plain`, no
// test hooks) and one as the test fixtures do (`hooked`), started before its
// tests and stopped after them, the sockets left in `sockets` closed first.
function plainAndHooked() {
  const plain = {};
  const hooked = {};
  const sockets = [];
  before(async () => {
    Object.assign(plain, await startService(false));
    Object.assign(hooked, await startService(true));
  });
  after(() => {
    for (const s of sockets) s.close();
    plain.child.kill();
    hooked.child.kill();
  });
  return { plain, hooked, sockets };
}

async function until(done, ms = 3000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (done()) return true;
    await new Promise((r) => setTimeout(r, 20));
  }
  return done();
}

module.exports = {
  startService, request, session, form, unbase64, member, channel, until, of, imSocket, ask, imLogin,
  imSignedIn, hookedService, freshRoom, ROOM_3021, seededRoom, plainAndHooked,
};
