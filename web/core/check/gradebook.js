// The gradebook: a row per roster student (the flags, the notes, the graded answers and the score), what each
// flag means, and the gradebook as CSV.

import { csvText } from '../csv.js';
import { quantitiesOf } from '../quantities.js';

/** @typedef {import('./grading.js').GradedAnswer} GradedAnswer */

/**
 * One roster student's row: the flags (FLAG_SENTENCES' names, same-data-as:NAME naming the other student),
 * the notes (sentences, the flags' first), each quantity's answer graded, by id, and the score (percent).
 * @typedef {object} GradebookRow
 * @property {string} student
 * @property {string[]} flags
 * @property {string[]} notes
 * @property {Record<string, GradedAnswer>} answers
 * @property {number} score
 */

// What each flag means, in the words the page, the command's gradebook and the teacher's guide use.
/** @type {Record<string, string>} */
export const FLAG_SENTENCES = {
  'no-hand-in': 'No zip from this student was among the hand-ins.',
  'other-student-file': 'The zip names this student but was not saved from this student\'s lab file (its fingerprint belongs to another file).',
  'data-not-from-apparatus': 'Some of the data in the zip cannot have come from this student\'s own apparatus: it was edited, made up or measured with another apparatus.',
  'same-data-as': 'This zip holds the same shots or the same springbox results file as another student\'s zip: one of them copied the other\'s data.',
};

// The sentence of a flag as it stands in a row (same-data-as:NAME names the other student).
/**
 * @param {string} flag
 * @returns {string}
 */
export function flagSentence(flag) {
  const [name, other] = flag.split(/:(.*)/s);
  if (name === 'same-data-as') return `This zip holds the same shots or the same springbox results file as ${other}'s zip: one of them copied the other's data.`;
  return FLAG_SENTENCES[name];
}

// The gradebook: UTF-8 with a byte-order mark, CRLF line ends, a row per roster student with the student,
// the flags (short names, '; ' between, as a name may hold blanks), the answer to each quantity of the level, the score (percent),
// then for each quantity its true value, error, relative error (a fraction of the true value) and whether it
// is within tolerance (yes or no), then the notes.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @returns {string}
 */
export function gradebookCsv({ level, rows }) {
  const quantities = quantitiesOf(level);
  const header = ['student', 'flags', ...quantities.map((q) => q.id), 'score'];
  for (const q of quantities) header.push(`${q.id}_true`, `${q.id}_error`, `${q.id}_relative_error`, `${q.id}_within`);
  header.push('notes');
  /** @type {(string | number)[][]} */
  const lines = [header];
  /** @type {(value: number | null) => number | string} */
  const blank = (value) => value ?? '';
  for (const row of rows) {
    const line = [row.student, row.flags.join('; '), ...quantities.map((q) => blank(row.answers[q.id].answer)), row.score];
    for (const q of quantities) {
      const a = row.answers[q.id];
      line.push(a.truth, blank(a.error), blank(a.relativeError), a.within ? 'yes' : 'no');
    }
    line.push(row.notes.join(' '));
    lines.push(line);
  }
  return `\uFEFF${csvText(lines)}`;
}
