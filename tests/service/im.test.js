'use strict';
// The stand-in IM server as a client meets it: the gate before sign-in,
// texts between users and in a troop, fetching, unread counts, friend
// requests, presence and the sign-in lists. Runs its own service with the
// demo accounts and a seed of its own.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request, imSocket, ask, imLogin } = require('./support/service');

const PASSWORDS = { alice: 'liveclass-demo', bob: 'bob-teacher', carol: 'carol-student', dave: 'dave-unverified' };

let service;
const sockets = [];

async function connect() {
  const s = await imSocket(service.port);
  sockets.push(s);
  return s;
}

async function signIn(name, force = true) {
  const s = await connect();
  const ack = await imLogin(s, name, PASSWORDS[name], force);
  assert.equal(ack.status, 0, name);
  return s;
}

function next(socket, event) {
  return new Promise((resolve) => socket.once(event, resolve));
}

const text = (id, type, body) => ({ type: 'T', session: { id, type }, content: { text: body } });

before(async () => {
  service = await startService(false, { seed: {
    im: {
      friendGroups: [{ id: 201, owner: 10001, name: 'G' }],
      friends: [{ user: 10001, friend: 10002, group: 0 }, { user: 10002, friend: 10001, group: 0 },
        { user: 10001, friend: 10003, group: 201 }],
      teachers: [{ user: 10001, teacher: 10002 }],
      troops: [{ id: 301, name: 'T', members: [{ userId: 10001 }, { userId: 10002 }, { userId: 10003 }] }],
      requests: Array.from({ length: 25 }, (_, i) => ({ from: 10004, to: 10003, applyTime: 1000 + i, remark: `r${i}` })),
      messages: Array.from({ length: 45 }, (_, i) => ({ from: 10002, to: 10003, text: `m${i}` })),
    },
  } });
});

after(() => {
  for (const s of sockets) s.close();
  service.child.kill();
});

test('before sign-in every event but login is refused', async () => {
  const s = await connect();
  for (const event of ['sendMessage', 'getMessages', 'getUnread', 'getPendency', 'getFriendGroups', 'getUserInfo']) {
    const ack = await ask(s, event, {});
    assert.equal(ack.status, 1, event);
  }
  const wrong = await ask(s, 'login', { authType: 'basic', username: 'alice', password: 'nope', force: true });
  assert.equal(wrong.status, 1);
  assert.equal((await ask(s, 'getUnread')).status, 1);
});

test('texts: checked, stored under the socket\'s user, pushed to the receiver', async () => {
  const alice = await signIn('alice');
  const bob = await signIn('bob');
  const cases = [
    [text(10002, 'P', ''), 1],
    [text(10002, 'P', 'x'.repeat(1001)), 1],
    [text(10002, 'P', '字'.repeat(1000)), 0],
    [text(99999, 'P', 'hi'), 1],
    [text(10001, 'P', 'to myself'), 1],
    [text(301, 'G', 'troop'), 0],
    [text(302, 'G', 'not a member'), 1],
    [{ type: 'X', session: { id: 10002, type: 'P' }, content: {} }, 1],
  ];
  for (const [message, status] of cases) {
    const ack = await ask(alice, 'sendMessage', message);
    assert.equal(ack.status, status, JSON.stringify(message).slice(0, 80));
    if (status === 0) assert.ok(ack.data.id > 0 && ack.data.date > 0);
  }
  const pushed = next(bob, 'message');
  // A payload naming another sender changes nothing: the sender is Alice.
  const sent = await ask(alice, 'sendMessage', Object.assign(text(10002, 'P', '你好 "x" \\ 😀'), { sid: 10003, from: 10003 }));
  assert.deepEqual(await pushed, { sid: 10001 });
  const page = await ask(bob, 'getMessages', { destId: 10001, size: 20, currentMessageId: 0, type: 'P' });
  assert.equal(page.status, 0);
  const last = page.data[page.data.length - 1];
  assert.equal(last.id, sent.data.id);
  assert.deepEqual(last.session, { sid: 10001, rid: 10002, type: 'P' });
  assert.equal(last.content.text, '你好 "x" \\ 😀');
  // Delivered now: the undelivered page is empty, the cursor still finds it.
  assert.deepEqual((await ask(bob, 'getMessages', { destId: 10001, size: 20, currentMessageId: 0, type: 'P' })).data, []);
  const again = await ask(bob, 'getMessages', { destId: 10001, size: 20, currentMessageId: sent.data.id - 1, type: 'P' });
  assert.deepEqual(again.data.map((m) => m.id), [sent.data.id]);
  // Alice never reads her own messages back.
  assert.deepEqual((await ask(alice, 'getMessages', { destId: 10002, size: 20, currentMessageId: 0, type: 'P' })).data, []);
});

test('waiting messages: unread counts, then pages of 20, 20 and 5 in order', async () => {
  const carol = await signIn('carol');
  const unread = await ask(carol, 'getUnread');
  assert.equal(unread.data.P['10002'], 45);
  const seen = [];
  let cursor = 0;
  for (const size of [20, 20, 5]) {
    const page = await ask(carol, 'getMessages', { destId: 10002, size: 20, currentMessageId: cursor, type: 'P' });
    assert.equal(page.data.length, size);
    seen.push(...page.data.map((m) => m.content.text));
    cursor = page.data[page.data.length - 1].id;
  }
  assert.deepEqual(seen, Array.from({ length: 45 }, (_, i) => `m${i}`));
  assert.equal((await ask(carol, 'getUnread')).data.P['10002'], undefined);
});

test('friend requests: open requests newest first, at most size', async () => {
  const carol = await signIn('carol');
  const page = await ask(carol, 'getPendency', { size: 20, type: 'apply' });
  assert.equal(page.data.length, 20);
  assert.equal(page.data[0].applyTime, 1024);
  assert.equal(page.data[0].userId, 10004);
  assert.equal(page.data[0].remark, 'r24');
  assert.deepEqual((await ask(carol, 'getPendency', { size: 20, type: 'response' })).data, []);
});

test('presence, and a forced sign-in pushes the older session out', async () => {
  // Nobody from the earlier tests stays signed in.
  for (const s of sockets.splice(0)) s.close();
  await new Promise((resolve) => setTimeout(resolve, 200));
  const bob = await signIn('bob');
  const cameOnline = next(bob, 'online');
  const first = await signIn('alice');
  assert.deepEqual(await cameOnline, [10001]);
  const out = next(first, 'logout');
  const second = await signIn('alice');
  await out;
  assert.equal((await ask(first, 'getUnread')).status, 1);
  assert.equal((await ask(second, 'getUnread')).status, 0);
  const wentOffline = next(bob, 'offline');
  second.close();
  assert.deepEqual(await wentOffline, [10001]);
});

test('sign-in lists in the formats the client reads', async () => {
  const alice = await signIn('alice');
  assert.deepEqual((await ask(alice, 'getFriendGroups')).data, [{ id: 0, name: '我的同学' }, { id: 201, name: 'G' }]);
  const all = await ask(alice, 'getFriends', { groupId: 0 });
  assert.deepEqual(all.data.map((u) => u.id), [10002]);
  const group = await ask(alice, 'getFriends', { groupId: 201 });
  assert.deepEqual(group.friends.map((u) => u.id), [10003]);
  assert.equal((await ask(alice, 'getFriends', { groupId: 999 })).status, 1);
  assert.deepEqual((await ask(alice, 'getMyTeachers')).data.map((u) => u.id), [10002]);
  const users = await ask(alice, 'getUserInfo', [10003, 424242]);
  assert.equal(users.data.length, 1);
  assert.equal(users.data[0].username, 'carol');
  const troops = await ask(alice, 'getGroup', { version: '0' });
  assert.deepEqual(troops.data.groups.map((t) => t.id), [301]);
  const members = await ask(alice, 'getGroupMember', { groupId: 301, page: 1, size: 200, version: '0' });
  assert.equal(members.data.members.length, 3);
  assert.match(members.data.version, /^\d+\.\d+$/);
  assert.ok(Array.isArray((await ask(alice, 'getOnline', {})).data));
});

test('test hooks: a held event waits unhandled while later ones are answered, until it is released', async () => {
  const hooked = await startService(true, { seed: { im: {
    troops: [{ id: 301, name: 'T', members: [{ userId: 10001 }, { userId: 10002 }] }],
  } } });
  const post = async (p, body) => (await request(hooked.port, 'POST', p, { body: JSON.stringify(body), json: true })).json;
  try {
    const alice = await imSocket(hooked.port);
    sockets.push(alice);
    assert.equal((await imLogin(alice, 'alice', PASSWORDS.alice)).status, 0);
    assert.equal((await post('/_test/im/ack', { event: 'getGroup', user: 10001, held: true })).armed, true);

    let answer = null;
    const held = ask(alice, 'getGroup', { version: '0' }).then((a) => { answer = a; });
    // Asked after it and answered: the held one is not.
    assert.equal((await ask(alice, 'getFriendGroups')).status, 0);
    assert.equal(answer, null);
    // Another user's or another event's release leaves it held.
    assert.equal((await post('/_test/im/ack/release', { event: 'getGroup', user: 10002 })).released, 0);
    assert.equal((await post('/_test/im/ack/release', { event: 'getFriends', user: 10001 })).released, 0);
    assert.equal((await ask(alice, 'getUnread')).status, 0);
    assert.equal(answer, null);

    assert.equal((await post('/_test/im/ack/release', { event: 'getGroup', user: 10001 })).released, 1);
    await held;
    assert.equal(answer.status, 0, 'handled as ever');
    assert.deepEqual(answer.data.groups.map((t) => t.id), [301]);
    // Held once: the next one is answered at once.
    assert.equal((await ask(alice, 'getGroup', { version: '0' })).status, 0);

    // Clearing the hooks lets a held event go on too.
    await post('/_test/im/ack', { event: 'getGroup', user: 10001, held: true });
    const again = ask(alice, 'getGroup', { version: '0' });
    assert.equal((await ask(alice, 'getFriendGroups')).status, 0);
    assert.equal((await post('/_test/im/ack/clear', {})).cleared, true);
    assert.equal((await again).status, 0);
  } finally {
    hooked.child.kill();
  }
});

test('confirmed fetching: a message counts as delivered only once the client confirms it stored', async () => {
  const alice = await signIn('alice');
  const ids = [];
  for (let i = 0; i < 5; i++) ids.push((await ask(alice, 'sendMessage', text(10002, 'P', `c${i}`))).data.id);
  const fetch = (s, cursor = 0) =>
    ask(s, 'getMessages', { destId: 10001, size: 20, currentMessageId: cursor, type: 'P', confirm: true });
  const pending = (page) => page.data.map((m) => m.id).filter((id) => ids.includes(id));
  // Where the client stops: after fetching (nothing confirmed), after
  // confirming the first two, after confirming all.
  const cases = [[0, ids], [ids[1], ids.slice(2)], [ids[4], []]];
  let undelivered = ids;
  for (const [confirmed, left] of cases) {
    const first = await signIn('bob');
    assert.deepEqual(pending(await fetch(first)), undelivered);
    // The same connection is not sent them twice; a cursor still finds them.
    assert.deepEqual(pending(await fetch(first)), []);
    assert.deepEqual(pending(await fetch(first, ids[0] - 1)), ids);
    if (confirmed) {
      const ack = await ask(first, 'confirmMessages', { destId: 10001, type: 'P', messageId: confirmed });
      assert.equal(ack.status, 0);
    }
    first.close();
    // The next connection (the restarted client) gets what was not confirmed.
    const second = await signIn('bob');
    const unread = await ask(second, 'getUnread');
    assert.equal(unread.data.P['10001'] || 0, left.length, `confirmed ${confirmed}`);
    assert.deepEqual(pending(await fetch(second)), left, `confirmed ${confirmed}`);
    undelivered = left;
    second.close();
  }
  // A confirmation covers only what was sent to the client: a message below
  // the page it fetched from a cursor stays undelivered.
  const skipped = (await ask(alice, 'sendMessage', text(10002, 'P', 'skipped'))).data.id;
  const fetched = (await ask(alice, 'sendMessage', text(10002, 'P', 'fetched'))).data.id;
  const third = await signIn('bob');
  assert.deepEqual((await fetch(third, skipped)).data.map((m) => m.id), [fetched]);
  await ask(third, 'confirmMessages', { destId: 10001, type: 'P', messageId: fetched });
  third.close();
  const fourth = await signIn('bob');
  assert.deepEqual((await fetch(fourth)).data.map((m) => m.id), [skipped]);
  await ask(fourth, 'confirmMessages', { destId: 10001, type: 'P', messageId: skipped });
  fourth.close();

  // One connection over a conversation that goes on: each undelivered
  // fetch brings what that connection was not sent yet, in order, those
  // below a cursor's page included, and nothing twice.
  const fifth = await signIn('bob');
  const sendText = async (t) => (await ask(alice, 'sendMessage', text(10002, 'P', t))).data.id;
  const one = async (s) => (await ask(s, 'getMessages', { destId: 10001, size: 1, currentMessageId: 0, type: 'P', confirm: true })).data.map((m) => m.id);
  const [a, b, c, d] = [await sendText('a'), await sendText('b'), await sendText('c'), await sendText('d')];
  assert.deepEqual((await fetch(fifth, b)).data.map((m) => m.id), [c, d]);
  for (const expected of [[a], [b], []]) assert.deepEqual(await one(fifth), expected);
  const e = await sendText('e');
  assert.deepEqual(await one(fifth), [e]);
  await ask(fifth, 'confirmMessages', { destId: 10001, type: 'P', messageId: c });
  const f = await sendText('f');
  assert.deepEqual(await one(fifth), [f]);
  fifth.close();
  // Confirmed up to c: d, e and f come again on the next connection.
  const sixth = await signIn('bob');
  assert.deepEqual((await fetch(sixth)).data.map((m) => m.id), [d, e, f]);
  await ask(sixth, 'confirmMessages', { destId: 10001, type: 'P', messageId: f });
  sixth.close();

  // Refused: no id, or a cursor that names nothing.
  const bob = await signIn('bob');
  for (const bad of [{ destId: 10001, type: 'P' }, { destId: 'x', type: 'P', messageId: 3 }, { destId: 10001, messageId: -1 }]) {
    assert.equal((await ask(bob, 'confirmMessages', bad)).status, 1, JSON.stringify(bad));
  }
  // A client that does not confirm: delivered once fetched, as before.
  await ask(alice, 'sendMessage', text(10002, 'P', 'old client'));
  const old = await ask(bob, 'getMessages', { destId: 10001, size: 20, currentMessageId: 0, type: 'P' });
  assert.ok(old.data.some((m) => m.content.text === 'old client'));
  assert.equal((await ask(bob, 'getUnread')).data.P['10001'], undefined);
});

test('history: a conversation both ways, newest first, paged backwards, to its own people only', async () => {
  const alice = await signIn('alice');
  const bob = await signIn('bob');
  const carol = await signIn('carol');
  const ids = [];
  for (let i = 0; i < 7; i++) {
    const [from, to] = i % 2 ? [bob, 10001] : [alice, 10002];
    ids.push((await ask(from, 'sendMessage', text(to, 'P', `h${i}`))).data.id);
  }
  // Someone else's message to bob is no part of it.
  await ask(carol, 'sendMessage', text(10002, 'P', 'not alice'));
  const history = async (s, dest, type, before, size) =>
    ask(s, 'getHistory', { destId: dest, type, before, size });
  const seen = [];
  let before = 0;
  for (;;) {
    const page = await history(alice, 10002, 'P', before, 3);
    assert.equal(page.status, 0);
    if (!page.data.length) break;
    seen.push(...page.data.filter((m) => ids.includes(m.id)).map((m) => m.content.text));
    before = page.data[page.data.length - 1].id;
  }
  assert.deepEqual(seen, ['h6', 'h5', 'h4', 'h3', 'h2', 'h1', 'h0']);
  const fromBob = (await history(bob, 10001, 'P', ids[6] + 1, 2)).data;
  assert.deepEqual(fromBob.map((m) => m.id), [ids[6], ids[5]]);
  assert.deepEqual(fromBob[0].session, { sid: 10001, rid: 10002, type: 'P' });
  // Reading history delivers nothing and takes nothing away.
  assert.equal((await ask(bob, 'getUnread')).data.P['10001'] > 0, true);

  // A troop: its members only.
  const troopIds = [];
  for (const [s, t] of [[alice, 't0'], [bob, 't1'], [carol, 't2']]) troopIds.push((await ask(s, 'sendMessage', text(301, 'G', t))).data.id);
  const troop = await history(bob, 301, 'G', 0, 100);
  assert.deepEqual(troop.data.filter((m) => troopIds.includes(m.id)).map((m) => m.content.text), ['t2', 't1', 't0']);
  const dave = await signIn('dave');
  assert.equal((await history(dave, 301, 'G', 0, 10)).status, 1);
  for (const bad of [{ destId: 10001, type: 'P' }, { destId: 424242, type: 'P' }, { destId: 'x', type: 'P' }]) {
    assert.equal((await ask(alice, 'getHistory', bad)).status, 1, JSON.stringify(bad));
  }
});
