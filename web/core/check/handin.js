// A student's work brought back from a zip of Download all: which lab file the zip came from (its manifest
// and fingerprint), and which of its shots and results files are not here yet.

import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { keptPath } from '../files.js';
import { DEFAULT_LEVEL } from '../quantities.js';

const FINGERPRINT_LABEL = 'bench experiments hand-in fingerprint 1';
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

// A student's file's fingerprint: the first 16 bytes of HMAC-SHA-256(seed, label), in hex. The teacher,
// who can make the seed again from the class key, can check it; it gives away neither the seed nor a value.
export function fingerprint(seed) {
  return hex(hmac(sha256, seed, new TextEncoder().encode(FINGERPRINT_LABEL)).subarray(0, 16));
}

// What the zip says of the file it came from: the student's name, the level the file asks at, the kit's
// version, the page's version and the fingerprint. student: { name, seed, version, level }, or null for the
// lab file itself (level 3, no kit).
export function manifestOf(student, pageVersion) {
  return {
    student: student ? student.name : null,
    level: student?.level ?? DEFAULT_LEVEL,
    kit: student ? student.version : null,
    page_version: pageVersion,
    fingerprint: student ? fingerprint(student.seed) : null,
  };
}

// Whether a zip's work may come into this file: { refused } with the reason, or { note } when its origin
// cannot be checked (a zip made before zips had a manifest), or {}.
export function checkManifest(manifest, student) {
  if (manifest === null) {
    return { note: 'This zip was saved by an older version of the page and does not say which lab file it came from: its work is brought back unchecked.' };
  }
  const mine = student ? fingerprint(student.seed) : null;
  if (typeof manifest !== 'object' || manifest.fingerprint !== mine) {
    const whose = typeof manifest?.student === 'string' ? `${manifest.student}'s lab file` : 'the lab file without a student';
    return { refused: `This zip was saved from another lab file (${whose}), not from this one: nothing was brought back. Open the lab file it came from to bring it back there.` };
  }
  return {};
}

const FIELDS = ['voltage', 'aimX', 'aimY', 'hitX', 'hitY'];
const shotText = (s) => JSON.stringify(FIELDS.map((f) => String(s[f] ?? '')));

// The zip's shots that are not here yet: a shot here matches one shot of the zip with the same fields (two
// equal shots here match two in the zip).
export function newShots(here, incoming) {
  const count = new Map();
  for (const s of here) count.set(shotText(s), (count.get(shotText(s)) || 0) + 1);
  return incoming.filter((s) => {
    const n = count.get(shotText(s)) || 0;
    if (n > 0) count.set(shotText(s), n - 1);
    return n === 0;
  });
}

const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

// The zip's results files that are not here yet (a file here of the same name and bytes, or under the name
// it was given when brought back before), each with its path: its own name, or where that is taken by other
// bytes, a new one as a rerun gives the earlier file.
// here: path -> bytes. Returns [{ path, bytes, time, interrupted }].
export function newFiles(here, incoming) {
  const taken = new Map(here);
  const added = [];
  for (const file of incoming) {
    const path = `/${file.name}`;
    if (taken.has(path) && sameBytes(taken.get(path), file.bytes)) continue;
    // The names a rerun would give it, in turn, until one is free or holds these very bytes.
    let found = false;
    const to = !taken.has(path) ? path : keptPath(path, file.time, (p) => {
      if (!taken.has(p)) return false;
      found = sameBytes(taken.get(p), file.bytes);
      return !found;
    });
    if (found) continue;
    taken.set(to, file.bytes);
    added.push({ path: to, bytes: file.bytes, time: file.time, interrupted: file.interrupted });
  }
  return added;
}
