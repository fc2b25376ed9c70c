// The gradebook's scores as the grade-import CSV of a course platform (Moodle, Canvas, Google Classroom): each
// student's score as points out of 100, matched to the platform's account by the id the roster gives
// ("name,id": a student number or an e-mail address). A student without the id a platform needs is left out of
// its file and named, to be entered by hand. No DOM: the page and the class-check command write the same files.

import { csvText } from '../csv.js';

/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */

/**
 * A platform's file: the CSV text (UTF-8 with a byte-order mark, CRLF, as every CSV of the kit), the students
 * left out (roster order), and the id they lack, in words.
 * @typedef {{ csv: string, missing: string[], needs: string }} PlatformGrades
 */

// The assignment (grade item) that the scores are for, when the teacher names none.
export const DEFAULT_ASSIGNMENT = 'Bench experiments lab';

// An e-mail address as the roster takes one (kit.js): name@host without blanks. Any other id is a student
// number.
/** @type {(id: string | undefined) => boolean} */
const isEmail = (id) => /^[^\s@]+@[^\s@]+$/u.test(id ?? '');

// A score as points out of 100, rounded to a tenth (the score is a percentage, the points possible 100).
/** @type {(score: number) => number} */
const points = (score) => Math.round(score * 10) / 10;

// The CSV text of the rows, and the students of the class that the rows leave out.
/**
 * @param {(string | number)[][]} lines
 * @param {GradebookRow[]} all
 * @param {GradebookRow[]} kept
 * @param {string} needs
 * @returns {PlatformGrades}
 */
function written(lines, all, kept, needs) {
  return { csv: `\uFEFF${csvText(lines)}`, missing: all.filter((row) => !kept.includes(row)).map((row) => row.student), needs };
}

// Moodle's CSV grade import (Grades > Import > CSV file): a header row, then a row per student. Moodle asks,
// on importing, which column identifies the user ("Map from") and by which of its fields ("Map to": the e-mail
// address, useremail, or the ID number, useridnumber), and which column goes to which grade item (an existing
// one, or a new grade item named by the column's header). So two columns: the identifier, headed as Moodle's
// own export heads it ("Email address" or "ID number"), and the grade, headed with the assignment's name.
// A roster of e-mail addresses gives an "Email address" column, one of student numbers an "ID number" column;
// a roster that mixes both, the kind most students have (e-mail addresses on a tie), the others left out.
// Moodle drops a byte-order mark (its CSV reader trims one), and reads the file as UTF-8 by default.
/**
 * @param {{ rows: GradebookRow[] }} result
 * @param {string} [assignment]
 * @returns {PlatformGrades}
 */
export function moodleGrades({ rows }, assignment = DEFAULT_ASSIGNMENT) {
  const emails = rows.filter((row) => isEmail(row.id));
  const numbers = rows.filter((row) => row.id && !isEmail(row.id));
  const byEmail = emails.length >= numbers.length;
  const kept = byEmail ? emails : numbers;
  const lines = [[byEmail ? 'Email address' : 'ID number', assignment], ...kept.map((row) => [/** @type {string} */ (row.id), points(row.score)])];
  return written(lines, rows, kept, byEmail ? 'e-mail address' : 'student number (Moodle\'s ID number)');
}

// Canvas's gradebook import (Grades > Import): the columns of Canvas's own gradebook export, which its import
// requires: "Student", "ID" (Canvas's own user number), "SIS User ID", "SIS Login ID", "Section", then a column
// per assignment (a name that matches no assignment makes a new one); a row "Points Possible" under the header
// gives a new assignment its points (100). Canvas finds each student by the ID, else the SIS User ID, else the
// SIS Login ID, else the name. The roster's student number goes to SIS User ID, its e-mail address to SIS Login
// ID (where the school's Canvas logins are the e-mail addresses); ID and Section stay blank. A student with no
// id at all is left out: a name alone may match the wrong person, or none. Canvas reads its own exports back,
// byte-order mark and all.
/**
 * @param {{ rows: GradebookRow[] }} result
 * @param {string} [assignment]
 * @returns {PlatformGrades}
 */
export function canvasGrades({ rows }, assignment = DEFAULT_ASSIGNMENT) {
  const kept = rows.filter((row) => row.id);
  const lines = [['Student', 'ID', 'SIS User ID', 'SIS Login ID', 'Section', assignment], ['Points Possible', '', '', '', '', 100],
    ...kept.map((row) => {
      const id = /** @type {string} */ (row.id);
      return [row.student, '', isEmail(id) ? '' : id, isEmail(id) ? id : '', '', points(row.score)];
    })];
  return written(lines, rows, kept, 'student number or e-mail address');
}

// Google Classroom knows a student by the e-mail address of their Google account, the column "Email Address"
// of Classroom's own grade export. The file holds that column and a column of the grade (points out of 100),
// headed with the assignment's name, for a grade import from a sheet or for entering the grades by hand from
// it. A student without an e-mail address in the roster is left out.
/**
 * @param {{ rows: GradebookRow[] }} result
 * @param {string} [assignment]
 * @returns {PlatformGrades}
 */
export function classroomGrades({ rows }, assignment = DEFAULT_ASSIGNMENT) {
  const kept = rows.filter((row) => isEmail(row.id));
  const lines = [['Email Address', assignment], ...kept.map((row) => [/** @type {string} */ (row.id), points(row.score)])];
  return written(lines, rows, kept, 'e-mail address');
}

// Each platform: its name, its file's name and the function that writes it.
/** @type {Record<'moodle' | 'canvas' | 'classroom', { name: string, file: string, grades: typeof moodleGrades }>} */
export const PLATFORMS = {
  moodle: { name: 'Moodle', file: 'moodle-grades.csv', grades: moodleGrades },
  canvas: { name: 'Canvas', file: 'canvas-grades.csv', grades: canvasGrades },
  classroom: { name: 'Google Classroom', file: 'classroom-grades.csv', grades: classroomGrades },
};

// The sentence that names the students a platform's file leaves out (empty when it leaves out nobody); '; '
// between the names, as a name may hold a comma.
/**
 * @param {string} file
 * @param {PlatformGrades} grades
 * @returns {string}
 */
export function missingSentence(file, { missing, needs }) {
  if (missing.length === 0) return '';
  return `${file} leaves out ${missing.length} student${missing.length === 1 ? '' : 's'} whose roster line gives no ${needs}, `
    + `to be entered by hand: ${missing.join('; ')}.`;
}
