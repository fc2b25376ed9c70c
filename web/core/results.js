// springbox results files read as text: their parts (sequence listing, table rows, closing sentence), the
// plot's description in words, and the table as CSV for a spreadsheet.

// A row of the table: time, force and the signed acceleration.
export const RESULTS_ROW = /^\| +(-?\d+\.\d\d) \| +(-?\d+\.\d\d) \| +([+-]\d+\.\d\d) \|$/;
const SUCCESS = 'Experiment ended successfully.';
const COLLISIONS = [
  'The box hit the ceiling. Experiment ended.',
  'The box hit the floor. Experiment ended.',
  'Masses and/or the box collided. Experiment ended.',
];

/**
 * A row of the table: time (s), motor force (N), signed acceleration (m/s^2).
 * @typedef {[time: number, force: number, acceleration: number]} ResultsRow
 */

/**
 * A results file's parts: the sequence listing's lines, the table's rows, the closing sentence ('' when the
 * run had not ended) and whether that sentence tells of a collision.
 * @typedef {object} Results
 * @property {string[]} listing
 * @property {ResultsRow[]} rows
 * @property {string} sentence
 * @property {boolean} collision
 */

// The parts of a results file; rows of [time, force, acceleration].
/**
 * @param {string} text
 * @returns {Results}
 */
export function parseResults(text) {
  const lines = text.split('\n');
  /** @type {string[]} */
  const listing = [];
  /** @type {ResultsRow[]} */
  const rows = [];
  let sentence = '';
  let i = lines.indexOf('Experiment sequence:');
  if (i >= 0) {
    for (i += 1; i < lines.length && lines[i] !== ''; i++) listing.push(lines[i]);
  }
  for (const line of lines) {
    const m = RESULTS_ROW.exec(line);
    if (m) rows.push([Number(m[1]), Number(m[2]), Number(m[3])]);
    else if (line === SUCCESS || COLLISIONS.includes(line)) sentence = line;
  }
  return { listing, rows, sentence, collision: COLLISIONS.includes(sentence) };
}

// The plot in words: rows, time span, the force's least and greatest value, the closing sentence.
/**
 * @param {string} name
 * @param {string} text
 * @returns {string}
 */
export function describeResults(name, text) {
  const { listing, rows, sentence } = parseResults(text);
  const parts = [`${name}: ${listing.length} line${listing.length === 1 ? '' : 's'} of experiment sequence`];
  if (rows.length === 0) {
    parts[0] += '; the results table has no rows.';
  } else {
    let low = rows[0][1];
    let high = low;
    for (const r of rows) {
      if (r[1] < low) low = r[1];
      if (r[1] > high) high = r[1];
    }
    /** @type {(v: number) => string} */
    const fixed = (v) => v.toFixed(2);
    parts[0] += `; ${rows.length} row${rows.length === 1 ? '' : 's'} from ${fixed(rows[0][0])} s to `
      + `${fixed(rows[rows.length - 1][0])} s; motor force from ${fixed(low)} N to ${fixed(high)} N.`;
  }
  parts.push(sentence || 'No closing sentence: the run had not ended when this file was written.');
  return parts.join(' ');
}

export const RESULTS_CSV_HEADER = 'time_s,force_N,acceleration_m_s2';

// The results table as CSV: one line per row of the file, the numbers as the file prints them (the
// acceleration without its plus sign, which some spreadsheets would take for a formula).
/**
 * @param {string} text
 * @returns {string}
 */
export function resultsCsv(text) {
  const lines = [RESULTS_CSV_HEADER];
  for (const line of text.split('\n')) {
    const m = RESULTS_ROW.exec(line);
    if (m) lines.push([m[1], m[2], m[3].replace(/^\+/, '')].join(','));
  }
  return lines.join('\n') + '\n';
}
