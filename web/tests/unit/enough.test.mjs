// Whether a zip's data can support its answers (web/core/check/enough.js): shots the charge bent in crossing
// directions for its x and y, at two distances from it for its distance and size, a results file for the
// total mass, a change of acceleration for the box, the ringing after it for the hanging masses and the
// springs; only answered quantities of the level flagged; honest data never.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import facts from '../../kit-facts.json' with { type: 'json' };
import { readArchive } from '../../core/archive.js';
import { BENT_CM, DISTANCE_SPREAD, LEAST_CHANGE, RINGING_S, WHY, tooLittleDataNotes, unsupported, unsupportedAnswers } from '../../core/check/enough.js';
import { makeKit } from '../../core/kit/kit.js';
import { QUANTITIES, quantitiesOf } from '../../core/quantities.js';
import { parseShotsCsv } from '../../core/shots.js';
import { GRID, handinZip, honestShots, randomSource, restingRun, rightAnswers } from '../handins.mjs';
import { FIXTURE_APPARATUS } from '../make_honest_shots.mjs';

import { landing, needsSolver } from '../checkers.mjs';

const fixture = (name) => readFileSync(new URL(`fixtures/${name}`, import.meta.url));
const fixtureShots = (name) => parseShotsCsv(fixture(`honest_shots_${name}.csv`).toString('utf8'));
const enc = (text) => new TextEncoder().encode(text);
const fileOf = (name, bytes) => ({ name, bytes, time: null, interrupted: false });

const BEAM = QUANTITIES.filter((q) => q.experiment === 'beamshot').map((q) => q.id);
const ACROSS = ['charge_x_cm', 'charge_y_cm'];
const ALONG = ['charge_distance_cm', 'charge_C'];
const BOX = ['box_kg'];
const RINGING = ['upper_mass_kg', 'lower_mass_kg', 'upper_k0_N_per_m', 'upper_k1_N_per_m2', 'lower_k0_N_per_m', 'lower_k1_N_per_m2'];
const SPRINGBOX = ['total_mass_kg', ...BOX, ...RINGING];

test('the thresholds follow from the instruments\' noise', () => {
  // Four aiming errors: a printed hit that far from its aim needs an aiming error of three in x or in y.
  assert.equal(BENT_CM, 4 * facts.beamshot_aiming_error_m * 100);
  assert.ok(Math.abs(BENT_CM - 0.2) < 1e-12);
  // The lightest box of the kit jumps by at least ten times the sensor's noise at the least change.
  const lightestBox = facts.draws.find((d) => d.id === 'box_kg').min / 1000;
  assert.ok(lightestBox * LEAST_CHANGE >= 10 * facts.springbox_force_noise_N);
  assert.equal(RINGING_S, 0.5);
  // The notes say "twice".
  assert.equal(DISTANCE_SPREAD, 2);
});

// A charge at (2, -1) cm; a shot as the page logs it.
const CHARGE = { charge_x_m: 0.02, charge_y_m: -0.01 };
const shot = (voltage, aimX, aimY, hitX, hitY) => ({ voltage: String(voltage), aimX: aimX.toFixed(1), aimY: aimY.toFixed(1),
  hitX: hitX === null ? '' : hitX.toFixed(1), hitY: hitY === null ? '' : hitY.toFixed(1) });
// Aims 5 cm from the charge on four sides, each bent 0.5 cm away from it, at two voltages.
const RING = [100, 300].flatMap((v) => [[7, -1, 7.5, -1], [2, 4, 2, 4.5], [-3, -1, -3.5, -1], [2, -6, 2, -6.5]]
  .map(([x, y, hx, hy]) => shot(v, x, y, hx, hy)));

test('the charge\'s x and y need two bent shots whose lines cross; its distance and size, bends at two distances', () => {
  const strong = fixtureShots('strong');
  const far = strong.filter((s) => s.voltage === '10000.0' && Math.hypot(Number(s.aimX) - 1.23, Number(s.aimY) + 3.45) >= 10);
  assert.ok(far.length >= 30 && far.some((s) => s.hitX !== ''));
  const cases = [
    ['no shots', [], CHARGE, [...ACROSS, ...ALONG], WHY.noShots],
    ['the native beamshot\'s shots, strong charge', strong, FIXTURE_APPARATUS.strong, [], null],
    ['the native beamshot\'s shots, weak charge', fixtureShots('weak'), FIXTURE_APPARATUS.weak, [], null],
    ['10 kV shots aimed 10 cm and more from the charge: none bent', far, FIXTURE_APPARATUS.strong, [...ACROSS, ...ALONG], WHY.noCrossing],
    // A voltage changes the path as a charge would: a grid at one voltage tells the distance and the size.
    ['the native beamshot\'s shots at 100 V only', strong.filter((s) => s.voltage === '100.0'), FIXTURE_APPARATUS.strong, [], null],
    ['only electrons not detected', RING.map((s) => ({ ...s, hitX: '', hitY: '' })), CHARGE, [...ACROSS, ...ALONG], WHY.noCrossing],
    ['hits 0.1 cm off in x and in y (0.14 cm): the aiming error', RING.map((s) => ({ ...s, hitX: (Number(s.aimX) + 0.1).toFixed(1), hitY: (Number(s.aimY) - 0.1).toFixed(1) })),
      CHARGE, [...ACROSS, ...ALONG], WHY.noCrossing],
    ['one aim five times, bent one way', Array(5).fill(RING[0]), CHARGE, [...ACROSS, ...ALONG], WHY.noCrossing],
    ['two bends on either side of the charge, along one line', [RING[0], RING[2]], CHARGE, [...ACROSS, ...ALONG], WHY.noCrossing],
    ['numbers that are none are left out', [RING[0], { ...RING[1], aimX: 'abc' }, { ...RING[3], hitY: 'x' }], CHARGE, [...ACROSS, ...ALONG], WHY.noCrossing],
    ['bends in four directions, all 5 cm from the charge, at two voltages', RING, CHARGE, ALONG, WHY.noSpread],
    ['one more bend 10 cm from the charge', [...RING, shot(100, 12, -1, 12.3, -1)], CHARGE, [], null],
    ['one more bend 9.9 cm from it: not twice as far', [...RING, shot(100, 11.9, -1, 12.3, -1)], CHARGE, ALONG, WHY.noSpread],
    ['a bend of exactly 0.2 cm counts', [shot(100, 7, -1, 7.2, -1), shot(100, 2, 4, 2, 4.2)], CHARGE, ALONG, WHY.noSpread],
  ];
  for (const [what, shots, apparatus, ids, why] of cases) {
    const got = unsupported({ shots, files: [] }, 3, apparatus).filter((u) => BEAM.includes(u.id));
    assert.deepEqual(got.map((u) => u.id), ids, what);
    assert.ok(got.every((u) => u.why === why), what);
  }
});

// A results file's text from rows of [time (s), force (N), acceleration (m/s²)].
const runText = (rows) => ['Varno 2020 - Experiment 2', '', 'Experiment sequence:', '', '| Time (s) | Force (N) | Accel (m/s^2) |',
  ...rows.map(([t, f, a]) => `| ${t.toFixed(2).padStart(8)} | ${f.toFixed(2).padStart(9)} | ${`${a < 0 ? '' : '+'}${a.toFixed(2)}`.padStart(13)} |`),
  'Experiment ended successfully.', ''].join('\n');
// Rows every 0.1 s from `from` to `to` s at acceleration a.
const rowsAt = (from, to, a) => Array.from({ length: Math.round((to - from) * 10) + 1 }, (_, i) => [from + i / 10, 14.7 + 0.9 * a, a]);

test('the masses need a results file; the box, a change of acceleration; the ringing, half a second after it', () => {
  const cases = [
    ['no results file', [], SPRINGBOX, WHY.noRows],
    ['a file without rows', [enc('Varno 2020 - Experiment 2\n\nExperiment sequence:\n\nExperiment ended successfully.\n')], SPRINGBOX, WHY.noRows],
    ['one row at rest', [fixture('honest_run_empty.txt')], [...BOX, ...RINGING], WHY.noChange],
    ['a second at rest', [enc(runText(rowsAt(0, 1, 0)))], [...BOX, ...RINGING], WHY.noChange],
    ['two seconds at 0.05 m/s²', [enc(runText(rowsAt(0, 2, 0.05)))], [...BOX, ...RINGING], WHY.noChange],
    ['a second at rest, then 0.4 s at 2 m/s²', [enc(runText([...rowsAt(0, 0.9, 0), ...rowsAt(1, 1.4, 2)]))], RINGING, WHY.noRinging],
    ['a second at rest, then 0.5 s at 2 m/s²', [enc(runText([...rowsAt(0, 0.9, 0), ...rowsAt(1, 1.5, 2)]))], [], null],
    ['a collision after 0.26 s', [fixture('honest_run_collision.txt')], RINGING, WHY.noRinging],
    ['the collision beside a run at rest', [enc(runText(rowsAt(0, 3, 0))), fixture('honest_run_collision.txt')], RINGING, WHY.noRinging],
    ['the guide\'s first run, 0.5 s at 2 m/s² from rest', [fixture('honest_run_guide.txt')], [], null],
    ['a run from rest, up and down', [fixture('honest_run_from_rest.txt')], [], null],
    ['the check\'s resting run (handins.mjs)', [enc(restingRun(1.5, 0.9, randomSource(3)))], [], null],
    ['a run at rest beside the guide\'s', [fixture('honest_run_empty.txt'), fixture('honest_run_guide.txt')], [], null],
  ];
  for (const [what, files, ids, why] of cases) {
    const got = unsupported({ shots: [], files: files.map((bytes, i) => fileOf(`run${i}.txt`, bytes)) }, 3, CHARGE)
      .filter((u) => SPRINGBOX.includes(u.id));
    assert.deepEqual(got.map((u) => u.id), ids, what);
    assert.ok(got.every((u) => u.why === why), what);
  }
  for (const name of ['open_repeat', 'repeats', 'sampling', 'three_decimals']) {
    assert.deepEqual(unsupported({ shots: [], files: [fileOf('r.txt', fixture(`honest_run_${name}.txt`))] }, 3, CHARGE)
      .filter((u) => SPRINGBOX.includes(u.id)), [], name);
  }
});

const ROSTER = 'Anna Virtanen\n=Zoë Ðorđević\n李小龙\nBo\n';
const kit = await makeKit('Physics 7b, spring term', ROSTER, { version: 1 });
const [anna] = kit;

test('only answered quantities of the level are flagged, read from the zip as the check reads it', () => {
  const a = anna.apparatus;
  const zipOf = (options) => readArchive(handinZip({ student: anna, ...options }));
  const ids = (zip, level) => unsupportedAnswers(zip, level, a).map((u) => u.id);
  // Every true value at level 3, and not one shot or results file: the zip that scored 100 % unflagged.
  assert.deepEqual(ids(zipOf({ level: 3, typed: rightAnswers(a, 3) }), 3), quantitiesOf(3).map((q) => q.id));
  assert.deepEqual(ids(zipOf({ level: 1, typed: { charge_x_cm: '5' } }), 1), ['charge_x_cm']);
  // Blank answers and answers that are no number claim nothing; nor does a zip without answers.csv.
  assert.deepEqual(ids(zipOf({ level: 1, typed: { charge_x_cm: '', charge_y_cm: 'about two', total_mass_kg: '1.5' } }), 1), ['total_mass_kg']);
  assert.deepEqual(ids(zipOf({ level: 3 }), 3), []);
  // A resting run supports the total mass; the masses of level 2 answered beside it are not.
  const rest = [{ name: 'rest.txt', text: runText(rowsAt(0, 1, 0)) }];
  assert.deepEqual(ids(zipOf({ level: 2, typed: rightAnswers(a, 2), files: rest }), 2),
    ['charge_x_cm', 'charge_y_cm', 'box_kg', 'upper_mass_kg', 'lower_mass_kg']);
  // Graded at level 1, the quantities of level 2 are not asked for.
  assert.deepEqual(ids(zipOf({ level: 2, typed: rightAnswers(a, 2), files: rest }), 1), ['charge_x_cm', 'charge_y_cm']);
});

test('the notes name the quantities held back, one sentence for each reason', () => {
  const zip = { answers: new Map(QUANTITIES.map((q) => [q.id, { answer: 1, typed: '1' }])), shots: RING, files: [] };
  assert.deepEqual(tooLittleDataNotes(unsupportedAnswers(zip, 3, CHARGE)), [
    `The zip's data cannot support the answers for distance of the charge in front of the screen and charge: it holds ${WHY.noSpread}.`,
    `The zip's data cannot support the answers for total mass (box and both masses), mass of the box, upper mass, lower mass, upper spring k₀, upper spring k₁, lower spring k₀ and lower spring k₁: it holds ${WHY.noRows}.`,
  ]);
  assert.deepEqual(tooLittleDataNotes([{ id: 'charge_x_cm', why: WHY.noShots }]), ['The zip\'s data cannot support the answer for x of the charge: it holds no shots.']);
  assert.deepEqual(tooLittleDataNotes([]), []);
});

test('honest shots never lack: the check\'s plain grid, the guide\'s first grid, the plain student\'s strategy', needsSolver, async () => {
  const names = Array.from({ length: 16 }, (_, i) => `Student ${i + 1}`).join('\n');
  const students = [...kit, ...await makeKit('Physics 7b, spring term', names, { version: 1 })];
  // The guide's level 1: the centre at 1000 V and at 100 V, the same shot five times, a 5 cm grid at 100 V.
  const guide = [[1000, 0, 0], ...Array(6).fill([100, 0, 0])];
  for (let x = -20; x <= 20; x += 5) for (let y = -20; y <= 20; y += 5) guide.push([100, x, y]);
  // The strategy's (web/bench/student_strategy.mjs), round the charge as if found: a 5 × 5 grid at 100 V, 3 × 3
  // aims 2 cm apart round the charge, and aims 4 to 18 cm from it at 150, 300 and 600 V, each twice.
  const clamp = (v) => Math.round(Math.max(-20, Math.min(20, v)) * 10) / 10;
  const strategy = ({ charge_x_m: x, charge_y_m: y }) => {
    const [cx, cy] = [x * 100, y * 100];
    const out = Math.hypot(cx, cy) > 0.5 ? [-cx / Math.hypot(cx, cy), -cy / Math.hypot(cx, cy)] : [1, 0];
    return [...[-16, -8, 0, 8, 16].flatMap((ax) => [-16, -8, 0, 8, 16].map((ay) => [100, ax, ay])),
      ...[-2, 0, 2].flatMap((dx) => [-2, 0, 2].map((dy) => [100, clamp(cx + dx), clamp(cy + dy)])),
      ...[4, 6, 9, 13, 18].flatMap((b) => [150, 300, 600].flatMap((v) => Array(2).fill([v, clamp(cx + b * out[0]), clamp(cy + b * out[1])])))];
  };
  for (const [i, student] of students.entries()) {
    const a = student.apparatus;
    const total = a.box_kg + a.upper_mass_kg + a.lower_mass_kg;
    for (const [what, aims] of [['grid', GRID], ['guide', guide], ['strategy', strategy(a)]]) {
      const random = randomSource(300 + i);
      const zip = { answers: null, shots: honestShots(landing(a), aims, random), files: [fileOf('rest.txt', enc(restingRun(total, a.box_kg, random)))] };
      assert.deepEqual(unsupported(zip, 3, a), [], `${student.name}, ${what}`);
    }
  }
});
