'use strict';
// The gift rows of the live room: gift exchanges for score and the cash
// reward's two payment codes. Each needs the session cookie (401 without
// it); who gives is the session's user.
//   POST /v2/exp/live-exchange course_id public more number type
//        (row 23) a member of the course, someone on its stage, the kind
//        allowed by the room (live_gift_enable gift_type_N), number 1 to
//        9,999, the service's prices (1 gold microphone = per_gift_score,
//        4 flower = 1, 2 small firework = 100, 3 big firework = 200), the
//        cost within the balance: debits, answers
//        {status 0, data {more {available_score}}} and sends "message" G
//        to the whole room; a refusal {status != 0, message}.
//   GET  /v2/order/reward-qrcode payment_platform user_id amount live_course_id [source] random
//        (row 26) the bytes of a code picture (PNG)
//   GET  /v2/order/reward-alipay-qrcode user_id amount live_course_id [source] random
//        (row 27) Base64 text of the payment link
//        A public channel's room is named with "source=2" (row 26, 27) or
//        "public=1" (row 23), and takes every gift and rewards.
//        Both: 0.66 to 200.00 in cents, a room with reward_enable, a member,
//        each random used once; each makes an order that a payment pays once.
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/gifts/score {uid, score}     the user's balance is score
//   POST /_test/gifts/stage {course_id, on}  counts the course's stage as taken
//   POST /_test/gifts/pay {random} | {uid}   pays that order (or the user's
//        latest unpaid one) once: "paid" to the payer, "message" R and "info"
//        to the room; a second payment of the same order: 409
//   GET  /_test/gifts/orders                 the orders
const live = require('./lib/live');

const MAX_COUNT = 9999;
const MIN_CENTS = 66;
const MAX_CENTS = 20000;
const MAX_ORDERS = 10000;
// A 1x1 PNG standing in for a payment code picture.
const QR_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64');

function b64(text) {
  return Buffer.from(String(text), 'utf8').toString('base64');
}

// The chat rows keep the balance (row 20 reads it) and the request log.
function chatRows(ctx) {
  if (!ctx.liveChatRows) {
    ctx.liveChatRows = {
      spent: new Map(), notices: new Map(), polls: new Map(), reviews: [], lastFlower: new Map(), requests: [],
    };
  }
  return ctx.liveChatRows;
}

function giftState(ctx) {
  if (!ctx.giftRows) ctx.giftRows = { orders: new Map(), stages: new Set() };
  return ctx.giftRows;
}

function price(ctx, kind) {
  const perGift = Number((ctx.data.giftScores || {}).perGift) || 10;
  return { 1: perGift, 2: 100, 3: 200, 4: 1 }[kind] || 0;
}

function balance(ctx, uid) {
  const seeded = Number((ctx.data.giftScores || {})[String(uid)]) || 0;
  return seeded - (chatRows(ctx).spent.get(uid) || 0);
}

function stageTaken(ctx, course) {
  if (!course.channel && giftState(ctx).stages.has(String(course.id))) return true;
  const room = ctx.chatRoomState ? ctx.chatRoomState(live.roomIdOf(course)) : null;
  return !!(room && room.stage);
}

// "5.20" -> 520; null for anything that is not an amount in cents.
function centsOf(text) {
  const m = /^([0-9]{1,3})(?:\.([0-9]{1,2}))?$/.exec(String(text || ''));
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] || '0').padEnd(2, '0'));
}

function register(ctx) {
  const st = giftState(ctx);
  const row = (method, path, handler) => ctx.route(method, path, live.signedIn(ctx, handler));
  const note = (index, form) => {
    const rows = chatRows(ctx);
    if (rows.requests.length < 1000) rows.requests.push({ row: index, params: Object.fromEntries(form) });
  };
  const refuse = (res, status, message) => ctx.json(res, 200, { status, message, info: b64(message), data: null });
  // The room a request names: a channel's with "source=2" / "public=1".
  const memberCourse = (res, form, key, me) => {
    const course = live.roomOfRequest(ctx, form, key);
    if (!course || !live.mayAttend(course, me.id)) {
      refuse(res, 1, '没有此课程');
      return null;
    }
    return course;
  };

  row('POST', '/v2/exp/live-exchange', (req, res, form, me) => {
    note(23, form);
    const course = memberCourse(res, form, 'course_id', me);
    if (!course) return;
    const number = live.intParam(form, 'number');
    const type = live.intParam(form, 'type');
    if (!number || number > MAX_COUNT || !price(ctx, type)) {
      refuse(res, 1, '参数错误');
      return;
    }
    if (!(course.live_gift_enable || {})[`gift_type_${type}`]) {
      refuse(res, 2, '本课程不能赠送这种礼物');
      return;
    }
    if (!stageTaken(ctx, course)) {
      refuse(res, 4, '此时没有人上台');
      return;
    }
    const cost = number * price(ctx, type);
    if (cost > balance(ctx, me.id)) {
      refuse(res, 3, '积分不足');
      return;
    }
    const rows = chatRows(ctx);
    rows.spent.set(me.id, (rows.spent.get(me.id) || 0) + cost);
    // The room's totals, which "get living teacher" hands to whoever enters:
    // flowers and gold microphones given as gifts count with the rest.
    if (type === 4) course.flowers = (course.flowers || 0) + number;
    if (type === 1) {
      const room = ctx.chatRoomState ? ctx.chatRoomState(live.roomIdOf(course)) : null;
      if (room) room.goldMics = (room.goldMics || 0) + number;
    }
    if (ctx.chatToRoom) {
      ctx.chatToRoom(live.roomIdOf(course), 'message', [{
        type: 'G',
        date: Date.now(),
        content: {
          course_id: course.id, sid: me.id, rid: course.teacher_id, sender: live.roomName(ctx, me.id),
          receiver: live.userName(ctx, course.teacher_id), gift_type: type, number,
        },
      }]);
    }
    ctx.json(res, 200, { status: 0, message: 'ok', data: { more: { available_score: balance(ctx, me.id) } } });
  });

  // Rows 26 and 27 check the same and each leaves an order.
  const order = (index, res, form, me) => {
    note(index, form);
    const course = memberCourse(res, form, 'live_course_id', me);
    if (!course) return null;
    if (!course.reward_enable) {
      refuse(res, 2, '本课程不能打赏');
      return null;
    }
    const cents = centsOf(form.get('amount'));
    if (cents === null || cents < MIN_CENTS || cents > MAX_CENTS) {
      refuse(res, 1, '打赏金额应在0.66元到200元之间');
      return null;
    }
    const random = String(form.get('random') || '');
    if (!random || random.length > 128 || st.orders.has(random) || st.orders.size >= MAX_ORDERS) {
      refuse(res, 5, '订单无效');
      return null;
    }
    const o = {
      random, row: index, course: course.id, channel: !!course.channel, uid: me.id, cents, paid: false,
      at: st.orders.size,
    };
    st.orders.set(random, o);
    return o;
  };

  row('GET', '/v2/order/reward-qrcode', (req, res, form, me) => {
    if (!order(26, res, form, me)) return;
    res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': QR_PNG.length });
    res.end(QR_PNG);
  });

  row('GET', '/v2/order/reward-alipay-qrcode', (req, res, form, me) => {
    const o = order(27, res, form, me);
    if (!o) return;
    const course = live.roomById(ctx, o.course, o.channel);
    const link = `alipay://pay?amount=${(o.cents / 100).toFixed(2)}&to=${course.teacher_id}`;
    const body = Buffer.from(b64(link), 'utf8');
    res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
    res.end(body);
  });

  if (process.env.LC_SERVICE_TEST_HOOKS !== '1') return;
  const body = (b) => {
    try {
      return JSON.parse(b ? b.toString('utf8') : '{}') || {};
    } catch (e) {
      return {};
    }
  };
  ctx.route('POST', '/_test/gifts/score', (req, res, b) => {
    const r = body(b);
    const uid = Number(r.uid) || 0;
    if (!ctx.data.giftScores) ctx.data.giftScores = { perGift: 10 };
    ctx.data.giftScores[String(uid)] = Number(r.score) || 0;
    chatRows(ctx).spent.delete(uid);
    ctx.json(res, 200, { ok: true, available_score: balance(ctx, uid) });
  });
  ctx.route('POST', '/_test/gifts/stage', (req, res, b) => {
    const r = body(b);
    if (r.on === false || r.on === 0) st.stages.delete(String(r.course_id));
    else st.stages.add(String(r.course_id));
    ctx.json(res, 200, { ok: true });
  });
  ctx.route('GET', '/_test/gifts/orders', (req, res) => ctx.json(res, 200, [...st.orders.values()]));
  ctx.route('POST', '/_test/gifts/pay', (req, res, b) => {
    const r = body(b);
    let o = r.random !== undefined ? st.orders.get(String(r.random)) : null;
    if (!o && r.uid !== undefined) {
      const mine = [...st.orders.values()].filter((x) => x.uid === Number(r.uid) && !x.paid);
      o = mine[mine.length - 1] || null;
    }
    if (!o) {
      ctx.json(res, 404, { ok: false, message: 'no such order' });
      return;
    }
    if (o.paid) {
      ctx.json(res, 409, { ok: false, message: 'already paid' });
      return;
    }
    o.paid = true;
    const course = live.roomById(ctx, o.course, o.channel);
    const room = live.roomIdOf(course);
    const amount = o.cents / 100;
    const rs = ctx.chatRoomState ? ctx.chatRoomState(room) : null;
    if (rs) rs.reward = (rs.reward || 0) + amount;
    const paid = {
      course_id: course.id, sid: o.uid, rid: course.teacher_id, sender: live.roomName(ctx, o.uid),
      receiver: live.userName(ctx, course.teacher_id), amount,
    };
    if (ctx.chat) {
      ctx.chat.to(`u:${o.uid}`).emit('paid', paid);
      ctx.chat.to(room).emit('message', [{ type: 'R', date: Date.now(), content: paid }]);
      ctx.chat.to(room).emit('info', [{ key: 'reward', data: { uid: course.teacher_id, reward: rs ? rs.reward : amount } }]);
    }
    ctx.json(res, 200, { ok: true });
  });
}

module.exports = { register };
