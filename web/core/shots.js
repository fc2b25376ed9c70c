// beamshot's shots read from the program's output, and as CSV. Shots come from the program's own lines: the
// echo line gives the aim and the voltage, the next outcome line the hit (or "not detected").

/**
 * One shot, each number as the program printed it (cm and V), so that every copy of it holds exactly what
 * the terminal showed; hitX and hitY are empty for an electron not detected.
 * @typedef {object} Shot
 * @property {string} voltage
 * @property {string} aimX
 * @property {string} aimY
 * @property {string} hitX
 * @property {string} hitY
 */

/**
 * A shot's fields in the order every file of shots has them (the columns of CSV_HEADER, the keys of
 * shots.json).
 * @type {readonly (keyof Shot)[]}
 */
export const SHOT_FIELDS = ['voltage', 'aimX', 'aimY', 'hitX', 'hitY'];

// The echo is not anchored at the start of the line: the program writes it straight after the y prompt,
// which has no line end of its own (the user's answer is echoed by the terminal, not by the program).
const ECHO = /Electron beam fired with parameters \(x, y, V\) = \((\S+)cm, (\S+)cm, (\S+)V\)/;
const HIT = /^Electron detected at \(x, y\) = \((\S+)cm, (\S+)cm\)$/;
const MISS = /^Electron not detected\.\.\.$/;

// The CSV's columns: SHOT_FIELDS with their units.
export const CSV_HEADER = 'voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm';

// Reads the program's output line by line and collects the shots. Numbers are kept as the program printed
// them, so the CSV holds exactly what the terminal showed.
export class ShotLog {
  /** @param {() => void} changed called after each new shot */
  constructor(changed) {
    /** @type {Shot[]} */
    this.shots = [];
    this.partial = '';
    /** @type {Pick<Shot, 'voltage' | 'aimX' | 'aimY'> | null} the echo's aim while its outcome is awaited */
    this.aimed = null;
    this.changed = changed;
  }

  /** @param {string} text */
  output(text) {
    const lines = (this.partial + text).split('\n');
    this.partial = /** @type {string} */ (lines.pop());
    for (const line of lines) {
      const echo = ECHO.exec(line);
      if (echo) {
        this.aimed = { voltage: echo[3], aimX: echo[1], aimY: echo[2] };
        continue;
      }
      if (!this.aimed) continue;
      const hit = HIT.exec(line);
      if (hit) {
        this.shots.push({ ...this.aimed, hitX: hit[1], hitY: hit[2] });
      } else if (MISS.test(line)) {
        this.shots.push({ ...this.aimed, hitX: '', hitY: '' });
      } else {
        continue;
      }
      this.aimed = null;
      this.changed();
    }
  }

  // A program that starts again begins with a fresh line; the shots so far stay.
  restart() {
    this.partial = '';
    this.aimed = null;
  }

  /** @returns {string} */
  csv() {
    return shotsCsv(this.shots);
  }
}

// The shots as CSV: the header, then a line per shot, each field as the program printed it.
/**
 * @param {Shot[]} shots
 * @returns {string}
 */
export function shotsCsv(shots) {
  const rows = shots.map((s) => SHOT_FIELDS.map((f) => s[f]).join(','));
  return [CSV_HEADER, ...rows].join('\n') + '\n';
}

// Shots read back from their CSV (as shotsCsv writes it; a byte-order mark and CRLF line ends tolerated).
// Throws when the header is not the shots' header.
/**
 * @param {string} text
 * @returns {Shot[]}
 */
export function parseShotsCsv(text) {
  const lines = text.replace(/^\uFEFF/, '').split(/\r?\n/).filter((line) => line !== '');
  if (lines.shift() !== CSV_HEADER) throw new Error('This zip\'s beamshot/shots.csv is not a list of shots.');
  return lines.map((line) => {
    const values = line.split(',');
    return /** @type {Shot} */ (Object.fromEntries(SHOT_FIELDS.map((f, i) => [f, values[i] ?? ''])));
  });
}

// One sentence for the picture: how many shots, and where the newest went.
/**
 * @param {Shot[]} shots
 * @returns {string}
 */
export function describeShots(shots) {
  if (shots.length === 0) return 'Detector: no shots yet.';
  const s = shots[shots.length - 1];
  const outcome = s.hitX === '' ? 'not detected' : `detected at (${s.hitX}, ${s.hitY}) cm`;
  return `Detector: ${shots.length} shot${shots.length === 1 ? '' : 's'}; the newest, ${s.voltage} V aimed at `
    + `(${s.aimX}, ${s.aimY}) cm, ${outcome}. The table below lists every shot.`;
}
