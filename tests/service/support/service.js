'use strict';
// What the stand-in service's contract tests share: a service of their own
// on a free port (with or without the test hooks), plain HTTP requests, a
// demo account's session, Base64 text, and chat and channel sockets that
// collect their events.
const { spawn } = require('node:child_process');
const http = require('node:http');
const path = require('node:path');

const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../../..');
const { io } = require(path.join(root, 'service/node_modules/socket.io-client'));

// options: env (more environment variables), args (more arguments).
function startService(hooks, options = {}) {
  return new Promise((resolve, reject) => {
    const env = Object.assign({}, process.env, { LC_SERVICE_TEST_HOOKS: hooks ? '1' : '0' }, options.env || {});
    const args = [path.join(root, 'service/server.js'), '--port', '0'].concat(options.args || []);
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

async function until(done, ms = 3000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (done()) return true;
    await new Promise((r) => setTimeout(r, 20));
  }
  return done();
}

module.exports = { startService, request, session, form, unbase64, member, channel, until };
