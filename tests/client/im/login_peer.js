'use strict';
// A socket.io peer whose "login" answers as the account name asks, for the
// channel's tests of malformed sign-in replies. Same contract as the
// stand-in service: prints "listening <port>", ends when stdin closes.
const http = require('http');
const path = require('path');
const root = process.env.LC_SOURCE_DIR || path.resolve(__dirname, '../../..');
const { Server } = require(path.join(root, 'service/node_modules/socket.io'));

const replies = {
  ok: () => [{ status: 0, messages: '', data: { id: 7, username: 'ok', nick: '七', gender: 'F', registerDate: 86400 } }],
  status0text: () => [{ status: '0', data: { id: 8 } }],
  nostatus: () => [{ data: { id: 9 } }],
  status3: () => [{ status: '3', messages: '账号被冻结' }],
  empty: () => [],
  null: () => [null],
  nodata: () => [{ status: 0 }],
  zeroid: () => [{ status: 0, data: { id: 0 } }],
  arraydata: () => [{ status: 0, data: [1, 2] }],
  // Statuses beyond an int: one whose low 32 bits are near the int's end,
  // one whose low 32 bits are 0, one beyond the int the other way.
  hugestatus: () => [{ status: -10737418247, messages: '拒绝' }],
  wrapstatus: () => [{ status: 4294967296, data: { id: 10 } }],
  maxstatus: () => [{ status: 2147483647 }],
  negstatus: () => [{ status: -3 }],
};

const server = http.createServer();
const io = new Server(server);
io.on('connection', (socket) => {
  socket.on('login', (req, ack) => {
    const make = replies[req && req.username] || replies.empty;
    ack(...make());
  });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
