'use strict';
// Members of a live room for the end-to-end test: each joins the stand-in's
// "chat" namespace as a demo account (the test hooks' "uid" cookie), logs
// in and stays until told to leave.
//
//   node chat_members.js <service port> <room id> <uid> [<uid> ...]
//
// Prints "listening <port>" once every member is in the room; that port
// takes GET /leave?uid=<id> and GET /join?uid=<id>. Ends when its standard
// input closes.
const http = require('http');
const path = require('path');
const { io } = require(path.join(__dirname, '..', '..', '..', 'service', 'node_modules', 'socket.io-client'));

const [servicePort, roomId, ...uids] = process.argv.slice(2);
const members = new Map();

function join(uid) {
  return new Promise((resolve, reject) => {
    const socket = io(`http://127.0.0.1:${servicePort}/chat`, {
      transports: ['websocket'],
      query: { room_id: roomId },
      extraHeaders: { cookie: `uid=${uid}` },
      reconnection: false,
    });
    const timer = setTimeout(() => reject(new Error(`member ${uid} did not log in`)), 10000);
    socket.on('connect', () => socket.emit('login'));
    socket.once('logined', () => {
      clearTimeout(timer);
      members.set(uid, socket);
      resolve();
    });
    socket.on('connect_error', (e) => reject(e));
  });
}

function leave(uid) {
  const socket = members.get(uid);
  if (!socket) return false;
  members.delete(uid);
  socket.disconnect();
  return true;
}

async function main() {
  for (const uid of uids) await join(uid);
  const control = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const uid = url.searchParams.get('uid') || '';
    let ok = false;
    try {
      if (url.pathname === '/leave') ok = leave(uid);
      else if (url.pathname === '/join') ok = (await join(uid), true);
    } catch (e) {
      ok = false;
    }
    res.writeHead(ok ? 200 : 400, { 'Content-Type': 'text/plain' });
    res.end(ok ? 'ok' : 'no');
  });
  control.listen(0, '127.0.0.1', () => process.stdout.write(`listening ${control.address().port}\n`));
}

process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
main().catch((e) => {
  process.stderr.write(`${e && e.message}\n`);
  process.exit(1);
});
