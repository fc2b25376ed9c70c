// The teacher's check of a class (web/core/check/): tolerances and grading, a results file's force at rest,
// shots against the shot's solver (honest shots fired by the native beamshot never flagged, edited ones
// flagged), the matching of zips to students with their flags, and the gradebook's CSV.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

import { loadLanding } from '../../commands/landing.mjs';
import { parseCsv } from '../../core/csv.js';
import { checkClass } from '../../core/check/class_check.js';
import { flagSentence, gradebookCsv } from '../../core/check/gradebook.js';
import { DEFAULT_TOLERANCES, grade, parseTolerance, readTolerancesCsv } from '../../core/check/grading.js';
import { resultsVerdict } from '../../core/check/results_check.js';
import { shotVerdict } from '../../core/check/shots_check.js';
import { fingerprint } from '../../core/check/handin.js';
import { makeKit } from '../../core/kit/kit.js';
import { parseShotsCsv } from '../../core/shots.js';
import { handinZip, randomSource, restingRun } from '../handins.mjs';
import { FIXTURE_APPARATUS } from '../make_honest_shots.mjs';

// The shot's solver as the web build makes it (LANDING_MODULE, set by CTest, or the usual build folders).
const landingModule = [process.env.LANDING_MODULE, '../../../build-tests/web-edition/programs/landing.js',
  '../../../build-web/programs/landing.js'].find((path) => path && existsSync(new URL(path, import.meta.url)));
const landing = landingModule ? await loadLanding(new URL(landingModule, import.meta.url).pathname) : null;
const needsSolver = landing ? {} : { skip: 'the shot solver (landing.js of the web build) is not built' };

test('tolerances: a distance in the unit or a percentage, anything else refused with a sentence', () => {
  const cases = [['0.2', { absolute: 0.2 }], [' 15% ', { relative: 0.15 }], ['1,5%', { relative: 0.015 }],
    ['1e-11', { absolute: 1e-11 }], ['0', { absolute: 0 }]];
  for (const [text, expected] of cases) assert.deepEqual(parseTolerance(text), expected, text);
  for (const text of ['', '-1', 'abc', '5 cm', '%']) assert.throws(() => parseTolerance(text), /is not a tolerance/, text);
});

test('a tolerances file overrides the defaults it names; an unknown quantity or a bad value is an error', () => {
  const got = readTolerancesCsv('\uFEFFquantity,tolerance\r\ncharge_x_cm,0.5\r\ntotal_mass_kg,2%\r\n');
  assert.deepEqual(got, { ...DEFAULT_TOLERANCES, charge_x_cm: '0.5', total_mass_kg: '2%' });
  assert.throws(() => readTolerancesCsv('charge_z_cm,0.5\n'), /Line 1 .*"charge_z_cm", which is no quantity/);
  assert.throws(() => readTolerancesCsv('quantity,tolerance\ncharge_x_cm,lots\n'), /Line 2 .*charge_x_cm.*not a tolerance/);
});

// An apparatus with round values: x 5.43 cm, y -2.10 cm, distance 12.00 cm, total mass 1.500 kg.
const APPARATUS = {
  charge_x_m: 0.0543, charge_y_m: -0.021, charge_z_m: -0.12, charge_C: -8e-11, box_kg: 0.9, upper_mass_kg: 0.2,
  lower_mass_kg: 0.4, upper_spring_k_constant_N_per_m: 30, upper_spring_k_linear_N_per_m2: 20,
  lower_spring_k_constant_N_per_m: 16, lower_spring_k_linear_N_per_m2: 15,
};

test('grading: each answer against its true value and tolerance, the score the share within', () => {
  const tolerances = { ...DEFAULT_TOLERANCES, charge_x_cm: '0.2', charge_y_cm: '0.2', total_mass_kg: '1%' };
  const answers = new Map([['charge_x_cm', { answer: 5.63 }], ['charge_y_cm', { answer: -2.31 }], ['total_mass_kg', { answer: 1.515 }]]);
  const { answers: got, score } = grade(APPARATUS, 1, answers, tolerances);
  // 5.63 - 5.43 = 0.2, on the edge: within. -2.31 - -2.10 = -0.21: not. 1.515 - 1.5 = 0.015 = 1 %: within.
  const { relativeError, ...x } = got.charge_x_cm;
  assert.deepEqual(x, { answer: 5.63, truth: 5.43, error: 0.2, within: true });
  assert.ok(Math.abs(relativeError - 0.2 / 5.43) < 1e-11);
  assert.equal(got.charge_y_cm.within, false);
  assert.equal(got.charge_y_cm.error, -0.21);
  assert.deepEqual(got.total_mass_kg, { answer: 1.515, truth: 1.5, error: 0.015, relativeError: 0.01, within: true });
  assert.equal(score, 67); // 2 of 3
  // Level 3: twelve quantities, two right, the rest unanswered.
  const level3 = grade(APPARATUS, 3, answers, tolerances);
  assert.equal(Object.keys(level3.answers).length, 12);
  assert.deepEqual(level3.answers.charge_distance_cm, { answer: null, truth: 12, error: null, relativeError: null, within: false });
  assert.equal(level3.score, 17);
});

test('a results file: the force at rest must be the weight of the whole rig within noise and rounding', () => {
  const random = randomSource(7);
  // 1.5 kg weighs 14.715 N; ten rows at rest allow 0.005 + 6 * 0.005 / sqrt(10) = 0.0145 N off on average.
  assert.equal(resultsVerdict('run.txt', restingRun(1.5, 0.9, random), 1.5), null);
  for (let i = 0; i < 200; i++) assert.equal(resultsVerdict('run.txt', restingRun(1.5, 0.9, random), 1.5), null);
  assert.match(resultsVerdict('run.txt', restingRun(1.502, 0.9, randomSource(8)), 1.5),
    /^The results file run\.txt shows a force at rest of 14\.73\d N on average over 10 rows; this apparatus weighs 14\.715 N\.$/);
  assert.ok(resultsVerdict('run.txt', restingRun(1.6, 0.9, randomSource(9)), 1.5));
  // No rows at rest (the first row already accelerates): nothing to tell.
  assert.equal(resultsVerdict('run.txt', '| Time (s) | Force (N) | Accel (m/s^2) |\n|     0.00 |     20.00 |         +2.00 |\n', 1.5), null);
});

const fixtureShots = (name) => parseShotsCsv(readFileSync(new URL(`fixtures/honest_shots_${name}.csv`, import.meta.url), 'utf8'));

test('shots fired by the native beamshot with the apparatus are never flagged; edited ones are', needsSolver, () => {
  for (const name of ['strong', 'weak']) {
    const solve = landing(FIXTURE_APPARATUS[name]);
    const shots = fixtureShots(name);
    const hits = shots.filter((s) => s.hitX !== '');
    assert.ok(hits.length > 150 && shots.length - hits.length > 50, 'the fixture holds hits and misses');
    for (const shot of shots) assert.equal(shotVerdict(solve, shot), null, JSON.stringify(shot));
    // A hit moved by 1 cm lies 20 aiming errors off where the map is near one to one: every such hit is caught.
    // (Near the charge the map stretches, and a moved hit may still be reachable.)
    const moved = hits.filter((s, i) => i % 4 === 0).map((s) => shotVerdict(solve, { ...s, hitY: (Number(s.hitY) + 1).toFixed(1) }));
    assert.ok(moved.filter(Boolean).length >= 0.95 * moved.length, `${moved.filter(Boolean).length} of ${moved.length} caught`);
    assert.match(moved.find(Boolean), /^The shot of \S+ V aimed at .* is reported at .*; this apparatus sends it there only with an aiming error of \d+\.\d\d cm, \d+ times the usual 0\.05 cm\.$/);
    // A hit in the middle reported as not detected.
    const middle = hits.filter((s) => Math.abs(Number(s.hitX)) < 15 && Math.abs(Number(s.hitY)) < 15).filter((s, i) => i % 8 === 0);
    assert.ok(middle.length >= 5);
    for (const shot of middle) assert.match(shotVerdict(solve, { ...shot, hitX: '', hitY: '' }), /is reported not detected, but/);
  }
});

test('another apparatus\'s shots are flagged', needsSolver, () => {
  const solve = landing(FIXTURE_APPARATUS.weak);
  const hits = fixtureShots('strong').filter((s) => s.hitX !== '' && Number(s.voltage) <= 300).filter((s, i) => i % 2 === 0);
  const caught = hits.filter((s) => shotVerdict(solve, s) !== null).length;
  assert.ok(caught >= hits.length / 2, `${caught} of ${hits.length}`);
});

const ROSTER = 'Anna Virtanen\n=Zoë Ðorđević\n李小龙\nBo\n';
const kit = await makeKit('Physics 7b, spring term', ROSTER, { version: 1 });
const [anna, zoe, li, bo] = kit;
const total = (a) => a.box_kg + a.upper_mass_kg + a.lower_mass_kg;
const rightAnswers = (a) => ({ charge_x_cm: String(a.charge_x_m * 100), charge_y_cm: (a.charge_y_m * 100).toFixed(2).replace('.', ','), total_mass_kg: String(total(a)) });
const enc = (text) => new TextEncoder().encode(text);
const noShots = () => { throw new Error('no shots to solve'); };

test('zips matched to students: fingerprints, files of older pages, copies, what is not a hand-in', async () => {
  const run = (student, seed) => [{ name: 'run.txt', text: restingRun(total(student.apparatus), student.apparatus.box_kg, randomSource(seed)) }];
  const copied = run(li, 3);
  const handins = [
    { fileName: 'Anna-Virtanen_bench-experiments.zip', bytes: handinZip({ student: anna, level: 1, typed: rightAnswers(anna.apparatus), files: run(anna, 1) }) },
    // Zoë's name, made from Li's file.
    { fileName: 'zoe.zip', bytes: handinZip({ student: zoe, level: 1, manifest: { student: zoe.name, fingerprint: fingerprint(li.seed) }, typed: rightAnswers(zoe.apparatus), files: run(zoe, 2) }) },
    // Li: no manifest (an older page), found by the file name a browser gave its second copy.
    { fileName: 'downloads/李小龙_bench-experiments (1).zip', bytes: handinZip({ student: li, manifest: false, typed: { charge_x_cm: '99' }, files: copied }) },
    // Bo: Li's results file, and his masses' weight is not in it.
    { fileName: 'bo.zip', bytes: handinZip({ student: bo, level: 1, files: copied }) },
    { fileName: 'broken.zip', bytes: enc('PK\u0003\u0004 this is not a zip') },
    { fileName: 'stranger.zip', bytes: handinZip({ student: { name: 'Stranger', seed: anna.seed }, level: 1 }) },
    { fileName: 'second-anna.zip', bytes: handinZip({ student: anna, level: 1 }) },
    { fileName: 'huge.zip', size: 60 * 1024 * 1024 },
  ];
  const progress = [];
  const result = await checkClass({ kit, handins, landing: noShots, onProgress: (done, all) => progress.push(`${done}/${all}`) });
  assert.deepEqual(progress, ['1/4', '2/4', '3/4', '4/4']);
  // The manifests say level 1, the zip without one counts as 3: they disagree, so level 3.
  assert.equal(result.level, 3);
  assert.equal(result.warning, null);
  assert.deepEqual(result.rows.map((row) => [row.student, row.flags]), [
    ['Anna Virtanen', []],
    ['=Zoë Ðorđević', ['other-student-file']],
    ['李小龙', ['same-data-as:Bo']],
    ['Bo', ['data-not-from-apparatus', 'same-data-as:李小龙']],
  ]);
  assert.match(result.rows[1].notes.join(' '), /saved from 李小龙's lab file/);
  assert.match(result.rows[2].notes.join(' '), /matched to the student by its file name, and its origin could not be checked/);
  assert.match(result.rows[3].notes.join(' '), /The results file run\.txt shows a force at rest/);
  assert.equal(result.rows[3].notes[0], flagSentence('data-not-from-apparatus'));
  assert.equal(result.rows[3].notes[1], 'This zip holds the same shots or the same springbox results file as 李小龙\'s zip: one of them copied the other\'s data.');
  assert.deepEqual(result.problems.map((p) => p.fileName), ['broken.zip', 'huge.zip', 'second-anna.zip', 'stranger.zip']);
  assert.match(result.problems[0].message, /^Not a hand-in: /);
  assert.match(result.problems[1].message, /larger than 50 MB/);
  assert.match(result.problems[2].message, /Another zip of Anna Virtanen \(Anna-Virtanen_bench-experiments\.zip\) was checked/);
  assert.match(result.problems[3].message, /"Stranger", who is not on the roster/);
  // Graded at level 1: Anna right in all three (y typed with a decimal comma), Li's x far off.
  const level1 = await checkClass({ kit, level: 1, handins: handins.slice(0, 3), landing: noShots });
  assert.deepEqual(level1.rows.map((row) => row.score), [100, 100, 0, 0]);
  assert.deepEqual(level1.rows[3].flags, ['no-hand-in']);
  assert.equal(level1.rows[3].notes[0], 'No zip from this student was among the hand-ins.');
});

test('the check yields through the pause it is given, once every 30 ms of work, and waits for it', async () => {
  const handins = [
    { fileName: 'a.zip', bytes: handinZip({ student: anna, level: 1 }) },
    { fileName: 'b.zip', bytes: handinZip({ student: bo, level: 1 }) },
  ];
  // A clock that moves 31 ms at each reading: every point where the check may yield is 30 ms after the last.
  const now = Date.now;
  let clock = 0;
  Date.now = () => (clock += 31);
  let pauses = 0;
  let pausing = false;
  const pause = () => {
    pauses += 1;
    pausing = true;
    return new Promise((resolve) => { setTimeout(() => { pausing = false; resolve(); }, 0); });
  };
  try {
    const progress = [];
    const result = await checkClass({ kit, handins, landing: noShots, pause, onProgress: (done) => progress.push([done, pausing]) });
    assert.deepEqual(progress, [[1, false], [2, false], [3, false], [4, false]], 'each student checked after the pause before it ended');
    assert.ok(pauses >= kit.length, `${pauses} pauses`);
    assert.deepEqual(result.rows.map((row) => row.flags), [[], ['no-hand-in'], ['no-hand-in'], []]);
  } finally {
    Date.now = now;
  }
});

test('the gradebook: a byte-order mark, CRLF, the columns in order, names guarded against formulas', () => {
  const row = {
    student: '=Zoë Ðorđević', flags: ['other-student-file', 'same-data-as:Bo'], notes: ['One.', 'Two, with a comma.'],
    ...grade(APPARATUS, 1, new Map([['charge_x_cm', { answer: 5.5 }]]), DEFAULT_TOLERANCES),
  };
  const csv = gradebookCsv({ level: 1, rows: [row] });
  assert.ok(csv.startsWith('\uFEFFstudent,flags,charge_x_cm,charge_y_cm,total_mass_kg,score,charge_x_cm_true,charge_x_cm_error,'
    + 'charge_x_cm_relative_error,charge_x_cm_within,charge_y_cm_true,'));
  assert.ok(csv.endsWith('\r\n') && !/[^\r]\n/.test(csv));
  const [header, fields] = parseCsv(csv);
  assert.equal(header.length, 2 + 3 + 1 + 4 * 3 + 1);
  const cell = Object.fromEntries(header.map((h, i) => [h, fields[i]]));
  assert.equal(cell.student, '\'=Zoë Ðorđević');
  assert.equal(cell.flags, 'other-student-file; same-data-as:Bo');
  assert.equal(cell.charge_x_cm, '5.5');
  assert.equal(cell.charge_y_cm, '');
  assert.equal(cell.score, '33');
  assert.equal(cell.charge_x_cm_true, '5.43');
  assert.equal(cell.charge_x_cm_within, 'yes');
  assert.equal(cell.charge_y_cm_true, '-2.1');
  assert.equal(cell.charge_y_cm_error, '');
  assert.equal(cell.charge_y_cm_within, 'no');
  assert.equal(cell.total_mass_kg_true, '1.5');
  assert.equal(cell.notes, 'One. Two, with a comma.');
});
