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
//
// The seed's messages (the welcome text, the troop notice) are handed out
// once per id file: a restart on the same file would give them new ids, and
// a client that stored them would show them twice. Beside the id file,
// "<file>.seeds" lists the fingerprints of the seeds it has handed out.
const crypto = require('crypto');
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

function seedsFileOf(file) {
  return `${file}.seeds`;
}

// Whether the messages of this seed are still to be handed out on this id
// file; `seed` is anything JSON can write. Without a file, always.
function seedPending(file, seed) {
  if (!file) return true;
  const fingerprint = crypto.createHash('sha256').update(JSON.stringify(seed)).digest('hex');
  let known = [];
  try {
    known = fs.readFileSync(seedsFileOf(file), 'utf8').split('\n').filter((l) => l !== '');
  } catch (e) {
    known = [];
  }
  return !known.includes(fingerprint);
}

// Notes that this seed's messages were handed out on this id file.
function seedHandedOut(file, seed) {
  if (!file || !seedPending(file, seed)) return;
  const fingerprint = crypto.createHash('sha256').update(JSON.stringify(seed)).digest('hex');
  const target = seedsFileOf(file);
  let text = '';
  try {
    text = fs.readFileSync(target, 'utf8');
  } catch (e) {
    text = '';
  }
  if (text !== '' && !text.endsWith('\n')) text += '\n';
  const tmp = `${target}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, `${text}${fingerprint}\n`, { mode: 0o600 });
  fs.renameSync(tmp, target);
}

module.exports = { messageIds, seedPending, seedHandedOut };
