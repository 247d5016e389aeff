'use strict';
// The profile rows of the HTTP API:
//   GET  /v2/member/<id>/sales  (row 19) the extended data of user <id>:
//        {data: {qq, email, mobile, invite_user: {id, name}}} (invite_user
//        only when the user has an inviter). Only the user themself and
//        their inviter may read it; anyone else gets {status 403, message}
//        without "data", as does an unknown user (status 404).
//   POST /v2/user/update        (row 21) id, gender ("O", "W" man, "F"
//        woman), username, name, nickname, and optionally invite_user_id.
//        Answers in the info style: {status 0} on success, {status 1,
//        info: text} on a refusal. Only one's own record; the user name
//        1-15 characters, unique, changed at most 3 times per calendar
//        month; the inviter accepted once, while none is set, naming an
//        existing other user.
// Both carry the session cookie: a missing or unknown token gets HTTP 401.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');

const MAX_NAME = 15;          // characters of a user name
const MAX_TEXT = 50;          // characters of a name or a nickname
const RENAMES_PER_MONTH = 3;

function characters(text) {
  return [...String(text)].length;
}

function unauthorized(ctx, res) {
  ctx.json(res, 401, { status: 401, message: '请先登录', data: {} });
}

function signedIn(ctx, handler) {
  return hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    if (!me) {
      unauthorized(ctx, res);
      return undefined;
    }
    const form = new URLSearchParams(body ? body.toString('utf8') : '');
    for (const [k, v] of url.searchParams) if (!form.has(k)) form.set(k, v);
    return handler(req, res, form, me, url);
  });
}

function monthKey(date) {
  return `${date.getUTCFullYear()}-${date.getUTCMonth() + 1}`;
}

function register(ctx) {
  // user id -> {month, count}: the user-name changes of the running month.
  const renames = new Map();

  ctx.route('GET', /^\/v2\/member\/\d+\/sales$/, signedIn(ctx, (req, res, form, me, url) => {
    const id = url.pathname.split('/')[3];
    const user = accounts.byId(ctx, id);
    if (!user) {
      ctx.json(res, 200, { status: 404, message: '用户不存在' });
      return;
    }
    const own = String(user.id) === String(me.id);
    const inviter = Number(user.invite_user_id) > 0 ? accounts.byId(ctx, user.invite_user_id) : null;
    if (!own && !(inviter && String(inviter.id) === String(me.id))) {
      ctx.json(res, 200, { status: 403, message: '无权查看该用户的资料' });
      return;
    }
    const data = { qq: user.qq || '', email: user.email || '', mobile: user.mobile || '' };
    if (inviter) data.invite_user = { id: inviter.id, name: inviter.username || inviter.name || '' };
    ctx.json(res, 200, { status: 200, message: '', data });
  }));

  ctx.route('POST', '/v2/user/update', signedIn(ctx, (req, res, form, me) => {
    const refuse = (info) => ctx.json(res, 200, { status: 1, info });
    if (String(form.get('id') || '') !== String(me.id)) return refuse('只能修改自己的资料');
    const username = String(form.get('username') || '');
    const name = String(form.get('name') || '');
    const nickname = String(form.get('nickname') || '');
    const genderCode = String(form.get('gender') || 'O');
    if (characters(username) < 1 || characters(username) > MAX_NAME) return refuse('用户名长度应为1-15个字符');
    if (characters(name) > MAX_TEXT || characters(nickname) > MAX_TEXT) return refuse('姓名或教室马甲太长');
    if (!['O', 'W', 'F'].includes(genderCode)) return refuse('性别无效');
    const renaming = username !== me.username;
    if (renaming) {
      if (accounts.byName(ctx, username)) return refuse('用户名已存在');
      const month = monthKey(new Date());
      const done = renames.get(me.id);
      if (done && done.month === month && done.count >= RENAMES_PER_MONTH) {
        return refuse('您本月的3次用户名修改机会已用完');
      }
    }
    let inviter = null;
    if (form.has('invite_user_id')) {
      const text = String(form.get('invite_user_id'));
      if (!/^[0-9]{1,9}$/.test(text)) return refuse('班主任UID无效');
      if (Number(me.invite_user_id) > 0) return refuse('班主任已经设置过了');
      inviter = accounts.byId(ctx, text);
      if (!inviter || String(inviter.id) === String(me.id)) return refuse('班主任不存在');
    }
    if (renaming) {
      const month = monthKey(new Date());
      const done = renames.get(me.id);
      renames.set(me.id, { month, count: done && done.month === month ? done.count + 1 : 1 });
      me.username = username;
    }
    me.name = name;
    me.live_user_nickname = nickname;
    me.gender = genderCode;
    if (inviter) me.invite_user_id = inviter.id;
    ctx.json(res, 200, { status: 0, info: '' });
  }));
}

module.exports = { register };
