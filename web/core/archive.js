// Everything a student did, as one zip (made by fflate): beamshot's shots as CSV, each springbox results file
// as the program wrote it with its CSV beside it, and the answers; and such a zip read back ("Bring back work",
// the teacher's check), each part that cannot be read told in a note and each copy compared with what it copies.

import { zipSync, strToU8, strFromU8 } from 'fflate';
import { unpack } from './check/reader.js';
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
 * @property {string[]} notes a sentence for each part that could not be read, saying what that means
 * @property {string[]} mismatches a sentence for each copy in the zip that is not what it copies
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


// The entries that readArchive reads; any other is left packed.
const READ = /^(?:manifest\.json|answers\.csv|beamshot\/shots\.(?:json|csv)|springbox\/(?:files\.json|[^/]+\.(?:txt|csv)))$/;
const SHOTS_JSON = 'beamshot/shots.json';
const SHOTS_CSV = 'beamshot/shots.csv';

// The most shots a zip gives (each costs the check ten to a hundred of the solver's paths, 30 to 300 ms: two
// thousand honest shots take about a minute), and the most lines of results files in a zip (over half an hour
// of runs at the finest sampling, 100 rows a second).
export const MAX_SHOTS = 2000;
export const MAX_RESULTS_LINES = 200000;

/**
 * What an entry gave: its value, or why it could not be read; null when the zip has no such entry.
 * @template T
 * @typedef {{ value: T } | { why: string } | null} Read
 */

/** @type {(bytes: Uint8Array) => string} */
const textOf = (bytes) => strFromU8(bytes).replace(/^\uFEFF/, '');

// An entry read by parse (which throws, with the reason as a clause, when the text is not what it should be).
/**
 * @template T
 * @param {import('./check/reader.js').Unpacked} unpacked
 * @param {string} name
 * @param {(text: string) => T} parse
 * @returns {Read<T>}
 */
function readEntry({ entries, unread }, name, parse) {
  const why = unread.get(name);
  if (why) return { why };
  const bytes = entries.get(name);
  if (!bytes) return null;
  try {
    return { value: parse(textOf(bytes)) };
  } catch (error) {
    return { why: /** @type {Error} */ (error).message };
  }
}

// The value read, or null; the note of an entry that could not be read ends with what that means.
/**
 * @template T
 * @param {Read<T>} read
 * @param {string} name
 * @param {string} meaning
 * @param {string[]} notes
 * @returns {T | null}
 */
function valueOf(read, name, meaning, notes) {
  if (read && 'why' in read) notes.push(`${name} could not be read (${read.why}): ${meaning}`);
  return read && 'value' in read ? read.value : null;
}

// JSON of the shape that isShape accepts; else throws with the reason.
/**
 * @param {string} text
 * @param {(value: any) => boolean} isShape
 * @param {string} what
 * @returns {any}
 */
function jsonOf(text, isShape, what) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error('it is damaged');
  }
  if (!isShape(value)) throw new Error(`it is not ${what}`);
  return value;
}

/** @type {(value: unknown) => value is Record<string, unknown>} */
const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
/** @type {(value: unknown, types: string[]) => boolean} */
const ofType = (value, types) => value === undefined || types.includes(value === null ? 'null' : typeof value);

// manifest.json as handin.js's manifestOf writes it (older pages wrote no level nor kit, nor a kit code).
/** @type {(value: unknown) => boolean} */
const isManifest = (value) => isObject(value) && ofType(value.student, ['string', 'null']) && ofType(value.level, ['number'])
  && ofType(value.kit, ['number', 'null']) && ofType(value.page_version, ['string']) && ofType(value.fingerprint, ['string', 'null'])
  && ofType(value.kit_code, ['string']);
/** @type {(value: unknown) => boolean} */
const isShotList = (value) => Array.isArray(value) && value.every((s) => isObject(s) && SHOT_FIELDS.every((f) => typeof s[f] === 'string'));
/** @type {(value: unknown) => boolean} */
const isFileList = (value) => Array.isArray(value) && value.every((f) => isObject(f) && typeof f.name === 'string'
  && ofType(f.time, ['number', 'null']) && ofType(f.interrupted, ['boolean']));

/** @type {(text: string) => Map<string, Answer>} */
const answersOf = (text) => {
  try {
    return readAnswersCsv(text);
  } catch {
    throw new Error('it is not a list of answers');
  }
};
/** @type {(text: string) => Shot[]} */
const shotsOf = (text) => {
  try {
    return parseShotsCsv(text);
  } catch {
    throw new Error('it is not a list of shots');
  }
};

// The shots: from shots.json, which shots.csv must copy; from shots.csv in a zip made before shots.json, or
// where shots.json cannot be read. At most MAX_SHOTS.
/**
 * @param {import('./check/reader.js').Unpacked} unpacked
 * @param {string[]} notes
 * @param {string[]} mismatches
 * @returns {Shot[]}
 */
function readShots(unpacked, notes, mismatches) {
  const json = readEntry(unpacked, SHOTS_JSON, (text) => /** @type {Shot[]} */ (jsonOf(text, isShotList, 'a list of shots')).map(plainShot));
  const csv = readEntry(unpacked, SHOTS_CSV, (text) => text);
  /** @type {Shot[]} */
  let shots;
  if (json && 'value' in json) {
    shots = json.value;
    if (!csv) mismatches.push(`${SHOTS_JSON} has no copy ${SHOTS_CSV} beside it.`);
    else if (!('value' in csv) || csv.value !== shotsCsv(shots)) mismatches.push(`${SHOTS_CSV} does not match ${SHOTS_JSON}.`);
  } else {
    const fromCsv = csv && 'value' in csv ? readEntry(unpacked, SHOTS_CSV, shotsOf) : csv;
    shots = valueOf(fromCsv, SHOTS_CSV, 'its shots were not checked.', notes) ?? [];
    valueOf(json, SHOTS_JSON, fromCsv && 'value' in fromCsv ? `its shots were read from ${SHOTS_CSV}.` : 'its shots were not checked.', notes);
  }
  if (shots.length <= MAX_SHOTS) return shots;
  notes.push(`The zip holds ${shots.length} shots: only the first ${MAX_SHOTS} were read.`);
  return shots.slice(0, MAX_SHOTS);
}

// The lines of a text's bytes (line ends, and the line after the last).
/**
 * @param {Uint8Array} bytes
 * @returns {number}
 */
function linesOf(bytes) {
  let lines = 1;
  for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) lines += 1;
  return lines;
}

// The springbox results files (springbox/NAME.txt), each with its time and mark from files.json, each
// compared with its CSV copy springbox/NAME.csv; at most MAX_RESULTS_LINES lines in all.
/**
 * @param {import('./check/reader.js').Unpacked} unpacked
 * @param {string[]} notes
 * @param {string[]} mismatches
 * @returns {ArchivedFile[]}
 */
function readFiles(unpacked, notes, mismatches) {
  const listed = readEntry(unpacked, 'springbox/files.json', (text) => jsonOf(text, isFileList, 'a list of files'));
  /** @type {{ name: string, time?: number | null, interrupted?: boolean }[]} */
  const list = valueOf(listed, 'springbox/files.json', 'the results files were read without their times and marks.', notes) ?? [];
  const about = new Map(list.map((f) => [f.name, f]));
  const paths = [...new Set([...unpacked.entries.keys(), ...unpacked.unread.keys()])];
  const results = paths.filter((path) => /^springbox\/[^/]+\.txt$/.test(path));
  /** @type {(path: string) => string} */
  const copyOf = (path) => `springbox/${csvName(path.slice('springbox/'.length))}`;
  const copies = new Set(results.map(copyOf));
  for (const path of paths) {
    if (/^springbox\/[^/]+\.csv$/.test(path) && !copies.has(path)) mismatches.push(`${path} is the copy of no results file in the zip.`);
  }
  /** @type {ArchivedFile[]} */
  const files = [];
  let lines = 0;
  for (const path of results) {
    const why = unpacked.unread.get(path);
    if (why) notes.push(`${path} could not be read (${why}): it was not checked.`);
    const bytes = unpacked.entries.get(path);
    if (!bytes) continue;
    lines += linesOf(bytes);
    if (lines > MAX_RESULTS_LINES) {
      notes.push(`${path} was not read: the zip's results files hold more than ${MAX_RESULTS_LINES} lines in all.`);
      continue;
    }
    const copy = copyOf(path);
    const csv = readEntry(unpacked, copy, (text) => text);
    if (!csv) mismatches.push(`${path} has no copy ${copy} beside it.`);
    else if (!('value' in csv) || csv.value !== resultsCsv(new TextDecoder().decode(bytes))) mismatches.push(`${copy} does not match ${path}.`);
    const name = path.slice('springbox/'.length);
    const info = about.get(name);
    const time = typeof info?.time === 'number' && Number.isFinite(info.time) ? info.time : null;
    files.push({ name, bytes, time, interrupted: info?.interrupted === true });
  }
  return files;
}

// A zip from Download all read back: its manifest (null when it has none), answers (readAnswersCsv's Map,
// null when it has no answers.csv), shots, results files, notes (a sentence for each part that could not be
// read, and what that means) and mismatches (a sentence for each copy that is not what it copies). Only the
// entries read are unpacked, within the limits of check/reader.js. The shots come from shots.json, or from
// shots.csv in a zip made before it had one. Throws, with a sentence for the user, when it is no such zip:
// not a zip, too large, or without shots.
/**
 * @param {Uint8Array} bytes
 * @returns {Archive}
 */
export function readArchive(bytes) {
  const unpacked = unpack(bytes, (name) => READ.test(name));
  /** @type {(name: string) => boolean} */
  const has = (name) => unpacked.entries.has(name) || unpacked.unread.has(name);
  if (!has(SHOTS_CSV) && !has(SHOTS_JSON)) throw new Error('This zip was not saved by "Download all" (it has no beamshot/shots.csv).');
  /** @type {string[]} */
  const notes = [];
  /** @type {string[]} */
  const mismatches = [];
  const manifest = valueOf(readEntry(unpacked, 'manifest.json', (text) => jsonOf(text, isManifest, 'a manifest as the page writes it')),
    'manifest.json', 'the zip was taken for one saved by an older version of the page, which has none.', notes);
  const answers = valueOf(readEntry(unpacked, 'answers.csv', answersOf), 'answers.csv', 'its answers were not graded.', notes);
  const shots = readShots(unpacked, notes, mismatches);
  const files = readFiles(unpacked, notes, mismatches);
  return { manifest, answers, shots, files, notes, mismatches };
}
