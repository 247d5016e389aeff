'use strict';
// The people-list demo world (data/members_seed.js) and the test hooks the
// member lists are driven with (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/members/seed {room, count, firstId?}
//        "online" with `count` made-up members (every role, group and state
//        the member tree knows, names "成员<n>") to the room, as one list
//   POST /_test/members/change {room, id, name?, role?, forbid?, handsUp?,
//        speaking?}
//        a member changes: a new name arrives as "change nickname"; a new
//        role (a role-table name) as a fresh "online" entry; the flags as the
//        room's own "forbid", "hands up" / "cancel hands up" and
//        "allow speak" / "stop speak"
// Made-up members exist only in what the room hears; they cannot sign in.
const accounts = require('../lib/accounts');
const chat = require('./chat');

const MAX_SEED = 20000;
const ROLES = ['', '游客', '管理员', '班主任', '班长', '组长', 'VIP学员', 'SVIP', '老师', '院长'];

function hooksOn() {
  return process.env.LC_SERVICE_TEST_HOOKS === '1';
}

function madeUp(id, n) {
  return {
    id,
    username: `member${n}`,
    nickname: `成员${n}`,
    avatar: '',
    role: ROLES[n % ROLES.length],
    roles: [],
    iid: n % 4 === 0 ? 10132 : 10199,
    lid: n % 6 === 0 ? 10134 : 0,
    iname: n % 4 === 0 ? 'Hank 班主任' : '别的班主任',
    leng: n % 25 === 3 ? 1 : 0,
    admin: false,
    assistant: n % 97 === 5,
    fanMedal: '',
    fanMedalLevel: 0,
    handsUp: n % 31 === 1,
    speaking: n % 41 === 2,
    forbid: n % 53 === 3,
    control: false,
  };
}

function register(ctx) {
  require('../data/members_seed').extend(ctx.data);
  if (!hooksOn()) return;
  const body = (b) => {
    try {
      return JSON.parse(b.toString('utf8') || '{}');
    } catch (e) {
      return {};
    }
  };
  ctx.route('POST', '/_test/members/seed', (req, res, b) => {
    const r = body(b);
    const room = String(r.room || '');
    const count = Math.max(0, Math.min(Number(r.count) || 0, MAX_SEED));
    const first = Number(r.firstId) || 900000;
    const list = [];
    for (let n = 0; n < count; n++) list.push(madeUp(first + n, n));
    ctx.chatToRoom(room, 'online', list);
    ctx.json(res, 200, { ok: true, count });
  });
  ctx.route('POST', '/_test/members/change', (req, res, b) => {
    const r = body(b);
    const room = String(r.room || '');
    const id = Number(r.id) || 0;
    if (!room || !id) {
      ctx.json(res, 400, { ok: false });
      return;
    }
    const sent = [];
    if (typeof r.name === 'string') {
      ctx.chatToRoom(room, 'change nickname', { id, nickname: r.name.slice(0, 2000) });
      sent.push('change nickname');
    }
    if (typeof r.role === 'string') {
      const course = chat.courseOfRoom(ctx, room);
      const user = accounts.byId(ctx, id);
      const entry = course && user ? chat.entryOf(ctx, course, chat.roomState(ctx, room, course), user) : madeUp(id, 0);
      entry.role = r.role;
      ctx.chatToRoom(room, 'online', [entry]);
      sent.push('online');
    }
    if (typeof r.forbid === 'boolean') {
      ctx.chatToRoom(room, 'forbid', { id, forbid: r.forbid });
      sent.push('forbid');
    }
    if (typeof r.handsUp === 'boolean') {
      ctx.chatToRoom(room, r.handsUp ? 'hands up' : 'cancel hands up', String(id));
      sent.push('hands');
    }
    if (typeof r.speaking === 'boolean') {
      ctx.chatToRoom(room, r.speaking ? 'allow speak' : 'stop speak', String(id));
      sent.push('speak');
    }
    ctx.json(res, 200, { ok: true, sent });
  });
}

module.exports = { register };
