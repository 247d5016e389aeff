// The npm side of the room benchmark: N socket.io-client receivers in one
// chat room, each with its own connection. Prints "open" once all are in the
// room, then, when standard input closes or "expected" texts have arrived at
// every receiver, one JSON line with the deliveries, the first and last
// receipt and the send-to-receipt latencies (CLOCK_MONOTONIC nanoseconds:
// libuv's clock on Linux, the same as the C++ side's), every latency
// included ("all") so that the caller can pool several processes' figures,
// and the CPU time the process used so far ("cpu_us", user and system).
//
//   node receivers.js <url> <room_id> <count> <expected>   (cookie in LC_BENCH_COOKIE)
'use strict';
const { io } = require('socket.io-client');

const [url, room, countArg, expectedArg] = process.argv.slice(2);
const count = Number(countArg);
const expected = Number(expectedArg);
const latencies = [];
let first = 0n;
let last = 0n;
let opened = 0;
let done = false;
const sockets = [];

function finish() {
  if (done) return;
  done = true;
  const ns = latencies.sort((a, b) => a - b);
  const p99 = ns.length ? ns[Math.min(ns.length - 1, Math.floor(ns.length * 0.99))] : 0;
  for (const s of sockets) s.close();
  const used = process.cpuUsage();
  const answer = JSON.stringify({
    deliveries: ns.length, first: String(first), last: String(last), p99, p50: ns.length ? ns[Math.floor(ns.length / 2)] : 0,
    cpu_us: used.user + used.system,
    all: ns,
  }) + '\n';
  // A pipe takes 64 KiB at a time and the caller may be busy: the process
  // ends only once the whole answer is written (an exit before that cut it
  // short, and the caller found no answer at all).
  process.stdout.write(answer, () => process.exit(0));
}

for (let i = 0; i < count; ++i) {
  const s = io(`${url}/chat`, {
    query: { room_id: room },
    extraHeaders: { cookie: process.env.LC_BENCH_COOKIE || '' },
    transports: ['websocket'],
    forceNew: true,
  });
  sockets.push(s);
  s.on('connect', () => s.emit('login'));
  s.once('logined', () => {
    if (++opened === count) process.stdout.write('open\n');
  });
  s.on('message', (list) => {
    const now = process.hrtime.bigint();
    if (!Array.isArray(list)) return;
    for (const m of list) {
      const text = m && m.content && typeof m.content.message === 'string' ? m.content.message : '';
      const at = text.indexOf(':');
      if (at < 0) continue;
      const sent = BigInt(text.slice(at + 1).replace(/[^0-9]/g, '') || '0');
      if (sent === 0n) continue;
      if (first === 0n) first = now;
      last = now;
      latencies.push(Number(now - sent));
    }
    if (latencies.length >= count * expected) finish();
  });
}
process.stdin.on('end', finish);
process.stdin.resume();
