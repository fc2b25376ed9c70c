// Hand-ins for the tests and the benchmark of the class check: zips as "Download all" saves them (a
// manifest, answers.csv, shots and springbox results files), with honest data made from a student's apparatus
// and a seeded random source, so that every run makes the same zips.
import { zipSync } from 'fflate';

import { answersCsv } from '../core/answers.js';
import { archiveEntries, csvBytes } from '../core/archive.js';
import { fingerprint } from '../core/check/handin.js';
import { quantitiesOf } from '../core/quantities.js';
import { replayedRun } from './make_honest_runs.mjs';

// A seeded random source (mulberry32) with normal deviates (Box-Muller).
export function randomSource(seed) {
  let state = seed >>> 0;
  const uniform = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  return { uniform, normal };
}

// A number as C's %.1f prints it (the exact binary value rounded; a tie, which a double of one decimal more
// than a tenth almost never is, goes up here).
const oneDecimal = (value) => (Object.is(Math.round(value * 10), -0) ? '-0.0' : value.toFixed(1));

// Shots as the page logs them from beamshot, fired at an apparatus: solve(voltage, x, y) is the shot's solver
// (m); each shot aimed at whole centimetres gets the aiming error (0.05 cm in x and y) and is printed as the
// program prints after its first hit (one decimal).
export function honestShots(solve, aims, random) {
  return aims.map(([voltage, x, y]) => {
    const p = solve(voltage, x / 100 + 0.0005 * random.normal(), y / 100 + 0.0005 * random.normal());
    const detected = p.crossed && Math.abs(p.x) <= 0.2 && Math.abs(p.y) <= 0.2;
    return {
      voltage: voltage.toFixed(1), aimX: x.toFixed(1), aimY: y.toFixed(1),
      hitX: detected ? oneDecimal(100 * p.x) : '', hitY: detected ? oneDecimal(100 * p.y) : '',
    };
  });
}

// A student's plain grid of shots: 3 by 3 aims around the screen's middle at two voltages.
export const GRID = [300, 2000].flatMap((v) => [-6, 0, 6].flatMap((x) => [-6, 0, 6].map((y) => [v, x, y])));

const row = (time, force, acceleration) => {
  const a = acceleration.toFixed(2);
  return `| ${time.toFixed(2).padStart(8)} | ${force.toFixed(2).padStart(9)} | ${(acceleration < 0 ? a : `+${a}`).padStart(13)} |`;
};

// The experiment sequence of a student's plain run, as a results file lists it: a second at rest, then a
// second at 2 m/s².
export const RUN_LISTING = ['  Accelerate the box with a = +0.00 m/s^2 for 1.00 seconds.',
  '  Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.'];

// A made-up springbox results file of RUN_LISTING sampled every 0.1 s, which no apparatus writes (the
// check's replay refuses its forces): the force at rest the weight of totalMass (kg) plus the sensor's
// noise, and at 2 m/s² only the box's mass more on top, without the hanging masses' part. Also data for
// tests that read a file's rows without playing them.
export function restingRun(totalMass, boxMass, random) {
  const lines = ['Varno 2020 - Experiment 2', '', 'Experiment sequence:', '  Change sampling time to every 0.10 seconds.', ...RUN_LISTING, '',
    '| Time (s) | Force (N) | Accel (m/s^2) |'];
  for (let i = 0; i <= 20; i++) {
    const a = i < 10 ? 0 : 2;
    lines.push(row(i / 10, totalMass * 9.81 + boxMass * a + 0.005 * random.normal(), a));
  }
  lines.push('Experiment ended successfully.', '');
  return lines.join('\n');
}

// The kit code a manifest states, as manifestOf writes it: only for a kit that has one.
const codeOf = (student) => (student.code ? { kit_code: student.code } : {});

// A zip of Download all. student: { name, seed } (a kit's entry); manifest: true (the student's own), false
// (none: a zip of an older page) or an object to write instead; typed: { quantity id: text } for answers.csv
// (null: no answers.csv); files: [{ name, text }].
export function handinZip({ student, level = 3, manifest = true, typed = null, shots = [], files = [] }) {
  const written = manifest === true
    ? { student: student.name, page_version: 'test', fingerprint: fingerprint(student.seed), level, kit: student.version, ...codeOf(student) }
    : manifest || null;
  const now = Date.UTC(2026, 11, 17, 12, 0, 0);
  const stored = files.map(({ name, text }) => {
    const bytes = new TextEncoder().encode(text);
    return { path: `/${name}`, bytes, length: bytes.length, open: false, time: now };
  });
  const entries = archiveEntries(shots, stored, now, written);
  if (typed) entries['answers.csv'] = [csvBytes(answersCsv(level, typed)), { mtime: now }];
  return zipSync(entries, { level: 6 });
}

// Answers typed as a student who found every quantity of the level (QUANTITIES' true values, as typed to
// four significant digits; a decimal comma in the y of the charge).
export function rightAnswers(apparatus, level) {
  const typed = {};
  for (const q of quantitiesOf(level)) typed[q.id] = Number(q.truth(apparatus).toPrecision(4)).toString();
  if (typed.charge_y_cm) typed.charge_y_cm = typed.charge_y_cm.replace('.', ',');
  return typed;
}

// A class's hand-ins for the check's tests and benchmark, from a kit of at least four: the first student
// hands in honest data and right answers; the second a zip that names them but was saved from the third's
// file (the third's data and answers, so that both zips hold the same data); the third honest data with one
// shot's hit moved by 2 cm; the fourth nothing; every further student honest data and right answers.
// landing(apparatus) gives the shot's solver, replay(apparatus) the check's replay of springbox, which plays
// each student's run (RUN_LISTING, replayedRun).
// Returns [{ fileName, bytes }] and the flags each row should get.
export function classHandins(kit, landing, replay, level = 3) {
  const dataOf = (student, i) => {
    const random = randomSource(1000 + i);
    const a = student.apparatus;
    return {
      shots: honestShots(landing(a), GRID, random),
      files: [{ name: 'rest.txt', text: replayedRun(replay(a), RUN_LISTING, random) }],
      typed: rightAnswers(a, level),
    };
  };
  const handins = [];
  const zipName = (student) => `${student.fileName.replace(/\.html$/, '')}_bench-experiments.zip`;
  kit.forEach((student, i) => {
    if (i === 3) return;
    if (i === 1) {
      const other = kit[2];
      const manifest = { student: student.name, page_version: 'test', fingerprint: fingerprint(other.seed), level, kit: student.version, ...codeOf(student) };
      handins.push({ fileName: zipName(student), bytes: handinZip({ student, level, manifest, ...dataOf(other, 2) }) });
      return;
    }
    const data = dataOf(student, i);
    if (i === 2) {
      const shot = data.shots.find((s) => s.hitX !== '');
      shot.hitX = (Number(shot.hitX) + 2).toFixed(1);
    }
    handins.push({ fileName: zipName(student), bytes: handinZip({ student, level, ...data }) });
  });
  const flags = kit.map((student, i) => [[], ['other-student-file', 'data-not-from-apparatus', `same-data-as:${kit[2].name}`],
    ['data-not-from-apparatus', `same-data-as:${kit[1].name}`], ['no-hand-in']][i] ?? []);
  return { handins, flags };
}
