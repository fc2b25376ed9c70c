// springbox results files read as text: their parts, the description in words, the table as CSV.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseResults, describeResults, resultsCsv, RESULTS_CSV_HEADER } from '../../core/results.js';

// A results file as the program writes it (its layout written out here by hand).
const FILE = [
  'Varno 2020 - Experiment 2',
  '',
  'Experiment sequence:',
  '  Accelerate the box with a = +2.00 m/s^2 for 0.02 seconds.',
  '  Accelerate the box with a = -1.50 m/s^2 for 0.01 seconds.',
  '',
  '| Time (s) | Force (N) | Accel (m/s^2) |',
  '|     0.00 |     -49.05 |         +2.00 |',
  '|     0.01 |       0.31 |         +2.00 |',
  '|     0.02 |     123.40 |         -1.50 |',
  '|     0.03 |    -100.00 |         -0.00 |',
  '',
  'Experiment ended successfully.',
].join('\n');

test('parts of a results file', () => {
  const { listing, rows, sentence, collision } = parseResults(FILE);
  assert.deepEqual(listing, FILE.split('\n').slice(3, 5));
  assert.deepEqual(rows, [[0, -49.05, 2], [0.01, 0.31, 2], [0.02, 123.4, -1.5], [0.03, -100, -0]]);
  assert.equal(sentence, 'Experiment ended successfully.');
  assert.equal(collision, false);
});

test('a collision, a file cut short, an empty file', () => {
  const hit = FILE.replace('Experiment ended successfully.', 'The box hit the floor. Experiment ended.');
  assert.equal(parseResults(hit).collision, true);
  const cut = FILE.split('\n').slice(0, 9).join('\n');
  assert.deepEqual(parseResults(cut).rows, [[0, -49.05, 2], [0.01, 0.31, 2]]);
  assert.equal(parseResults(cut).sentence, '');
  assert.deepEqual(parseResults(''), { listing: [], rows: [], sentence: '', collision: false });
});

test('the description names rows, time span, force range and the closing sentence', () => {
  assert.equal(describeResults('run.txt', FILE), 'run.txt: 2 lines of experiment sequence; 4 rows from 0.00 s to 0.03 s; '
    + 'motor force from -100.00 N to 123.40 N. Experiment ended successfully.');
  assert.equal(describeResults('x.txt', ''), 'x.txt: 0 lines of experiment sequence; the results table has no rows. '
    + 'No closing sentence: the run had not ended when this file was written.');
});

test('CSV: the header and every row, numbers as printed, the plus sign dropped', () => {
  assert.equal(RESULTS_CSV_HEADER, 'time_s,force_N,acceleration_m_s2');
  assert.equal(resultsCsv(FILE), 'time_s,force_N,acceleration_m_s2\n0.00,-49.05,2.00\n0.01,0.31,2.00\n'
    + '0.02,123.40,-1.50\n0.03,-100.00,-0.00\n');
  assert.equal(resultsCsv('Varno 2020 - Experiment 2\n'), 'time_s,force_N,acceleration_m_s2\n', 'no rows');
  // Lines that only look like rows are not taken: a row of the terminal's live display has no bars.
  assert.equal(resultsCsv('|     0.00 |     1.00 |         2.00 |\n     0.00       1.00          +2.00\n'),
    'time_s,force_N,acceleration_m_s2\n');
});
