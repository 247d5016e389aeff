'use strict';
// The anchor of bench_im: the npm socket.io-client doing what an im_peer
// does, against the same stand-in service.
//   node node_peer.js <url> recv <user> <password>
//   node node_peer.js <url> send <user> <password> <dest> <count> <window>
// Prints "ready", then per received text "recv <ns> <text>" (ns of
// process.hrtime, CLOCK_MONOTONIC like im_peer's), and for a sender
// "bench-done <count> <failed> <first ns> <last ns>".
const path = require('path');
const { io } = require(path.join(__dirname, '..', '..', 'service', 'node_modules', 'socket.io-client'));

const [url, role, user, password, destText, countText, windowText] = process.argv.slice(2);
const now = () => process.hrtime.bigint().toString();
const socket = io(url, { transports: ['websocket'], reconnection: false, extraHeaders: { 'user-agent': 'anchor' } });

function fetch(sid, cursor, newest) {
  socket.emit('getMessages', { destId: sid, size: 20, currentMessageId: cursor, type: 'P', confirm: true }, (ack) => {
    const data = (ack && Array.isArray(ack.data)) ? ack.data : [];
    if (!data.length) return;
    // As the client: each message once, and a page already overtaken asks
    // for nothing more; what was handed on is confirmed as stored (the
    // client confirms once its write-back has stored it).
    const lastId = data[data.length - 1].id;
    const advanced = lastId > newest.id;
    let handed = false;
    for (const m of data) {
      if (m.id <= newest.id) continue;
      newest.id = m.id;
      handed = true;
      process.stdout.write(`recv ${now()} ${m.content.text}\n`);
    }
    if (data.length >= 20 && advanced) fetch(sid, lastId, newest);
    if (handed) socket.emit('confirmMessages', { destId: sid, type: 'P', messageId: newest.id }, () => {});
  });
}

socket.on('connect', () => {
  socket.emit('login', { authType: 'basic', username: user, password, force: true }, (ack) => {
    if (!ack || ack.status !== 0) {
      console.error('login refused');
      process.exit(1);
    }
    process.stdout.write('ready\n');
    if (role === 'recv') {
      const newest = { id: 0 };
      socket.on('message', (m) => fetch(m.sid, 0, newest));
      return;
    }
    const dest = Number(destText);
    const count = Number(countText);
    const windowSize = Number(windowText);
    let sent = 0;
    let done = 0;
    let failed = 0;
    const first = now();
    const sendOne = () => {
      const n = sent++;
      socket.emit('sendMessage', { type: 'T', session: { id: dest, type: 'P' }, content: { text: `b:${n}:${now()}` } }, (r) => {
        if (!r || r.status !== 0) failed++;
        done++;
        if (sent < count) sendOne();
        if (done === count) {
          process.stdout.write(`bench-done ${count} ${failed} ${first} ${now()}\n`);
          socket.close();
          process.exit(0);
        }
      });
    };
    while (sent < count && sent < windowSize) sendOne();
  });
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
