// A student's work brought back from a zip of Download all: which lab file the zip came from (its manifest
// and fingerprint), and which of its shots and results files are not here yet.

import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { keptPath } from '../files.js';
import { DEFAULT_LEVEL } from '../quantities.js';
import { SHOT_FIELDS } from '../shots.js';
import { hex } from '../text.js';

/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('../archive.js').ArchivedFile} ArchivedFile */

/**
 * The student of a lab file as the hand-in needs it: the name, the seed's 32 bytes, the kit's version, the
 * level the file asks at and the kit code ('' or absent before kits of version 3).
 * @typedef {Pick<import('../kit/kit.js').KitStudent, 'name' | 'seed' | 'version' | 'level'> & { code?: string, fingerprint?: string }} FileStudent
 */

/**
 * What a zip says of the lab file it came from (manifest.json): all null but level and page_version for the
 * lab file itself.
 * @typedef {object} Manifest
 * @property {string | null} student the student's name
 * @property {number} level the level the file asks at
 * @property {number | null} kit the kit's version
 * @property {string} page_version
 * @property {string | null} fingerprint
 * @property {string} [kit_code] the kit code of a kit of version 3
 */

/**
 * Whether a zip's work may come into this file (checkManifest).
 * @typedef {{ refused: string, note?: undefined } | { note: string, refused?: undefined }
 *   | { refused?: undefined, note?: undefined }} HandInOrigin
 */

/**
 * A zip handed in, as the teacher's check takes it: its file name and bytes, or for a file too large to
 * read, its size instead of its bytes.
 * @typedef {{ fileName: string, bytes: Uint8Array, size?: number } | { fileName: string, size: number, bytes?: undefined }} HandIn
 */

/**
 * A results file brought back (newFiles): where it goes, its bytes, when it was written and whether its run
 * was interrupted.
 * @typedef {object} BroughtBackFile
 * @property {string} path
 * @property {Uint8Array} bytes
 * @property {number | null} time
 * @property {boolean} interrupted
 */

const FINGERPRINT_LABEL = 'bench experiments hand-in fingerprint 1';

// A student's file's fingerprint: the first 16 bytes of HMAC-SHA-256(seed, label), in hex. The teacher,
// who can make the seed again from the class key, can check it; it gives away neither the seed nor a value.
/**
 * @param {Uint8Array} seed
 * @returns {string}
 */
export function fingerprint(seed) {
  return hex(hmac(sha256, seed, new TextEncoder().encode(FINGERPRINT_LABEL)).subarray(0, 16));
}

// What the zip says of the file it came from: the student's name, the level the file asks at, the kit's
// version, the page's version and the fingerprint, and the kit code when the kit has one (version 3).
// student: { name, seed, version, level, code }, or null for the lab file itself (level 3, no kit).
/**
 * @param {FileStudent | null} student
 * @param {string} pageVersion
 * @returns {Manifest}
 */
export function manifestOf(student, pageVersion) {
  return {
    student: student ? student.name : null,
    level: student?.level ?? DEFAULT_LEVEL,
    kit: student ? student.version : null,
    page_version: pageVersion,
    // The class server's page is given the fingerprint, never the seed.
    fingerprint: student ? (student.fingerprint ?? fingerprint(student.seed)) : null,
    ...(student?.code ? { kit_code: student.code } : {}),
  };
}

// Whether a zip's work may come into this file: { refused } with the reason, or { note } when its origin
// cannot be checked (a zip made before zips had a manifest), or {}.
/**
 * @param {Manifest | null} manifest as the zip has it
 * @param {FileStudent | null} student
 * @returns {HandInOrigin}
 */
export function checkManifest(manifest, student) {
  if (manifest === null) {
    return { note: 'This zip was saved by an older version of the page and does not say which lab file it came from: where it came from could not be checked.' };
  }
  const mine = student ? fingerprint(student.seed) : null;
  if (typeof manifest !== 'object' || manifest.fingerprint !== mine) {
    const whose = typeof manifest?.student === 'string' ? `${manifest.student}'s lab file` : 'the lab file without a student';
    return { refused: `This zip was saved from another lab file (${whose}), not from this one: nothing was brought back. Open the lab file it came from to bring it back there.` };
  }
  return {};
}

/** @type {(s: Shot) => string} */
const shotText = (s) => JSON.stringify(SHOT_FIELDS.map((f) => String(s[f] ?? '')));

// The zip's shots that are not here yet: a shot here matches one shot of the zip with the same fields (two
// equal shots here match two in the zip).
/**
 * @param {Shot[]} here
 * @param {Shot[]} incoming
 * @returns {Shot[]}
 */
export function newShots(here, incoming) {
  /** @type {Map<string, number>} */
  const count = new Map();
  for (const s of here) count.set(shotText(s), (count.get(shotText(s)) || 0) + 1);
  return incoming.filter((s) => {
    const n = count.get(shotText(s)) || 0;
    if (n > 0) count.set(shotText(s), n - 1);
    return n === 0;
  });
}

/** @type {(a: Uint8Array, b: Uint8Array) => boolean} */
const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

// The zip's results files that are not here yet (a file here of the same name and bytes, or under the name
// it was given when brought back before), each with its path: its own name, or where that is taken by other
// bytes, a new one as a rerun gives the earlier file.
// here: path -> bytes. Returns [{ path, bytes, time, interrupted }].
/**
 * @param {Map<string, Uint8Array>} here
 * @param {ArchivedFile[]} incoming
 * @returns {BroughtBackFile[]}
 */
export function newFiles(here, incoming) {
  const taken = new Map(here);
  /** @type {BroughtBackFile[]} */
  const added = [];
  for (const file of incoming) {
    const path = `/${file.name}`;
    const there = taken.get(path);
    if (there && sameBytes(there, file.bytes)) continue;
    // The names a rerun would give it, in turn, until one is free or holds these very bytes.
    let found = false;
    const to = !there ? path : keptPath(path, file.time, (p) => {
      const other = taken.get(p);
      if (!other) return false;
      found = sameBytes(other, file.bytes);
      return !found;
    });
    if (found) continue;
    taken.set(to, file.bytes);
    added.push({ path: to, bytes: file.bytes, time: file.time, interrupted: file.interrupted });
  }
  return added;
}
