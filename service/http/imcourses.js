'use strict';
// The live-course rows of the messaging views (all need the session cookie;
// status 0 is success here, refusals are status 1 with "messages"):
//   GET /v2/new-live/get-admin-mgr-live?user_id=N     (row 35) the courses user N
//        manages: {status 0, data [{id, name, course_type}]}
//   GET /v2/new-live/get-recommend-by-user?user_id=N  (row 36) the courses N
//        signed up for, else recommended ones:
//        {status 0, data {type "signup"|"recommend", courseList [...]}}
//   GET /api/livecourse/my                            (row 37) the caller's live
//        courses: {status 0, data [{id, courseId, name, userId}]}
//   GET /api/livecourse/info?liveCourseId=&groupId=   (row 38) one troop's live
//        course, for the troop's members: {status 0, data {id, courseId,
//        courseType, name, userId}}
//   GET /api/livecourse/student?asc=&liveCourseId=&uid=&username=&startTime=
//        &endTime=&inviterUid=&page=&groupId=         (row 39) a page of 200 of a
//        course's students, for its teacher or the managers of its troop: {status 0, data
//        [{userId, username, createTime}]}
// The courses live in the IM world's seed ("liveCourses").
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');

const PAGE = 200;

function register(ctx) {
  hooks.install(ctx);
  const courses = () => ctx.imLiveCourses || [];
  const troops = () => ctx.imTroops || [];

  const refuse = (res, messages) => ctx.json(res, 200, { status: 1, messages, data: [] });

  function signedIn(handler) {
    return hooks.withFaults(ctx, (req, res, body, url) => {
      const me = accounts.userOfCookie(ctx, req.headers.cookie);
      if (!me) {
        ctx.json(res, 401, { status: 401, messages: '请先登录', data: {} });
        return;
      }
      handler(req, res, url, Number(me.id));
    });
  }

  const listCourse = (c) => ({ id: c.courseId, name: c.name, course_type: c.courseType });
  const numberOf = (url, key) => {
    const v = url.searchParams.get(key);
    return v === null || v === '' || !/^-?\d+$/.test(v) ? null : Number(v);
  };

  ctx.route('GET', '/v2/new-live/get-admin-mgr-live', signedIn((req, res, url) => {
    const who = numberOf(url, 'user_id');
    if (who === null) return refuse(res, '参数错误');
    ctx.json(res, 200, { status: 0, message: '', data: courses().filter((c) => c.userId === who).map(listCourse) });
  }));

  ctx.route('GET', '/v2/new-live/get-recommend-by-user', signedIn((req, res, url) => {
    const who = numberOf(url, 'user_id');
    if (who === null) return refuse(res, '参数错误');
    const signed = courses().filter((c) => c.students.some((s) => s.userId === who));
    const type = signed.length ? 'signup' : 'recommend';
    const list = signed.length ? signed : courses().filter((c) => c.recommend !== false);
    ctx.json(res, 200, { status: 0, message: '', data: { type, courseList: list.map(listCourse) } });
  }));

  ctx.route('GET', '/api/livecourse/my', signedIn((req, res, url, me) => {
    const mine = courses().filter((c) => c.userId === me)
      .map((c) => ({ id: c.id, courseId: c.courseId, name: c.name, userId: c.userId }));
    ctx.json(res, 200, { status: 0, messages: '', data: mine });
  }));

  ctx.route('GET', '/api/livecourse/info', signedIn((req, res, url, me) => {
    const troop = troops().find((t) => t.id === numberOf(url, 'groupId'));
    const member = troop && !troop.removed && troop.members.some((m) => m.userId === me && !m.status);
    if (!member) return refuse(res, '不是该群成员');
    const id = numberOf(url, 'liveCourseId');
    const course = courses().find((c) => c.id === troop.courseId && (id === null || id === c.id));
    if (!course) return refuse(res, '课程不存在');
    ctx.json(res, 200, {
      status: 0, messages: '',
      data: { id: course.id, courseId: course.courseId, courseType: course.courseType, name: course.name, userId: course.userId },
    });
  }));

  // Row 39: for the course's teacher, or an owner or manager of the troop
  // named by groupId when that troop belongs to the course.
  ctx.route('GET', '/api/livecourse/student', signedIn((req, res, url, me) => {
    const course = courses().find((c) => c.id === numberOf(url, 'liveCourseId'));
    if (!course) return refuse(res, '没有权限');
    const groupId = numberOf(url, 'groupId');
    const troop = groupId === null ? null : troops().find((t) => t.id === groupId && !t.removed);
    const manages = !!troop && troop.courseId === course.id &&
      troop.members.some((m) => m.userId === me && !m.status && (m.grole === 2 || m.grole === 1));
    if (course.userId !== me && !manages) return refuse(res, '没有权限');
    const page = Math.max(1, numberOf(url, 'page') || 1);
    const uid = numberOf(url, 'uid');
    const inviter = numberOf(url, 'inviterUid');
    const name = url.searchParams.get('username') || '';
    const start = numberOf(url, 'startTime');
    const end = numberOf(url, 'endTime');
    let list = course.students.map((s) => {
      const u = accounts.byId(ctx, s.userId) || {};
      return { userId: s.userId, username: u.username || '', createTime: s.createTime || 0, inviter: u.invite_user_id || 0 };
    }).filter((s) => (uid === null || s.userId === uid) && (inviter === null || s.inviter === inviter) &&
      (!name || s.username.includes(name)) && (start === null || s.createTime >= start) &&
      (end === null || s.createTime <= end));
    list.sort((a, b) => a.createTime - b.createTime);
    if (url.searchParams.get('asc') !== 'true') list = list.reverse();
    const data = list.slice((page - 1) * PAGE, page * PAGE)
      .map((s) => ({ userId: s.userId, username: s.username, createTime: s.createTime }));
    ctx.json(res, 200, { status: 0, messages: '', data });
  }));
}

module.exports = { register };
