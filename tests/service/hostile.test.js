'use strict';
// The service as the run command starts it, under a hostile user: the
// malformed request targets, a 1 GB body and 300 wrong sign-ins at once;
// it lives through all of it, stays small, and a user signs in within a
// second (on a busy machine: within four times what a sign-in takes there
// beside as many cheap requests) while the wrong sign-ins are still being answered.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const { startService, request } = require('./support/service');

const MB = 1024 * 1024;
let svc;

before(async () => { svc = await startService(false); });
after(() => svc.child.kill());

function rssBytes() {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${svc.child.pid}/status`, 'utf8'));
  return Number(m[1]) * 1024;
}

function statusOfRaw(text) {
  return new Promise((resolve) => {
    const s = net.connect(svc.port, '127.0.0.1');
    let got = '';
    // The status line is the answer; the connection may stay open after it.
    s.on('data', (d) => {
      got += d.toString('latin1');
      if (/^HTTP\/1\.1 \d{3}/.test(got)) s.destroy();
    });
    s.on('error', () => {});
    s.on('close', () => resolve(Number((/^HTTP\/1\.1 (\d{3})/.exec(got) || [0, 0])[1])));
    s.setTimeout(10000, () => s.destroy());
    s.write(text);
  });
}

function signIn(username, password, from) {
  const body = `username=${encodeURIComponent(username)}&password=${encodeURIComponent(password)}`;
  return new Promise((resolve) => {
    const req = http.request({
      host: '127.0.0.1', port: svc.port, method: 'POST', path: '/v2/session?platform=4&signType=uid',
      localAddress: from, agent: false,
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(body) },
    }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, signedIn: /__ynkn__=[0-9a-f]+/.test(String(res.headers['set-cookie'] || '')) }));
    });
    req.on('error', (e) => resolve({ status: 0, error: e.message }));
    req.end(body);
  });
}

// Streams up to `total` bytes of body without a length; resolves to the
// answer's status (0: the connection ended first) and the bytes written.
function hugeBody(total) {
  return new Promise((resolve) => {
    const req = http.request({ host: '127.0.0.1', port: svc.port, method: 'POST', path: '/v2/session', agent: false,
      headers: { 'content-type': 'application/x-www-form-urlencoded' } });
    const chunk = Buffer.alloc(MB, 'a');
    let sent = 0;
    let status = 0;
    let done = false;
    const finish = () => { if (!done) { done = true; resolve({ status, sent }); } };
    req.on('response', (res) => { status = res.statusCode; res.resume(); res.on('end', finish); res.on('error', finish); });
    req.on('error', finish);
    req.on('close', finish);
    const pump = () => {
      while (!done && status === 0 && sent < total) {
        sent += chunk.length;
        if (!req.write(chunk)) { req.once('drain', pump); return; }
      }
      if (sent >= total) req.end();
    };
    pump();
  });
}

test('malformed targets, a 1 GB body and 300 wrong sign-ins, then a sign-in within a second', async () => {
  const rss = rssBytes();
  // The malformed targets.
  for (const target of ['//', '//:', '///', '//@', '//[', 'http://[', '//%', '*', 'http://127.0.0.1/v2/session', '?', 'x']) {
    assert.equal(await statusOfRaw(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`), 400, target);
  }
  // A 1 GB body, streamed and announced.
  const streamed = await hugeBody(1024 * MB);
  assert.equal(streamed.status, 413);
  assert.ok(streamed.sent < 256 * MB, `${streamed.sent} bytes written before the answer`);
  assert.equal(await statusOfRaw(`POST /v2/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ${1024 * MB}\r\n\r\nabc`), 413);
  // What a sign-in takes on this machine as it is now beside 300 requests
  // that cost the service nothing (a busy machine takes longer than a
  // second for the connections and the password check alone).
  let alone = 0;
  for (let i = 0; i < 3; i++) {
    const cheap = [];
    const t = Date.now();
    for (let j = 0; j < 300; j++) cheap.push(statusOfRaw('GET /v2/member/view?id=10001 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'));
    assert.ok((await signIn('bob', 'bob-teacher', '127.0.0.1')).signedIn);
    alone = Math.max(alone, Date.now() - t);
    await Promise.all(cheap);
  }
  // 300 wrong sign-ins at once from one address, and a user from another:
  // in at most a second, or on a busy machine four times what it took beside
  // the cheap requests (held up behind the flood's password checks it would
  // take many times that).
  const flood = [];
  const start = Date.now();
  for (let i = 0; i < 300; i++) flood.push(signIn('alice', `wrong-${i}`, '127.0.0.2'));
  const bob = await signIn('bob', 'bob-teacher', '127.0.0.1');
  const took = Date.now() - start;
  assert.ok(bob.signedIn, JSON.stringify(bob));
  assert.ok(took < Math.max(1000, 4 * alone), `the sign-in took ${took} ms (alone ${alone} ms)`);
  const answers = await Promise.all(flood);
  assert.ok(answers.every((a) => !a.signedIn && (a.status === 200 || a.status === 429)), JSON.stringify(answers.find((a) => a.signedIn || (a.status !== 200 && a.status !== 429))));
  // Alive, answering, and small.
  assert.equal(svc.child.exitCode, null);
  assert.equal((await request(svc.port, 'GET', '/v2/member/view?id=10001')).status, 401);
  const grown = rssBytes() - rss;
  assert.ok(grown < 200 * MB, `the service grew by ${Math.round(grown / MB)} MB`);
});
