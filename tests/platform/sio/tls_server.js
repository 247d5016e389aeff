'use strict';
// A socket.io server over TLS for the client's certificate tests:
//   node tls_server.js <cert.pem> <key.pem>
// Prints "listening <port>"; ends when its standard input closes.
const fs = require('fs');
const https = require('https');
const path = require('path');
const { Server } = require(path.join(__dirname, '..', '..', '..', 'service', 'node_modules', 'socket.io'));

const [cert, key] = process.argv.slice(2);
const server = https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) });
const io = new Server(server, { allowEIO3: true });
io.on('connection', (socket) => {
  socket.on('test:echo', (...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    if (ack) ack(...args);
  });
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
