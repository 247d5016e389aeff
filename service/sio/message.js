'use strict';
// The message server's socket.io side: namespace "message", the global
// channel of popups ("message") and treasure notices ("global_message"). The
// client only listens; ctx.pushGlobal(event, payload) lets the other parts of
// the service send to every connected client.

function register(ctx) {
  const nsp = ctx.io.of('/message');
  ctx.pushGlobal = (event, payload) => nsp.emit(event, payload);

  nsp.on('connection', (socket) => {
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';
    socket.data.cookie = socket.handshake.headers.cookie || '';
  });
}

module.exports = { register };
