// A plain student's strategy played over a sample of class-kit apparatus, and how close it gets to each
// quantity a student hands in: the measurement behind the check's default tolerances (web/tolerances.json)
// and the teacher's guide's table of them. Not a test: run it by hand when the programs or the kit change.
//
//   node web/bench/student_strategy.mjs --beamshot-kit NATIVE --springbox-kit NATIVE [--students N] [--key KEY]
//
// NATIVE: the programs built from the web entries (beamshot_kit, springbox_kit in build-tests/web/tests),
// which take an apparatus as arguments. springbox runs in real time: each student's run takes about 5 s.
import { parseArgs } from 'node:util';

import defaults from '../tolerances.json' with { type: 'json' };
import { QUANTITIES } from '../core/quantities.js';
import { apparatusOf, kitSecret, programArguments, seedOf } from '../core/kit/variant.js';
import { runNative } from '../tests/lab.mjs';

const { values: options } = parseArgs({
  options: {
    'beamshot-kit': { type: 'string' },
    'springbox-kit': { type: 'string' },
    students: { type: 'string', default: '30' },
    key: { type: 'string', default: 'tolerance sample, class of thirty' },
  },
});

const K = 8987551792.3; // Coulomb's constant, N m²/C²
const G = 9.81;

// ---- beamshot ----

const HIT = /Electron detected at \(x, y\) = \((-?\d+\.\d)cm, (-?\d+\.\d)cm\)/;

// Fires the shots [V, x cm, y cm] at a student's apparatus; each shot's hit [x, y] in cm, or null if lost.
function fire(args, shots) {
  const input = shots.map((s) => s.join(' ')).join('\n') + '\n';
  const { out } = runNative(options['beamshot-kit'], args, input);
  const outcomes = out.split('\n').filter((line) => line.startsWith('Electron detected') || line.startsWith('Electron not'));
  return outcomes.map((line) => {
    const m = HIT.exec(line);
    return m ? [Number(m[1]), Number(m[2])] : null;
  });
}

const clampAim = (v) => Math.round(Math.max(-20, Math.min(20, v)) * 10) / 10;

// The point the deflections point away from: each hit lies on the line from the charge through the aim (the
// force is central), so the charge is where those lines meet, in the least-squares sense. Deflections under
// 3 mm are left out (their direction is mostly the aiming error and the 1 mm rounding), as are lost shots.
function centre(aims, hits) {
  let [a11, a12, a22, b1, b2] = [0, 0, 0, 0, 0];
  aims.forEach((aim, i) => {
    if (!hits[i]) return;
    const d = [hits[i][0] - aim[0], hits[i][1] - aim[1]];
    const length = Math.hypot(d[0], d[1]);
    if (length < 0.3) return;
    // (I - u uᵀ) projects across the line.
    const [ux, uy] = [d[0] / length, d[1] / length];
    const [p11, p12, p22] = [1 - ux * ux, -ux * uy, 1 - uy * uy];
    a11 += p11; a12 += p12; a22 += p22;
    b1 += p11 * aim[0] + p12 * aim[1];
    b2 += p12 * aim[0] + p22 * aim[1];
  });
  const det = a11 * a22 - a12 * a12;
  return [(a22 * b1 - a12 * b2) / det, (a11 * b2 - a12 * b1) / det];
}

// x and y: a 5 x 5 grid over the detector at 100 V, then a 3 x 3 grid 2 cm apart round the first estimate
// (34 shots); the estimate from the fine grid's shots.
function chargeAcross(args) {
  const V = 100;
  const coarse = [];
  for (const x of [-16, -8, 0, 8, 16]) for (const y of [-16, -8, 0, 8, 16]) coarse.push([x, y]);
  const first = centre(coarse, fire(args, coarse.map(([x, y]) => [V, x, y])));
  const fine = [];
  for (const dx of [-2, 0, 2]) for (const dy of [-2, 0, 2]) fine.push([clampAim(first[0] + dx), clampAim(first[1] + dy)]);
  return centre(fine, fire(args, fine.map(([x, y]) => [V, x, y])));
}

// Distance (m) and charge (C, negative: it repels electrons) from a voltage scan at five aims 4, 6, 9, 13 and
// 18 cm from the charge (towards the detector's centre), each at 150, 300 and 600 V, each shot twice (30
// shots). A point charge at L in front of the screen deflects an electron passing it at b, accelerated
// through V, by k|q| (L + √(b² + L²)) / (2 V b) at the screen (small angles); L and |q| by least squares of
// the radial deflections over L.
function chargeAlong(args, [cx, cy]) {
  const outward = Math.hypot(cx, cy) > 0.5 ? [-cx / Math.hypot(cx, cy), -cy / Math.hypot(cx, cy)] : [1, 0];
  const aims = [4, 6, 9, 13, 18].map((b) => [clampAim(cx + b * outward[0]), clampAim(cy + b * outward[1])]);
  const shots = aims.flatMap(([x, y]) => [150, 300, 600].flatMap((V) => [[V, x, y], [V, x, y]]));
  const hits = fire(args, shots);
  const points = [];
  shots.forEach(([V, x, y], i) => {
    if (!hits[i]) return;
    const b = Math.hypot(x - cx, y - cy) / 100;
    const deflection = ((hits[i][0] - x) * (x - cx) + (hits[i][1] - y) * (y - cy)) / (100 * 100 * b);
    points.push({ V, b, deflection });
  });
  let best = { error: Infinity };
  for (let L = 0.01; L <= 0.5; L += 0.0005) {
    // |q| by least squares for this L.
    const g = points.map(({ V, b }) => (K * (L + Math.hypot(b, L))) / (2 * V * b));
    const q = points.reduce((s, p, i) => s + p.deflection * g[i], 0) / g.reduce((s, x) => s + x * x, 0);
    const error = points.reduce((s, p, i) => s + (p.deflection - q * g[i]) ** 2, 0);
    if (error < best.error) best = { error, L, q };
  }
  return { distance: best.L, charge: -best.q };
}

// ---- springbox ----

// Rest for 0.5 s, a kick (0.05 s at 5 m/s², then 0.05 s at -5 m/s², which stops the box 12.5 mm higher), then
// 4 s at rest while the masses ring; samples every 10 ms.
const SEQUENCE = { rest: 0.5, kick: 0.05, accel: 5, ring: 4 };
const ROW = /^\|\s*(-?\d+\.\d\d)\s*\|\s*(-?\d+\.\d\d)\s*\|\s*([+-]\d+\.\d\d)\s*\|$/;

function record(args) {
  const { rest, kick, accel, ring } = SEQUENCE;
  const input = `${rest} 0\n${kick} ${accel}\n${kick} ${-accel}\n${ring} 0\nbegin\nrun\nquit\n`;
  const { files } = runNative(options['springbox-kit'], args, input);
  return files['run.txt'].split('\n').map((line) => ROW.exec(line.trim())).filter(Boolean)
    .map((m) => ({ t: Number(m[1]), F: Number(m[2]), A: Number(m[3]) }));
}

// The two strongest frequencies (rad/s) of a signal sampled every dt: a Hann-windowed discrete Fourier
// transform on a fine grid of frequencies, its two highest separate peaks.
function twoFrequencies(signal, dt) {
  const n = signal.length;
  const mean = signal.reduce((s, x) => s + x, 0) / n;
  const windowed = signal.map((x, i) => (x - mean) * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1))));
  const power = [];
  const step = 0.005; // Hz
  for (let f = 0.2; f <= 20; f += step) {
    let [re, im] = [0, 0];
    windowed.forEach((x, i) => { re += x * Math.cos(2 * Math.PI * f * i * dt); im -= x * Math.sin(2 * Math.PI * f * i * dt); });
    power.push({ f, p: re * re + im * im });
  }
  const peaks = power.filter((q, i) => i > 0 && i < power.length - 1 && q.p > power[i - 1].p && q.p >= power[i + 1].p)
    .sort((a, b) => b.p - a.p);
  // The second peak: the strongest one clear of the first's main lobe (a Hann window's is 2/T wide).
  const span = n * dt;
  const second = peaks.find((q) => Math.abs(q.f - peaks[0].f) > 2.5 / span);
  return [peaks[0].f, second.f].sort((a, b) => a - b).map((f) => 2 * Math.PI * f);
}

// The masses and the springs' stiffness at rest from one run:
// - total mass: the mean force at rest over g;
// - box: the jump of the force at the kick's first row over the acceleration (the springs have not moved yet);
// - the upper spring's stiffness at rest κ₁: the curvature of the force over the kick's first 50 ms, which is
//   ½ κ₁ A t² while the upper mass has not followed;
// - the hanging masses and the lower spring's stiffness κ₂: the two frequencies of the ringing, ω₁² + ω₂² =
//   (κ₁ + κ₂)/m₂ + κ₂/m₃ and ω₁²ω₂² = κ₁κ₂/(m₂m₃), with m₂ + m₃ known;
// - k₀ and k₁: κ = k₀ + 2k₁e at the extension e at rest, which the force does not show, so the plain strategy
//   cannot tell k₀ from k₁; the report gives how far κ is from k₀ (what a student who takes k₁ = 0 hands in).
function springboxAnswers(args) {
  const rows = record(args);
  const { rest, kick, accel } = SEQUENCE;
  const atRest = rows.filter((r) => r.t < rest - 1e-9);
  const F0 = atRest.reduce((s, r) => s + r.F, 0) / atRest.length;
  const total = F0 / G;
  const start = rows.findIndex((r) => r.t >= rest - 1e-9);
  const box = (rows[start].F - F0) / accel;
  // Least squares of F = a + b t + c t² over the kick's rows.
  const kickRows = rows.filter((r) => r.t >= rest - 1e-9 && r.t < rest + kick - 1e-9).map((r) => [r.t - rest, r.F]);
  const c = quadratic(kickRows);
  const kappa1 = (2 * c) / accel;
  const ringing = rows.filter((r) => r.t >= rest + 2 * kick + 0.1 - 1e-9);
  const [w1, w2] = twoFrequencies(ringing.map((r) => r.F), 0.01);
  const S = w1 * w1 + w2 * w2;
  const P = w1 * w1 * w2 * w2;
  const hanging = total - box;
  const upper = kappa1 / (S - (P * hanging) / kappa1);
  const lower = hanging - upper;
  const kappa2 = (P * upper * lower) / kappa1;
  return { total, box, upper, lower, kappa1, kappa2 };
}

// The coefficient of t² of the least-squares quadratic through points [t, y].
function quadratic(points) {
  // Normal equations for a + b t + c t², solved by Cramer's rule.
  const s = (p, q) => points.reduce((sum, [t, y]) => sum + t ** p * y ** q, 0);
  const m = [[s(0, 0), s(1, 0), s(2, 0)], [s(1, 0), s(2, 0), s(3, 0)], [s(2, 0), s(3, 0), s(4, 0)]];
  const r = [s(0, 1), s(1, 1), s(2, 1)];
  const det3 = (a) => a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
    + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  const withColumn = m.map((row, i) => [row[0], row[1], r[i]]);
  return det3(withColumn) / det3(m);
}

// ---- the sample ----

// The stiffness of a spring at its extension at rest, k₀ + 2 k₁ e, with e from k(e) e = T.
function stiffnessAtRest(k0, k1, load) {
  const e = (-k0 + Math.sqrt(k0 * k0 + 4 * k1 * load)) / (2 * k1);
  return k0 + 2 * k1 * e;
}

// The apparatus of a kit of version 2 (one stretch, no kit code): the sample the tolerances were measured on.
const secret = await kitSecret(options.key, 2);
const count = Number(options.students);
const errors = {};
const note = (id, value) => { (errors[id] ||= []).push(value); };
for (let i = 1; i <= count; i++) {
  const a = apparatusOf(seedOf(secret, `Student ${i}`));
  const truth = Object.fromEntries(QUANTITIES.map((q) => [q.id, q.truth(a)]));
  const args = programArguments(a);
  const [x, y] = chargeAcross(args.beamshot);
  note('charge_x_cm', Math.abs(x - truth.charge_x_cm));
  note('charge_y_cm', Math.abs(y - truth.charge_y_cm));
  const along = chargeAlong(args.beamshot, [x, y]);
  const relative = (value, id) => Math.abs(value / truth[id] - 1) * 100;
  note('charge_distance_cm', relative(along.distance * 100, 'charge_distance_cm'));
  note('charge_C', relative(along.charge, 'charge_C'));
  const s = springboxAnswers(args.springbox);
  note('total_mass_kg', relative(s.total, 'total_mass_kg'));
  note('box_kg', relative(s.box, 'box_kg'));
  note('upper_mass_kg', relative(s.upper, 'upper_mass_kg'));
  note('lower_mass_kg', relative(s.lower, 'lower_mass_kg'));
  const upperLoad = (a.upper_mass_kg + a.lower_mass_kg) * G;
  const lowerLoad = a.lower_mass_kg * G;
  const kappa1 = stiffnessAtRest(truth.upper_k0_N_per_m, truth.upper_k1_N_per_m2, upperLoad);
  const kappa2 = stiffnessAtRest(truth.lower_k0_N_per_m, truth.lower_k1_N_per_m2, lowerLoad);
  note('upper stiffness at rest', Math.abs(s.kappa1 / kappa1 - 1) * 100);
  note('lower stiffness at rest', Math.abs(s.kappa2 / kappa2 - 1) * 100);
  note('upper_k0_N_per_m (as κ₁)', relative(s.kappa1, 'upper_k0_N_per_m'));
  note('lower_k0_N_per_m (as κ₂)', relative(s.kappa2, 'lower_k0_N_per_m'));
  process.stderr.write(`${i} `);
}
process.stderr.write('\n');

// The q-quantile of values (the nearest rank).
function quantile(values, q) {
  const sorted = [...values].sort((p, r) => p - r);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}
console.log(`${count} students of the key "${options.key}": |error| (x, y in cm; the rest in %)`);
console.log('quantity                     median      p90      p95      max');
for (const [id, values] of Object.entries(errors)) {
  const cells = [0.5, 0.9, 0.95, 1].map((q) => quantile(values, q).toPrecision(3).padStart(8));
  console.log(`${id.padEnd(28)} ${cells.join(' ')}`);
}

// How the plain strategy's answers fare against the default tolerances and the suggested limits of partial
// credit (both in the units of the table above: cm for x and y, % for the rest).
console.log('quantity                     tolerance  within   limit  within  least credit');
for (const [id, values] of Object.entries(errors)) {
  const [tolerance, limit] = [defaults.tolerances[id], defaults.partial_credit_limits[id]].map((text) => (text ? parseFloat(text) : NaN));
  if (Number.isNaN(tolerance)) continue;
  const share = (bound) => `${Math.round((100 * values.filter((v) => v <= bound).length) / values.length)}%`.padStart(6);
  const least = Math.min(...values.map((v) => (v <= tolerance ? 1 : Math.max(0, (limit - v) / (limit - tolerance)))));
  console.log(`${id.padEnd(28)} ${String(tolerance).padStart(9)} ${share(tolerance)} ${String(limit).padStart(7)} ${share(limit)} ${least.toFixed(2).padStart(13)}`);
}
