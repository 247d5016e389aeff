'use strict';
// Members of a live room for the chat tests, driven over HTTP: each joins
// the stand-in's "chat" namespace as a demo account (the test hooks' "uid"
// cookie), logs in and records every event it receives.
//
//   node chat_peer.js <service port> <room id> <uid> [<uid> ...]
//
// Prints "listening <port>" once every member is in the room. That port
// takes (JSON bodies):
//   POST /emit {uid, event, args, ack}  emits; with ack the answer is the reply
//   GET  /events?uid=N                  [{event, args}] received so far
//   GET  /leave?uid=N, /join?uid=N
// Ends when its standard input closes.
const http = require('http');
const path = require('path');
const { io } = require(path.join(__dirname, '..', '..', '..', 'service', 'node_modules', 'socket.io-client'));

const [servicePort, roomId, ...uids] = process.argv.slice(2);
const members = new Map();
const received = new Map();

function join(uid) {
  return new Promise((resolve, reject) => {
    const socket = io(`http://127.0.0.1:${servicePort}/chat`, {
      transports: ['websocket'],
      query: { room_id: roomId },
      extraHeaders: { cookie: `uid=${uid}` },
      reconnection: false,
    });
    if (!received.has(uid)) received.set(uid, []);
    const timer = setTimeout(() => reject(new Error(`member ${uid} did not log in`)), 10000);
    socket.onAny((event, ...args) => {
      received.get(uid).push({ event, args: args.filter((a) => typeof a !== 'function') });
    });
    socket.on('connect', () => socket.emit('login'));
    socket.once('logined', () => {
      clearTimeout(timer);
      members.set(uid, socket);
      resolve();
    });
    socket.on('connect_error', (e) => reject(e));
  });
}

function reply(res, status, obj) {
  const body = Buffer.from(JSON.stringify(obj));
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
  res.end(body);
}

async function main() {
  for (const uid of uids) await join(uid);
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const uid = url.searchParams.get('uid');
      try {
        if (url.pathname === '/emit') {
          const r = JSON.parse(Buffer.concat(chunks).toString('utf8') || '{}');
          const socket = members.get(String(r.uid));
          if (!socket) return reply(res, 404, { error: 'no member' });
          const args = Array.isArray(r.args) ? r.args : [];
          if (!r.ack) {
            socket.emit(r.event, ...args);
            return reply(res, 200, { ok: true });
          }
          const answer = await socket.timeout(5000).emitWithAck(r.event, ...args).catch((e) => ({ error: String(e) }));
          return reply(res, 200, { answer: answer === undefined ? null : answer });
        }
        if (url.pathname === '/events') return reply(res, 200, received.get(uid) || []);
        if (url.pathname === '/leave') {
          const socket = members.get(uid);
          members.delete(uid);
          if (socket) socket.disconnect();
          return reply(res, 200, { ok: !!socket });
        }
        if (url.pathname === '/join') {
          await join(uid);
          return reply(res, 200, { ok: true });
        }
        return reply(res, 404, { error: 'unknown' });
      } catch (e) {
        return reply(res, 500, { error: String(e) });
      }
    });
  });
  server.listen(0, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
}

process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
main().catch((e) => {
  process.stderr.write(`${e && e.stack}\n`);
  process.exit(1);
});
