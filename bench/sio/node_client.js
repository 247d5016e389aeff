'use strict';
// The npm socket.io-client under the same load as our client, for the side
// by side figures of bench_sio. Prints one JSON line:
// {seconds, p50us, p99us, cpuUs}, cpuUs being the process's CPU time (user +
// system, all threads) during the measured run only, without node's start-up,
// the connection and the warm-up. After the warm-up it prints "ready" and
// waits for a line on stdin before the measured run, so that the caller can
// take the server's CPU time around that run alone.
//   node node_client.js <url> ack|push <count> [eio]
const path = require('path');
const { io } = require(path.join(__dirname, '..', '..', 'service', 'node_modules', 'socket.io-client'));

const [url, mode, countText] = process.argv.slice(2);
const count = Number(countText) || 10000;

function percentile(sorted, p) {
  if (!sorted.length) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

async function ackRun(socket, n) {
  const lat = new Array(n);
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < n; i++) {
    const s = process.hrtime.bigint();
    await new Promise((resolve) => socket.emit('test:echo', i, () => resolve()));
    lat[i] = Number(process.hrtime.bigint() - s) / 1000;
  }
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  lat.sort((a, b) => a - b);
  return { seconds, p50us: percentile(lat, 50), p99us: percentile(lat, 99) };
}

function pushRun(socket, n) {
  return new Promise((resolve) => {
    let got = 0;
    const t0 = process.hrtime.bigint();
    socket.on('tick', () => {
      if (++got === n) resolve({ seconds: Number(process.hrtime.bigint() - t0) / 1e9, p50us: 0, p99us: 0 });
    });
    socket.emit('test:push', { event: 'tick', count: n, args: [{ n: 1, text: 'tick' }] });
  });
}

const socket = io(url, { transports: ['websocket'], reconnection: false });
socket.on('connect_error', (e) => {
  console.error(String(e));
  process.exit(1);
});
socket.on('connect', async () => {
  await ackRun(socket, Math.min(1000, count));  // warm-up
  process.stdout.write('ready\n');
  await new Promise((resolve) => process.stdin.once('data', resolve));
  const cpu0 = process.cpuUsage();
  const result = mode === 'push' ? await pushRun(socket, count) : await ackRun(socket, count);
  const cpu = process.cpuUsage(cpu0);
  result.cpuUs = cpu.user + cpu.system;
  process.stdout.write(JSON.stringify(result) + '\n');
  socket.close();
  process.exit(0);
});
