// The teacher's check of a class: each roster student's zip from "Download all" matched to the student, its
// origin and its data checked against the student's apparatus, its answers graded against the true values,
// and the gradebook as CSV. No DOM: the page's check (in a worker) and the class-check command use it alike.

import { strFromU8, unzipSync } from 'fflate';

import defaults from '../../tolerances.json' with { type: 'json' };
import { parseAnswer, readAnswersCsv } from '../answers.js';
import { readArchive } from '../archive.js';
import { csvText, parseCsv } from '../csv.js';
import { fingerprint } from './handin.js';
import { downloadName } from '../labfile.js';
import { DEFAULT_LEVEL, LEVELS, QUANTITIES, quantitiesOf } from '../quantities.js';
import { parseResults } from '../results.js';

// The tolerance of each quantity when the teacher gives none: { id: "0.2" or "15%" }.
export const DEFAULT_TOLERANCES = defaults.tolerances;

// A hand-in larger than this is not read (a zip of a whole term's work is far smaller).
export const MAX_HANDIN_BYTES = 50 * 1024 * 1024;

// What each flag means, in the words the page, the command's gradebook and the teacher's guide use.
export const FLAG_SENTENCES = {
  'no-hand-in': 'No zip from this student was among the hand-ins.',
  'other-student-file': 'The zip names this student but was not saved from this student\'s lab file (its fingerprint belongs to another file).',
  'data-not-from-apparatus': 'Some of the data in the zip cannot have come from this student\'s own apparatus: it was edited, made up or measured with another apparatus.',
  'same-data-as': 'This zip holds the same shots or the same springbox results file as another student\'s zip: one of them copied the other\'s data.',
};

// The sentence of a flag as it stands in a row (same-data-as:NAME names the other student).
export function flagSentence(flag) {
  const [name, other] = flag.split(/:(.*)/s);
  if (name === 'same-data-as') return `This zip holds the same shots or the same springbox results file as ${other}'s zip: one of them copied the other's data.`;
  return FLAG_SENTENCES[name];
}

// A tolerance as typed: a distance in the quantity's unit ("0.2", "1e-11") or a share of the true value
// ("15%"): { absolute } or { relative } (a fraction). Throws with a sentence when it is neither.
export function parseTolerance(text) {
  const typed = String(text).trim();
  const percent = typed.endsWith('%');
  const { value, error } = parseAnswer(percent ? typed.slice(0, -1) : typed);
  if (error || value === null || value < 0) {
    throw new Error(`"${text}" is not a tolerance: give a distance from the true value in the quantity's unit (for example 0.2) or a percentage of it (for example 15%).`);
  }
  return percent ? { relative: value / 100 } : { absolute: value };
}

const QUANTITY_IDS = new Set(QUANTITIES.map((q) => q.id));

// A tolerances file: CSV rows "quantity,tolerance" (a header row of those words may come first). Returns the
// defaults with the file's values over them; throws with a sentence on a quantity that does not exist or a
// value that is no tolerance.
export function readTolerancesCsv(text) {
  const tolerances = { ...DEFAULT_TOLERANCES };
  for (const [i, row] of parseCsv(text).entries()) {
    const [id = '', value = ''] = row.map((field) => field.trim());
    if (i === 0 && id === 'quantity') continue;
    if (!QUANTITY_IDS.has(id)) {
      throw new Error(`Line ${i + 1} of the tolerances names "${id}", which is no quantity: the quantities are ${[...QUANTITY_IDS].join(', ')}.`);
    }
    try {
      parseTolerance(value);
    } catch (error) {
      throw new Error(`Line ${i + 1} of the tolerances (${id}): ${error.message}`, { cause: error });
    }
    tolerances[id] = value;
  }
  return tolerances;
}

// Whether an answer is within the tolerance of the true value (a hair of slack for the last bits of a
// decimal answer: 5.63 against 5.43 with 0.2 is within).
export function withinTolerance(answer, truth, tolerance) {
  const limit = tolerance.absolute ?? tolerance.relative * Math.abs(truth);
  return Math.abs(answer - truth) <= limit + 1e-9 * Math.max(Math.abs(truth), Math.abs(answer));
}

// A number to twelve significant digits, so that 5.430000000000001 is written 5.43.
const clean = (value) => Number(value.toPrecision(12));

// One student's answers graded: { id: { answer, truth, error, relativeError, within } } and the score, the
// share of the level's quantities within tolerance as a whole percent. answers: Map(id -> { answer }) or null.
export function grade(apparatus, level, answers, tolerances) {
  const graded = {};
  let right = 0;
  const quantities = quantitiesOf(level);
  for (const q of quantities) {
    const truth = clean(q.truth(apparatus));
    const answer = answers?.get(q.id)?.answer ?? null;
    const entry = { answer, truth, error: null, relativeError: null, within: false };
    if (answer !== null) {
      entry.error = clean(answer - truth);
      entry.relativeError = truth === 0 ? null : clean((answer - truth) / Math.abs(truth));
      entry.within = withinTolerance(answer, truth, parseTolerance(tolerances[q.id] ?? DEFAULT_TOLERANCES[q.id]));
    }
    if (entry.within) right += 1;
    graded[q.id] = entry;
  }
  return { answers: graded, score: Math.round((100 * right) / quantities.length) };
}

// --- Shots against the student's apparatus ---

// beamshot's aiming error (m, standard deviation in x and in y), and how many of them a shot may lie off
// before it counts as not from the apparatus: an honest shot lies farther than 6 in 1.5e-8 cases (the
// offset's length has a Rayleigh distribution, exp(-6²/2)), so a class of thirty with fifty shots each is
// flagged by chance about once in forty thousand classes.
export const AIMING_ERROR = 0.0005;
export const LIMIT_IN_SIGMAS = 6;

// Half the last digit of a number as the program printed it (its rounding), at least the six significant
// digits of the general format: "1.2" gives 0.05, "2500" gives 0.0125.
function roundingOf(text) {
  const m = /^[+-]?\d*(?:\.(\d+))?$/.exec(text);
  const printed = m && m[1] ? 0.5 * 10 ** -m[1].length : 0;
  return Math.max(printed, 5e-6 * Math.abs(Number(text)));
}

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

// The shortest offset of the start, e + M r - a, over the hit's rounding r (|r_i| <= rHit_i) and the aim's
// rounding a (|a_i| <= rAim_i): coordinate descent, each step the exact minimum along one coordinate.
function leastOffset(e, M, rHit, rAim) {
  const r = [0, 0];
  const a = [0, 0];
  const offset = () => [e[0] + M[0][0] * r[0] + M[0][1] * r[1] - a[0], e[1] + M[1][0] * r[0] + M[1][1] * r[1] - a[1]];
  const clamp = (v, limit) => Math.min(limit, Math.max(-limit, v));
  for (let round = 0; round < 200; round++) {
    for (let i = 0; i < 2; i++) {
      const o = offset();
      a[i] = clamp(o[i] + a[i], rAim[i]);
      const column = [M[0][i], M[1][i]];
      const norm = column[0] ** 2 + column[1] ** 2;
      if (norm > 0) {
        const o2 = offset();
        r[i] = clamp(r[i] - (o2[0] * column[0] + o2[1] * column[1]) / norm, rHit[i]);
      }
    }
  }
  return Math.hypot(...offset());
}

const cm = (metres) => (metres * 100).toFixed(1);

// Where Newton's method cannot follow a hit (the map folds, or the hit lies beyond where starts near the aim
// land): the starts of an 11 by 11 grid over the square round the aim that holds every start allowed (half
// side reach). Returns the distance from the hit to the nearest landing point when even that is farther than
// the grid's own spacing on the screen (twice, for a cell's diagonal) and the rounding allow (rHit, the
// voltage's share included), so that no allowed start can land there; else null. Starts that do not reach
// the screen leave it undecided.
function nearestLanding(land, hit, reach, rHit) {
  const n = 11;
  const grid = [];
  for (let i = 0; i < n; i++) {
    grid.push([]);
    for (let j = 0; j < n; j++) {
      const q = land([-reach + (2 * reach * i) / (n - 1), -reach + (2 * reach * j) / (n - 1)]);
      if (!q.crossed) return null;
      grid[i].push([q.x, q.y]);
    }
  }
  let spacing = 0;
  let nearest = Infinity;
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      nearest = Math.min(nearest, distance(grid[i][j], hit));
      if (i + 1 < n) spacing = Math.max(spacing, distance(grid[i][j], grid[i + 1][j]));
      if (j + 1 < n) spacing = Math.max(spacing, distance(grid[i][j], grid[i][j + 1]));
    }
  }
  return nearest > Math.hypot(...rHit) + 2 * spacing ? nearest : null;
}

// Whether one shot can have come from the apparatus that solve(voltage, x, y) (m) fires: null when it can (or
// when the solver cannot tell), else a sentence that says why not. A hit is traced back to the start offset
// that gives it (Newton's method, the derivatives by finite differences), and that offset, less what the
// printed numbers' rounding allows, must be within LIMIT_IN_SIGMAS aiming errors; where Newton's method gives
// up, a grid of starts decides (nearestLanding), unless scan is false (it takes a hundred paths and more). A
// shot reported not detected is refused only when every start within that limit lands well inside the
// detector.
export function shotVerdict(solve, shot, { scan = true } = {}) {
  const voltage = Number(shot.voltage);
  const aim = [Number(shot.aimX) / 100, Number(shot.aimY) / 100];
  const rAim = [roundingOf(shot.aimX) / 100, roundingOf(shot.aimY) / 100];
  if (![voltage, ...aim].every(Number.isFinite)) return null;
  const limit = LIMIT_IN_SIGMAS * AIMING_ERROR;
  const land = (e, v = voltage) => solve(v, aim[0] + e[0], aim[1] + e[1]);
  const about = `The shot of ${shot.voltage} V aimed at (${shot.aimX} cm, ${shot.aimY} cm)`;
  const reach = limit + Math.hypot(...rAim);
  const ring = [[0, 0]];
  for (let k = 0; k < 16; k++) {
    const angle = (k * Math.PI) / 8;
    ring.push([reach * Math.cos(angle), reach * Math.sin(angle)], [(reach / 2) * Math.cos(angle), (reach / 2) * Math.sin(angle)]);
  }

  if (shot.hitX === '' || shot.hitY === '') {
    const inside = (p) => p.crossed && Math.abs(p.x) <= 0.199 && Math.abs(p.y) <= 0.199;
    const rV = roundingOf(shot.voltage);
    const centre = land([0, 0]);
    if (ring.every((e) => inside(land(e))) && inside(land([0, 0], voltage - rV)) && inside(land([0, 0], voltage + rV))) {
      return `${about} is reported not detected, but this apparatus sends every electron so aimed well inside the detector, near (${cm(centre.x)} cm, ${cm(centre.y)} cm).`;
    }
    return null;
  }

  const hit = [Number(shot.hitX) / 100, Number(shot.hitY) / 100];
  if (!hit.every(Number.isFinite)) return null;
  const rHit = [roundingOf(shot.hitX) / 100, roundingOf(shot.hitY) / 100];
  // When Newton's method gives up: the grid's verdict, with the voltage's rounding added to the hit's.
  const undecided = () => {
    if (!scan) return null;
    const p0 = land([0, 0]);
    const pv = land([0, 0], voltage + roundingOf(shot.voltage));
    const widened = p0.crossed && pv.crossed ? [rHit[0] + Math.abs(pv.x - p0.x), rHit[1] + Math.abs(pv.y - p0.y)] : null;
    const nearest = widened && nearestLanding(land, hit, reach, widened);
    if (nearest === null || nearest === undefined) return null;
    return `${about} is reported at (${shot.hitX} cm, ${shot.hitY} cm); this apparatus sends no electron started within `
      + `${(reach * 100).toFixed(2)} cm of the aim nearer to it than ${(nearest * 100).toFixed(1)} cm.`;
  };
  // A start to go from: the aim itself, or the point of the ring that lands nearest the hit.
  let e = [0, 0];
  let p = land(e);
  if (!p.crossed) {
    let best = null;
    for (const start of ring) {
      const q = land(start);
      if (q.crossed && (!best || distance([q.x, q.y], hit) < distance([best.q.x, best.q.y], hit))) best = { start, q };
    }
    if (!best) return `${about} is reported detected at (${shot.hitX} cm, ${shot.hitY} cm), but this apparatus sends no electron so aimed to the screen.`;
    e = best.start;
    p = best.q;
  }
  const delta = AIMING_ERROR / 10;
  let M = null;
  let converged = false;
  let keep = false; // whether the last step went well enough to use M again
  let residual = distance([p.x, p.y], hit);
  for (let iteration = 0; iteration < 20; iteration++) {
    // The derivatives again only when the last step gained little with the old ones (a chord method).
    const computed = !keep;
    if (computed) {
      const px = land([e[0] + delta, e[1]]);
      const py = land([e[0], e[1] + delta]);
      if (!px.crossed || !py.crossed) return undecided();
      const J = [[(px.x - p.x) / delta, (py.x - p.x) / delta], [(px.y - p.y) / delta, (py.y - p.y) / delta]];
      const det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
      if (!(Math.abs(det) > 0)) return undecided();
      M = [[J[1][1] / det, -J[0][1] / det], [-J[1][0] / det, J[0][0] / det]];
    }
    const d = [hit[0] - p.x, hit[1] - p.y];
    const step = [M[0][0] * d[0] + M[0][1] * d[1], M[1][0] * d[0] + M[1][1] * d[1]];
    if (Math.hypot(...step) < AIMING_ERROR / 1000) {
      converged = true;
      break;
    }
    // Damped: the step is halved until the landing point comes nearer the hit.
    let taken = false;
    for (let t = 1; t > 1 / 64 && !taken; t /= 2) {
      const next = [e[0] + t * step[0], e[1] + t * step[1]];
      const q = land(next);
      const nearer = q.crossed ? distance([q.x, q.y], hit) : Infinity;
      if (nearer < residual) {
        keep = nearer < residual / 4 && t === 1;
        e = next;
        p = q;
        residual = nearer;
        taken = true;
      }
    }
    if (!taken) {
      // No nearer point: at the solver's own resolution the hit is reached already.
      if (residual < AIMING_ERROR / 100) {
        converged = true;
        break;
      }
      if (computed) return undecided();
      keep = false;
    }
  }
  if (!converged) return undecided();
  // The voltage's rounding moves the landing point too: as much again of the hit's rounding.
  const rV = roundingOf(shot.voltage);
  const pv = land(e, voltage + rV);
  if (pv.crossed) {
    rHit[0] += Math.abs(pv.x - p.x);
    rHit[1] += Math.abs(pv.y - p.y);
  }
  const off = leastOffset(e, M, rHit, rAim);
  if (off <= limit) return null;
  return `${about} is reported at (${shot.hitX} cm, ${shot.hitY} cm); this apparatus sends it there only with an aiming error of ${(off * 100).toFixed(2)} cm, ${Math.floor(off / AIMING_ERROR)} times the usual ${AIMING_ERROR * 100} cm.`;
}

// --- Results files against the student's masses ---

const G = 9.81;
const FORCE_NOISE = 0.005; // N, standard deviation of a reading
const FORCE_ROUNDING = 0.005; // N, the table's two decimals

// Whether a springbox results file can have come from an apparatus of this total mass (kg): null when it
// can (or has no rows at rest), else a sentence. At rest, before the first commanded acceleration, the motor
// holds the whole rig: the mean force there must be the total weight within the readings' noise (shrinking
// with the number of rows) and the table's rounding.
export function resultsVerdict(name, text, totalMass) {
  const { rows } = parseResults(text);
  const first = rows.findIndex((row) => row[2] !== 0);
  const resting = first < 0 ? rows : rows.slice(0, first);
  if (resting.length === 0) return null;
  const mean = resting.reduce((sum, row) => sum + row[1], 0) / resting.length;
  const weight = totalMass * G;
  const allowed = FORCE_ROUNDING + (LIMIT_IN_SIGMAS * FORCE_NOISE) / Math.sqrt(resting.length) + 1e-9;
  if (Math.abs(mean - weight) <= allowed) return null;
  return `The results file ${name} shows a force at rest of ${mean.toFixed(3)} N on average over ${resting.length} row${resting.length === 1 ? '' : 's'}; this apparatus weighs ${weight.toFixed(3)} N.`;
}

// --- The class ---

// The landing function of checkClass from the solver's module (web/entries/landing_entry.cpp; factory is
// its labLanding, settings what it takes, such as wasmBinary): one apparatus at a time, as the module holds
// one charge.
export async function landingOf(factory, settings = {}) {
  const solver = await factory(settings);
  return (apparatus) => {
    solver._set_apparatus(apparatus.charge_x_m, apparatus.charge_y_m, apparatus.charge_z_m, apparatus.charge_C);
    return (voltage, x, y) => {
      const crossed = solver._land(voltage, x, y) === 1;
      return { crossed, x: solver._landed_x(), y: solver._landed_y() };
    };
  };
}

// The answers of a zip: those readArchive gave (zip.answers), else its answers.csv read here; null when it
// has none.
function answersOf(zip, bytes) {
  if (zip.answers !== undefined) return zip.answers;
  const entry = unzipSync(bytes, { filter: (file) => file.name === 'answers.csv' })['answers.csv'];
  return entry ? readAnswersCsv(strFromU8(entry)) : null;
}

// The file name without its folders and a copy's " (1)" that a browser adds.
const baseOf = (fileName) => fileName.split(/[\\/]/).pop().replace(/ \(\d+\)(?=\.zip$)/i, '');

const shotsKey = (shots) => JSON.stringify(shots.map((s) => [s.voltage, s.aimX, s.aimY, s.hitX, s.hitY].join(',')).sort());
const bytesKey = (bytes) => strFromU8(bytes, true);

// The level to grade at when the teacher chooses none: the one the zips' manifests state (a zip without one
// counts as level 3) when they agree, else 3.
export function levelOfZips(zips) {
  const levels = new Set(zips.map((zip) => (LEVELS.includes(zip.manifest?.level) ? zip.manifest.level : DEFAULT_LEVEL)));
  return levels.size === 1 ? [...levels][0] : DEFAULT_LEVEL;
}

// In a page, after the next frame is painted (a timer alone may not let the browser paint); elsewhere at once.
const tick = () => new Promise((resolve) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(resolve, 0));
  else setTimeout(resolve, 0);
});

// Gives way to the page (its clicks, its status line) once every 30 ms of work.
function slicer() {
  let last = Date.now();
  return async () => {
    if (Date.now() - last < 30) return;
    await tick();
    last = Date.now();
  };
}

// Checks a class. kit: makeKit's entries (roster order); level: 1 to 3, or null for the zips' own;
// tolerances: { id: text }; handins: [{ fileName, bytes }] (or { fileName, size } for a file too large to read); landing(apparatus) gives solve(voltage, x, y) for
// that apparatus (m, as the shot's solver: { crossed, x, y }); onProgress(done, total) after each student.
// Returns { level, rows, problems, warning }: a row per roster student, in roster order, { student, flags,
// notes, answers, score }; problems: [{ fileName, message }] for each zip that was not checked; warning: a
// sentence when no zip fits the kit (a wrong key), else null.
export async function checkClass({ kit, level = null, tolerances = DEFAULT_TOLERANCES, handins, landing, onProgress = () => {} }) {
  for (const q of QUANTITIES) parseTolerance(tolerances[q.id] ?? DEFAULT_TOLERANCES[q.id]);
  const problems = [];
  const byName = new Map(kit.map((student) => [student.name, student]));
  const byFingerprint = new Map(kit.map((student) => [fingerprint(student.seed), student]));
  const byFileName = new Map(kit.map((student) => [downloadName(student.name, 'bench-experiments.zip').toLowerCase(), student]));
  const handed = new Map(); // student name -> { fileName, zip, notes }
  const breathe = slicer();
  const sorted = [...handins].sort((a, b) => (a.fileName < b.fileName ? -1 : a.fileName > b.fileName ? 1 : 0));
  for (const { fileName, bytes, size } of sorted) {
    await breathe();
    const fileStudent = byFileName.get(baseOf(fileName).toLowerCase());
    let zip;
    try {
      if ((size ?? bytes.length) > MAX_HANDIN_BYTES) throw new Error(`It is larger than ${MAX_HANDIN_BYTES / 1024 / 1024} MB, far more than a hand-in.`);
      zip = readArchive(bytes);
    } catch (error) {
      problems.push({ fileName, message: `Not a hand-in: ${error.message}` });
      if (fileStudent) problems.at(-1).student = fileStudent.name;
      continue;
    }
    const notes = [];
    let student;
    if (zip.manifest === null) {
      student = fileStudent;
      if (!student) {
        problems.push({ fileName, message: 'This zip does not say whose lab file it came from (an older page saved it), and its file name is no roster student\'s: it was not checked.' });
        continue;
      }
      notes.push(`${baseOf(fileName)} was saved by an older version of the page: it was matched to the student by its file name, and its origin could not be checked.`);
    } else if (typeof zip.manifest.student !== 'string') {
      problems.push({ fileName, message: 'This zip was saved from the lab file itself, not from a student\'s file: it was not checked.' });
      continue;
    } else {
      student = byName.get(zip.manifest.student);
      if (!student) {
        problems.push({ fileName, message: `This zip was saved from the lab file of "${zip.manifest.student}", who is not on the roster: it was not checked.` });
        continue;
      }
    }
    if (handed.has(student.name)) {
      problems.push({ fileName, student: student.name, message: `Another zip of ${student.name} (${handed.get(student.name).fileName}) was checked; this one was not.` });
      continue;
    }
    try {
      zip.answers = answersOf(zip, bytes);
    } catch (error) {
      notes.push(`Its answers could not be read: ${error.message}`);
      zip.answers = null;
    }
    handed.set(student.name, { fileName, zip, notes });
  }
  const chosen = LEVELS.includes(level) ? level : levelOfZips([...handed.values()].map((h) => h.zip));
  // Not one fingerprint of the kit: most likely another key, roster spelling or kit version than the kit's.
  const signed = [...handed.values()].filter((h) => h.zip.manifest);
  const warning = signed.length > 1 && signed.every((h) => !byFingerprint.has(h.zip.manifest.fingerprint))
    ? 'No zip was saved from a file of this kit: check the class key, the kit version and the roster\'s spelling, which must be the kit\'s.'
    : null;

  const rows = [];
  for (const [i, student] of kit.entries()) {
    const row = { student: student.name, flags: [], notes: [], ...grade(student.apparatus, chosen, null, tolerances) };
    const h = handed.get(student.name);
    for (const problem of problems) {
      if (problem.student === student.name) row.notes.push(`${baseOf(problem.fileName)}: ${problem.message}`);
    }
    if (!h) {
      row.flags.push('no-hand-in');
    } else {
      const { zip } = h;
      row.notes.push(...h.notes);
      Object.assign(row, grade(student.apparatus, chosen, zip.answers, tolerances));
      if (zip.answers === null) row.notes.push('The zip holds no answers (answers.csv).');
      if (zip.manifest && zip.manifest.fingerprint !== fingerprint(student.seed)) {
        row.flags.push('other-student-file');
        const whose = byFingerprint.get(zip.manifest.fingerprint);
        if (whose) row.notes.push(`The zip was saved from ${whose.name}'s lab file.`);
      }
      const solve = zip.shots.length > 0 ? landing(student.apparatus) : null;
      const wrong = [];
      for (const shot of zip.shots) {
        // Once a shot is refused, the slow grid is spared for the rest: the flag stands already.
        const verdict = shotVerdict(solve, shot, { scan: wrong.length === 0 });
        if (verdict) wrong.push(verdict);
        await breathe();
      }
      const mass = student.apparatus.box_kg + student.apparatus.upper_mass_kg + student.apparatus.lower_mass_kg;
      for (const file of zip.files) {
        const verdict = resultsVerdict(file.name, new TextDecoder().decode(file.bytes), mass);
        if (verdict) wrong.push(verdict);
      }
      if (wrong.length > 0) {
        row.flags.push('data-not-from-apparatus');
        row.notes.push(...wrong.slice(0, 3));
        if (wrong.length > 3) row.notes.push(`And ${wrong.length - 3} more like these.`);
      }
    }
    rows.push(row);
    onProgress(i + 1, kit.length);
    await breathe();
  }

  // The same data in two zips: the same shots (not none), or a results file of the same bytes (not empty).
  const keys = rows.map((row) => {
    const h = handed.get(row.student);
    if (!h) return [];
    const list = h.zip.files.filter((f) => f.bytes.length > 0).map((f) => `file:${bytesKey(f.bytes)}`);
    if (h.zip.shots.length > 0) list.push(`shots:${shotsKey(h.zip.shots)}`);
    return list;
  });
  for (const [i, row] of rows.entries()) {
    for (const [j, other] of rows.entries()) {
      if (i !== j && keys[i].some((key) => keys[j].includes(key))) row.flags.push(`same-data-as:${other.student}`);
    }
  }
  for (const row of rows) row.notes.unshift(...row.flags.map(flagSentence));
  return { level: chosen, rows, problems, warning };
}

// The gradebook: UTF-8 with a byte-order mark, CRLF line ends, a row per roster student with the student,
// the flags (short names, '; ' between, as a name may hold blanks), the answer to each quantity of the level, the score (percent),
// then for each quantity its true value, error, relative error (a fraction of the true value) and whether it
// is within tolerance (yes or no), then the notes.
export function gradebookCsv({ level, rows }) {
  const quantities = quantitiesOf(level);
  const header = ['student', 'flags', ...quantities.map((q) => q.id), 'score'];
  for (const q of quantities) header.push(`${q.id}_true`, `${q.id}_error`, `${q.id}_relative_error`, `${q.id}_within`);
  header.push('notes');
  const lines = [header];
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
