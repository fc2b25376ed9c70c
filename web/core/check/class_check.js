// The teacher's check of a class: each roster student's zip from "Download all" matched to the student, its
// origin and its data checked against the student's apparatus, and its answers graded against the true
// values, a gradebook row per student. No DOM: the page's check and the class-check command use it alike.

import { strFromU8 } from 'fflate';

import { readArchive } from '../archive.js';
import { fingerprint } from './handin.js';
import { downloadName } from '../labfile.js';
import { DEFAULT_LEVEL, LEVELS, QUANTITIES } from '../quantities.js';
import { SHOT_FIELDS } from '../shots.js';
import { flagSentence } from './gradebook.js';
import { DEFAULT_TOLERANCES, grade, toleranceOf } from './grading.js';
import { resultsVerdict } from './results_check.js';
import { shotVerdict } from './shots_check.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../kit/kit.js').KitStudent} KitStudent */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('./handin.js').HandIn} HandIn */
/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */
/** @typedef {import('./grading.js').Tolerances} Tolerances */
/** @typedef {import('./shots_check.js').Solve} Solve */

/**
 * A zip that was not checked: its file name, why, and the roster student it names, when known.
 * @typedef {object} Problem
 * @property {string} fileName
 * @property {string} message
 * @property {string} [student]
 */

/**
 * A roster student's zip, read: its file name, its contents and the notes it gave already.
 * @typedef {object} Handed
 * @property {string} fileName
 * @property {Archive} zip
 * @property {string[]} notes
 */

/**
 * The roster students by their files' fingerprints, to look up the fingerprint a zip's manifest has (null
 * for the lab file itself, none in a zip without a manifest).
 * @typedef {Map<string | null | undefined, KitStudent>} Fingerprints
 */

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

// The file name without its folders and a copy's " (1)" that a browser adds.
/** @type {(fileName: string) => string} */
const baseOf = (fileName) => /** @type {string} */ (fileName.split(/[\\/]/).pop()).replace(/ \(\d+\)(?=\.zip$)/i, '');

/** @type {(shots: Shot[]) => string} */
const shotsKey = (shots) => JSON.stringify(shots.map((s) => SHOT_FIELDS.map((f) => s[f]).join(',')).sort());
/** @type {(bytes: Uint8Array) => string} */
const bytesKey = (bytes) => strFromU8(bytes, true);

// The level to grade at when the teacher chooses none: the one the zips' manifests state (a zip without one
// counts as level 3) when they agree, else 3.
/**
 * @param {Archive[]} zips
 * @returns {number}
 */
export function levelOfZips(zips) {
  const levels = new Set(zips.map((zip) => (zip.manifest && LEVELS.includes(zip.manifest.level) ? zip.manifest.level : DEFAULT_LEVEL)));
  return levels.size === 1 ? [...levels][0] : DEFAULT_LEVEL;
}

// Yields (awaits pause) once every 30 ms of work, so that the page takes its clicks and shows its status line
// meanwhile.
/**
 * @param {() => Promise<void>} pause
 * @returns {() => Promise<void>}
 */
function slicer(pause) {
  let last = Date.now();
  return async () => {
    if (Date.now() - last < 30) return;
    await pause();
    last = Date.now();
  };
}

// The zip of a hand-in, read; throws with a sentence when it is too large or no hand-in.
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

// The hand-ins read and matched to roster students, in the order of their file names: the zip of each
// student that has one (the first, when there are more), and the problems of the zips not checked.
/**
 * @param {KitStudent[]} kit
 * @param {HandIn[]} handIns
 * @param {() => Promise<void>} breathe
 * @returns {Promise<{ handed: Map<string, Handed>, problems: Problem[] }>}
 */
async function matchHandIns(kit, handIns, breathe) {
  /** @type {Problem[]} */
  const problems = [];
  const byName = new Map(kit.map((student) => [student.name, student]));
  const byFileName = new Map(kit.map((student) => [downloadName(student.name, 'bench-experiments.zip').toLowerCase(), student]));
  /** @type {Map<string, Handed>} by student name */
  const handed = new Map();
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
    const other = handed.get(student.name);
    if (other) {
      problems.push({ fileName, student: student.name, message: `Another zip of ${student.name} (${other.fileName}) was checked; this one was not.` });
      continue;
    }
    handed.set(student.name, { fileName, zip, notes });
  }
  return { handed, problems };
}

// Not one fingerprint of the kit among the zips that have a manifest: most likely another key, roster
// spelling or kit version than the kit's. A sentence that says so, else null.
/**
 * @param {Handed[]} handed
 * @param {Fingerprints} byFingerprint
 * @returns {string | null}
 */
function kitWarning(handed, byFingerprint) {
  const signed = handed.filter((h) => h.zip.manifest);
  return signed.length > 1 && signed.every((h) => !byFingerprint.has(h.zip.manifest?.fingerprint))
    ? 'No zip was saved from a file of this kit: check the class key, the kit version and the roster\'s spelling, which must be the kit\'s.'
    : null;
}

// What in a zip's data cannot have come from the student's apparatus: a sentence for each shot and each
// results file refused.
/**
 * @param {Archive} zip
 * @param {Apparatus} apparatus
 * @param {(apparatus: Apparatus) => Solve} landing
 * @param {() => Promise<void>} breathe
 * @returns {Promise<string[]>}
 */
async function wrongData(zip, apparatus, landing, breathe) {
  /** @type {string[]} */
  const wrong = [];
  if (zip.shots.length > 0) {
    const solve = landing(apparatus);
    for (const shot of zip.shots) {
      // Once a shot is refused, the slow grid is spared for the rest: the flag stands already.
      const verdict = shotVerdict(solve, shot, { scan: wrong.length === 0 });
      if (verdict) wrong.push(verdict);
      await breathe();
    }
  }
  const mass = apparatus.box_kg + apparatus.upper_mass_kg + apparatus.lower_mass_kg;
  for (const file of zip.files) {
    const verdict = resultsVerdict(file.name, new TextDecoder().decode(file.bytes), mass);
    if (verdict) wrong.push(verdict);
  }
  return wrong;
}

// One roster student's row, before the flags' sentences and the flags of data shared with others: the
// answers graded, the zip's notes and problems, its origin and its data checked.
/**
 * @param {KitStudent} student
 * @param {Handed | undefined} h the student's zip
 * @param {{ level: number, tolerances: Tolerances, problems: Problem[], byFingerprint: Fingerprints,
 *   landing: (apparatus: Apparatus) => Solve, breathe: () => Promise<void> }} check
 * @returns {Promise<GradebookRow>}
 */
async function studentRow(student, h, { level, tolerances, problems, byFingerprint, landing, breathe }) {
  /** @type {GradebookRow} */
  const row = { student: student.name, flags: [], notes: [], ...grade(student.apparatus, level, null, tolerances) };
  for (const problem of problems) {
    if (problem.student === student.name) row.notes.push(`${baseOf(problem.fileName)}: ${problem.message}`);
  }
  if (!h) {
    row.flags.push('no-hand-in');
    return row;
  }
  const { zip } = h;
  row.notes.push(...h.notes);
  Object.assign(row, grade(student.apparatus, level, zip.answers, tolerances));
  if (zip.answers === null) row.notes.push('The zip holds no answers (answers.csv).');
  if (zip.manifest && zip.manifest.fingerprint !== fingerprint(student.seed)) {
    row.flags.push('other-student-file');
    const whose = byFingerprint.get(zip.manifest.fingerprint);
    if (whose) row.notes.push(`The zip was saved from ${whose.name}'s lab file.`);
  }
  const wrong = await wrongData(zip, student.apparatus, landing, breathe);
  if (wrong.length > 0) {
    row.flags.push('data-not-from-apparatus');
    row.notes.push(...wrong.slice(0, 3));
    if (wrong.length > 3) row.notes.push(`And ${wrong.length - 3} more like these.`);
  }
  return row;
}

// The same data in two zips: the same shots (not none), or a results file of the same bytes (not empty). Each
// row of such a zip gets same-data-as:NAME for every other student whose zip shares it.
/**
 * @param {GradebookRow[]} rows
 * @param {Map<string, Handed>} handed
 * @returns {void}
 */
function flagSameData(rows, handed) {
  const keys = rows.map((row) => {
    const h = handed.get(row.student);
    if (!h) return [];
    const list = h.zip.files.filter((f) => f.bytes.length > 0).map((f) => `file:${bytesKey(f.bytes)}`);
    if (h.zip.shots.length > 0) list.push(`shots:${shotsKey(h.zip.shots)}`);
    return list;
  });
  for (const [i, row] of rows.entries()) {
    for (const [j, other] of rows.entries()) {
      if (i !== j && keys[i].some((key) => keys[j].includes(key))) row.flags.push(`same-data-as:${other.student}`);
    }
  }
}

/**
 * What checkClass takes.
 * @typedef {object} ClassCheckOptions
 * @property {KitStudent[]} kit makeKit's entries, in roster order
 * @property {number | null} [level] 1 to 3, or null for the zips' own
 * @property {Tolerances} [tolerances]
 * @property {HandIn[]} handins
 * @property {(apparatus: Apparatus) => Solve} landing
 * @property {(done: number, total: number) => void} [onProgress]
 * @property {() => Promise<void>} [pause]
 */

// Checks a class. kit: makeKit's entries (roster order); level: 1 to 3, or null for the zips' own;
// tolerances: { id: text }; handins: [{ fileName, bytes }] (or { fileName, size } for a file too large to
// read); landing(apparatus) gives solve(voltage, x, y) for that apparatus (m, as the shot's solver: { crossed,
// x, y }); onProgress(done, total) after each student; pause() is awaited once every 30 ms of work, so that
// the caller can take its turn (by default the next turn of the event loop). Returns { level, rows, problems,
// warning }: a row per roster student, in roster order, { student, flags, notes, answers, score }; problems:
// [{ fileName, message }] for each zip that was not checked; warning: a sentence when no zip fits the kit (a
// wrong key), else null.
/**
 * @param {ClassCheckOptions} options
 * @returns {Promise<ClassCheck>}
 */
export async function checkClass({
  kit, level = null, tolerances = DEFAULT_TOLERANCES, handins, landing, onProgress = () => {},
  pause = () => new Promise((resolve) => { setTimeout(resolve, 0); }),
}) {
  for (const q of QUANTITIES) toleranceOf(tolerances, q.id);
  /** @type {Fingerprints} */
  const byFingerprint = new Map(kit.map((student) => [fingerprint(student.seed), student]));
  const breathe = slicer(pause);
  const { handed, problems } = await matchHandIns(kit, handins, breathe);
  const chosen = level !== null && LEVELS.includes(level) ? level : levelOfZips([...handed.values()].map((h) => h.zip));
  const warning = kitWarning([...handed.values()], byFingerprint);
  const check = { level: chosen, tolerances, problems, byFingerprint, landing, breathe };
  /** @type {GradebookRow[]} */
  const rows = [];
  for (const [i, student] of kit.entries()) {
    rows.push(await studentRow(student, handed.get(student.name), check));
    onProgress(i + 1, kit.length);
    await breathe();
  }
  flagSameData(rows, handed);
  for (const row of rows) row.notes.unshift(...row.flags.map(flagSentence));
  return { level: chosen, rows, problems, warning };
}
