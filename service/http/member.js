'use strict';
// Session and member rows of the HTTP API:
//   POST /v2/session              (row 0)  username and password (or, only
//                                          with the test hooks, uid alone);
//                                          Set-Cookie carries a new session
//                                          token, the body is the user object;
//                                          while failures slow the account or the
//                                          address down: HTTP 429 {status 429, message}
//   GET  /v2/member/update-online (row 1)
//   GET  /v2/member/real-name-status?id=N (row 2)
//                                          {status 200, message "", data {is_real_name}};
//                                          only N the session's own user (else status 403)
//   GET  /v2/member/view?id=N     (row 17) the user object of user N
// Rows 1, 2 and 17 carry the session cookie: a missing or unknown token is
// answered with HTTP 401.
// The user replies have no envelope: the root is the user object with the
// keys id, role, gender, name, live_user_nickname, username, avatar,
// qcloudSign, invite_user_id, register_dt and live_user_signature;
// qcloudSign is filled only in the caller's own record. An unknown user
// gives an empty object.
const accounts = require('../lib/accounts');
const usersig = require('../lib/usersig');
const hooks = require('./lib/testhooks');

const USER_KEYS = ['id', 'role', 'gender', 'name', 'live_user_nickname', 'username', 'avatar',
  'invite_user_id', 'register_dt', 'live_user_signature'];

function userReply(req, user, own) {
  const out = {};
  for (const k of USER_KEYS) if (user[k] !== undefined) out[k] = user[k];
  out.avatar = hooks.absolute(req, out.avatar);
  out.qcloudSign = own ? usersig.makeUserSig(String(user.id)) : '';
  return out;
}

// The refusal of a sign-in while the account or the address is slowed down.
const SLOWED = '登录尝试过于频繁，请稍后再试';

function unauthorized(ctx, res) {
  ctx.json(res, 401, { status: 401, message: '请先登录', data: {} });
}

// Wraps a cookie row: the handler gets the signed-in account.
function signedIn(ctx, handler) {
  return hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    if (!me) {
      unauthorized(ctx, res);
      return undefined;
    }
    return handler(req, res, body, url, me);
  });
}

function register(ctx) {
  hooks.install(ctx);

  ctx.route('POST', '/v2/session', hooks.withFaults(ctx, async (req, res, body, url) => {
    const form = new URLSearchParams(body.toString('utf8'));
    for (const [k, v] of url.searchParams) if (!form.has(k)) form.set(k, v);
    let user = null;
    if (form.has('username')) {
      const check = await accounts.checkPassword(ctx, form.get('username'), form.get('password'),
        req.socket.remoteAddress);
      if (check.slowed) {
        ctx.json(res, 429, { status: 429, message: SLOWED, data: {} }, { 'Retry-After': '30' });
        return;
      }
      user = check.user;
    } else if (hooks.enabled() && form.has('uid')) {
      user = accounts.byId(ctx, form.get('uid'));
    }
    if (!user) {
      ctx.json(res, 200, {});
      return;
    }
    const token = accounts.issueToken(ctx, user.id, false);
    ctx.json(res, 200, userReply(req, user, true), {
      'Set-Cookie': `__ynkn__=${token}; Path=/; HttpOnly`,
    });
  }));

  ctx.route('GET', '/v2/member/update-online', signedIn(ctx, (req, res) => {
    ctx.ok(res, {});
  }));

  ctx.route('GET', '/v2/member/real-name-status', signedIn(ctx, (req, res, body, url, me) => {
    // A user reads her own status only (whether another id exists or not).
    if ((url.searchParams.get('id') || '') !== String(me.id)) {
      ctx.json(res, 200, { status: 403, message: '只能查看自己的实名状态', data: {} });
      return;
    }
    const user = me;
    ctx.json(res, 200, { status: 200, message: '', data: { is_real_name: user.verified ? 1 : 0 } });
  }));

  ctx.route('GET', '/v2/member/view', signedIn(ctx, (req, res, body, url, me) => {
    const user = accounts.byId(ctx, url.searchParams.get('id') || '');
    ctx.json(res, 200, user ? userReply(req, user, String(user.id) === String(me.id)) : {});
  }));
}

module.exports = { register, userReply };
