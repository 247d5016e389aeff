'use strict';
// Test-only events, present only when LC_SERVICE_TEST_HOOKS=1. They let the
// socket.io client's tests see what the server received and make the server
// misbehave on purpose. Never enabled by the run command.
//
//   "test:handshake" (ack)           -> ack({nsp, query, headers, protocol})
//   "test:echo" (...args, ack)       -> ack(...args)
//   "test:push" ({event, args, count}, ack?) -> `count` times emit(event, ...args), then ack(count)
//   "test:ask" ({event, args})       -> emit(event, ...args, cb); the client's
//                                       answer comes back as "test:answer" (...answer)
//   "test:drop"                      -> the server closes the whole connection
//   "test:kick" (all)                -> socket.disconnect(all): the server ends this
//                                       namespace (all false) or every namespace
//                                       and the connection (otherwise)
//   "test:mute"                      -> the server stops its heartbeat: no more
//                                       pings (protocol 4) or pongs (protocol 3)
//   "test:hold" ({ms, every}, ack?)  -> acks, then reads nothing more of this
//                                       connection for `ms` while it pushes "tick"
//                                       to it every `every` ms: a busy server that
//                                       writes to a client and has not yet read
//                                       what the client sent
//   "test:mark" (value)              -> keeps the value, in the order they are read
//   "test:marks" (ack)               -> ack([values kept]); "test:marks:clear" forgets them

function mute(conn) {
  clearTimeout(conn.pingIntervalTimer);
  clearTimeout(conn.pingTimeoutTimer);
  conn.pingTimeoutTimer = null;
  conn.schedulePing = () => {};
  conn.resetPingTimeout = () => {};
  const send = conn.sendPacket.bind(conn);
  conn.sendPacket = (type, ...rest) => (type === 'pong' ? undefined : send(type, ...rest));
}

const marks = [];

// Holds back the reading of the connection's TCP socket (the WebSocket
// library's own) while writing to it.
function hold(socket, ms, every) {
  const raw = socket.conn.transport && socket.conn.transport.socket && socket.conn.transport.socket._socket;
  if (!raw) return;
  raw.pause();
  const ticks = setInterval(() => socket.emit('tick'), every);
  setTimeout(() => {
    clearInterval(ticks);
    raw.resume();
  }, ms);
}

function hook(socket) {
  socket.on('test:handshake', (ack) => {
    if (typeof ack !== 'function') return;
    const h = socket.handshake.headers;
    ack({
      nsp: socket.nsp.name,
      query: socket.handshake.query,
      headers: { 'user-agent': h['user-agent'] || null, cookie: h.cookie || null },
      protocol: socket.conn.protocol,
    });
  });
  socket.on('test:echo', (...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    if (ack) ack(...args);
  });
  socket.on('test:push', (req, ack) => {
    const r = req && typeof req === 'object' ? req : {};
    const count = Math.max(0, Math.min(Number(r.count) || 1, 1000000));
    const args = Array.isArray(r.args) ? r.args : [];
    for (let i = 0; i < count; i++) socket.emit(String(r.event || 'push'), ...args);
    if (typeof ack === 'function') ack(count);
  });
  socket.on('test:ask', (req) => {
    const r = req && typeof req === 'object' ? req : {};
    const args = Array.isArray(r.args) ? r.args : [];
    socket.emit(String(r.event || 'ask'), ...args, (...answer) => socket.emit('test:answer', ...answer));
  });
  socket.on('test:drop', () => socket.conn.close());
  socket.on('test:kick', (all) => socket.disconnect(all !== false));
  socket.on('test:mute', () => mute(socket.conn));
  socket.on('test:hold', (req, ack) => {
    const r = req && typeof req === 'object' ? req : {};
    const ms = Math.max(0, Math.min(Number(r.ms) || 0, 10000));
    const every = Math.max(1, Math.min(Number(r.every) || 10, 1000));
    if (typeof ack === 'function') ack(ms);
    hold(socket, ms, every);
  });
  socket.on('test:mark', (value) => marks.push(value));
  socket.on('test:marks', (ack) => {
    if (typeof ack === 'function') ack(marks.slice());
  });
  socket.on('test:marks:clear', () => {
    marks.length = 0;
  });
}

function register(ctx) {
  if (process.env.LC_SERVICE_TEST_HOOKS !== '1') return;
  for (const name of ['/', '/chat', '/message']) ctx.io.of(name).on('connection', hook);
}

module.exports = { register };
