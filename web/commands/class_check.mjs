// The teacher's check of a class from the command line: each roster student's zip from "Download all"
// checked against the student's apparatus and answers graded, written as the gradebook CSV (and, with
// --xlsx, as a spreadsheet; with --feedback, a feedback sheet for each student; with --overview, the class at a
// glance; with --moodle, --canvas or --classroom, the scores as that platform's grade-import CSV).
//
//   node class_check.mjs --landing LANDING_JS [--key-file FILE | --key KEY] [--level N] [--tolerances FILE]
//     [--partial-credit] [--grade-on WHAT] [--kit-version N] [--kit-code CODE] [--out FILE] [--xlsx FILE]
//     [--feedback DIR] [--overview FILE] [--moodle FILE] [--canvas FILE] [--classroom FILE] [--assignment NAME]
//     ROSTER_FILE HANDIN...
//
// LANDING_JS is the beamshot solver built for the check (landing.js of the web build); ./run.sh class-check
// builds it first. The class key comes from where class-kit takes it (class_key.mjs). The page's "Check
// hand-ins" writes the same gradebook for the same key, roster and zips (web/core/check/).
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { parseArgs } from 'node:util';

import { KEY_OPTIONS, UsageError, classKey, kitVersionOf } from './class_key.mjs';
import { loadLanding } from './landing.mjs';
import { loadReplay } from './replay.mjs';
import { MAX_HANDIN_BYTES, checkClass } from '../core/check/class_check.js';
import { feedbackSheets } from '../core/check/feedback.js';
import { gradebookCsv, gradebookXlsx } from '../core/check/gradebook.js';
import { GRADE_ON, SUGGESTED_LIMITS, readGradingCsv } from '../core/check/grading.js';
import { overviewHtml } from '../core/check/overview.js';
import { DEFAULT_ASSIGNMENT, PLATFORMS, missingSentence } from '../core/check/platforms.js';
import { kitCodeOfZips } from '../core/check/kit_code.js';
import { makeKit } from '../core/kit/kit.js';
import { LEVELS } from '../core/quantities.js';
import { KIT_VERSION, KIT_VERSIONS } from '../core/kit/variant.js';

const HELP = `Usage: ./run.sh class-check [OPTIONS] ROSTER_FILE HANDIN... [--out FILE] [--xlsx FILE]

Checks a class's hand-ins: for each name of the roster (one a line, as the
kit was made from) the zip that "Download all" saved in the student's lab
file. HANDIN is such a zip or a folder of them. Each student's answers are
graded against their own apparatus, and each zip is checked: whose lab file
saved it, whether its shots and results can have come from the student's
apparatus, and whether another student's zip holds the same data (see
docs/teachers.md, "Collecting and checking").

Writes the gradebook as CSV (UTF-8 with a byte-order mark) to standard
output, or to FILE with --out, and a summary line to standard error. With
--xlsx FILE it also writes the gradebook as a spreadsheet (.xlsx), whose
numbers and names open intact in a spreadsheet set to any language. A roster
line "name,id" (a student number or e-mail address after the last comma)
adds an id column after the student's name.

The class key is the kit's; it is asked for at a prompt that does not show
it, unless it comes from:
  --key-file FILE      the first line of FILE
  --key KEY            the key itself (shows in the process list and the
                       shell's history)
  CLASS_KIT_KEY        this environment variable, for scripts

Options:
  --level N            grade the quantities of level 1, 2 or 3: the level the
                       kit was made at. Without it, the level that every zip
                       states, and standard error says so; when the zips do
                       not all state the same level, the check refuses
  --tolerances FILE    CSV rows "quantity,tolerance": a distance in the
                       quantity's unit (0.2) or a percentage (5%); the
                       quantities not named keep their defaults. With the
                       header "quantity,tolerance,no_credit_beyond,weight"
                       each row also gives a limit of partial credit (an
                       answer between its tolerance and this limit gets
                       credit falling linearly to none; empty: none) and a
                       weight in the score (empty: 1)
  --partial-credit     give partial credit up to the suggested limits (twice
                       each tolerance) where the file gives no limit
  --grade-on WHAT      what an answer must lie within for credit: tolerance
                       (the default), uncertainty (the uncertainty the
                       student stated) or both
  --kit-code CODE      the kit code (kit-code.txt of the kit); without it, the
                       code every zip states, and standard error says so
  --kit-version N      the kit's derivation: ${KIT_VERSION} (the default), 2 or 1 (kits
                       made before kits had a code, or before the key was
                       stretched)
  --out FILE           write the gradebook to FILE
  --xlsx FILE          also write the gradebook to FILE as a spreadsheet
                       (.xlsx): numbers as numbers, names as text
  --feedback DIR       also write a feedback sheet for each roster student
                       to DIR (made if missing), named as the student's lab
                       file (NAME.html): their answers, shots and results
                       beside their own true values. Hand them out only
                       after the deadline
  --overview FILE      also write the class at a glance to FILE, an HTML
                       page: for each quantity the share within tolerance
                       and a plot of the errors, the flags counted
  --moodle FILE        also write the scores (points out of 100) as the CSV
                       of Moodle's grade import
  --canvas FILE        ... of Canvas's gradebook import
  --classroom FILE     ... by e-mail address, for Google Classroom
                       (students are found by the roster's ids; standard
                       error names those left out, to enter by hand)
  --assignment NAME    the assignment (grade item) of those files; without
                       it, "${DEFAULT_ASSIGNMENT}"
  --help               show this help
`;

const fail = (message, status = 1) => {
  process.stderr.write(`class-check: ${message}\n`);
  process.exit(status);
};

let parsed;
try {
  parsed = parseArgs({
    allowPositionals: true,
    options: {
      ...KEY_OPTIONS,
      level: { type: 'string' },
      tolerances: { type: 'string' },
      'partial-credit': { type: 'boolean' },
      'grade-on': { type: 'string', default: 'tolerance' },
      out: { type: 'string' },
      xlsx: { type: 'string' },
      feedback: { type: 'string' },
      overview: { type: 'string' },
      moodle: { type: 'string' },
      canvas: { type: 'string' },
      classroom: { type: 'string' },
      assignment: { type: 'string' },
      landing: { type: 'string' },
      help: { type: 'boolean' },
    },
  });
} catch (error) {
  process.stderr.write(`class-check: ${error.message}\n\n${HELP}`);
  process.exit(2);
}
const { values, positionals } = parsed;
if (values.help) {
  process.stdout.write(HELP);
  process.exit(0);
}
const version = kitVersionOf(values['kit-version']);
if (version === null) fail(`--kit-version takes ${KIT_VERSIONS.join(', ')}, not "${values['kit-version']}"`, 2);
if (values['kit-code'] !== undefined && version !== 3) fail('--kit-code is for kits of version 3 only', 2);
const level = values.level === undefined ? null : Number(values.level);
if (level !== null && !LEVELS.includes(level)) fail(`--level takes ${LEVELS.join(', ')}, not "${values.level}"`, 2);
if (!GRADE_ON.includes(values['grade-on'])) fail(`--grade-on takes ${GRADE_ON.join(', ')}, not "${values['grade-on']}"`, 2);
if (values.out !== undefined && values.out === values.xlsx) fail('--out and --xlsx name the same file: give each its own', 2);
const FILE_OPTIONS = ['out', 'xlsx', 'overview', ...Object.keys(PLATFORMS)];
const files = FILE_OPTIONS.filter((option) => values[option] !== undefined);
for (const [i, option] of files.entries()) {
  const other = files.slice(0, i).find((o) => values[o] === values[option]);
  if (other) fail(`--${other} and --${option} name the same file: give each its own`, 2);
}
if (values.landing === undefined || positionals.length < 2) {
  process.stderr.write(HELP);
  process.exit(2);
}

// The hand-ins: each zip given, and the zips of each folder given (not its subfolders), by name.
function handinsOf(paths) {
  const handins = [];
  for (const path of paths) {
    if (statSync(path).isDirectory()) {
      for (const name of readdirSync(path).sort()) {
        const file = join(path, name);
        if (name.toLowerCase().endsWith('.zip') && statSync(file).isFile()) handins.push({ fileName: name, path: file });
      }
    } else {
      handins.push({ fileName: basename(path), path });
    }
  }
  // A file too large to be a hand-in is not read: its size tells the check so.
  return handins.map(({ fileName, path }) => {
    const { size } = statSync(path);
    return size > MAX_HANDIN_BYTES ? { fileName, size } : { fileName, bytes: readFileSync(path) };
  });
}

const [rosterFile, ...handinPaths] = positionals;
try {
  const roster = readFileSync(rosterFile, 'utf8');
  const grading = readGradingCsv(values.tolerances === undefined ? '' : readFileSync(values.tolerances, 'utf8'));
  const { tolerances } = grading;
  const limits = values['partial-credit'] ? { ...SUGGESTED_LIMITS, ...grading.limits } : grading.limits;
  const scheme = { limits, weights: grading.weights, gradeOn: values['grade-on'] };
  const handins = handinsOf(handinPaths);
  const key = await classKey(values, { twice: false });
  let code = values['kit-code'] ?? '';
  if (version === 3 && code === '') {
    code = kitCodeOfZips(handins);
    process.stderr.write(`class-check: kit code ${code}, the one the zips state, as no --kit-code was given.\n`);
  }
  const kit = await makeKit(key, roster, { version, code });
  const landing = await loadLanding(values.landing);
  // The replay of springbox's results files is built beside the shots' solver (web/CMakeLists.txt).
  const replay = await loadReplay(join(dirname(values.landing), 'replay.js'));
  const result = await checkClass({ kit, level, tolerances, scheme, handins, landing, replay });
  if (level === null) process.stderr.write(`class-check: graded at level ${result.level}, the level every zip states, as no --level was given.\n`);
  const csv = gradebookCsv(result);
  if (values.out !== undefined) writeFileSync(values.out, csv);
  else process.stdout.write(csv);
  if (values.xlsx !== undefined) writeFileSync(values.xlsx, await gradebookXlsx(result));
  if (values.feedback !== undefined) {
    mkdirSync(values.feedback, { recursive: true });
    for (const { name, html } of feedbackSheets(result, tolerances, replay)) writeFileSync(join(values.feedback, name), html);
  }
  if (values.overview !== undefined) writeFileSync(values.overview, overviewHtml(result, tolerances));
  for (const [option, { grades }] of Object.entries(PLATFORMS)) {
    if (values[option] === undefined) continue;
    const written = grades(result, values.assignment ?? DEFAULT_ASSIGNMENT);
    writeFileSync(values[option], written.csv);
    if (written.missing.length > 0) process.stderr.write(`class-check: ${missingSentence(values[option], written)}\n`);
  }
  for (const { fileName, message } of result.problems) process.stderr.write(`class-check: ${fileName}: ${message}\n`);
  if (result.warning) process.stderr.write(`class-check: ${result.warning}\n`);
  const gradebooks = [values.out, values.xlsx].filter((file) => file !== undefined);
  const others = FILE_OPTIONS.slice(2).map((option) => values[option]).filter((file) => file !== undefined);
  const flagged = result.rows.filter((row) => row.flags.length > 0).length;
  const missing = result.rows.filter((row) => row.flags.includes('no-hand-in')).length;
  process.stderr.write(`${result.rows.length} student${result.rows.length === 1 ? '' : 's'} checked at level ${result.level}: `
    + `${result.rows.length - missing} handed in, ${missing} missing, ${flagged} flagged, ${result.problems.length} zip${result.problems.length === 1 ? '' : 's'} not checked`
    + `${gradebooks.length === 0 ? '' : `; gradebook written to ${gradebooks.join(' and ')}`}`
    + `${others.length === 0 ? '' : `; also written: ${others.join(', ')}`}`
    + `${values.feedback === undefined ? '' : `; feedback sheets written to ${values.feedback}`}.\n`);
} catch (error) {
  // Zips that do not agree on their level leave the level to the teacher.
  if (error.code === 'LEVEL_NOT_CHOSEN') fail(`${error.message} Give it with --level N.`, 2);
  if (error.code === 'KIT_CODE_NOT_GIVEN') fail(`${error.message} Give it with --kit-code CODE.`, 2);
  fail(error.message, error instanceof UsageError ? 2 : 1);
}
