'use strict';
// Message ids that never go back, not even across a restart of the service:
// the client keeps messages by id, so an id handed out twice would hide a
// new message or replace a stored one.
//
// The first id is the clock in seconds (the ids stay within 32 bits until
// 2038), or, with an id file, one past the highest id an earlier run
// reserved there when that is higher: a run that handed out more ids than
// seconds passed is still not caught up with. Ids are reserved in the file a
// block at a time, before any of the block is handed out.
const fs = require('fs');

const BLOCK = 1000;
const MAX_ID = 2 ** 31 - 1;

function readReserved(file) {
  try {
    const n = Number(fs.readFileSync(file, 'utf8').trim());
    return Number.isSafeInteger(n) && n > 0 ? n : 0;
  } catch (e) {
    return 0;
  }
}

function reserve(file, upTo) {
  const tmp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, String(upTo), { mode: 0o600 });
  fs.renameSync(tmp, file);
}

// A counter: next() hands out the next id. `file` may be empty (no file).
function messageIds(file, now) {
  const clock = Math.floor((now === undefined ? Date.now() : now) / 1000);
  let next = Math.max(clock, file ? readReserved(file) + 1 : 0);
  let reserved = 0;
  return {
    next() {
      if (next > MAX_ID) throw new Error('message ids exhausted');
      if (file && next > reserved) {
        reserved = Math.min(next + BLOCK - 1, MAX_ID);
        reserve(file, reserved);
      }
      return next++;
    },
  };
}

module.exports = { messageIds };
