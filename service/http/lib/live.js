'use strict';
// What the live rows share: the signed-in account of a request, its
// parameters, the seeded courses and public channels with who may attend
// them, and the room state that changes while the service runs (treasure
// draws, beacons).
const accounts = require('../../lib/accounts');
const hooks = require('./testhooks');

function unauthorized(ctx, res, extra) {
  ctx.json(res, 401, Object.assign({ status: 401, message: '请先登录', data: {} }, extra || {}));
}

// Wraps a cookie row: the handler gets the account behind the session
// cookie and the request's parameters (query and form body together).
// extra: keys the refusal of a missing session adds (a row whose reader
// looks elsewhere for the text, e.g. "info").
function signedIn(ctx, handler, extra) {
  return hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    if (!me) {
      unauthorized(ctx, res, extra);
      return undefined;
    }
    return handler(req, res, params(body, url), me, url);
  });
}

function params(body, url) {
  const form = new URLSearchParams(body ? body.toString('utf8') : '');
  for (const [k, v] of url.searchParams) if (!form.has(k)) form.set(k, v);
  return form;
}

// A positive decimal integer of at most nine digits, else null.
function intParam(form, key) {
  const text = String(form.get(key) || '');
  return /^[0-9]{1,9}$/.test(text) ? Number(text) : null;
}

function courses(ctx) {
  return Array.isArray(ctx.data.courses) ? ctx.data.courses : [];
}

function channels(ctx) {
  return Array.isArray(ctx.data.channels) ? ctx.data.channels : [];
}

function courseById(ctx, id) {
  return courses(ctx).find((c) => c && String(c.id) === String(id)) || null;
}

function isTeacher(course, userId) {
  return String(course.teacher_id) === String(userId) ||
    (course.assistants || []).some((a) => String(a) === String(userId));
}

function isStudent(course, userId) {
  return (course.students || []).some((s) => String(s) === String(userId));
}

// The course's teacher and assistants, its enrolled students, and for an
// open course anybody signed in.
function mayAttend(course, userId) {
  return isTeacher(course, userId) || isStudent(course, userId) || !!course.open;
}

function userName(ctx, id) {
  const user = accounts.byId(ctx, id);
  return user ? (user.name || user.username || '') : '';
}

// State that lives as long as the service: treasure draws by course id and
// the beacons received.
function state(ctx) {
  if (!ctx.liveState) ctx.liveState = { draws: new Map(), beacons: [] };
  return ctx.liveState;
}

module.exports = {
  signedIn, params, intParam, courses, channels, courseById, isTeacher, isStudent, mayAttend, userName,
  state,
};
