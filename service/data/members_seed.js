'use strict';
// The people-list demo world, added to the default demo data (only when the
// demo course 3021 is seeded, so seeds of their own stay as they are):
//   course 3041 "成员分组直播课" of the teacher nora (10130) with the
//   assistant olga (10131); among its students every role the member tree
//   groups by: the head teacher hank (10132) with his students, the monitor
//   mona (10133), the group leader gary (10134) with his group members, a
//   VIP, a visitor, a hidden ("leng") user, an administrator (adam 10136);
//   the student mina (10152) with twelve fan medals of levels 0 to 11 (long
//   names) from nora's club, ranked 25th of 30 in both of nora's weekly
//   rankings.
// Everybody signs in with "student-demo".
const STUDENT_HASH = 'scrypt$16384$8$1$eCFsvHWs2H2uSvhhcMC1HA==$AN6Y87yOkwpP5k1nZwhKDNJg0rjaWtxQ203Dy+DK3wI=';
const START = 1483228800;
const TEACHER = 10130;
const COURSE = 3041;
const MINA = 10152;

function account(id, username, name, role, extra) {
  return Object.assign({
    id, username, name, live_user_nickname: name, role, gender: 'O', avatar: '', invite_user_id: 0,
    register_dt: START, live_user_signature: '', password: STUDENT_HASH, verified: true,
    roles: role === 'T' ? ['teacher'] : [], medals: [],
  }, extra || {});
}

function extend(data) {
  const courses = Array.isArray(data.courses) ? data.courses : null;
  if (!courses || !courses.some((c) => c && c.id === 3021) || courses.some((c) => c && c.id === COURSE)) return;
  const users = Array.isArray(data.users) ? data.users : (data.users = []);
  const add = (...args) => users.push(account(...args));
  add(TEACHER, 'nora', 'Nora Xu', 'T');
  add(10131, 'olga', 'Olga', 'W', { live_role: '助教' });
  add(10132, 'hank', 'Hank 班主任', 'C', { live_role: '班主任', roles: ['head-teacher'] });
  add(10133, 'mona', 'Mona 班长', 'R', { live_role: '班长', roles: ['monitor'] });
  add(10134, 'gary', 'Gary 组长', 'G', { live_role: '组长', roles: ['leader'] });
  add(10135, 'vera', 'Vera VIP', 'S', { live_role: 'VIP学员', roles: ['vip-student'] });
  add(10136, 'adam', 'Adam 管理员', 'A', { live_role: '管理员', roles: ['admin'] });
  add(10137, 'vick', 'Vick 游客', 'S', { live_role: '游客' });
  add(10138, 'lena', 'Lena', 'S', { live_leng: 1 });
  const students = [10131, 10132, 10133, 10134, 10135, 10136, 10137, 10138];
  // Hank's students (iid), two of them in Gary's group (lid).
  for (let i = 0; i < 6; i++) {
    const id = 10140 + i;
    add(id, `hstu${i}`, `学员H${i}`, 'S', {
      live_iid: 10132, live_iname: 'Hank 班主任', live_lid: i < 2 ? 10134 : 0,
    });
    students.push(id);
  }
  // Students of another head teacher, Gary's other members.
  for (let i = 0; i < 4; i++) {
    const id = 10146 + i;
    add(id, `ostu${i}`, `学员O${i}`, 'S', { live_iid: 10199, live_iname: '别的班主任', live_lid: i < 2 ? 10134 : 0 });
    students.push(id);
  }
  add(MINA, 'mina', 'Mina', 'S', { live_iid: 10132, live_iname: 'Hank 班主任' });
  students.push(MINA);
  // The ranked crowd around Mina.
  for (let i = 0; i < 30; i++) {
    const id = 10160 + i;
    if (i !== 24) {
      add(id, `rank${i + 1}`, `贵宾${i + 1}`, 'S');
      students.push(id);
    }
  }
  courses.push({
    id: COURSE, name: '成员分组直播课', course_type: 'L', live_type: 2, teacher_id: TEACHER, assistants: [10131],
    students, vip: false, open: false, status: 0, play_status: 1, living_status: 1, sort: 2, category_id: 7,
    live_schedule_id: 9341, image_url: '', start_time: 1700000000, end_time: 1700007200, flowers: 0,
    reward_enable: 1, live_gift_enable: { gift_type_1: 1, gift_type_2: 1, gift_type_3: 1, gift_type_4: 1 },
    live_treasure: { treasure_id: 0, expire_duration: 30, delay_duration: 10, signal: '' },
  });
  // Both weeks: 30 ranked users, Mina 25th.
  const rankings = data.rankings || (data.rankings = {});
  const week = (offset) => {
    const list = [];
    for (let i = 0; i < 30; i++) {
      const id = i === 24 ? MINA : 10160 + i;
      list.push({ user_id: id, rank: i + 1, value: (30 - i) * 100 + offset });
    }
    return list;
  };
  rankings[String(TEACHER)] = { week: week(7), lastWeek: week(3) };
  // Mina's medals of every level, the longest names the badge must fit.
  const medals = Array.isArray(data.fanMedals) ? data.fanMedals : (data.fanMedals = []);
  for (let level = 0; level <= 11; level++) {
    medals.push({
      user_id: MINA, medal_id: 300 + level, fan_medal: level % 2 ? `诺拉超级铁杆粉丝团${level}级` : `粉${level}`,
      level, value: level * 100, teacher_id: TEACHER, selected: level === 5,
    });
  }
}

module.exports = { extend, TEACHER, COURSE, MINA };
