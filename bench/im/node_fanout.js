'use strict';
// The anchor of bench_im_fanout: npm socket.io-client connections doing what
// the client's channel does with a troop message, against the same service.
//   node node_fanout.js <url> recv <password> <user,user,...>
//   node node_fanout.js <url> send <password> <user> <troop id> <count> <window>
// A receiver prints "ready <n>" once its connections are signed in, then per
// troop text "recv <ns> <text>" (ns of process.hrtime: CLOCK_MONOTONIC, as the
// C++ side's). The sender sends "f:<n>:<ns>" texts and prints
// "sent <count> <failed>".
const path = require('path');
const { io } = require(path.join(__dirname, '..', '..', 'service', 'node_modules', 'socket.io-client'));

const [url, role, password, users, troopText, countText, windowText] = process.argv.slice(2);
const now = () => process.hrtime.bigint().toString();
const out = [];
const flush = () => {
  if (out.length) process.stdout.write(out.splice(0).join(''));
};
setInterval(flush, 20);

function connect(user) {
  return new Promise((resolve, reject) => {
    const socket = io(url, { transports: ['websocket'], reconnection: false, extraHeaders: { 'user-agent': 'anchor' } });
    socket.on('connect', () => {
      socket.emit('login', { authType: 'basic', username: user, password, force: true }, (ack) => {
        if (!ack || ack.status !== 0) reject(new Error(`login of ${user} refused`));
        else resolve(socket);
      });
    });
  });
}

// As the channel: the undelivered page on each push, each message once, a
// full page asks for the next unless a crossing page overtook it; what was
// handed on is confirmed as stored, as the client confirms after storing.
function fetch(socket, troop, cursor, newest) {
  socket.emit('getMessages', { destId: troop, size: 20, currentMessageId: cursor, type: 'G', confirm: true }, (ack) => {
    const data = (ack && Array.isArray(ack.data)) ? ack.data : [];
    if (!data.length) return;
    const lastId = data[data.length - 1].id;
    const advanced = lastId > newest.id;
    let handed = false;
    for (const m of data) {
      if (m.id <= newest.id) continue;
      newest.id = m.id;
      handed = true;
      out.push(`recv ${now()} ${m.content.text}\n`);
    }
    if (data.length >= 20 && advanced) fetch(socket, troop, lastId, newest);
    if (handed) socket.emit('confirmMessages', { destId: troop, type: 'G', messageId: newest.id }, () => {});
  });
}

async function main() {
  if (role === 'recv') {
    const sockets = await Promise.all(users.split(',').map(connect));
    for (const socket of sockets) {
      const newest = { id: 0 };
      socket.on('gmessage', (m) => fetch(socket, m.sid, 0, newest));
    }
    out.push(`ready ${sockets.length}\n`);
    return;
  }
  const socket = await connect(users);
  const troop = Number(troopText);
  const count = Number(countText);
  const windowSize = Number(windowText);
  let sent = 0;
  let done = 0;
  let failed = 0;
  const sendOne = () => {
    const n = sent++;
    socket.emit('sendMessage', { type: 'T', session: { id: troop, type: 'G' }, content: { text: `f:${n}:${now()}` } }, (r) => {
      if (!r || r.status !== 0) failed++;
      done++;
      if (sent < count) sendOne();
      if (done === count) {
        out.push(`sent ${count} ${failed}\n`);
        flush();
      }
    });
  };
  while (sent < count && sent < windowSize) sendOne();
}

main().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
