'use strict';
// Whether uploaded bytes are a picture: PNG, JPEG, GIF or BMP, read from the
// bytes themselves (the file name says nothing), with a size and pixel bound.
// refusal(bytes) is null for a picture, else the message the upload answers.

const MAX_BYTES = 10 * 1024 * 1024;
const MAX_SIDE = 8192;

function pngSize(b) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (b.length < 33 || !sig.every((v, i) => b[i] === v) || b.toString('latin1', 12, 16) !== 'IHDR') return null;
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

function gifSize(b) {
  const head = b.length >= 10 ? b.toString('latin1', 0, 6) : '';
  if (head !== 'GIF87a' && head !== 'GIF89a') return null;
  return { width: b.readUInt16LE(6), height: b.readUInt16LE(8) };
}

function bmpSize(b) {
  if (b.length < 26 || b[0] !== 0x42 || b[1] !== 0x4d) return null;
  const header = b.readUInt32LE(14);
  if (header < 12) return null;
  if (header === 12) return { width: b.readUInt16LE(18), height: b.readUInt16LE(20) };
  return { width: Math.abs(b.readInt32LE(18)), height: Math.abs(b.readInt32LE(22)) };
}

// Walks the JPEG segments up to the first frame header.
function jpegSize(b) {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let i = 2;
  while (i + 4 <= b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    if (marker === 0xff) { i += 1; continue; }
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }
    const length = b.readUInt16BE(i + 2);
    if (length < 2) return null;
    const sof = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (sof) {
      if (i + 9 > b.length) return null;
      return { width: b.readUInt16BE(i + 7), height: b.readUInt16BE(i + 5) };
    }
    i += 2 + length;
  }
  return null;
}

function refusal(bytes) {
  if (!Buffer.isBuffer(bytes) || bytes.length === 0) return '文件为空';
  if (bytes.length > MAX_BYTES) return '图片不能超过10MB';
  const size = pngSize(bytes) || jpegSize(bytes) || gifSize(bytes) || bmpSize(bytes);
  if (!size) return '只能上传图片(PNG、JPEG、GIF、BMP)';
  if (!(size.width >= 1 && size.height >= 1 && size.width <= MAX_SIDE && size.height <= MAX_SIDE)) {
    return '图片尺寸无效';
  }
  return null;
}

module.exports = { refusal, MAX_BYTES, MAX_SIDE };
