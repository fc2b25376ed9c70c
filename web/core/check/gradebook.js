// The gradebook: a row per roster student (the flags, the notes, the graded answers and the score), what each
// flag means, and the gradebook as CSV and as a spreadsheet.

import { csvText } from '../csv.js';
import { quantitiesOf } from '../quantities.js';
import { xlsxBytes } from './spreadsheet.js';

/** @typedef {import('./grading.js').GradedAnswer} GradedAnswer */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('../archive.js').ArchivedFile} ArchivedFile */

/**
 * One roster student's row: the flags (FLAG_SENTENCES' names, same-data-as:NAME naming the other student),
 * the notes (sentences, the flags' first), each quantity's answer graded, by id, and the score (percent);
 * for what is made from a row besides the gradebook (such as a sheet for the student), the student's lab
 * file's name, apparatus and the graded zip's shots and results files (null without a zip). The gradebook
 * shows none of those three.
 * @typedef {object} GradebookRow
 * @property {string} student
 * @property {string} [id] the student number or e-mail address the roster gives, if any
 * @property {string[]} flags
 * @property {string[]} notes
 * @property {Record<string, GradedAnswer>} answers
 * @property {number} score
 * @property {string} [fileName] the student's lab file's name (with .html)
 * @property {Apparatus} [apparatus]
 * @property {{ shots: Shot[], files: ArchivedFile[] } | null} [handIn]
 */

// What each flag means, in the words the page, the command's gradebook and the teacher's guide use.
/** @type {Record<string, string>} */
export const FLAG_SENTENCES = {
  'no-hand-in': 'No zip from this student was among the hand-ins.',
  'other-student-file': 'The zip names this student but was not saved from this student\'s lab file (its fingerprint belongs to another file).',
  'data-not-from-apparatus': 'Some of the data in the zip cannot have come from this student\'s own apparatus: it was edited, made up or measured with another apparatus.',
  'two-hand-ins': 'More than one zip names this student: the one graded is one saved from this student\'s own lab file where there is one, and the notes name the others.',
  'too-little-data': 'The zip answers some quantities that its data cannot support (no shots or springbox results file, or none that can tell those quantities): the notes name them and say what is missing.',
  'same-data-as': 'This zip holds mostly the same shots, or mostly the same rows of a springbox results file, as another student\'s zip: one of them copied the other\'s data.',
  'uncertainty-too-small': 'An uncertainty the student stated is far smaller than any measurement with this apparatus gives: the notes name it. An answer right within such an uncertainty was more likely found some other way than measured.',
};

// The sentence of a flag as it stands in a row (same-data-as:NAME names the other student).
/**
 * @param {string} flag
 * @returns {string}
 */
export function flagSentence(flag) {
  const [name, other] = flag.split(/:(.*)/s);
  if (name === 'same-data-as') return `This zip holds mostly the same shots, or mostly the same rows of a springbox results file, as ${other}'s zip: one of them copied the other's data.`;
  return FLAG_SENTENCES[name];
}

// The gradebook's table: a header row, then a row per roster student with the student, the student's id
// when the roster gives any (a roster without ids gives the columns the gradebook always had), the flags
// (short names, '; ' between, as a name may hold blanks), the answer to each quantity of the level (null for
// none), the score (percent, one decimal), then for each quantity its true value, error, relative error (a
// fraction of the true value; null without an answer), whether it is within tolerance (yes or no), the
// uncertainty the student stated (null for none), whether the true value is within it (yes, no, or null
// without one) and the credit (0 to 1), then the notes.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @returns {(string | number | null)[][]}
 */
export function gradebookRows({ level, rows }) {
  const quantities = quantitiesOf(level);
  const ids = rows.some((row) => row.id);
  const header = ['student', ...(ids ? ['id'] : []), 'flags', ...quantities.map((q) => q.id), 'score'];
  for (const q of quantities) {
    header.push(`${q.id}_true`, `${q.id}_error`, `${q.id}_relative_error`, `${q.id}_within`, `${q.id}_uncertainty`,
      `${q.id}_within_uncertainty`, `${q.id}_credit`);
  }
  header.push('notes');
  /** @type {(string | number | null)[][]} */
  const lines = [header];
  for (const row of rows) {
    const line = [row.student, ...(ids ? [row.id ?? ''] : []), row.flags.join('; '), ...quantities.map((q) => row.answers[q.id].answer), row.score];
    for (const q of quantities) {
      const a = row.answers[q.id];
      const withinUncertainty = a.withinUncertainty == null ? null : a.withinUncertainty ? 'yes' : 'no';
      line.push(a.truth, a.error, a.relativeError, a.within ? 'yes' : 'no', a.uncertainty ?? null, withinUncertainty, a.credit ?? (a.within ? 1 : 0));
    }
    line.push(row.notes.join(' '));
    lines.push(line);
  }
  return lines;
}

// The gradebook as CSV: UTF-8 with a byte-order mark, CRLF line ends, a blank field where the table has none.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @returns {string}
 */
export function gradebookCsv(result) {
  return `\uFEFF${csvText(gradebookRows(result).map((line) => line.map((value) => value ?? '')))}`;
}

// The gradebook as an .xlsx workbook: the same table, its numbers as numbers, its names and notes as text.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @returns {Promise<Uint8Array>}
 */
export function gradebookXlsx(result) {
  return xlsxBytes(gradebookRows(result), 'Gradebook');
}
