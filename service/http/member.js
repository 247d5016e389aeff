'use strict';
// Session and member rows of the HTTP API:
//   POST /v2/session            (row 0)  Set-Cookie carries the session token;
//                                        the body is the user object
//   GET  /v2/member/update-online (row 1)
//   GET  /v2/member/view?id=N   (row 17) the user object of user N
// The user replies have no envelope: the root is the user object with the
// keys id, role, gender, name, live_user_nickname, username, avatar,
// qcloudSign, invite_user_id, register_dt and live_user_signature. An
// unknown user gives an empty object.
const crypto = require('crypto');
const hooks = require('./lib/testhooks');

const USER_KEYS = ['id', 'role', 'gender', 'name', 'live_user_nickname', 'username', 'avatar',
  'qcloudSign', 'invite_user_id', 'register_dt', 'live_user_signature'];

function userReply(req, user) {
  const out = {};
  for (const k of USER_KEYS) if (user[k] !== undefined) out[k] = user[k];
  out.avatar = hooks.absolute(req, out.avatar);
  return out;
}

function findUser(data, params) {
  const users = Array.isArray(data.users) ? data.users : [];
  const uid = params.get('uid') || params.get('id');
  const name = params.get('username');
  if (uid) return users.find((u) => String(u.id) === String(uid)) || null;
  if (name) return users.find((u) => u.username === name) || null;
  return users[0] || null;
}

function register(ctx) {
  hooks.install(ctx);
  // Tokens handed out by the session row, shared with other parts of the
  // stand-in that want to know who a cookie belongs to.
  ctx.sessions = ctx.sessions || new Map();

  ctx.route('POST', '/v2/session', hooks.withFaults(ctx, (req, res, body, url) => {
    const form = new URLSearchParams(body.toString('utf8'));
    for (const [k, v] of url.searchParams) if (!form.has(k)) form.set(k, v);
    const user = findUser(ctx.data, form);
    if (!user) {
      ctx.json(res, 200, {});
      return;
    }
    const token = crypto.randomBytes(16).toString('hex');
    ctx.sessions.set(token, user.id);
    ctx.json(res, 200, userReply(req, user), {
      'Set-Cookie': `__ynkn__=${token}; Path=/; HttpOnly`,
    });
  }));

  ctx.route('GET', '/v2/member/update-online', hooks.withFaults(ctx, (req, res) => {
    ctx.ok(res, {});
  }));

  ctx.route('GET', '/v2/member/view', hooks.withFaults(ctx, (req, res, body, url) => {
    const id = url.searchParams.get('id');
    const user = id ? findUser(ctx.data, new URLSearchParams({ id })) : null;
    ctx.json(res, 200, user ? userReply(req, user) : {});
  }));
}

module.exports = { register };
