// A springbox results file's experiment sequence read back from its listing, and played again on a student's
// apparatus by springbox's own apparatus (web/entries/replay_entry.cpp) without the sensor's noise.

import { programArguments } from '../kit/variant.js';

/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */

/**
 * A step that accelerates the box (m/s^2) for a time (ms), with the acceleration's text as listed: the file
 * shows it to two decimals only.
 * @typedef {{ type: 'accelerate', acceleration: number, listed: string, duration: number }} Accelerate
 */

/**
 * One step of an experiment sequence as the results file lists it; times in ms.
 * @typedef {Accelerate | { type: 'sample', interval: number } | { type: 'repeat', times: number }
 *   | { type: 'end-repeat' }} Step
 */

/**
 * A row of a replay: time (ms), force (N, without noise) and the commanded acceleration (m/s^2).
 * @typedef {object} ReplayRow
 * @property {number} time
 * @property {number} force
 * @property {number} acceleration
 */

/**
 * A replay: its rows, and how it ended: springbox's status (0 the end of the sequence, 1 to 5 a collision),
 * or -1 when it reached its time limit first.
 * @typedef {object} Replayed
 * @property {ReplayRow[]} rows
 * @property {number} ended
 */

/**
 * The replay of a sequence on one apparatus, up to a time limit (ms).
 * @typedef {(steps: Step[], limit: number) => Replayed} Play
 */

// The lines of a listing, as springbox writes them: two spaces of indent, four inside a repeat block.
const ACCELERATE = /^( {2}| {4})Accelerate the box with a = ([+-]\d+\.\d\d) m\/s\^2 for (\d+\.\d\d) seconds\.$/;
const SAMPLE = /^( {2}| {4})Change sampling time to every (\d+\.\d\d) seconds\.$/;
const REPEAT = /^ {2}Repeat ([1-9]\d*) times:$/;

// The command language's bounds: accelerations to 30 m/s^2, steps to 10000 s, sampling from 0.01 s to
// 1000 s, blocks repeated up to 1000 times.
const MAX_ACCELERATION = 30;
const MAX_DURATION = 10000000; // ms
const MAX_SAMPLING = 1000000; // ms
const MAX_REPEAT = 1000;

/** @type {(seconds: string) => number} milliseconds, exact for two decimals */
const milliseconds = (seconds) => Math.round(Number(seconds) * 100) * 10;

// One line of a listing as a step; null when springbox cannot have written it.
/**
 * @param {string} line
 * @returns {{ step: Step, indent: number } | null}
 */
function stepOf(line) {
  let m = ACCELERATE.exec(line);
  if (m) {
    const acceleration = Number(m[2]);
    const duration = milliseconds(m[3]);
    if (Math.abs(acceleration) > MAX_ACCELERATION || duration > MAX_DURATION) return null;
    return { step: { type: 'accelerate', acceleration, listed: m[2], duration }, indent: m[1].length };
  }
  m = SAMPLE.exec(line);
  if (m) {
    const interval = milliseconds(m[2]);
    if (interval < 10 || interval > MAX_SAMPLING) return null;
    return { step: { type: 'sample', interval }, indent: m[1].length };
  }
  m = REPEAT.exec(line);
  if (m && Number(m[1]) <= MAX_REPEAT) return { step: { type: 'repeat', times: Number(m[1]) }, indent: 2 };
  return null;
}

// The steps of a listing (its lines below "Experiment sequence:"), or the first line that springbox cannot
// have written. A block holds the lines indented by four after its "Repeat" line; a line indented by two
// after such a block (or the next "Repeat", as blocks do not nest) shows where the block was closed.
/**
 * @param {string[]} listing
 * @returns {{ steps: Step[] } | { line: string }}
 */
export function sequenceOf(listing) {
  /** @type {Step[]} */
  const steps = [];
  let inBlock = false;
  for (const line of listing) {
    const read = stepOf(line);
    if (!read || (read.indent === 4 && !inBlock)) return { line };
    if (read.indent === 2 && inBlock) {
      steps.push({ type: 'end-repeat' });
      inBlock = false;
    }
    if (read.step.type === 'repeat') inBlock = true;
    steps.push(read.step);
  }
  return { steps };
}

// The replay function of the check from the replay's module (web/entries/replay_entry.cpp; factory is its
// labReplay, settings what it takes, such as wasmBinary): play(apparatus) gives the replay on that apparatus.
// One apparatus at a time, as the module holds one.
/**
 * @param {(settings: object) => Promise<any>} factory
 * @param {object} [settings]
 * @returns {Promise<(apparatus: Apparatus) => Play>}
 */
export async function replayOf(factory, settings = {}) {
  const module = await factory(settings);
  return (apparatus) => (steps, limit) => {
    // The apparatus as springbox takes it, its seven arguments in their order.
    module._set_apparatus(...programArguments(apparatus).springbox.map(Number));
    module._clear_sequence();
    for (const step of steps) {
      if (step.type === 'accelerate') module._add_accelerate(step.acceleration, step.duration);
      else if (step.type === 'sample') module._add_sample(step.interval);
      else if (step.type === 'repeat') module._add_repeat(step.times);
      else module._add_end_repeat();
    }
    const count = module._replay(limit);
    /** @type {ReplayRow[]} */
    const rows = [];
    for (let i = 0; i < count; i++) {
      rows.push({ time: module._row_time(i), force: module._row_force(i), acceleration: module._row_acceleration(i) });
    }
    return { rows, ended: module._replay_ended() };
  };
}
