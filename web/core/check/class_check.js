// The teacher's check of a class: each roster student's zip from "Download all" matched to the student, its
// origin and its data checked against the student's apparatus, and its answers graded against the true
// values, a gradebook row per student. No DOM: the page's check and the class-check command use it alike.

import { readArchive } from '../archive.js';
import { fingerprint } from './handin.js';
import { downloadName } from '../labfile.js';
import { LEVELS, QUANTITIES } from '../quantities.js';
import { baseOf, levelNote, levelOfZips, levelUnclear, noteLentFiles, originFit, otherZipNote, ownerOf } from './claims.js';
import { flagSentence } from './gradebook.js';
import { DEFAULT_TOLERANCES, grade, toleranceOf, uncertaintyNotes } from './grading.js';
import { dataItems, sameData } from './same_data.js';
import { tooLittleDataNotes, unsupportedAnswers } from './enough.js';
import { wrongData } from './findings.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../kit/kit.js').KitStudent} KitStudent */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('./handin.js').HandIn} HandIn */
/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */
/** @typedef {import('./grading.js').Tolerances} Tolerances */
/** @typedef {import('./grading.js').Scheme} Scheme */
/** @typedef {import('./shots_check.js').Solve} Solve */
/** @typedef {import('./replay.js').Play} Play */

/**
 * A zip that was not checked: its file name, why, and the roster student it names, when known.
 * @typedef {object} Problem
 * @property {string} fileName
 * @property {string} message
 * @property {string} [student]
 */

/**
 * A roster student's zip, read: its file name, its bytes, its contents, the notes it gave already, and how
 * well its origin fits the student it names (originFit).
 * @typedef {object} Handed
 * @property {string} fileName
 * @property {Uint8Array} bytes
 * @property {Archive} zip
 * @property {string[]} notes
 * @property {number} fit
 */

/** @typedef {import('./claims.js').Fingerprints} Fingerprints */

/**
 * The check of a class (checkClass): the level graded at, a row per roster student in roster order, the zips
 * not checked, and a sentence when no zip fits the kit (a wrong key), else null.
 * @typedef {object} ClassCheck
 * @property {number} level
 * @property {GradebookRow[]} rows
 * @property {Problem[]} problems
 * @property {string | null} warning
 */

// A hand-in larger than this is not read (a zip of a whole term's work is far smaller).
export const MAX_HANDIN_BYTES = 50 * 1024 * 1024;

// Whether two zips are the very same bytes (a zip downloaded twice).
/** @type {(a: Uint8Array, b: Uint8Array) => boolean} */
const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

// Yields (awaits pause) once every 30 ms of work, so that the page takes its clicks and shows its status line
// meanwhile.
/**
 * @param {() => Promise<void>} pause
 * @returns {() => Promise<void>}
 */
export function slicer(pause) {
  let last = Date.now();
  return async () => {
    if (Date.now() - last < 30) return;
    await pause();
    last = Date.now();
  };
}

// The zip of a hand-in, read (archive.js's readArchive: its notes and mismatches with it); throws with a
// sentence when it is too large or no hand-in.
/**
 * @param {HandIn} handIn
 * @returns {Archive}
 */
function zipOf({ bytes, size }) {
  // Without its bytes, a hand-in's size says it is too large to read.
  const data = /** @type {Uint8Array} */ (bytes);
  if ((size ?? data.length) > MAX_HANDIN_BYTES) throw new Error(`It is larger than ${MAX_HANDIN_BYTES / 1024 / 1024} MB, far more than a hand-in.`);
  return readArchive(data);
}

// Whose zip it is: the roster student its manifest names (a zip without one, by its file name, with a note),
// or why it is not checked.
/**
 * @param {Archive} zip
 * @param {string} fileName
 * @param {KitStudent | undefined} fileStudent the roster student of the zip's file name
 * @param {Map<string, KitStudent>} byName
 * @returns {{ student: KitStudent, notes: string[] } | { problem: string }}
 */
function whoseZip({ manifest }, fileName, fileStudent, byName) {
  if (manifest === null) {
    if (!fileStudent) return { problem: 'This zip does not say whose lab file it came from (an older page saved it), and its file name is no roster student\'s: it was not checked.' };
    return {
      student: fileStudent,
      notes: [`${baseOf(fileName)} was saved by an older version of the page: it was matched to the student by its file name, and its origin could not be checked.`],
    };
  }
  if (typeof manifest.student !== 'string') return { problem: 'This zip was saved from the lab file itself, not from a student\'s file: it was not checked.' };
  const student = byName.get(manifest.student);
  if (!student) return { problem: `This zip was saved from the lab file of "${manifest.student}", who is not on the roster: it was not checked.` };
  return { student, notes: [] };
}

// The hand-ins read and matched to roster students: every zip that names each student, the best fit of
// origin first (originFit), then in the order of their file names, so that no zip can push the student's
// own aside by its name; and the problems of the zips not checked (a zip of the very bytes of another is
// checked once).
/**
 * @param {KitStudent[]} kit
 * @param {HandIn[]} handIns
 * @param {() => Promise<void>} breathe
 * @returns {Promise<{ claims: Map<string, Handed[]>, problems: Problem[] }>}
 */
async function matchHandIns(kit, handIns, breathe) {
  /** @type {Problem[]} */
  const problems = [];
  const byName = new Map(kit.map((student) => [student.name, student]));
  const byFileName = new Map(kit.map((student) => [downloadName(student.name, 'bench-experiments.zip').toLowerCase(), student]));
  /** @type {Map<string, Handed[]>} by student name */
  const claims = new Map();
  const sorted = [...handIns].sort((a, b) => (a.fileName < b.fileName ? -1 : a.fileName > b.fileName ? 1 : 0));
  for (const handIn of sorted) {
    const { fileName } = handIn;
    await breathe();
    const fileStudent = byFileName.get(baseOf(fileName).toLowerCase());
    let zip;
    try {
      zip = zipOf(handIn);
    } catch (error) {
      /** @type {Problem} */
      const problem = { fileName, message: `Not a hand-in: ${/** @type {Error} */ (error).message}` };
      if (fileStudent) problem.student = fileStudent.name;
      problems.push(problem);
      continue;
    }
    const whose = whoseZip(zip, fileName, fileStudent, byName);
    if ('problem' in whose) {
      problems.push({ fileName, message: whose.problem });
      continue;
    }
    const { student, notes } = whose;
    const bytes = /** @type {Uint8Array} */ (handIn.bytes);
    const list = claims.get(student.name) ?? [];
    const same = list.find((other) => sameBytes(other.bytes, bytes));
    if (same) {
      problems.push({ fileName, student: student.name, message: `It is the same zip as ${same.fileName}, byte for byte, which was checked instead.` });
      continue;
    }
    list.push({ fileName, bytes, zip, notes, fit: originFit(zip, student) });
    claims.set(student.name, list);
  }
  for (const list of claims.values()) list.sort((a, b) => a.fit - b.fit);
  return { claims, problems };
}

// Not one fingerprint of the kit among the zips that have a manifest (one such zip is enough to tell): most
// likely another key, roster spelling or kit version than the kit's. A sentence that says so, else null.
/**
 * @param {Handed[]} handed
 * @param {Fingerprints} byFingerprint
 * @returns {string | null}
 */
function kitWarning(handed, byFingerprint) {
  const signed = handed.filter((h) => h.zip.manifest);
  return signed.length > 0 && signed.every((h) => !byFingerprint.has(h.zip.manifest?.fingerprint))
    ? 'No zip was saved from a file of this kit: check the class key, the kit version, the kit code and the roster\'s spelling, which must be the kit\'s.'
    : null;
}

// The notes of the data refused: how many of the zip's shots and results files, then the first three.
/**
 * @param {string[]} wrong wrongData's sentences
 * @param {Archive} zip
 * @returns {string[]}
 */
function wrongDataNotes(wrong, zip) {
  const items = zip.shots.length + zip.files.length;
  return [`${wrong.length} of the zip's ${items} shots and results files cannot have come from this student's apparatus${wrong.length > 3 ? '; the first three:' : ':'}`,
    ...wrong.slice(0, 3)];
}

// One roster student's row, before the flags' sentences and the flags of data shared with others: the
// answers of the zip that fits best (the first of the student's claims) graded, every other zip that names
// the student noted, the zip's notes and problems, its level, its origin and its data checked.
/**
 * @param {KitStudent} student
 * @param {Handed[]} claims the zips that name the student, the one to grade first
 * @param {{ level: number, tolerances: Tolerances, scheme: Scheme, problems: Problem[], byFingerprint: Fingerprints,
 *   landing: (apparatus: Apparatus) => Solve, replay: (apparatus: Apparatus) => Play,
 *   breathe: () => Promise<void> }} check
 * @returns {Promise<GradebookRow>}
 */
async function studentRow(student, claims, { level, tolerances, scheme, problems, byFingerprint, landing, replay, breathe }) {
  /** @type {GradebookRow} */
  const row = {
    student: student.name, flags: [], notes: [], ...grade(student.apparatus, level, null, tolerances, scheme),
    fileName: student.fileName, apparatus: student.apparatus, handIn: null,
  };
  if (student.id) row.id = student.id;
  for (const problem of problems) {
    if (problem.student === student.name) row.notes.push(`${baseOf(problem.fileName)}: ${problem.message}`);
  }
  const [h, ...others] = claims;
  if (!h) {
    row.flags.push('no-hand-in');
    return row;
  }
  const { zip } = h;
  row.handIn = { shots: zip.shots, files: zip.files };
  if (others.length > 0) {
    row.flags.push('two-hand-ins');
    row.notes.push(...others.map((other) => otherZipNote(h, other, byFingerprint)));
  }
  row.notes.push(...h.notes, ...zip.notes);
  Object.assign(row, grade(student.apparatus, level, zip.answers, tolerances, scheme));
  const overclaimed = uncertaintyNotes(row.answers, level);
  if (overclaimed.length > 0) {
    row.flags.push('uncertainty-too-small');
    row.notes.push(...overclaimed);
  }
  // A damaged answers.csv has its own note (zip.notes).
  if (zip.answers === null && !zip.notes.some((note) => note.startsWith('answers.csv'))) row.notes.push('The zip holds no answers (answers.csv).');
  const stated = levelNote(zip, level);
  if (stated) row.notes.push(stated);
  if (h.fit === 2) {
    row.flags.push('other-student-file');
    const owner = ownerOf(zip, byFingerprint);
    if (owner) row.notes.push(`The zip was saved from ${owner.name}'s lab file.`);
  }
  const wrong = await wrongData(zip, student.apparatus, landing, replay, breathe);
  if (wrong.length > 0) {
    row.flags.push('data-not-from-apparatus');
    row.notes.push(...wrongDataNotes(wrong, zip));
  }
  const thin = unsupportedAnswers(zip, level, student.apparatus);
  if (thin.length > 0) {
    row.flags.push('too-little-data');
    row.notes.push(...tooLittleDataNotes(thin));
  }
  return row;
}

// Data copied between the graded zips of two students (sameData: most of their shots, or most rows of a
// results file of each; any data at all where one zip was saved from the other student's lab file): both
// rows get same-data-as, each naming the other student.
/**
 * @param {GradebookRow[]} rows
 * @param {Map<string, Handed[]>} claims
 * @param {Fingerprints} byFingerprint
 * @returns {void}
 */
function flagSameData(rows, claims, byFingerprint) {
  const graded = rows.map((row) => claims.get(row.student)?.[0]);
  const items = graded.map((h) => (h ? dataItems(h.zip) : null));
  /** @type {(i: number, j: number) => boolean} whether i's graded zip was saved from j's lab file */
  const lentBy = (i, j) => graded[i]?.fit === 2 && ownerOf(/** @type {Handed} */ (graded[i]).zip, byFingerprint)?.name === rows[j].student;
  for (let i = 0; i < rows.length; i++) {
    for (let j = i + 1; j < rows.length; j++) {
      const [a, b] = [items[i], items[j]];
      if (a && b && sameData(a, b, lentBy(i, j) || lentBy(j, i))) {
        rows[i].flags.push(`same-data-as:${rows[j].student}`);
        rows[j].flags.push(`same-data-as:${rows[i].student}`);
      }
    }
  }
}

/**
 * What checkClass takes.
 * @typedef {object} ClassCheckOptions
 * @property {KitStudent[]} kit makeKit's entries, in roster order
 * @property {number | null} [level] 1 to 3, or null for the level every zip states
 * @property {Tolerances} [tolerances]
 * @property {Scheme} [scheme]
 * @property {HandIn[]} handins
 * @property {(apparatus: Apparatus) => Solve} landing
 * @property {(apparatus: Apparatus) => Play} replay
 * @property {(done: number, total: number) => void} [onProgress]
 * @property {() => Promise<void>} [pause]
 */

// Checks a class. kit: makeKit's entries (roster order); level: 1 to 3, or null for the level every zip
// states (levelOfZips; when they do not agree, it throws with a sentence and code LEVEL_NOT_CHOSEN);
// tolerances: { id: text }; scheme: partial credit, weights and what answers are graded on; handins: [{ fileName, bytes }] (or { fileName, size } for a file too large to
// read); landing(apparatus) gives solve(voltage, x, y) for that apparatus (m, as the shot's solver: { crossed,
// x, y }); replay(apparatus) plays a results file's experiment sequence on that apparatus (replay.js);
// onProgress(done, total) after each student; pause() is awaited once every 30 ms of work, so that
// the caller can take its turn (by default the next turn of the event loop). Returns { level, rows, problems,
// warning }: a row per roster student, in roster order, { student, flags, notes, answers, score }; problems:
// [{ fileName, message }] for each zip that was not checked; warning: a sentence when no zip fits the kit (a
// wrong key), else null.
/**
 * @param {ClassCheckOptions} options
 * @returns {Promise<ClassCheck>}
 */
export async function checkClass({
  kit, level = null, tolerances = DEFAULT_TOLERANCES, scheme = {}, handins, landing, replay, onProgress = () => {},
  pause = () => new Promise((resolve) => { setTimeout(resolve, 0); }),
}) {
  for (const q of QUANTITIES) toleranceOf(tolerances, q.id);
  /** @type {Fingerprints} */
  const byFingerprint = new Map(kit.map((student) => [fingerprint(student.seed), student]));
  const breathe = slicer(pause);
  const { claims, problems } = await matchHandIns(kit, handins, breathe);
  const graded = [...claims.values()].map((list) => list[0].zip);
  const chosen = level !== null && LEVELS.includes(level) ? level : levelOfZips(graded);
  if (chosen === null) throw Object.assign(new Error(levelUnclear(graded)), { code: 'LEVEL_NOT_CHOSEN' });
  const warning = kitWarning([...claims.values()].flat(), byFingerprint);
  const check = { level: chosen, tolerances, scheme, problems, byFingerprint, landing, replay, breathe };
  /** @type {GradebookRow[]} */
  const rows = [];
  for (const [i, student] of kit.entries()) {
    rows.push(await studentRow(student, claims.get(student.name) ?? [], check));
    onProgress(i + 1, kit.length);
    await breathe();
  }
  noteLentFiles(rows, claims, byFingerprint);
  flagSameData(rows, claims, byFingerprint);
  for (const row of rows) row.notes.unshift(...row.flags.map(flagSentence));
  return { level: chosen, rows, problems, warning };
}
