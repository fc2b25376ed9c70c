// Everything a student did, as one zip (made by fflate): beamshot's shots as CSV, each springbox results file
// as the program wrote it with its CSV beside it, and the answers; and such a zip read back ("Bring back work").

import { zipSync, unzipSync, strToU8, strFromU8 } from 'fflate';
import { SHOT_FIELDS, shotsCsv, parseShotsCsv } from './shots.js';
import { resultsCsv } from './results.js';
import { baseName, contents } from './files.js';
import { csvName } from './labfile.js';
import { readAnswersCsv } from './answers.js';

/** @typedef {import('./shots.js').Shot} Shot */
/** @typedef {import('./files.js').KeptFile} KeptFile */
/** @typedef {import('./answers.js').Answer} Answer */
/** @typedef {import('./check/handin.js').Manifest} Manifest */

/**
 * A springbox results file read back from a zip: its name, its bytes, when it was written (ms since 1970, null
 * when unknown) and whether its run was interrupted.
 * @typedef {object} ArchivedFile
 * @property {string} name
 * @property {Uint8Array} bytes
 * @property {number | null} time
 * @property {boolean} interrupted
 */

/**
 * A zip from Download all read back (readArchive).
 * @typedef {object} Archive
 * @property {Manifest | null} manifest as the zip has it, unchecked
 * @property {Map<string, Answer> | null} answers
 * @property {Shot[]} shots
 * @property {ArchivedFile[]} files
 */

// A CSV file's bytes: UTF-8 after a byte-order mark, so that spreadsheet programs that otherwise assume a
// local code page read names and units intact.
/** @type {(text: string) => Uint8Array} */
export const csvBytes = (text) => strToU8(`\uFEFF${text}`);

// The zip's entries, by name: manifest.json (which lab file it came from), answers.csv (the answers' text,
// answers.js answersCsv), beamshot/shots.csv and beamshot/shots.json (the shots as the page keeps them, to be
// read back), springbox/NAME.txt and springbox/NAME.csv, and springbox/files.json (each file's time and
// whether its run was interrupted). Files still being written are left out. The time of each entry is when
// its file was written (now for the rest).
/**
 * @param {Shot[]} shots
 * @param {KeptFile[]} files
 * @param {number} now ms since 1970
 * @param {Manifest | null} [manifest]
 * @param {string | null} [answers] the answers' CSV text
 * @returns {import('fflate').Zippable}
 */
export function archiveEntries(shots, files, now, manifest = null, answers = null) {
  /** @type {import('fflate').Zippable} */
  const entries = {};
  if (manifest) entries['manifest.json'] = [strToU8(`${JSON.stringify(manifest, null, 2)}\n`), { mtime: now }];
  if (answers !== null) entries['answers.csv'] = [csvBytes(answers), { mtime: now }];
  entries['beamshot/shots.csv'] = [csvBytes(shotsCsv(shots)), { mtime: now }];
  entries['beamshot/shots.json'] = [strToU8(`${JSON.stringify(shots.map(plainShot))}\n`), { mtime: now }];
  const listed = [];
  for (const file of files) {
    if (file.open) continue;
    const mtime = file.time ?? now;
    const name = baseName(file.path);
    const bytes = contents(file);
    entries[`springbox/${name}`] = [bytes.slice(), { mtime }];
    entries[`springbox/${csvName(name)}`] = [csvBytes(resultsCsv(new TextDecoder().decode(bytes))), { mtime }];
    listed.push({ name, time: file.time ?? null, interrupted: Boolean(file.interrupted) });
  }
  entries['springbox/files.json'] = [strToU8(`${JSON.stringify(listed)}\n`), { mtime: now }];
  return entries;
}

// The zip of archiveEntries.
/**
 * @param {Shot[]} shots
 * @param {KeptFile[]} files
 * @param {number} now
 * @param {Manifest | null} [manifest]
 * @param {string | null} [answers]
 * @returns {Uint8Array}
 */
export function archive(shots, files, now, manifest = null, answers = null) {
  return zipSync(archiveEntries(shots, files, now, manifest, answers), { level: 6 });
}

// A shot with its fields only, each a string ('' for one missing), as shots.json holds it.
/** @type {(s: Shot) => Shot} */
const plainShot = (s) => /** @type {Shot} */ (Object.fromEntries(SHOT_FIELDS.map((f) => [f, String(s[f] ?? '')])));

// A zip from Download all read back: { manifest (null when it has none), answers (readAnswersCsv's Map, null
// when it has no answers.csv), shots, files: [{ name, bytes, time, interrupted }] }. The shots come from
// shots.json, or from shots.csv in a zip made before it had one.
// Throws, with a sentence for the user, when it is no such zip.
/**
 * @param {Uint8Array} bytes
 * @returns {Archive}
 */
export function readArchive(bytes) {
  let entries;
  try {
    entries = unzipSync(bytes);
  } catch {
    throw new Error('This file is not a zip (choose the zip that "Download all" saved).');
  }
  /** @type {(name: string) => string | null} */
  const text = (name) => (entries[name] ? strFromU8(entries[name]).replace(/^\uFEFF/, '') : null);
  /** @type {(name: string) => any} */
  const json = (name) => {
    const t = text(name);
    if (t === null) return null;
    try {
      return JSON.parse(t);
    } catch {
      throw new Error(`This zip's ${name} is damaged.`);
    }
  };
  if (!entries['beamshot/shots.csv'] && !entries['beamshot/shots.json']) {
    throw new Error('This zip was not saved by "Download all" (it has no beamshot/shots.csv).');
  }
  const manifest = json('manifest.json');
  let answers = null;
  const answersText = text('answers.csv');
  if (answersText !== null) {
    try {
      answers = readAnswersCsv(answersText);
    } catch {
      throw new Error('This zip\'s answers.csv is damaged.');
    }
  }
  const listed = json('beamshot/shots.json');
  // shots.csv where shots.json is no list (a zip with no shots.csv either fails here).
  const shots = Array.isArray(listed) ? listed.map(plainShot) : parseShotsCsv(/** @type {string} */ (text('beamshot/shots.csv')));
  /** @type {Map<string, { time?: unknown, interrupted?: unknown }>} */
  const about = new Map((json('springbox/files.json') || []).map((/** @type {any} */ f) => [f.name, f]));
  /** @type {ArchivedFile[]} */
  const files = [];
  for (const [path, data] of Object.entries(entries)) {
    const m = /^springbox\/([^/]+\.txt)$/.exec(path);
    if (!m) continue;
    const info = about.get(m[1]) || {};
    const time = typeof info.time === 'number' && Number.isFinite(info.time) ? info.time : null;
    files.push({ name: m[1], bytes: data, time, interrupted: info.interrupted === true });
  }
  return { manifest, answers, shots, files };
}
