// The names that follow from which lab file this page is: the storage the page's work is kept in (and the one
// it was kept in before), and the names of downloads.

import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';

import { graphemes, hex } from './text.js';

// Where the page's work was kept before each file had its own storage.
export const SHARED_STORAGE = 'bench-experiments';

const STORAGE_LABEL = 'bench experiments storage name 1';

// The storage of one lab file: its place (the path of its address, so that copies in two folders are apart)
// and, for a class file, its student and apparatus (so that two students' files saved under one name in
// turn are apart too). student: { name, seed } with the seed's bytes, or null for the default file. Any page
// of the same origin can list the storages' names, so a class file's student and seed are in it only as
// HMAC-SHA-256(seed, label and name), in hex: the same for the same file, and no trace of either.
/**
 * @param {{ name: string, seed: Uint8Array } | null} student
 * @param {string} pathname
 * @returns {string}
 */
export function storageName(student, pathname) {
  const name = `${SHARED_STORAGE} ${pathname}`;
  if (!student) return name;
  const tag = hmac(sha256, student.seed, new TextEncoder().encode(JSON.stringify([STORAGE_LABEL, student.name])));
  return `${name} student ${hex(tag)}`;
}

// The name a class file's storage had while it showed the student's name and seed: the storage under it is
// taken over by the file's new one (page/store.js) and deleted.
/**
 * @param {{ name: string, seed: Uint8Array }} student
 * @param {string} pathname
 * @returns {string}
 */
export function formerStorageName(student, pathname) {
  return `${SHARED_STORAGE} ${pathname} student ${JSON.stringify([student.name, hex(student.seed)])}`;
}

// A name made safe for a file name on any system: letters, marks and digits of every script are kept, every
// other run of characters (blanks, punctuation, symbols, emoji, invisible ones) becomes "-", and a mark with
// no letter or digit before it is dropped; no "-" at the ends; at most 60 characters as a person sees them,
// so that the cut never splits one.
/**
 * @param {string} name
 * @returns {string}
 */
export function safeName(name) {
  const kept = name.normalize('NFC')
    .replace(/[^\p{L}\p{M}\p{N}]+/gu, '-')
    .replace(/(^|-)\p{M}+/gu, '$1')
    .replace(/^-+|-+$/g, '');
  return graphemes(kept).slice(0, 60).join('')
    .replace(/-+$/, '');
}

// Names that Windows keeps for devices, in any letter case and whatever extension follows ("con.txt",
// "Lpt1.tar"); the digits include the superscripts ¹²³, which Windows takes for 1, 2 and 3.
export const DEVICE_NAMES = /^(con|prn|aux|nul|conin\$|conout\$|com[0-9¹²³]|lpt[0-9¹²³]) *(\.|$)/i;

// A file name that Windows would take for a device gets "-" after its stem ("con.txt" gives "con-.txt");
// any other is kept as it is.
/**
 * @param {string} fileName
 * @returns {string}
 */
export function clearOfDevices(fileName) {
  return fileName.replace(DEVICE_NAMES, (/** @type {string} */ match, /** @type {string} */ stem) => `${stem}-${match.slice(stem.length)}`);
}

// A download's name with the student's name before it ("Ana-Novak_shots.csv"), or as it is without a name;
// never a name that Windows keeps for a device.
/**
 * @param {string | null | undefined} yourName
 * @param {string} file
 * @returns {string}
 */
export function downloadName(yourName, file) {
  const safe = safeName(yourName || '');
  return clearOfDevices(safe ? `${safe}_${file}` : file);
}

// The name of a results file's CSV: its extension replaced ("run.txt" gives "run.csv").
/**
 * @param {string} file
 * @returns {string}
 */
export function csvName(file) {
  const dot = file.lastIndexOf('.');
  return `${dot > 0 ? file.slice(0, dot) : file}.csv`;
}
