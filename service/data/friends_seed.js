'use strict';
// The friend and troop demo world, added to the default demo data (only when
// data.im.friendsDemo is set, so seeds of their own stay as they are):
//   tina / tina-teacher (10020, a teacher) with two live courses: 411 with
//     the 450 students stu001..stu450 (20001..20450, enrolled an hour apart,
//     invited in turn by ivy 10021, jack 10022 and kate 10023) and 412 with
//     stu001..stu060; the troop 950 "奥数一班" on course 411, owned by tina,
//     ivy its manager, stu001..stu005 members;
//   tom / tom-teacher (10024, a teacher) with one course, 413 (stu441..stu450);
//   grace / grace-friends (10025): nine open friend requests, from
//     stu001..stu009, the newest today.
// The students and inviters sign in with "student-demo".
const HASH = {
  tina: 'scrypt$16384$8$1$XbVfgpQ+Ff869YJg/t2OjA==$uexcUv/6zJkrSLfAcUBMufcJzBGPQZ4u9f3nBYb8Cls=',
  tom: 'scrypt$16384$8$1$TxA0ECQmPD+64Sd0GUQgiw==$dXuxQjrjBkBajavl0Yr6XVhmLl82/E579XGWm2lDvoQ=',
  grace: 'scrypt$16384$8$1$4MMaS5ea/a5VZ048hCTdXA==$4SnIshenzQY9iEwMAA+mo6eODd+egEMoMNZYE7jQ2yc=',
  student: 'scrypt$16384$8$1$eCFsvHWs2H2uSvhhcMC1HA==$AN6Y87yOkwpP5k1nZwhKDNJg0rjaWtxQ203Dy+DK3wI=',
};

const STUDENTS = 450;
const FIRST_STUDENT = 20001;
const ENROL_START = 1483228800; // 2017-01-01
const INVITERS = [10021, 10022, 10023];

function account(id, username, name, role, hash, extra) {
  return Object.assign({
    id, username, name, live_user_nickname: name, role, gender: 'O', avatar: '', invite_user_id: 0,
    register_dt: ENROL_START, live_user_signature: '', password: hash, verified: true,
    roles: role === 'T' ? ['teacher'] : [], medals: [],
  }, extra || {});
}

function extend(data) {
  const im = data.im || (data.im = {});
  if (!im.friendsDemo) return;
  const users = Array.isArray(data.users) ? data.users : (data.users = []);
  if (users.some((u) => u.id === 10020)) return;
  users.push(account(10020, 'tina', 'Tina Wang', 'T', HASH.tina, { live_user_signature: '奥数老师' }));
  users.push(account(10021, 'ivy', 'Ivy', 'W', HASH.student));
  users.push(account(10022, 'jack', 'Jack', 'W', HASH.student));
  users.push(account(10023, 'kate', 'Kate', 'W', HASH.student));
  users.push(account(10024, 'tom', 'Tom Zhao', 'T', HASH.tom));
  users.push(account(10025, 'grace', 'Grace', 'S', HASH.grace));
  const students = [];
  for (let i = 1; i <= STUDENTS; i++) {
    const n = String(i).padStart(3, '0');
    const id = FIRST_STUDENT + i - 1;
    users.push(account(id, `stu${n}`, `学员${n}`, 'S', HASH.student, { invite_user_id: INVITERS[i % 3] }));
    students.push({ userId: id, createTime: ENROL_START + i * 3600 });
  }
  const courses = im.liveCourses || (im.liveCourses = []);
  // Not among the courses recommended to users without a course of their own.
  const course = (id, courseId, name, userId, list) =>
    ({ id, courseId, courseType: 'L', name, userId, students: list, recommend: false });
  courses.push(course(411, 511, '小学奥数直播课', 10020, students));
  courses.push(course(412, 512, '初中物理直播课', 10020, students.slice(0, 60)));
  courses.push(course(413, 513, '英语口语直播课', 10024, students.slice(440)));
  const troops = im.troops || (im.troops = []);
  troops.push({
    id: 950, name: '奥数一班', logo: '', courseId: 411, creator: 10020, autoJoin: 0, tempChat: 0, forbid: 0,
    createTime: ENROL_START,
    members: [{ userId: 10020, grole: 2 }, { userId: 10021, grole: 1 }]
      .concat(students.slice(0, 5).map((s) => ({ userId: s.userId, grole: 0 }))),
  });
  const requests = im.requests || (im.requests = []);
  const today = Math.floor(Date.now() / 1000) - 60;
  for (let i = 0; i < 9; i++) {
    requests.push({ from: FIRST_STUDENT + i, to: 10025, remark: `老师好，我是学员00${i + 1}`, applyTime: today - (8 - i) * 86400 });
  }
}

module.exports = { extend };
