// The check of springbox results files (web/core/check/results_check.js, replay.js): the experiment sequence
// read back from a file's listing, the bound on an honest file's forces, and the replay of the sequence on the
// student's apparatus by springbox's own apparatus (replay.js of the web build): honest files written by the
// native springbox pass; another apparatus's file, scaled or edited forces and a listing that does not match
// its rows are flagged.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

import { sequenceOf } from '../../core/check/replay.js';
import { FORCE_NOISE, FORCE_ROUNDING, MAX_STEPS, allowedOff, resultsVerdict } from '../../core/check/results_check.js';
import { RESULTS_ROW, parseResults } from '../../core/results.js';
import { randomSource } from '../handins.mjs';
import { HONEST_RUNS, RUN_APPARATUS, replayedRun, typedRuns } from '../make_honest_runs.mjs';

import { needsReplay, replay } from '../checkers.mjs';

const here = (path) => new URL(path, import.meta.url).pathname;
// The native springbox with a kit's apparatus as arguments, for fresh runs: SPRINGBOX_KIT or the tests' build.
const kitProgram = [process.env.SPRINGBOX_KIT, here('../../../build-tests/web/tests/springbox_kit')].find((path) => path && existsSync(path));
const needsProgram = replay && kitProgram ? {} : { skip: 'the replay or the native springbox_kit is not built' };

const fixture = (name) => readFileSync(new URL(`fixtures/honest_run_${name}.txt`, import.meta.url), 'utf8');
const apparatusOf = (name) => RUN_APPARATUS[HONEST_RUNS.find((run) => run.name === name).apparatus];
const verdict = (name, text, apparatus = apparatusOf(name)) => resultsVerdict(`${name}.txt`, text, apparatus, replay);

// The file with each row's force (N) replaced by change(force, index of the row), printed as the table prints it.
function withForces(text, change) {
  let i = 0;
  return text.split('\n').map((line) => {
    const m = RESULTS_ROW.exec(line);
    if (!m) return line;
    const force = change(Number(m[2]), i++).toFixed(2).padStart(9);
    return `| ${m[1].padStart(8)} | ${force} | ${m[3].padStart(13)} |`;
  }).join('\n');
}

test('a listing read back: steps, blocks closed where the indent ends, and lines springbox does not write refused', () => {
  const listing = [
    '  Change sampling time to every 0.05 seconds.',
    '  Repeat 3 times:',
    '    Accelerate the box with a = +1.50 m/s^2 for 0.30 seconds.',
    '  Repeat 2 times:',
    '  Accelerate the box with a = -0.00 m/s^2 for 10000.00 seconds.',
    '  Repeat 1000 times:',
    '    Change sampling time to every 1000.00 seconds.',
  ];
  assert.deepEqual(sequenceOf(listing), { steps: [
    { type: 'sample', interval: 50 },
    { type: 'repeat', times: 3 },
    { type: 'accelerate', acceleration: 1.5, listed: '+1.50', duration: 300 },
    { type: 'end-repeat' },
    { type: 'repeat', times: 2 },
    { type: 'end-repeat' },
    { type: 'accelerate', acceleration: -0, listed: '-0.00', duration: 10000000 },
    { type: 'repeat', times: 1000 },
    { type: 'sample', interval: 1000000 },
  ] });
  assert.deepEqual(sequenceOf([]), { steps: [] });
  for (const line of [
    '    Accelerate the box with a = +1.50 m/s^2 for 0.30 seconds.', // a block's step without its block
    '  Accelerate the box with a = +1.505 m/s^2 for 0.30 seconds.',
    '  Accelerate the box with a = +30.01 m/s^2 for 0.30 seconds.',
    '  Accelerate the box with a = 1.50 m/s^2 for 0.30 seconds.',
    '  Accelerate the box with a = +1.50 m/s^2 for 10000.01 seconds.',
    '  Change sampling time to every 0.00 seconds.',
    '  Repeat 1001 times:',
    '  Repeat 0 times:',
    '    Repeat 2 times:',
    '  Hold the box still for 2.00 seconds.',
  ]) assert.deepEqual(sequenceOf([line]), { line }, line);
});

test('the bound on an honest file\'s forces: the rounding and the noise\'s Šidák quantile for one file in a million', () => {
  // Two-sided Gaussian quantiles from tables: 1e-6 lies beyond 4.8916 standard deviations, 1e-8 beyond 5.7307.
  assert.ok(Math.abs(allowedOff(1) - (FORCE_ROUNDING + 4.8916 * FORCE_NOISE)) < 1e-6);
  assert.ok(Math.abs(allowedOff(100) - (FORCE_ROUNDING + 5.7307 * FORCE_NOISE)) < 1e-6);
  assert.ok(allowedOff(10000) > allowedOff(100));
});

test('the replay gives the native springbox\'s rows: the same times and accelerations, the forces within the noise', needsReplay, () => {
  for (const { name } of HONEST_RUNS) {
    const { listing, rows } = parseResults(fixture(name));
    const { rows: played } = replay(apparatusOf(name))(/** @type {any} */ (sequenceOf(listing)).steps, 1e7);
    assert.equal(played.length, rows.length, name);
    const bound = allowedOff(rows.length);
    rows.forEach(([time, force, acceleration], i) => {
      assert.equal(played[i].time, Math.round(time * 1000), `${name} row ${i + 1}`);
      assert.ok(played[i].acceleration === acceleration, `${name} row ${i + 1}`);
      assert.ok(Math.abs(force - played[i].force) <= bound, `${name} row ${i + 1}: ${force} against ${played[i].force}`);
    });
  }
});

test('honest files pass on their own apparatus: from rest or not, blocks, samplings, a collision, three decimals', needsReplay, () => {
  for (const { name } of HONEST_RUNS) assert.equal(verdict(name, fixture(name)), null, name);
  // A run cut short (no closing sentence) may stop at any row.
  const text = fixture('from_rest');
  const cut = text.slice(0, text.indexOf('|     1.20 |'));
  assert.equal(verdict('from_rest', cut), null);
});

test('a file from another student\'s apparatus is flagged', needsReplay, () => {
  for (const { name, apparatus } of HONEST_RUNS) {
    for (const other of Object.keys(RUN_APPARATUS)) {
      if (other === apparatus) continue;
      assert.match(verdict(name, fixture(name), RUN_APPARATUS[other]) ?? '', /^The results file .* (does not fit this apparatus|does not follow its own experiment sequence on this apparatus)/, `${name} on ${other}'s`);
    }
  }
});

test('forces scaled by 1.1, or one row moved by 0.05 N, are flagged', needsReplay, () => {
  for (const { name } of HONEST_RUNS) {
    assert.match(verdict(name, withForces(fixture(name), (f) => f * 1.1)) ?? '', /does not fit this apparatus/, name);
  }
  const text = fixture('guide');
  const up = verdict('guide', withForces(text, (f, i) => (i === 17 ? f + 0.05 : f)));
  assert.match(up ?? '', /^The results file guide\.txt does not fit this apparatus: at 0\.17 s it shows \d+\.\d\d N, more than 0\.033 N from what this apparatus, run through the file's own experiment sequence, reads there before the sensor's noise\. In an honest file of 51 rows .* put a row that far off at most once in a million files; no other row is that far off\.$/);
  for (const i of [0, 5, 30, 50]) {
    assert.ok(verdict('guide', withForces(text, (f, j) => (j === i ? f - 0.05 : f))), `row ${i + 1} less 0.05 N`);
    assert.ok(verdict('guide', withForces(text, (f, j) => (j === i ? f + 0.05 : f))), `row ${i + 1} plus 0.05 N`);
  }
});

test('a listing that does not match its rows is flagged', needsReplay, () => {
  const guide = fixture('guide');
  const cases = [
    ['guide', guide.replace('for 0.50 seconds', 'for 0.60 seconds'), /ends with "Experiment ended successfully\." after 0\.50 s, where the sequence goes on/],
    ['guide', guide.replace('for 0.50 seconds', 'for 0.40 seconds'), /its table has 51 rows, where the sequence gives 41/],
    ['guide', guide.replace('a = +2.00 m/s^2', 'a = +2.01 m/s^2'), /its row 1 is at 0\.00 s with \+2\.00 m\/s\^2, where the sequence gives 0\.00 s with \+2\.01 m\/s\^2/],
    ['guide', guide.replace('Experiment sequence:\n', 'Experiment sequence:\n  Change sampling time to every 0.02 seconds.\n'), /its row 2 is at 0\.01 s .* where the sequence gives 0\.02 s/],
    ['guide', guide.replace(/\| {5}0\.20 \|.*\n/, ''), /its row 21 is at 0\.21 s/],
    ['guide', guide.replace('Experiment ended successfully.', 'The box hit the ceiling. Experiment ended.'), /ends with "The box hit the ceiling\. Experiment ended\.", where the sequence ends with "Experiment ended successfully\."/],
    ['collision', fixture('collision').replace('Masses and/or the box collided. Experiment ended.', 'Experiment ended successfully.'), /where the sequence ends with "Masses and\/or the box collided/],
    ['from_rest', fixture('from_rest').replace(/\n {2}Accelerate the box with a = \+0\.00 m\/s\^2 for 1\.00 seconds\./, ''), /its row 1 is at 0\.00 s with \+0\.00 m\/s\^2, where the sequence gives 0\.00 s with \+2\.00/],
    ['repeats', fixture('repeats').replace('Repeat 3 times', 'Repeat 2 times'), /its row 25 is at 1\.20 s with \+1\.50 m\/s\^2, where the sequence gives 1\.20 s with \+0\.00/],
    ['guide', guide.replace('Experiment sequence:\n', ''), /has a results table but no experiment sequence above it/],
    ['guide', guide.replace('  Accelerate', '   Accelerate'), /lists "Accelerate the box with a = \+2\.00 m\/s\^2 for 0\.50 seconds\." in its experiment sequence, which springbox does not write/],
  ];
  for (const [name, text, sentence] of cases) assert.match(verdict(name, text) ?? '', sentence, name);
});

test('a listing far longer than any typed is flagged as not checked; a sequence far longer than its rows is played only as far as they go', needsReplay, () => {
  const steps = Array.from({ length: MAX_STEPS + 1 }, () => '  Accelerate the box with a = +0.00 m/s^2 for 0.01 seconds.');
  const long = `Varno 2020 - Experiment 2\n\nExperiment sequence:\n${steps.join('\n')}\n\n| Time (s) | Force (N) | Accel (m/s^2) |\n|     0.00 |     17.73 |         +0.00 |\n`;
  assert.match(verdict('empty', long) ?? '', /lists 10001 steps in its experiment sequence, more than the check plays \(10000\): its rows were not checked\./);
  // A thousand times ten thousand seconds: only the first row's due is played.
  const endless = fixture('empty').replace('Experiment sequence:\n', 'Experiment sequence:\n  Repeat 1000 times:\n    Accelerate the box with a = +0.00 m/s^2 for 10000.00 seconds.\n');
  assert.match(verdict('empty', endless) ?? '', /after 0\.00 s, where the sequence goes on/);
  assert.equal(verdict('empty', endless.replace('\nExperiment ended successfully.', '')), null);
});

test('accelerations typed with more decimals than listed: the ones within the listing\'s rounding that fit best are played', needsReplay, () => {
  // Typed 1.004 and -0.996, listed +1.00 and -1.00; every force 0.027 N high (within the bound of 0.0335 N for
  // 101 rows with the rounding), which the listed accelerations take past the bound.
  const a = RUN_APPARATUS.cy;
  const typed = [{ type: 'accelerate', acceleration: 1.004, duration: 500 }, { type: 'accelerate', acceleration: -0.996, duration: 500 }];
  const { rows } = replay(a)(typed, 1e7);
  const listed = [{ type: 'accelerate', acceleration: 1, duration: 500 }, { type: 'accelerate', acceleration: -1, duration: 500 }];
  const text = ['Varno 2020 - Experiment 2', '', 'Experiment sequence:', '  Accelerate the box with a = +1.00 m/s^2 for 0.50 seconds.',
    '  Accelerate the box with a = -1.00 m/s^2 for 0.50 seconds.', '', '| Time (s) | Force (N) | Accel (m/s^2) |',
    ...rows.map((row) => `| ${(row.time / 1000).toFixed(2).padStart(8)} | ${(row.force + 0.027).toFixed(2).padStart(9)} | ${(row.acceleration > 0 ? '+1.00' : '-1.00').padStart(13)} |`),
    '', 'Experiment ended successfully.'].join('\n');
  const asListed = replay(a)(listed, 1e7).rows;
  const farthest = Math.max(...parseResults(text).rows.map((row, i) => Math.abs(row[1] - asListed[i].force)));
  assert.ok(farthest > allowedOff(rows.length), `the listed accelerations leave ${farthest} N`);
  assert.equal(resultsVerdict('typed.txt', text, a, replay), null);
  // Past the rounding's reach the forces are flagged.
  assert.match(resultsVerdict('typed.txt', withForces(text, (f) => f + 0.01), a, replay) ?? '', /does not fit this apparatus/);
});

test('fresh runs of the native springbox pass', needsProgram, () => {
  const sequences = [['0.5 2'], ['0.3 0', 'repeat 2 0.2 1.234 0.2 -1.234 endrepeat'], ['sample 0.02 0.4 -3.5']];
  const texts = typedRuns(kitProgram, RUN_APPARATUS.bo, sequences);
  texts.forEach((text, i) => assert.equal(resultsVerdict(`run${i}.txt`, text, RUN_APPARATUS.bo, replay), null, text));
});

test('a file made by the replay with the sensor\'s noise (for tests of the check\'s flow) passes, another apparatus\'s does not', needsReplay, () => {
  const listing = ['  Accelerate the box with a = +0.00 m/s^2 for 1.00 seconds.', '  Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.'];
  const random = randomSource(5);
  for (const who of Object.keys(RUN_APPARATUS)) {
    const text = replayedRun(replay(RUN_APPARATUS[who]), listing, random);
    assert.equal(parseResults(text).rows.length, 201);
    assert.equal(resultsVerdict('made.txt', text, RUN_APPARATUS[who], replay), null, who);
    assert.ok(resultsVerdict('made.txt', text, RUN_APPARATUS[who === 'ada' ? 'bo' : 'ada'], replay), who);
  }
});
