'use strict';
// The IM server's socket.io side: the default namespace. A client signs in
// with "login" {authType, username, password, force} and gets the common
// acknowledgement shape {status, messages, data}. Later subsystems add the
// friend, message and troop events here.

function findAccount(ctx, username) {
  const users = Array.isArray(ctx.data.users) ? ctx.data.users : [];
  return users.find((u) => u && (u.username === username || u.name === username));
}

// A demo account without a "password" takes any non-empty one.
function passwordOk(user, password) {
  if (user.password === undefined) return password !== '';
  return String(user.password) === password;
}

// The demo accounts carry the HTTP API's keys; the IM server names them its own way.
function loginData(user) {
  return {
    id: user.id,
    name: user.name || '',
    username: user.username || '',
    nick: user.live_user_nickname || user.nick || '',
    avatar: user.avatar || '',
    sign: user.sign || '',
    signature: user.live_user_signature || user.signature || '',
    qcloudSign: user.qcloudSign || '',
    gender: user.gender || '',
    inviterId: user.invite_user_id || user.inviterId || 0,
    registerDate: user.register_dt || user.registerDate || 0,
    roles: user.roles || [],
    medals: user.medals || [],
  };
}

function register(ctx) {
  const nsp = ctx.io.of('/');
  // Signed-in IM sockets by user id, so a forced sign-in can find the older one.
  const online = new Map();
  ctx.imOnline = online;

  nsp.on('connection', (socket) => {
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';

    socket.on('login', (args, ack) => {
      if (typeof ack !== 'function') return;
      const req = args && typeof args === 'object' ? args : {};
      const user = findAccount(ctx, String(req.username || ''));
      if (!user || !passwordOk(user, String(req.password || ''))) {
        ack({ status: 1, messages: '用户名或密码错误', data: {} });
        return;
      }
      const older = online.get(user.id);
      if (older && older !== socket && older.connected) {
        if (!req.force) {
          ack({ status: 2, messages: '该账号已在别处登录', data: {} });
          return;
        }
        older.emit('logout', { reason: 'force' });
      }
      socket.data.userId = user.id;
      online.set(user.id, socket);
      ack({ status: 0, messages: '', data: loginData(user) });
    });

    socket.on('disconnect', () => {
      if (socket.data.userId !== undefined && online.get(socket.data.userId) === socket) {
        online.delete(socket.data.userId);
      }
    });
  });
}

module.exports = { register };
