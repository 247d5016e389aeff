'use strict';
// The IM server's socket.io side: the default namespace. A client signs in
// with "login" {authType "basic", username, password, force} and gets the
// common acknowledgement shape {status, messages, data}: status 0 with the
// user and a new session token ("sign", also the HTTP session cookie), or
// status 1 "用户名或密码错误" for an unknown account, a wrong or an empty
// password alike. A forced sign-in pushes the account's other IM session out
// ("logout") and revokes its older tokens; an unforced one is refused while
// another session is online. Later subsystems add the friend, message and
// troop events here.
const accounts = require('../lib/accounts');
const usersig = require('../lib/usersig');

// The demo accounts carry the HTTP API's keys; the IM server names them its own way.
function loginData(socket, user, token) {
  const host = socket.handshake.headers.host || '127.0.0.1';
  const avatar = user.avatar || '';
  return {
    id: user.id,
    name: user.name || '',
    username: user.username || '',
    nick: user.live_user_nickname || '',
    avatar: avatar.startsWith('/') ? `http://${host}${avatar}` : avatar,
    sign: token,
    signature: user.live_user_signature || '',
    qcloudSign: usersig.makeUserSig(String(user.id)),
    gender: user.gender || '',
    role: user.role || '',
    inviterId: user.invite_user_id || 0,
    registerDate: user.register_dt || 0,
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
      if (req.authType !== undefined && req.authType !== 'basic') {
        ack({ status: 1, messages: '用户名或密码错误', data: {} });
        return;
      }
      const user = accounts.checkPassword(ctx, req.username, req.password);
      if (!user) {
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
      const token = accounts.issueToken(ctx, user.id, !!req.force);
      socket.data.userId = user.id;
      socket.data.token = token;
      online.set(user.id, socket);
      ack({ status: 0, messages: '', data: loginData(socket, user, token) });
    });

    socket.on('disconnect', () => {
      if (socket.data.userId !== undefined && online.get(socket.data.userId) === socket) {
        online.delete(socket.data.userId);
      }
    });
  });
}

module.exports = { register };
