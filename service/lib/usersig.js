'use strict';
// The user signature ("qcloudSign") with which a signed-in client logs into
// the IM SDK. Every reply that carries one makes it here, so the way it is
// made can change in one place.

const crypto = require('crypto');

// For now a fresh random value per call: it stands for the signature
// without proving anything.
function makeUserSig(identifier) {
  void identifier;
  return crypto.randomBytes(32).toString('base64');
}

module.exports = { makeUserSig };
