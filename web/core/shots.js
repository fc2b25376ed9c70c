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
// Throws when the header is not the shots' header or a line has not a field for each of SHOT_FIELDS.
/**
 * @param {string} text
 * @returns {Shot[]}
 */
export function parseShotsCsv(text) {
  const lines = text.replace(/^\uFEFF/, '').split(/\r?\n/).filter((line) => line !== '');
  if (lines.shift() !== CSV_HEADER) throw new Error('This zip\'s beamshot/shots.csv is not a list of shots.');
  return lines.map((line) => {
    const values = line.split(',');
    if (values.length !== SHOT_FIELDS.length) throw new Error('This zip\'s beamshot/shots.csv is not a list of shots.');
    return /** @type {Shot} */ (Object.fromEntries(SHOT_FIELDS.map((f, i) => [f, values[i]])));
  });
}

// A number as C's %g prints it, as beamshot prints the echo until its first hit: six significant digits,
// trailing zeros and a trailing point dropped, an exponent of at least two digits below 1e-4 and from 1e6.
/**
 * @param {number} value
 * @returns {string}
 */
function general(value) {
  if (value === 0) return Object.is(value, -0) ? '-0' : '0';
  /** @type {(digits: string) => string} */
  const trim = (digits) => (digits.includes('.') ? digits.replace(/\.?0+$/, '') : digits);
  const [digits, power] = value.toExponential(5).split('e');
  const exponent = Number(power);
  if (exponent < -4 || exponent >= 6) return `${trim(digits)}e${exponent < 0 ? '-' : '+'}${String(Math.abs(exponent)).padStart(2, '0')}`;
  return trim(value.toFixed(5 - exponent));
}

// Whether beamshot prints a number so: in its first format (general) or, from the first hit on, with one
// decimal (C's %.1f, which keeps the minus sign of a small negative number: -0.0).
/** @type {(text: string) => boolean} */
const isGeneral = (text) => Number.isFinite(Number(text)) && general(Number(text)) === text;
/** @type {(text: string) => boolean} */
const isFixed = (text) => /^-?(?:0|[1-9]\d*)\.\d$/.test(text);

// The longest field a sentence shows as it is; a longer one is cut.
const SHOWN = 24;
/** @type {(text: string) => string} */
const shown = (text) => (text.length > SHOWN ? `${text.slice(0, SHOWN - 1)}…` : text);

// Why beamshot cannot have printed a shot so, or null when it can: it takes 1 to 10000 V and aims of -20 to
// 20 cm, echoes the voltage and the aim in one format, and prints a hit on its detector (-20 to 20 cm) with
// one decimal, or no hit at all.
/**
 * @param {Shot} shot
 * @returns {string | null}
 */
function misprint({ voltage, aimX, aimY, hitX, hitY }) {
  const echo = [voltage, aimX, aimY];
  const strange = echo.find((text) => !isGeneral(text) && !isFixed(text));
  if (strange !== undefined) return `it prints no number as "${shown(strange)}"`;
  if (!(Number(voltage) >= 1 && Number(voltage) <= 10000)) return 'it takes voltages of 1 to 10000 V only';
  if (![aimX, aimY].every((text) => Math.abs(Number(text)) <= 20)) return 'it takes aims of -20 to 20 cm only';
  if (!echo.every(isGeneral) && !echo.every(isFixed)) return 'it prints the voltage and the aim of a shot in one number format, not two';
  if (hitX === '' && hitY === '') return null;
  const odd = [hitX, hitY].find((text) => !isFixed(text));
  if (odd !== undefined) return odd === '' ? 'it prints both coordinates of a hit or neither' : `it prints a hit with one decimal, not as "${shown(odd)}"`;
  if (![hitX, hitY].every((text) => Math.abs(Number(text)) <= 20)) return 'its detector reaches from -20 to 20 cm only';
  return null;
}

// A sentence when beamshot cannot have printed the shot numbered n (from 1) as the zip has it, else null.
/**
 * @param {Shot} shot
 * @param {number} n
 * @returns {string | null}
 */
export function unprintable(shot, n) {
  const why = misprint(shot);
  if (why === null) return null;
  const outcome = shot.hitX === '' && shot.hitY === '' ? 'not detected' : `detected at (${shown(shot.hitX)}, ${shown(shot.hitY)}) cm`;
  return `Shot ${n} (${shown(shot.voltage)} V aimed at (${shown(shot.aimX)}, ${shown(shot.aimY)}) cm, ${outcome}) could not have been printed by beamshot: ${why}.`;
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
