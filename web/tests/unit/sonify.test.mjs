// Data heard: a results file's rows as tones, ticks and markers, the walk's stops and their words; the
// detector's cursor, its stops and their words, against values worked by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LOW_HZ, HIGH_HZ, pitchOf, forceRange, soundPlan, accelerationChanges, stepRows, describeRow, spokenNumber,
  moveCursor, describeShot, describeStop, shotsAt, stopPitch, cursorAtShot,
} from '../../core/sound/sonify.js';

// 2.5 s of rows every 0.05 s: 0.5 s at rest (0 m/s²), 1 s at +2, the rest at 0 again, the force rising
// with the row (row i: 10 + i N) except a dip at row 20.
const ROWS = Array.from({ length: 51 }, (_, i) => {
  const t = Number((i * 0.05).toFixed(2));
  return [t, i === 20 ? 5 : 10 + i, t < 0.5 ? 0 : t < 1.5 ? 2 : 0];
});

test('pitch: the least force 220 Hz, the greatest 880 Hz, the middle 440 Hz, higher force higher tone', () => {
  const range = { low: -10, high: 30 };
  assert.equal(pitchOf(-10, range), LOW_HZ);
  assert.equal(pitchOf(30, range), HIGH_HZ);
  assert.ok(Math.abs(pitchOf(10, range) - 440) < 1e-9); // halfway on a log scale: an octave up
  assert.equal(pitchOf(5, { low: 5, high: 5 }), 440);   // one force only: the middle
  const forces = [-10, -9.99, 0, 0.01, 12.5, 29.99, 30];
  const pitches = forces.map((f) => pitchOf(f, range));
  for (let i = 1; i < pitches.length; i++) assert.ok(pitches[i] > pitches[i - 1], `${forces[i]} N above ${forces[i - 1]} N`);
});

test('the plan: a tone per row at the speed chosen, in the order of the force', () => {
  const range = forceRange(ROWS);
  assert.deepEqual(range, { low: 5, high: 60 });
  for (const factor of [1, 0.5, 0.25]) {
    const plan = soundPlan(ROWS, factor);
    assert.equal(plan.tones.length, 51);
    // Row 10 (0.50 s) starts 0.5 s into the sound in real time, 1 s at half speed, 2 s at a quarter.
    assert.ok(Math.abs(plan.tones[10].at - 0.5 / factor) < 1e-9);
    assert.ok(Math.abs(plan.length - 2.51 / factor) < 1e-9);
    for (let i = 1; i < 51; i++) {
      assert.equal(Math.sign(plan.tones[i].hz - plan.tones[i - 1].hz), Math.sign(ROWS[i][1] - ROWS[i - 1][1]), `row ${i}`);
    }
  }
  assert.equal(soundPlan(ROWS).tones[20].hz, LOW_HZ);
  assert.equal(soundPlan(ROWS).tones[50].hz, HIGH_HZ);
});

test('ticks at each whole second, markers exactly where the acceleration changes', () => {
  assert.deepEqual(accelerationChanges(ROWS), [10, 30]); // 0.50 s (0 to 2) and 1.50 s (2 to 0)
  const plan = soundPlan(ROWS, 0.5);
  assert.deepEqual(plan.ticks.map((t) => [t.second, t.at]), [[0, 0], [1, 2], [2, 4]]);
  assert.deepEqual(plan.changes.map((c) => [c.row, c.at]), [[10, 1], [30, 3]]);
  // Played from row 13 (0.65 s): the ticks at 1 s and 2 s, 0.35 s and 1.35 s in; one change left.
  const later = soundPlan(ROWS, 1, 13);
  assert.deepEqual(later.ticks.map((t) => t.second), [1, 2]);
  assert.ok(Math.abs(later.ticks[0].at - 0.35) < 1e-9);
  assert.deepEqual(later.changes.map((c) => c.row), [30]);
  assert.deepEqual(soundPlan([]).tones, []);
  // A file sampled every 0.3 s: a tick at each second it spans, between rows or not.
  assert.deepEqual(soundPlan([[0.3, 1, 0], [0.6, 1, 0], [0.9, 1, 0], [1.2, 1, 0], [2.1, 1, 0]]).ticks.map((t) => t.second), [1, 2]);
});

test('the walk: a row, a second, the ends', () => {
  const cases = [
    // [from row, key, to row]
    [0, 'ArrowRight', 1], [0, 'ArrowLeft', 0], [50, 'ArrowRight', 50], [7, 'ArrowLeft', 6],
    [0, 'PageDown', 20], [7, 'PageDown', 27], [40, 'PageDown', 50], [50, 'PageUp', 30], [27, 'PageUp', 7],
    [12, 'PageUp', 0], [23, 'Home', 0], [23, 'End', 50], [23, 'Enter', null],
  ];
  for (const [from, key, to] of cases) assert.equal(stepRows(ROWS, from, key), to, `${key} from row ${from}`);
  // Rows every 0.3 s: a second on is the first row at least a second later.
  const sparse = [[0, 1, 0], [0.3, 1, 0], [0.6, 1, 0], [0.9, 1, 0], [1.2, 1, 0], [1.5, 1, 0]];
  assert.equal(stepRows(sparse, 0, 'PageDown'), 4);
  assert.equal(stepRows(sparse, 5, 'PageUp'), 1);
  assert.equal(stepRows([], 0, 'Home'), null);
});

test('the walk\'s words', () => {
  assert.equal(describeRow(ROWS, 0), '0 seconds, 10 newtons, 0 metres per second squared, first row.');
  assert.equal(describeRow(ROWS, 10), '0.5 seconds, 20 newtons, 2 metres per second squared, acceleration changes.');
  assert.equal(describeRow(ROWS, 11), '0.55 seconds, 21 newtons, 2 metres per second squared.');
  assert.equal(describeRow(ROWS, 50), '2.5 seconds, 60 newtons, 0 metres per second squared, last row.');
  assert.equal(describeRow([[2.35, 31.2, 0], [2.36, -0.05, -1.5], [2.37, 0, -0]], 1),
    '2.36 seconds, \u22120.05 newtons, \u22121.5 metres per second squared, acceleration changes.');
  assert.equal(spokenNumber(-0), '0');
});

// Shots worked by hand: aims and hits in cm as the program prints them.
const SHOTS = [
  { voltage: '1000', aimX: '2.0', aimY: '0.0', hitX: '2.4', hitY: '-0.3' },   // 1: moved (0.4, -0.3): 0.5 cm
  { voltage: '500', aimX: '-10.0', aimY: '10.0', hitX: '-10.0', hitY: '10.0' }, // 2: not moved
  { voltage: '20', aimX: '15.0', aimY: '-5.0', hitX: '', hitY: '' },           // 3: not detected
  { voltage: '100', aimX: '-3.0', aimY: '-4.0', hitX: '-6.0', hitY: '-8.0' },  // 4: moved (-3, -4): 5 cm
  { voltage: '800', aimX: '2.5', aimY: '0.5', hitX: '2.5', hitY: '1.7' },      // 5: moved 1.2 cm up
];

test('a shot in words', () => {
  assert.equal(describeShot(SHOTS[0], 1), 'Shot 1: aimed at (2, 0) cm, hit (2.4, \u22120.3) cm, moved 0.5 cm right and down');
  assert.equal(describeShot(SHOTS[1], 2), 'Shot 2: aimed at (\u221210, 10) cm, hit (\u221210, 10) cm, not moved');
  assert.equal(describeShot(SHOTS[2], 3), 'Shot 3: aimed at (15, \u22125) cm, not detected');
  assert.equal(describeShot(SHOTS[3], 4), 'Shot 4: aimed at (\u22123, \u22124) cm, hit (\u22126, \u22128) cm, moved 5 cm left and down');
  assert.equal(describeShot(SHOTS[4], 5), 'Shot 5: aimed at (2.5, 0.5) cm, hit (2.5, 1.7) cm, moved 1.2 cm up');
});

test('the cursor: 1 cm a key, 5 with Shift, kept on the detector', () => {
  const cases = [
    [{ x: 0, y: 0 }, 'ArrowRight', false, { x: 1, y: 0 }], [{ x: 0, y: 0 }, 'ArrowUp', true, { x: 0, y: 5 }],
    [{ x: -18, y: 3 }, 'ArrowLeft', true, { x: -20, y: 3 }], [{ x: 4, y: -20 }, 'ArrowDown', false, { x: 4, y: -20 }],
    [{ x: 0, y: 0 }, 'Tab', false, null],
  ];
  for (const [from, key, shift, to] of cases) assert.deepEqual(moveCursor(from, key, shift), to, `${key} from ${JSON.stringify(from)}`);
});

test('the detector\'s stops: the shots whose aim or hit lies within the cursor\'s centimetre', () => {
  const cases = [
    // [cursor, shots found]: a point lies under the stop it rounds to
    [{ x: 2, y: 0 }, [1]],       // aim (2, 0) and hit (2.4, -0.3)
    [{ x: 3, y: 0 }, []],        // shot 1's hit 0.6 cm away in x
    [{ x: 3, y: 1 }, [5]],       // shot 5's aim (2.5, 0.5): halves go up
    [{ x: 2, y: 1 }, []],
    [{ x: 3, y: 2 }, [5]],       // shot 5's hit (2.5, 1.7)
    [{ x: -10, y: 10 }, [2]],
    [{ x: 15, y: -5 }, [3]],     // a shot not detected, at its aim
    [{ x: -6, y: -8 }, [4]],     // shot 4's hit
    [{ x: -4, y: -6 }, []],      // between shot 4's aim and hit
    [{ x: 0, y: 0 }, []],
  ];
  for (const [cursor, numbers] of cases) {
    assert.deepEqual(shotsAt(SHOTS, cursor).map((f) => f.number), numbers, JSON.stringify(cursor));
  }
  assert.equal(describeStop(SHOTS, { x: 0, y: 0 }), '(0, 0) cm: no shot here.');
  assert.equal(describeStop(SHOTS, { x: 15, y: -5 }), '(15, \u22125) cm: Shot 3: aimed at (15, \u22125) cm, not detected.');
  assert.equal(describeStop(SHOTS.slice(0, 1), { x: 2, y: 0 }),
    '(2, 0) cm: Shot 1: aimed at (2, 0) cm, hit (2.4, \u22120.3) cm, moved 0.5 cm right and down.');
});

test('the stop\'s tone follows the nearest shot\'s deflection; the cursor goes to a shot\'s hit or aim', () => {
  // Deflections 0.5, 0, 5 and 1.2 cm: 0 cm is 220 Hz, 5 cm 880 Hz.
  assert.equal(stopPitch(SHOTS, { x: -10, y: 10 }), LOW_HZ);
  assert.equal(stopPitch(SHOTS, { x: -6, y: -7 }), HIGH_HZ);
  assert.ok(stopPitch(SHOTS, { x: 3, y: 2 }) > stopPitch(SHOTS, { x: 2, y: 0 })); // 1.2 cm above 0.5 cm
  assert.equal(stopPitch([SHOTS[2]], { x: 0, y: 0 }), null);
  assert.deepEqual(cursorAtShot(SHOTS[0]), { x: 2, y: 0 });
  assert.deepEqual(cursorAtShot(SHOTS[2]), { x: 15, y: -5 });
  assert.deepEqual(cursorAtShot(SHOTS[4]), { x: 3, y: 2 });
});
