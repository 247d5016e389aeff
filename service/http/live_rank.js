'use strict';
// Ranking rows of the live API (session cookie required: 401
// without it; who acts is the session's user):
//   GET  /v2/new-live/new-noble-list?teacher_uid=N&expand=user   (row 10)
//   GET  /v2/new-live/last-noble-list?teacher_uid=N&expand=user  (row 11)
//        {status 200, message, data {_items [{avatar_url, nickname, rank,
//        user_id, username, value}], user {rank, value}}}: the teacher's
//        ranking of this or last week, each user also by the name the room
//        shows ("nickname"); "user" only when the caller ranks
// The treasure rows (12 to 14) are live_treasure.js's.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

function ranking(ctx, req, form, me, which) {
  const teacher = live.intParam(form, 'teacher_uid');
  const all = (ctx.data.rankings || {})[String(teacher)] || {};
  const entries = Array.isArray(all[which]) ? all[which] : [];
  const items = entries.map((e) => {
    const user = accounts.byId(ctx, e.user_id) || {};
    return {
      avatar_url: hooks.absolute(req, user.avatar || ''),
      nickname: live.roomName(ctx, e.user_id),
      rank: e.rank,
      user_id: e.user_id,
      username: user.username || '',
      value: e.value,
    };
  });
  const data = { _items: items };
  const own = entries.find((e) => String(e.user_id) === String(me.id));
  if (own) data.user = { rank: own.rank, value: own.value };
  return { status: 200, message: '', data };
}

function register(ctx) {
  hooks.install(ctx);

  ctx.route('GET', '/v2/new-live/new-noble-list', live.signedIn(ctx, (req, res, form, me) => {
    ctx.json(res, 200, ranking(ctx, req, form, me, 'week'));
  }));
  ctx.route('GET', '/v2/new-live/last-noble-list', live.signedIn(ctx, (req, res, form, me) => {
    ctx.json(res, 200, ranking(ctx, req, form, me, 'lastWeek'));
  }));
}

module.exports = { register };
