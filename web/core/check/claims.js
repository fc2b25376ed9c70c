// What a hand-in claims and whether the check takes its word: the level it states, how well its origin fits
// the student it names, and the notes of zips that name a student but are not graded or were saved from
// another student's lab file.

import { fingerprint } from './handin.js';
import { DEFAULT_LEVEL, LEVELS } from '../quantities.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../kit/kit.js').KitStudent} KitStudent */
/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */
/** @typedef {import('./class_check.js').Handed} Handed */

/**
 * The roster students by their files' fingerprints, to look up the fingerprint a zip's manifest has (null
 * for the lab file itself, none in a zip without a manifest).
 * @typedef {Map<string | null | undefined, KitStudent>} Fingerprints
 */

// The file name without its folders and a copy's " (1)" that a browser adds.
/** @type {(fileName: string) => string} */
export const baseOf = (fileName) => /** @type {string} */ (fileName.split(/[\\/]/).pop()).replace(/ \(\d+\)(?=\.zip$)/i, '');

// The level a zip states: its manifest's, null when that is none of LEVELS; a zip without a manifest (an
// older page's, from before kits had levels) counts as level 3.
/** @type {(zip: Archive) => number | null} */
const statedLevel = ({ manifest }) => (manifest === null ? DEFAULT_LEVEL : LEVELS.includes(manifest.level) ? manifest.level : null);

// The level to grade at when the teacher gives none: the level every zip states, when they all state the
// same one, else null (one zip's word is no class's level).
/**
 * @param {Archive[]} zips
 * @returns {number | null}
 */
export function levelOfZips(zips) {
  const levels = new Set(zips.map(statedLevel));
  return levels.size === 1 ? [...levels][0] : null;
}

// Why no level could be taken from the zips: none was checked, or how many state each level.
/**
 * @param {Archive[]} zips
 * @returns {string}
 */
export function levelUnclear(zips) {
  const ask = 'so the level to grade at must be chosen: the level the kit was made at.';
  if (zips.length === 0) return `No zip was checked that could state a level, ${ask}`;
  /** @type {Map<number | null, number>} */
  const counts = new Map();
  for (const zip of zips) counts.set(statedLevel(zip), (counts.get(statedLevel(zip)) ?? 0) + 1);
  const told = [...counts].sort(([a], [b]) => (a ?? 9) - (b ?? 9))
    .map(([level, n]) => `${level === null ? 'no level' : `level ${level}`} in ${n} zip${n === 1 ? '' : 's'}`);
  return `The zips do not all state the same level (${told.join(', ')}), ${ask}`;
}

// The note of a zip whose manifest states another level than the one graded at, else null.
/**
 * @param {Archive} zip
 * @param {number} level
 * @returns {string | null}
 */
export function levelNote(zip, level) {
  const stated = statedLevel(zip);
  if (zip.manifest === null || stated === level) return null;
  return stated === null
    ? `The zip states no level of ${LEVELS.join(', ')}; the class was graded at level ${level}.`
    : `The zip states level ${stated}; the class was graded at level ${level}.`;
}

// How well a zip's origin fits the student it names, best first: 0, saved from the student's own lab file;
// 1, saved by an older page (no manifest: matched by its file name); 2, saved from another file.
/**
 * @param {Archive} zip
 * @param {KitStudent} student
 * @returns {number}
 */
export function originFit({ manifest }, student) {
  if (manifest === null) return 1;
  return manifest.fingerprint === fingerprint(student.seed) ? 0 : 2;
}

// The roster student whose lab file saved a zip, when its fingerprint is a roster student's.
/** @type {(zip: Archive, byFingerprint: Fingerprints) => KitStudent | undefined} */
export const ownerOf = ({ manifest }, byFingerprint) => (manifest ? byFingerprint.get(manifest.fingerprint) : undefined);

// The note of a zip that names the student as the graded one does, but was not graded: both file names, and
// where the other came from.
/**
 * @param {Handed} graded
 * @param {Handed} other
 * @param {Fingerprints} byFingerprint
 * @returns {string}
 */
export function otherZipNote(graded, other, byFingerprint) {
  const owner = ownerOf(other.zip, byFingerprint);
  const origin = other.fit === 0 ? 'saved from this student\'s lab file too'
    : other.fit === 1 ? 'saved by an older page, matched by its file name'
      : owner ? `saved from ${owner.name}'s lab file` : 'saved from no lab file of this kit';
  return `${baseOf(graded.fileName)} was graded; ${baseOf(other.fileName)}, which names this student too, was not (${origin}).`;
}

// A note in the row of each roster student whose lab file saved a zip handed in under another student's
// name, graded or not.
/**
 * @param {GradebookRow[]} rows
 * @param {Map<string, Handed[]>} claims the zips that name each student, by name
 * @param {Fingerprints} byFingerprint
 * @returns {void}
 */
export function noteLentFiles(rows, claims, byFingerprint) {
  const byName = new Map(rows.map((row) => [row.student, row]));
  for (const [named, list] of claims) {
    for (const h of list) {
      const owner = h.fit === 2 ? ownerOf(h.zip, byFingerprint) : undefined;
      if (owner) byName.get(owner.name)?.notes.push(`${baseOf(h.fileName)}, handed in under ${named}'s name, was saved from this student's lab file.`);
    }
  }
}
