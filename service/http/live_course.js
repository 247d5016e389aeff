'use strict';
// Course rows of the live API (every one needs the session cookie: 401
// without it; who acts is the session's user):
//   GET /v2/new-live/get-mgr-live       (row 3) {status 200, data [...]} the
//                                        courses the user teaches or assists
//   GET /v2/new-live/list               (row 4) [...] (the list is the root)
//                                        the courses the user is enrolled in
//   GET /v2/new-live/get-open-live      (row 5) {status 200, data [...]} the
//                                        open courses
//   GET /v2/new-live/public-channel-list (row 6) {status 200, data [...]}
//                                        with each channel's rights lists as
//                                        the room information gives them
//   GET /v2/new-live/live-info?id=N[&source=2] (row 7) {status 0, message,
//                                        data} a room's information (with
//                                        "source=2" a public channel's, in the
//                                        same form); channel_user holds the
//                                        teacher, normal_user the assistants
//                                        (students and a channel's members
//                                        are in neither); status 1 for an unknown
//                                        room, 2 for a user who may not attend
//                                        it
//   GET /v2/course/share-subject?id=N&full=1 (row 33) {status 0, data {url}},
//                                        a page of this service
//   GET /course/share/<id>              the shared page itself
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/live/room-members {courseId, count} enrols `count` new
//        members (ids from 20001) and answers their ids and names
//   POST /_test/live/room {courseId, set: {...}} changes a course's room
//        information (any of its keys)
//   POST /_test/live/course {add: {...}} adds a course (its id unused so
//        far) or {remove: id} removes one
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

const MAX_SEEDED_MEMBERS = 20000;

function commonOf(req, ctx, c) {
  return {
    id: c.id,
    sort: c.sort || 0,
    category_id: c.category_id || 0,
    live_schedule_id: c.live_schedule_id || 0,
    living_status: c.living_status || 0,
    name: c.name || '',
    image_url: hooks.absolute(req, c.image_url || ''),
    teacher_name: live.userName(ctx, c.teacher_id),
    start_time: c.start_time || 0,
    end_time: c.end_time || 0,
  };
}

function channelOf(req, c) {
  return {
    id: c.id,
    room_id: c.room_id,
    sort: c.sort || 0,
    status: c.status || 0,
    living_status: c.living_status || 0,
    name: c.name || '',
    icon: hooks.absolute(req, c.icon || ''),
    teacher_name: c.teacher_name || '',
    // The channel's password, as the client's list format carries it.
    channel_password: c.channel_password || '',
    password_status: c.password_status || 0,
    flowers: c.flowers || 0,
    teacher_id: c.teacher_id || 0,
    teacher_avatar: hooks.absolute(req, c.teacher_avatar || ''),
    // The people with rights, as the room information gives them: the
    // channel's members are in neither list.
    ...live.rightsLists(live.channelRoom(c)),
  };
}

function roomInfo(req, ctx, c) {
  const teacher = accounts.byId(ctx, c.teacher_id) || {};
  return {
    flowers: c.flowers || 0,
    teacher_id: c.teacher_id,
    reward_enable: c.reward_enable ? 1 : 0,
    live_gift_enable: c.live_gift_enable || {},
    live_treasure: c.live_treasure || {},
    teacher: {
      user_id: c.teacher_id,
      name: teacher.name || '',
      avatar: hooks.absolute(req, teacher.avatar || ''),
    },
    course_name: c.name || '',
    course_type: c.course_type || '',
    // A channel as a course: its teacher and its assistants (managers);
    // its members are students.
    ...live.rightsLists(c),
  };
}

function register(ctx) {
  hooks.install(ctx);

  ctx.route('GET', '/v2/new-live/get-mgr-live', live.signedIn(ctx, (req, res, form, me) => {
    const data = live.courses(ctx).filter((c) => live.isTeacher(c, me.id)).map((c) => Object.assign(
      { live_type: c.live_type || 2, status: c.play_status || 3 }, commonOf(req, ctx, c)));
    ctx.json(res, 200, { status: 200, message: '', data });
  }));

  ctx.route('GET', '/v2/new-live/list', live.signedIn(ctx, (req, res, form, me) => {
    const data = live.courses(ctx).filter((c) => !c.open && live.isStudent(c, me.id)).map((c) => Object.assign(
      { status: c.status || 0, course_type: c.course_type || '', play_status: c.play_status || 3 },
      commonOf(req, ctx, c)));
    ctx.json(res, 200, data);
  }));

  ctx.route('GET', '/v2/new-live/get-open-live', live.signedIn(ctx, (req, res) => {
    const data = live.courses(ctx).filter((c) => c.open).map((c) => Object.assign(
      { status: c.play_status || 3 }, commonOf(req, ctx, c)));
    ctx.json(res, 200, { status: 200, message: '', data });
  }));

  ctx.route('GET', '/v2/new-live/public-channel-list', live.signedIn(ctx, (req, res) => {
    ctx.json(res, 200, { status: 200, message: '', data: live.channels(ctx).map((c) => channelOf(req, c)) });
  }));

  ctx.route('GET', '/v2/new-live/live-info', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.roomOfRequest(ctx, form, 'id');
    if (!course) {
      ctx.json(res, 200, { status: 1, message: '直播课不存在', data: null });
      return;
    }
    if (!live.mayAttend(course, me.id)) {
      ctx.json(res, 200, { status: 2, message: '您没有报名此课程', data: null });
      return;
    }
    ctx.json(res, 200, { status: 0, message: '', data: roomInfo(req, ctx, course) });
  }));

  ctx.route('GET', '/v2/course/share-subject', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('id'));
    if (!course || !live.mayAttend(course, me.id)) {
      ctx.json(res, 200, { status: 1, info: '课程不存在' });
      return;
    }
    ctx.json(res, 200, { status: 0, data: { url: `${hooks.baseUrl(req)}/course/share/${course.id}` } });
  }));

  ctx.route('GET', /^\/course\/share\/\d+$/, (req, res, body, url) => {
    const id = url.pathname.split('/').pop();
    const text = Buffer.from(`<!DOCTYPE html><title>课程分享</title><p>course ${id}</p>`, 'utf8');
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': text.length });
    res.end(text);
  });

  if (!hooks.enabled()) return;

  ctx.route('POST', '/_test/live/room-members', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8')); } catch (e) { r = null; }
    const course = r ? live.courseById(ctx, r.courseId) : null;
    const count = r ? Math.floor(Number(r.count)) : 0;
    if (!course || !(count > 0) || count > MAX_SEEDED_MEMBERS) {
      ctx.json(res, 400, { seeded: 0 });
      return;
    }
    const users = ctx.data.users;
    let next = users.reduce((m, u) => Math.max(m, u.id >= 20001 ? u.id + 1 : m), 20001);
    const members = [];
    for (let i = 0; i < count; i++, next++) {
      const user = {
        id: next, username: `member${next}`, name: `Member ${next}`, live_user_nickname: `成员${next}`,
        role: 'S', gender: 'O', avatar: `/img/avatar/${next}.png`, invite_user_id: 0, register_dt: 0,
        live_user_signature: '', password: '', verified: true, roles: [], medals: [],
      };
      users.push(user);
      course.students = (course.students || []).concat([user.id]);
      members.push({ id: user.id, username: user.username });
    }
    ctx.json(res, 200, { seeded: members.length, members });
  });

  ctx.route('POST', '/_test/live/room', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8')); } catch (e) { r = null; }
    const course = r ? live.courseById(ctx, r.courseId) : null;
    if (!course || !r.set || typeof r.set !== 'object') {
      ctx.json(res, 400, { changed: false });
      return;
    }
    for (const [k, v] of Object.entries(r.set)) if (k !== 'id') course[k] = v;
    ctx.json(res, 200, { changed: true });
  });

  ctx.route('POST', '/_test/live/course', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8')); } catch (e) { r = null; }
    if (!Array.isArray(ctx.data.courses)) ctx.data.courses = [];
    const list = ctx.data.courses;
    if (r && r.add && typeof r.add === 'object' && Number.isInteger(r.add.id) &&
        !live.courseById(ctx, r.add.id)) {
      list.push(Object.assign({}, r.add));
      ctx.json(res, 200, { added: r.add.id });
      return;
    }
    const at = r && r.remove !== undefined ? list.findIndex((c) => c && String(c.id) === String(r.remove)) : -1;
    if (at < 0) {
      ctx.json(res, 400, { changed: false });
      return;
    }
    list.splice(at, 1);
    ctx.json(res, 200, { removed: r.remove });
  });
}

module.exports = { register };
