// The teacher's check of a class (web/core/check/): tolerances and grading, a results file played again on
// the student's apparatus, shots against the shot's solver (honest shots fired by the native beamshot never flagged, edited ones
// flagged), the matching of zips to students with their flags, and the gradebook's CSV.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { parseCsv } from '../../core/csv.js';
import { checkClass } from '../../core/check/class_check.js';
import { flagSentence, gradebookCsv } from '../../core/check/gradebook.js';
import { DEFAULT_TOLERANCES, grade, parseTolerance, readTolerancesCsv, uncertaintyNotes } from '../../core/check/grading.js';
import { resultsVerdict } from '../../core/check/results_check.js';
import { shotVerdict } from '../../core/check/shots_check.js';
import { fingerprint } from '../../core/check/handin.js';
import { COPY_LEAST, COPY_SHARE, dataItems, sameData } from '../../core/check/same_data.js';
import { makeKit } from '../../core/kit/kit.js';
import { downloadName } from '../../core/labfile.js';
import { parseShotsCsv } from '../../core/shots.js';
import { GRID, RUN_LISTING, handinZip, honestShots, randomSource, restingRun, rightAnswers as allRightAnswers } from '../handins.mjs';
import { replayedRun } from '../make_honest_runs.mjs';
import { FIXTURE_APPARATUS } from '../make_honest_shots.mjs';

import { landing, needsBoth, needsReplay, needsSolver, replay } from '../checkers.mjs';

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
  const none = { uncertainty: null, withinUncertainty: null, uncertaintyTooSmall: false, weight: 1 };
  assert.deepEqual(x, { answer: 5.63, truth: 5.43, error: 0.2, within: true, credit: 1, ...none });
  assert.ok(Math.abs(relativeError - 0.2 / 5.43) < 1e-11);
  assert.equal(got.charge_y_cm.within, false);
  assert.equal(got.charge_y_cm.error, -0.21);
  assert.deepEqual(got.total_mass_kg, { answer: 1.515, truth: 1.5, error: 0.015, relativeError: 0.01, within: true, credit: 1, ...none });
  assert.equal(score, 66.7); // 2 of 3, to one decimal
  // Level 3: twelve quantities, two right, the rest unanswered.
  const level3 = grade(APPARATUS, 3, answers, tolerances);
  assert.equal(Object.keys(level3.answers).length, 12);
  assert.deepEqual(level3.answers.charge_distance_cm, { answer: null, truth: 12, error: null, relativeError: null, within: false, credit: 0, ...none });
  assert.equal(level3.score, 16.7);
});

test('partial credit, weights and what an answer is graded on: each score worked out by hand', () => {
  const tolerances = { ...DEFAULT_TOLERANCES, charge_x_cm: '0.2', charge_y_cm: '0.2', total_mass_kg: '1%' };
  const given = (answer, uncertainty = null) => ({ answer, uncertainty });
  // x 0.4 cm off (halfway from its tolerance 0.2 to its limit 0.6), ± 0.5; y right, no uncertainty; the total
  // mass 0.1 kg off (6.7 %, no limit), ± 0.2 kg.
  const answers = new Map([['charge_x_cm', given(5.83, 0.5)], ['charge_y_cm', given(-2.1)], ['total_mass_kg', given(1.6, 0.2)]]);
  const scheme = { limits: { charge_x_cm: '0.6' }, weights: { charge_x_cm: 2 } };
  const cases = [
    // gradeOn, credits of x, y and total mass, score: (2·x + y + m) / 4
    ['tolerance', [0.5, 1, 0], 50],
    ['uncertainty', [1, 0, 1], 75],
    ['both', [0.5, 0, 0], 25],
  ];
  for (const [gradeOn, credits, score] of cases) {
    const got = grade(APPARATUS, 1, answers, tolerances, { ...scheme, gradeOn });
    assert.deepEqual(['charge_x_cm', 'charge_y_cm', 'total_mass_kg'].map((id) => got.answers[id].credit), credits, gradeOn);
    assert.equal(got.score, score, gradeOn);
  }
  const got = grade(APPARATUS, 1, answers, tolerances, scheme);
  assert.deepEqual([got.answers.charge_x_cm.withinUncertainty, got.answers.charge_y_cm.withinUncertainty, got.answers.total_mass_kg.withinUncertainty],
    [true, null, true]);
  // The credit falls linearly: at the limit and beyond, none; a third of the way, two thirds.
  const at = (x) => grade(APPARATUS, 1, new Map([['charge_x_cm', given(x)]]), tolerances, scheme).answers.charge_x_cm.credit;
  assert.deepEqual([at(5.63), at(5.23), at(5.43 + 0.2 + 0.4 / 3), at(6.03), at(4.83), at(7)], [1, 1, 0.667, 0, 0, 0]);
  // Weights of 0 everywhere: no score to give.
  assert.equal(grade(APPARATUS, 1, answers, tolerances, { weights: { charge_x_cm: 0, charge_y_cm: 0, total_mass_kg: 0 } }).score, 0);
});

test('a stated uncertainty far below what the apparatus supports is flagged: below a tenth of the plain strategy\'s error', () => {
  const tolerances = DEFAULT_TOLERANCES;
  // x: the floor is 0.007 cm; the total mass 0.001 % of 1.5 kg = 0.000015 kg.
  const cases = [
    [0.001, 0.00001, [true, true]],
    [0.007, 0.000015, [false, false]],
    [0.5, 0.00002, [false, false]],
  ];
  for (const [ux, um, expected] of cases) {
    const answers = new Map([['charge_x_cm', { answer: 5.43, uncertainty: ux }], ['total_mass_kg', { answer: 1.5, uncertainty: um }]]);
    const got = grade(APPARATUS, 1, answers, tolerances).answers;
    assert.deepEqual([got.charge_x_cm.uncertaintyTooSmall, got.total_mass_kg.uncertaintyTooSmall], expected, `${ux}, ${um}`);
    const notes = uncertaintyNotes(got, 1);
    assert.equal(notes.length, expected.filter(Boolean).length);
    // The note gives the stated uncertainty and the least supported, never the true value.
    if (expected[0]) assert.equal(notes[0], 'The uncertainty stated for x of the charge (±0.001 cm) is far smaller than a measurement with this apparatus gives: less than 0.007 cm, a tenth of what the plain strategy reaches.');
    for (const note of notes) assert.ok(!note.includes('5.43') && !note.includes('1.5 '), note);
  }
});

test('a results file is played again on the student\'s apparatus: an honest run passes, one of another total mass is refused', needsReplay, () => {
  // (replay.test.mjs holds the replay's own cases.)
  const honest = (a, seed) => replayedRun(replay(a), RUN_LISTING, randomSource(seed));
  assert.equal(resultsVerdict('run.txt', honest(APPARATUS, 7), APPARATUS, replay), null);
  // 20 g more on the lower mass: the rig 0.196 N heavier at rest, six times the bound on a row.
  const heavier = { ...APPARATUS, lower_mass_kg: APPARATUS.lower_mass_kg + 0.02 };
  assert.equal(resultsVerdict('run.txt', honest(heavier, 8), heavier, replay), null);
  assert.match(resultsVerdict('run.txt', honest(heavier, 8), APPARATUS, replay) ?? '',
    /^The results file run\.txt does not fit this apparatus: at \d\.\d\d s it shows \d+\.\d\d N, more than 0\.03\d N from what this apparatus/);
  // A made-up run (handins.mjs): the weight of the whole rig (1.5 kg) at rest, but only the box's mass more
  // at 2 m/s², where it is refused.
  assert.match(resultsVerdict('run.txt', restingRun(1.5, APPARATUS.box_kg, randomSource(9)), APPARATUS, replay) ?? '',
    /^The results file run\.txt does not fit this apparatus: at [12]\.\d0 s it shows/);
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

test('zips matched to students: fingerprints, files of older pages, copies, what is not a hand-in', needsReplay, async () => {
  const run = (student, seed) => [{ name: 'run.txt', text: replayedRun(replay(student.apparatus), RUN_LISTING, randomSource(seed)) }];
  const copied = run(li, 3);
  const handins = [
    { fileName: 'Anna-Virtanen_bench-experiments.zip', bytes: handinZip({ student: anna, level: 1, typed: rightAnswers(anna.apparatus), files: run(anna, 1) }) },
    // Zoë's name, made from Li's file.
    { fileName: 'zoe.zip', bytes: handinZip({ student: zoe, level: 1, manifest: { student: zoe.name, fingerprint: fingerprint(li.seed) }, typed: rightAnswers(zoe.apparatus), files: run(zoe, 2) }) },
    // Li: no manifest (an older page), found by the file name a browser gave its second copy.
    { fileName: 'downloads/李小龙_bench-experiments (1).zip', bytes: handinZip({ student: li, manifest: false, typed: { charge_x_cm: '99' }, files: copied }) },
    // Bo: Li's results file, which his apparatus does not give.
    { fileName: 'bo.zip', bytes: handinZip({ student: bo, level: 1, files: copied }) },
    { fileName: 'broken.zip', bytes: enc('PK\u0003\u0004 this is not a zip') },
    { fileName: 'stranger.zip', bytes: handinZip({ student: { name: 'Stranger', seed: anna.seed }, level: 1 }) },
    { fileName: 'second-anna.zip', bytes: handinZip({ student: anna, level: 1 }) },
    { fileName: 'huge.zip', size: 60 * 1024 * 1024 },
  ];
  // The manifests say level 1 or none, the zip without one counts as 3: they disagree, so the level must be given.
  await assert.rejects(checkClass({ kit, handins, landing: noShots, replay }), { code: 'LEVEL_NOT_CHOSEN' });
  const progress = [];
  const result = await checkClass({ kit, level: 3, handins, landing: noShots, replay, onProgress: (done, all) => progress.push(`${done}/${all}`) });
  assert.deepEqual(progress, ['1/4', '2/4', '3/4', '4/4']);
  assert.equal(result.level, 3);
  assert.equal(result.warning, null);
  // Answers of the charge without a shot to find it from: too little data, wherever answers came.
  assert.deepEqual(result.rows.map((row) => [row.student, row.flags]), [
    // Anna's second zip, from her own file too: both noted, the first by file name graded.
    ['Anna Virtanen', ['two-hand-ins', 'too-little-data']],
    ['=Zoë Ðorđević', ['other-student-file', 'too-little-data']],
    ['李小龙', ['too-little-data', 'same-data-as:Bo']],
    ['Bo', ['data-not-from-apparatus', 'same-data-as:李小龙']],
  ]);
  assert.match(result.rows[1].notes.join(' '), /saved from 李小龙's lab file/);
  assert.match(result.rows[2].notes.join(' '), /matched to the student by its file name, and its origin could not be checked/);
  assert.match(result.rows[3].notes.join(' '), /The results file run\.txt does not fit this apparatus/);
  // Anna's total mass stands on her run; her x and y on nothing.
  assert.ok(result.rows[0].notes.includes('The zip\'s data cannot support the answers for x of the charge and y of the charge: it holds no shots.'), result.rows[0].notes.join(' | '));
  assert.equal(result.rows[3].notes[0], flagSentence('data-not-from-apparatus'));
  assert.equal(result.rows[3].notes[1], 'This zip holds mostly the same shots, or mostly the same rows of a springbox results file, as 李小龙\'s zip: one of them copied the other\'s data.');
  assert.ok(result.rows[0].notes.includes('Anna-Virtanen_bench-experiments.zip was graded; second-anna.zip, which names this student too, was not (saved from this student\'s lab file too).'));
  assert.deepEqual(result.problems.map((p) => p.fileName), ['broken.zip', 'huge.zip', 'stranger.zip']);
  assert.match(result.problems[0].message, /^Not a hand-in: /);
  assert.match(result.problems[1].message, /larger than 50 MB/);
  assert.match(result.problems[2].message, /"Stranger", who is not on the roster/);
  // Graded at level 1: Anna right in all three (y typed with a decimal comma), Li's x far off.
  const level1 = await checkClass({ kit, level: 1, handins: handins.slice(0, 3), landing: noShots, replay });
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
    + 'charge_x_cm_relative_error,charge_x_cm_within,charge_x_cm_uncertainty,charge_x_cm_within_uncertainty,charge_x_cm_credit,charge_y_cm_true,'));
  assert.ok(csv.endsWith('\r\n') && !/[^\r]\n/.test(csv));
  const [header, fields] = parseCsv(csv);
  assert.equal(header.length, 2 + 3 + 1 + 7 * 3 + 1);
  const cell = Object.fromEntries(header.map((h, i) => [h, fields[i]]));
  assert.equal(cell.student, '\'=Zoë Ðorđević');
  assert.equal(cell.flags, 'other-student-file; same-data-as:Bo');
  assert.equal(cell.charge_x_cm, '5.5');
  assert.equal(cell.charge_y_cm, '');
  assert.equal(cell.score, '33.3');
  assert.deepEqual([cell.charge_x_cm_uncertainty, cell.charge_x_cm_within_uncertainty, cell.charge_x_cm_credit], ['', '', '1']);
  assert.equal(cell.charge_x_cm_true, '5.43');
  assert.equal(cell.charge_x_cm_within, 'yes');
  assert.equal(cell.charge_y_cm_true, '-2.1');
  assert.equal(cell.charge_y_cm_error, '');
  assert.equal(cell.charge_y_cm_within, 'no');
  assert.equal(cell.total_mass_kg_true, '1.5');
  assert.equal(cell.notes, 'One. Two, with a comma.');
});

test('the level graded is the teacher\'s: a zip that states another one neither sets it nor goes unnoted', async () => {
  // A level-2 class: each zip right in all six quantities of level 2; Bo's manifest claims level 3.
  const zipAt = (student, level) => ({ fileName: `${student.name}.zip`, bytes: handinZip({ student, level, typed: allRightAnswers(student.apparatus, 2) }) });
  const claimed = [zipAt(anna, 2), zipAt(zoe, 2), zipAt(li, 2), zipAt(bo, 3)];
  const note = 'The zip states level 3; the class was graded at level 2.';
  const cases = [
    { what: 'every zip states level 2, none given', handins: [zipAt(anna, 2), zipAt(zoe, 2), zipAt(li, 2), zipAt(bo, 2)], level: null, graded: 2, scores: [100, 100, 100, 100], noted: [] },
    { what: 'one zip claims level 3, none given', handins: claimed, level: null,
      refused: /^The zips do not all state the same level \(level 2 in 3 zips, level 3 in 1 zip\), so the level to grade at must be chosen: the level the kit was made at\.$/ },
    { what: 'one zip claims level 3, the teacher gives 2', handins: claimed, level: 2, graded: 2, scores: [100, 100, 100, 100], noted: [3] },
    // Six of the twelve quantities of level 3 answered: 50 %, and each level-2 zip noted.
    { what: 'the teacher gives 3', handins: claimed, level: 3, graded: 3, scores: [50, 50, 50, 50], noted: [0, 1, 2], other: 'The zip states level 2; the class was graded at level 3.' },
    { what: 'no zip, none given', handins: [], level: null, refused: /^No zip was checked that could state a level, so the level to grade at must be chosen/ },
  ];
  for (const c of cases) {
    const checking = checkClass({ kit, level: c.level, handins: c.handins, landing: noShots });
    if (c.refused) {
      await assert.rejects(checking, (error) => c.refused.test(error.message) && error.code === 'LEVEL_NOT_CHOSEN', c.what);
      continue;
    }
    const result = await checking;
    assert.equal(result.level, c.graded, c.what);
    assert.deepEqual(result.rows.map((row) => row.score), c.scores, c.what);
    const levelNotes = result.rows.map((row, i) => [i, row.notes.filter((n) => /^The zip states level/.test(n))]).filter(([, notes]) => notes.length > 0);
    assert.deepEqual(levelNotes, c.noted.map((i) => [i, [c.other && i !== 3 ? c.other : note]]), c.what);
  }
});

test('every zip that names a student is weighed: the student\'s own file before another, two claims flagged', async () => {
  const own = (student) => handinZip({ student, level: 1, typed: rightAnswers(student.apparatus) });
  const forged = (fingerprintOf) => handinZip({ student: zoe, level: 1, typed: { charge_x_cm: '1' },
    manifest: { student: zoe.name, level: 1, kit: 1, page_version: 'test', fingerprint: fingerprintOf } });
  const zoeName = downloadName(zoe.name, 'bench-experiments.zip');
  const real = { fileName: zoeName, bytes: own(zoe) };
  // Named so that it sorts before the real one.
  const junk = { fileName: '0-first.zip', bytes: forged('00'.repeat(16)) };
  const fromAnna = { fileName: '0-first.zip', bytes: forged(fingerprint(anna.seed)) };
  const older = { fileName: zoeName, bytes: handinZip({ student: zoe, manifest: false, typed: rightAnswers(zoe.apparatus) }) };
  const graded = (from) => `${zoeName} was graded; 0-first.zip, which names this student too, was not (saved from ${from}).`;
  // Every zip holds answers and no data: each graded one is flagged too-little-data as well.
  const cases = [
    { what: 'a junk fingerprint sorting first', handins: [junk, real], flags: ['two-hand-ins', 'too-little-data'], score: 100, note: graded('no lab file of this kit') },
    { what: 'another student\'s file sorting first', handins: [fromAnna, real], flags: ['two-hand-ins', 'too-little-data'], score: 100, note: graded('Anna Virtanen\'s lab file'),
      annaNote: `0-first.zip, handed in under ${zoe.name}'s name, was saved from this student's lab file.` },
    { what: 'an older page\'s zip before a junk fingerprint', handins: [junk, older], flags: ['two-hand-ins', 'too-little-data'], score: 100, note: graded('no lab file of this kit') },
    { what: 'the junk claim alone', handins: [junk], flags: ['other-student-file', 'too-little-data'], score: 0 },
    { what: 'the very same zip twice', handins: [real, { fileName: 'zoe again.zip', bytes: real.bytes }], flags: ['too-little-data'], score: 100,
      problem: `It is the same zip as ${zoeName}, byte for byte, which was checked instead.` },
  ];
  for (const c of cases) {
    const result = await checkClass({ kit, level: 1, handins: c.handins, landing: noShots });
    const row = result.rows[1];
    assert.deepEqual(row.flags, c.flags, c.what);
    assert.equal(row.score, c.score, c.what);
    if (c.note) assert.ok(row.notes.includes(c.note), `${c.what}: ${row.notes.join(' | ')}`);
    if (c.flags.includes('two-hand-ins')) assert.equal(row.notes[0], flagSentence('two-hand-ins'), c.what);
    assert.equal(result.rows[0].notes.includes(c.annaNote), Boolean(c.annaNote), c.what);
    assert.deepEqual(result.problems.map((p) => p.message), c.problem ? [c.problem] : [], c.what);
  }
});

test('a single zip of another key is enough for the wrong-key warning', async () => {
  const otherKit = await makeKit('Physics 7b, autumn term', ROSTER, { version: 1 });
  const zipOf = (student, fileName = 'a.zip', manifest = true) => ({ fileName, bytes: handinZip({ student, level: 1, manifest }) });
  const cases = [
    ['one zip of another key', [zipOf(otherKit[0])], true],
    ['two zips of another key', [zipOf(otherKit[0]), zipOf(otherKit[1], 'b.zip')], true],
    ['one zip of this kit', [zipOf(anna)], false],
    ['one of each', [zipOf(otherKit[0]), zipOf(anna, 'b.zip')], false],
    ['an older page\'s zip alone', [zipOf(anna, downloadName(anna.name, 'bench-experiments.zip'), false)], false],
  ];
  for (const [what, handins, warned] of cases) {
    const { warning } = await checkClass({ kit, level: 1, handins, landing: noShots });
    if (warned) assert.match(warning, /^No zip was saved from a file of this kit: check the class key/, what);
    else assert.equal(warning, null, what);
  }
});

// Aims at low voltages too, where the charge bends every path.
const COPY_AIMS = [100, 300, 1000].flatMap((v) => [-6, 0, 6].flatMap((x) => [-6, 0, 6].map((y) => [v, x, y])));
const archiveOf = (shots, texts = []) => ({
  manifest: null, answers: null, shots, files: texts.map((text, i) => ({ name: `run${i}.txt`, bytes: enc(text), time: null, interrupted: false })),
});
// A hit the apparatus bent: farther than five aiming errors (0.25 cm) from its aim.
const bent = (s) => s.hitX !== '' && (Math.abs(s.hitX - s.aimX) > 0.25 || Math.abs(s.hitY - s.aimY) > 0.25);

test('copies are found when most of the data agrees, not only byte for byte', needsBoth, () => {
  assert.equal(COPY_SHARE, 0.8);
  assert.equal(COPY_LEAST, 5);
  const shots = honestShots(landing(anna.apparatus), COPY_AIMS, randomSource(11));
  const run = replayedRun(replay(anna.apparatus), RUN_LISTING, randomSource(12));
  const ownRun = replayedRun(replay(bo.apparatus), RUN_LISTING, randomSource(14));
  const own = archiveOf(honestShots(landing(bo.apparatus), COPY_AIMS, randomSource(13)), [ownRun]);
  const bentAt = shots.map((s, i) => (bent(s) ? i : -1)).filter((i) => i >= 0);
  assert.ok(bentAt.length >= 10, `${bentAt.length} bent hits`);
  const edited = (edit) => shots.map((s, i) => (i === bentAt[0] ? { ...s, ...edit(s) } : s));
  const lines = run.split('\n');
  const moving = lines.findIndex((line) => line.endsWith('+2.00 |'));
  const cases = [
    ['the same shots', archiveOf(shots), true],
    ['one shot added', archiveOf([...shots, { voltage: '50', aimX: '1', aimY: '1', hitX: '4.0', hitY: '3.0' }]), true],
    ['one hit changed', archiveOf(edited((s) => ({ hitX: (Number(s.hitX) + 2).toFixed(1) }))), true],
    ['one hit typed with a decimal more', archiveOf(edited((s) => ({ hitX: `${s.hitX}4` }))), true],
    ['the shots in another order, the aims typed without decimals', archiveOf([...shots].reverse().map((s) => ({ ...s, aimX: String(Number(s.aimX)) }))), true],
    ['the results file with one newline added', archiveOf([], [`${lines.slice(0, 3).join('\n')}\n\n${lines.slice(3).join('\n')}`]), true],
    ['the results file with one force changed', archiveOf([], [lines.map((line, i) => (i === moving ? line.replace(/(\d)\.(\d\d) \|(\s+\+)/, (m, a, b, c) => `${a}.${b === '99' ? '98' : '99'} |${c}`) : line)).join('\n')]), true],
    ['the results file beside the student\'s own', archiveOf(own.shots, [ownRun, run]), true],
    ['the student\'s own shots and results', own, false],
    ['four bent hits copied, the rest the student\'s own', archiveOf([...own.shots, ...bentAt.slice(0, COPY_LEAST - 1).map((i) => shots[i])]), false],
    ['only the rows at rest copied (the rig\'s weight)', archiveOf([], [lines.slice(0, moving).join('\n')]), false],
  ];
  const original = dataItems(archiveOf(shots, [run]));
  for (const [what, archive, copy] of cases) {
    const items = dataItems(archive);
    assert.equal(sameData(original, items), copy, what);
    assert.equal(sameData(items, original), copy, `${what}, the other way round`);
  }
});

test('both students of a copy are flagged, each naming the other', needsSolver, async () => {
  const shots = honestShots(landing(anna.apparatus), COPY_AIMS, randomSource(21));
  // Three shots at 1000 V that the charge hardly bends: by themselves, no proof of a copy.
  const three = honestShots(landing(anna.apparatus), [[1000, 15, 15], [1000, -15, 15], [1000, 15, -15]], randomSource(23));
  const fromAnna = { student: bo.name, level: 1, kit: 1, page_version: 'test', fingerprint: fingerprint(anna.seed) };
  const liZip = { fileName: 'c.zip', bytes: handinZip({ student: li, level: 1, shots: honestShots(landing(li.apparatus), COPY_AIMS, randomSource(22)) }) };
  const cases = [
    ['a copy with one shot added', shots, { shots: [...shots, { voltage: '50', aimX: '1', aimY: '1', hitX: '4.0', hitY: '3.0' }] }, true],
    ['three shots in a zip saved from Anna\'s file', three, { shots: three, manifest: fromAnna }, true],
    ['three shots in Bo\'s own zip', three, { shots: three }, false],
  ];
  for (const [what, annaShots, boZip, copy] of cases) {
    const handins = [{ fileName: 'a.zip', bytes: handinZip({ student: anna, level: 1, shots: annaShots }) },
      { fileName: 'b.zip', bytes: handinZip({ student: bo, level: 1, ...boZip }) }, liZip];
    const result = await checkClass({ kit, level: 1, handins, landing });
    assert.deepEqual(result.rows.map((row) => row.flags.filter((f) => f.startsWith('same-data-as'))),
      copy ? [['same-data-as:Bo'], [], [], ['same-data-as:Anna Virtanen']] : [[], [], [], []], what);
    assert.deepEqual(result.rows[0].flags, copy ? ['same-data-as:Bo'] : [], what);
  }
});

test('honest students at apparatus of their own are never taken for copies', needsBoth, async () => {
  const names = Array.from({ length: 16 }, (_, i) => `Student ${i + 1}`).join('\n');
  const students = await makeKit('Physics 7b, spring term', names, { version: 1 });
  // Every student fires at the same aims: the fixtures' up to 1000 V, the plain grid, and a few at 10000 V,
  // where the charge hardly bends a path and the aiming error alone makes two hits agree one time in three.
  const fixtureAims = fixtureShots('strong').map((s) => [Number(s.voltage), Number(s.aimX), Number(s.aimY)]).filter(([v]) => v <= 1000);
  const fast = [-6, 0, 6].flatMap((x) => [-3, 3].map((y) => [10000, x, y]));
  for (const aims of [fixtureAims, GRID, fast]) {
    const items = students.map((s, i) => dataItems(archiveOf(honestShots(landing(s.apparatus), aims, randomSource(100 + i)),
      [replayedRun(replay(s.apparatus), RUN_LISTING, randomSource(200 + i))])));
    const copies = [];
    for (let i = 0; i < items.length; i++) {
      for (let j = i + 1; j < items.length; j++) if (sameData(items[i], items[j])) copies.push(`${i + 1} and ${j + 1}`);
    }
    assert.deepEqual(copies, [], `${aims.length} aims`);
    // Against itself, each is a copy (with its bent hits): the comparison can tell.
    if (aims !== fast) assert.ok(items.every((it) => sameData(it, it)));
  }
  // The fixtures: the native beamshot at two apparatus, the same aims.
  const [strong, weak] = ['strong', 'weak'].map((name) => fixtureShots(name));
  assert.equal(sameData(dataItems(archiveOf(strong)), dataItems(archiveOf(weak))), false);
  const changed = strong.map((s, i) => (i === strong.findIndex(bent) ? { ...s, hitY: (Number(s.hitY) - 1).toFixed(1) } : s));
  assert.equal(sameData(dataItems(archiveOf(strong)), dataItems(archiveOf(changed))), true);
});

test('the notes count every item of data refused and show the first three', needsSolver, async () => {
  const shots = honestShots(landing(anna.apparatus), GRID, randomSource(31));
  // Hits at 2000 V, where the charge bends the path little: 2 cm off is forty aiming errors.
  const high = shots.map((s, i) => (s.voltage === '2000.0' && s.hitX !== '' ? i : -1)).filter((i) => i >= 0);
  const moved = (n) => shots.map((s, i) => (high.slice(0, n).includes(i) ? { ...s, hitX: (Number(s.hitX) + 2).toFixed(1) } : s));
  for (const n of [1, 2, 5]) {
    const result = await checkClass({ kit, level: 1, handins: [{ fileName: 'a.zip', bytes: handinZip({ student: anna, level: 1, shots: moved(n) }) }], landing });
    const { notes } = result.rows[0];
    const count = notes.findIndex((note) => note.startsWith(`${n} of the zip's ${shots.length} shots and results files cannot have come from this student's apparatus`));
    assert.ok(count > 0, `${n}: ${notes.join(' | ')}`);
    assert.ok(notes[count].endsWith(n > 3 ? '; the first three:' : ':'));
    assert.equal(notes.filter((note) => /^The shot of 2000\.0 V .* is reported at/.test(note)).length, Math.min(n, 3), `${n}`);
  }
});
