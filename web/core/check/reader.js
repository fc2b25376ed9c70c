// A zip unpacked within limits: only the entries asked for, none larger than a hand-in's can be, so that a
// zip made to exhaust memory or time is refused before it is unpacked. fflate reads the zip's directory and
// inflates; its inflater is fed a kilobyte at a time, so that an entry that unpacks to more than the
// directory declares is stopped at once.

import { Unzip, UnzipInflate, unzipSync } from 'fflate';

// A hand-in is far smaller: a class's zips hold seven entries of about 2 KB in all; a springbox run writes
// 41 bytes a row, 100 rows a second at most, so 8 MB is over half an hour of one run.
export const MAX_ENTRIES = 1000;
export const MAX_ENTRY_BYTES = 8 * 1024 * 1024;
export const MAX_UNPACKED_BYTES = 32 * 1024 * 1024;

// Compressed bytes fed to the inflater at a time: DEFLATE unpacks at most 1032 bytes from one, so an entry
// that lies about its size is stopped within about 1 MB of its declared size.
const STEP = 1024;
const MB = 1024 * 1024;

/**
 * An entry as the zip's directory declares it: its name, its size unpacked (bytes) and how it is packed
 * (0 stored, 8 DEFLATE).
 * @typedef {object} Declared
 * @property {string} name
 * @property {number} size
 * @property {number} compression
 */

/**
 * The entries asked for: those read, by name in the zip's order, and why each other one was not read (a
 * clause such as "it is damaged").
 * @typedef {object} Unpacked
 * @property {Map<string, Uint8Array>} entries
 * @property {Map<string, string>} unread
 */

// The zip's directory, nothing unpacked. Throws, with a sentence, when the bytes are no zip or hold more
// than MAX_ENTRIES entries.
/**
 * @param {Uint8Array} bytes
 * @returns {Declared[]}
 */
function directoryOf(bytes) {
  /** @type {Declared[]} */
  const declared = [];
  let tooMany = false;
  try {
    unzipSync(bytes, {
      filter: (file) => {
        tooMany = declared.length === MAX_ENTRIES;
        if (tooMany) throw new Error('too many entries');
        declared.push({ name: file.name, size: file.originalSize, compression: file.compression });
        return false;
      },
    });
  } catch {
    if (tooMany) throw new Error(`This zip holds more than ${MAX_ENTRIES} files, far more than a hand-in.`);
    throw new Error('This file is not a zip (choose the zip that "Download all" saved).');
  }
  return declared;
}

// The entries of limits (name to declared size) unpacked by fflate's streaming unzip, the zip fed STEP bytes
// at a time. Returns those unpacked in full to their declared size; the rest are damaged. Throws, with a
// sentence, when an entry unpacks to more than declared.
/**
 * @param {Uint8Array} bytes
 * @param {Map<string, number>} limits
 * @returns {Map<string, Uint8Array>}
 */
function inflateEntries(bytes, limits) {
  /** @type {Map<string, { parts: Uint8Array[], size: number, done: boolean, failed: boolean }>} */
  const found = new Map();
  /** @type {string | null} */
  let over = null;
  const unzip = new Unzip((file) => {
    const limit = limits.get(file.name);
    if (limit === undefined || found.has(file.name) || (file.compression !== 0 && file.compression !== 8)) return;
    const got = { parts: /** @type {Uint8Array[]} */ ([]), size: 0, done: false, failed: false };
    found.set(file.name, got);
    file.ondata = (error, data, final) => {
      if (error) got.failed = true;
      if (got.failed || got.done || over !== null) return;
      got.size += data.length;
      if (got.size > limit) {
        over = file.name;
        return;
      }
      got.parts.push(data);
      got.done = final;
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  try {
    for (let at = 0; at < bytes.length && over === null; at += STEP) unzip.push(bytes.subarray(at, at + STEP), at + STEP >= bytes.length);
  } catch {
    // What was not unpacked in full by then counts as damaged.
  }
  if (over !== null) throw new Error(`This zip's ${over} unpacks to more than the zip declares: it was not saved by "Download all".`);
  /** @type {Map<string, Uint8Array>} */
  const entries = new Map();
  for (const [name, got] of found) {
    if (!got.done || got.failed || got.size !== limits.get(name)) continue;
    const whole = new Uint8Array(got.size);
    let at = 0;
    for (const part of got.parts) {
      whole.set(part, at);
      at += part.length;
    }
    entries.set(name, whole);
  }
  return entries;
}

// The entries of a zip that wanted(name) asks for, each unpacked when its declared and its actual size are
// within MAX_ENTRY_BYTES (else it is unread, and why); the rest are not unpacked at all. Throws, with a
// sentence, when the bytes are no zip, hold more than MAX_ENTRIES entries, when those asked for declare more
// than MAX_UNPACKED_BYTES in all or one unpacks to more than it declares.
/**
 * @param {Uint8Array} bytes
 * @param {(name: string) => boolean} wanted
 * @returns {Unpacked}
 */
export function unpack(bytes, wanted) {
  /** @type {Map<string, string>} */
  const unread = new Map();
  /** @type {Map<string, number>} */
  const limits = new Map();
  let total = 0;
  for (const { name, size, compression } of directoryOf(bytes)) {
    if (!wanted(name)) continue;
    if (limits.has(name) || unread.has(name)) {
      total -= limits.get(name) ?? 0;
      limits.delete(name);
      unread.set(name, 'the zip holds it twice');
    } else if (size > MAX_ENTRY_BYTES) {
      unread.set(name, `it unpacks to more than ${MAX_ENTRY_BYTES / MB} MB`);
    } else if (compression !== 0 && compression !== 8) {
      unread.set(name, 'it is packed in a way that cannot be unpacked here');
    } else {
      limits.set(name, size);
      total += size;
    }
  }
  if (total > MAX_UNPACKED_BYTES) throw new Error(`This zip unpacks to more than ${MAX_UNPACKED_BYTES / MB} MB, far more than a hand-in.`);
  const inflated = inflateEntries(bytes, limits);
  /** @type {Map<string, Uint8Array>} */
  const entries = new Map();
  for (const name of limits.keys()) {
    const data = inflated.get(name);
    if (data) entries.set(name, data);
    else unread.set(name, 'it is damaged');
  }
  return { entries, unread };
}
