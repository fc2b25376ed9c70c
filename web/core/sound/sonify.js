// Data heard rather than seen, without sound itself: a results file's rows as tones, ticks and markers in
// time, the stops of a walk through its rows and their words; the detector's stops under a cursor and
// their words. Web Audio plays what this plans (sound.js).

import facts from '../../kit-facts.json' with { type: 'json' };

/** @typedef {import('../results.js').ResultsRow} ResultsRow */
/** @typedef {import('../shots.js').Shot} Shot */

/**
 * The least and greatest of some values (a file's forces, the shots' deflections).
 * @typedef {{ low: number, high: number }} Range
 */

/**
 * The detector's cursor: whole cm in x and y, from -DETECTOR_HALF to DETECTOR_HALF.
 * @typedef {{ x: number, y: number }} Cursor
 */

// The tones span two octaves, on a log scale: the file's least force is the lowest, its greatest the highest.
export const LOW_HZ = 220;
export const HIGH_HZ = 880;

// The speeds a file can be played at: data seconds per second of sound.
export const SPEEDS = [
  { name: 'Real time', factor: 1 },
  { name: 'Half speed', factor: 0.5 },
  { name: 'Quarter speed', factor: 0.25 },
];

// A number as said: as the file prints it, without trailing zeros, with a real minus sign.
/**
 * @param {number} value
 * @returns {string}
 */
export function spokenNumber(value) {
  const text = String(Number(value.toFixed(2)));
  return text === '-0' ? '0' : text.replace(/^-/, '\u2212');
}

// The least and greatest force of the rows.
/**
 * @param {ResultsRow[]} rows
 * @returns {Range}
 */
export function forceRange(rows) {
  let low = Infinity;
  let high = -Infinity;
  for (const r of rows) {
    if (r[1] < low) low = r[1];
    if (r[1] > high) high = r[1];
  }
  return { low, high };
}

// The tone of a force in the range: higher force, higher tone; a file of one force sounds the middle tone.
/**
 * @param {number} force
 * @param {Range} range
 * @returns {number}
 */
export function pitchOf(force, { low, high }) {
  if (!(high > low)) return Math.sqrt(LOW_HZ * HIGH_HZ);
  const share = Math.min(1, Math.max(0, (force - low) / (high - low)));
  return LOW_HZ * (HIGH_HZ / LOW_HZ) ** share;
}

// Hundredths of a second, as whole numbers: the file's times have two decimals.
/** @type {(t: number) => number} */
const hundredths = (t) => Math.round(t * 100);

// The rows where the commanded acceleration differs from the row before.
/**
 * @param {ResultsRow[]} rows
 * @returns {number[]}
 */
export function accelerationChanges(rows) {
  /** @type {number[]} */
  const at = [];
  for (let i = 1; i < rows.length; i++) if (rows[i][2] !== rows[i - 1][2]) at.push(i);
  return at;
}

// What playing the rows sounds like, in seconds of sound from the start (played at speed factor, from row
// from on): a tone per row lasting until the next, a tick at each whole second of the run, and a marker at
// each row where the acceleration changes.
/**
 * @typedef {object} SoundPlan
 * @property {{ row: number, at: number, until: number, hz: number }[]} tones
 * @property {{ second: number, at: number }[]} ticks
 * @property {{ row: number, at: number }[]} changes
 * @property {number} length
 */
/**
 * @param {ResultsRow[]} rows
 * @param {number} [factor]
 * @param {number} [from]
 * @returns {SoundPlan}
 */
export function soundPlan(rows, factor = 1, from = 0) {
  const range = forceRange(rows);
  const start = rows.length ? rows[from][0] : 0;
  /** @param {number} t */
  const at = (t) => (t - start) / factor;
  /** @type {SoundPlan['tones']} */
  const tones = [];
  for (let i = from; i < rows.length; i++) {
    const next = i + 1 < rows.length ? rows[i + 1][0] : rows[i][0] + 0.01;
    tones.push({ row: i, at: at(rows[i][0]), until: at(next), hz: pitchOf(rows[i][1], range) });
  }
  /** @type {SoundPlan['ticks']} */
  const ticks = [];
  if (rows.length) {
    const end = hundredths(rows[rows.length - 1][0]);
    for (let s = Math.ceil(hundredths(start) / 100) * 100; s <= end; s += 100) ticks.push({ second: s / 100, at: at(s / 100) });
  }
  const changes = accelerationChanges(rows).filter((i) => i >= from).map((i) => ({ row: i, at: at(rows[i][0]) }));
  const length = tones.length ? tones[tones.length - 1].until : 0;
  return { tones, ticks, changes, length };
}

// The row a key takes the walk to from row i: Left and Right a row, Page Up and Page Down a second (the
// last row at least a second earlier, the first at least a second later, or the end), Home and End the
// first and last. null for any other key.
/**
 * @param {ResultsRow[]} rows
 * @param {number} i
 * @param {string} key
 * @returns {number | null}
 */
export function stepRows(rows, i, key) {
  const last = rows.length - 1;
  if (last < 0) return null;
  const t = hundredths(rows[i][0]);
  switch (key) {
    case 'ArrowLeft': case 'ArrowDown': return Math.max(0, i - 1);
    case 'ArrowRight': case 'ArrowUp': return Math.min(last, i + 1);
    case 'Home': return 0;
    case 'End': return last;
    case 'PageDown': {
      let j = i;
      while (j < last && hundredths(rows[j][0]) < t + 100) j++;
      return j;
    }
    case 'PageUp': {
      let j = i;
      while (j > 0 && hundredths(rows[j][0]) > t - 100) j--;
      return j;
    }
    default: return null;
  }
}

// A row as said at a stop of the walk: its time, force and acceleration, and whether the acceleration
// changes there; the ends say so.
/**
 * @param {ResultsRow[]} rows
 * @param {number} i
 * @returns {string}
 */
export function describeRow(rows, i) {
  const [t, force, a] = rows[i];
  let text = `${spokenNumber(t)} seconds, ${spokenNumber(force)} newtons, ${spokenNumber(a)} metres per second squared`;
  if (i > 0 && rows[i - 1][2] !== a) text += ', acceleration changes';
  if (i === 0) text += ', first row';
  if (i === rows.length - 1) text += ', last row';
  return text + '.';
}

// The detector under a cursor: whole cm from -20 to 20 in x and y (the instrument's half-width in the kit's
// facts, as beamshot has it).
export const DETECTOR_HALF = Math.round(facts.beamshot_detector_half_width_m * 100);

// Where the arrow keys take the cursor (a step of 1 cm, with Shift 5 cm), kept on the detector; null for any
// other key.
/**
 * @param {Cursor} cursor
 * @param {string} key
 * @param {boolean} shift
 * @returns {Cursor | null}
 */
export function moveCursor(cursor, key, shift) {
  const step = shift ? 5 : 1;
  const d = /** @type {Record<string, number[] | undefined>} */ ({ ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] })[key];
  if (!d) return null;
  /** @param {number} v */
  const clamp = (v) => Math.max(-DETECTOR_HALF, Math.min(DETECTOR_HALF, v));
  return { x: clamp(cursor.x + d[0]), y: clamp(cursor.y + d[1]) };
}

/** @type {(x: string | number, y: string | number) => string} */
const cm = (x, y) => `(${spokenNumber(Number(x))}, ${spokenNumber(Number(y))}) cm`;

// A shot's deflection: how far (cm) and which way the hit lies from the aim; null for a shot not detected.
/**
 * @param {Shot} shot
 * @returns {{ dx: number, dy: number, distance: number } | null}
 */
export function deflection(shot) {
  if (shot.hitX === '') return null;
  const dx = Number(shot.hitX) - Number(shot.aimX);
  const dy = Number(shot.hitY) - Number(shot.aimY);
  return { dx, dy, distance: Math.hypot(dx, dy) };
}

// A shot in words: aim, hit and its move from the aim ("Shot 3: aimed at (2, 0) cm, hit (2.4, −0.3) cm,
// moved 0.5 cm right and down").
/**
 * @param {Shot} shot
 * @param {number} number
 * @returns {string}
 */
export function describeShot(shot, number) {
  const head = `Shot ${number}: aimed at ${cm(shot.aimX, shot.aimY)}`;
  const d = deflection(shot);
  if (!d) return `${head}, not detected`;
  // Under half a tenth of a cm is no move: the program prints tenths.
  const ways = [];
  if (Math.abs(d.dx) >= 0.05) ways.push(d.dx > 0 ? 'right' : 'left');
  if (Math.abs(d.dy) >= 0.05) ways.push(d.dy > 0 ? 'up' : 'down');
  // To a tenth of a cm, as the hits are printed.
  const move = ways.length ? `moved ${spokenNumber(Number(d.distance.toFixed(1)))} cm ${ways.join(' and ')}` : 'not moved';
  return `${head}, hit ${cm(shot.hitX, shot.hitY)}, ${move}`;
}

// Whether a point (cm) is within the cursor's step: the square of 1 cm centred on it, its halves rounded
// up (as cursorAtShot rounds), so that each point lies under one stop only.
/** @type {(cursor: Cursor, x: string, y: string) => boolean} */
const within = (cursor, x, y) => Math.round(Number(x)) === cursor.x && Math.round(Number(y)) === cursor.y;

// The shots at the cursor: those whose aim or hit lies within its step, as { shot, number } (numbers from 1).
/**
 * @param {Shot[]} shots
 * @param {Cursor} cursor
 * @returns {{ shot: Shot, number: number }[]}
 */
export function shotsAt(shots, cursor) {
  /** @type {{ shot: Shot, number: number }[]} */
  const found = [];
  shots.forEach((shot, i) => {
    if (within(cursor, shot.aimX, shot.aimY) || (shot.hitX !== '' && within(cursor, shot.hitX, shot.hitY))) {
      found.push({ shot, number: i + 1 });
    }
  });
  return found;
}

// A stop of the cursor in words: where it is and what is there.
/**
 * @param {Shot[]} shots
 * @param {Cursor} cursor
 * @returns {string}
 */
export function describeStop(shots, cursor) {
  const found = shotsAt(shots, cursor);
  const what = found.length ? found.map(({ shot, number }) => describeShot(shot, number)).join('; ') : 'no shot here';
  return `${cm(cursor.x, cursor.y)}: ${what}.`;
}

// The tone of a stop: its pitch follows how far the detected shot nearest the cursor (by its hit) was
// deflected, over the range of the detected shots' deflections; null with no shot detected.
/**
 * @param {Shot[]} shots
 * @param {Cursor} cursor
 * @returns {number | null}
 */
export function stopPitch(shots, cursor) {
  let nearest = null;
  let best = Infinity;
  let low = Infinity;
  let high = -Infinity;
  for (const shot of shots) {
    const d = deflection(shot);
    if (!d) continue;
    low = Math.min(low, d.distance);
    high = Math.max(high, d.distance);
    const away = Math.hypot(Number(shot.hitX) - cursor.x, Number(shot.hitY) - cursor.y);
    if (away < best) { best = away; nearest = d; }
  }
  return nearest ? pitchOf(nearest.distance, { low, high }) : null;
}

// The cursor's stop for a shot (numbered from 1): its hit, or its aim when it was not detected, to the
// nearest cm.
/**
 * @param {Shot} shot
 * @returns {Cursor}
 */
export function cursorAtShot(shot) {
  const x = shot.hitX === '' ? shot.aimX : shot.hitX;
  const y = shot.hitX === '' ? shot.aimY : shot.hitY;
  /** @param {string} v */
  const clamp = (v) => Math.max(-DETECTOR_HALF, Math.min(DETECTOR_HALF, Math.round(Number(v)))) + 0; // no -0
  return { x: clamp(x), y: clamp(y) };
}
