// The figures of a student's feedback sheet, as HTML text with inline SVG: the detector with the student's
// shots and the true charge, and each springbox results file's force against time beside the apparatus's own
// force without the sensor's noise; each followed by a table of its data, the figure's text alternative.

import facts from '../../kit-facts.json' with { type: 'json' };
import { parseResults } from '../results.js';
import { decimal, distanceFromScreen, scientific } from '../spoken.js';
import { FORCE_NOISE, allowedOff } from './results_check.js';
import { count, esc, printed, tableBox, valueHtml } from './feedback_html.js';

/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('./replay.js').ReplayRow} ReplayRow */

const HALF = Math.round(facts.beamshot_detector_half_width_m * 100); // cm
const SCALE = 12; // SVG units a cm
const MARGIN = 44;
const SIDE = 2 * HALF * SCALE;
const SIZE = SIDE + 2 * MARGIN;
const INK = '#1f4f96';
const TRUTH = '#b3261e';

/** @type {(v: number) => string} an SVG coordinate */
const at = (v) => String(Math.round(v * 10) / 10);
/** @type {(x: number) => number} */
const px = (x) => MARGIN + (x + HALF) * SCALE;
/** @type {(y: number) => number} */
const py = (y) => MARGIN + (HALF - y) * SCALE;
/** @type {(x: number, y: number, r: number) => string} a cross of half-width r */
const cross = (x, y, r) => `M${at(x - r)} ${at(y - r)}L${at(x + r)} ${at(y + r)}M${at(x - r)} ${at(y + r)}L${at(x + r)} ${at(y - r)}`;
/** @type {(x: number, y: number, r: number) => string} a diamond of half-width r */
const diamond = (x, y, r) => `M${at(x)} ${at(y - r)}L${at(x + r)} ${at(y)}L${at(x)} ${at(y + r)}L${at(x - r)} ${at(y)}Z`;

// The detector's square, its grid every 5 cm with the scale every 10 cm, and the axes' names.
function detectorFrame() {
  const parts = [`<rect x="${MARGIN}" y="${MARGIN}" width="${SIDE}" height="${SIDE}" fill="#f3f6fa"/>`];
  for (let v = -HALF; v <= HALF; v += 5) {
    const colour = v === 0 ? '#9aa5b4' : '#d5dce5';
    parts.push(`<path d="M${at(px(v))} ${MARGIN}V${MARGIN + SIDE}M${MARGIN} ${at(py(v))}H${MARGIN + SIDE}" stroke="${colour}"/>`);
    if (v % 10 === 0) {
      const label = String(v).replace('-', '\u2212');
      parts.push(`<text x="${at(px(v))}" y="${MARGIN + SIDE + 18}" text-anchor="middle">${label}</text>`,
        `<text x="${MARGIN - 6}" y="${at(py(v) + 5)}" text-anchor="end">${label}</text>`);
    }
  }
  parts.push(`<rect x="${MARGIN}" y="${MARGIN}" width="${SIDE}" height="${SIDE}" fill="none" stroke="#333"/>`,
    `<text x="${MARGIN + SIDE / 2}" y="${MARGIN + SIDE + 36}" text-anchor="middle">x (cm)</text>`,
    `<text x="14" y="${MARGIN + SIDE / 2}" text-anchor="middle" transform="rotate(-90 14 ${MARGIN + SIDE / 2})">y (cm)</text>`);
  return parts.join('\n');
}

// A shot drawn: its aim (an open circle), its hit (a dot) and the line between; a shot not detected as a
// cross at its aim. A shot whose numbers are no numbers is not drawn (the table shows it as it is).
/** @type {(shot: Shot) => string} */
function shotMarks({ aimX, aimY, hitX, hitY }) {
  const [ax, ay, hx, hy] = [aimX, aimY, hitX, hitY].map((text) => (text === '' ? NaN : Number(text)));
  if (!Number.isFinite(ax) || !Number.isFinite(ay)) return '';
  if (!Number.isFinite(hx) || !Number.isFinite(hy)) return `<path d="${cross(px(ax), py(ay), 4)}" stroke="#555" stroke-width="1.5"/>`;
  return `<path d="M${at(px(ax))} ${at(py(ay))}L${at(px(hx))} ${at(py(hy))}" stroke="${INK}" stroke-width="1.5"/>`
    + `<circle cx="${at(px(ax))}" cy="${at(py(ay))}" r="3.5" fill="#fff" stroke="${INK}" stroke-width="1.2"/>`
    + `<circle cx="${at(px(hx))}" cy="${at(py(hy))}" r="3" fill="${INK}"/>`;
}

// The key below the detector: what each mark is.
function detectorKey() {
  const y = SIZE + 6;
  return [`<circle cx="${MARGIN + 6}" cy="${y}" r="3.5" fill="#fff" stroke="${INK}" stroke-width="1.2"/><text x="${MARGIN + 16}" y="${y + 5}">aim</text>`,
    `<path d="M${MARGIN + 70} ${y}H${MARGIN + 100}" stroke="${INK}" stroke-width="1.5"/><circle cx="${MARGIN + 100}" cy="${y}" r="3" fill="${INK}"/><text x="${MARGIN + 110}" y="${y + 5}">hit</text>`,
    `<path d="${cross(MARGIN + 166, y, 4)}" stroke="#555" stroke-width="1.5"/><text x="${MARGIN + 176}" y="${y + 5}">not detected</text>`,
    `<path d="${diamond(MARGIN + 290, y, 7)}" fill="${TRUTH}"/><text x="${MARGIN + 302}" y="${y + 5}">the charge</text>`].join('\n');
}

// The shots as the table beside the detector: the voltage, aim and hit as the program printed them, how far
// the hit lies from the aim (the bend) and how far the aim lies from the charge (cm).
/**
 * @param {Shot[]} shots
 * @param {{ x: number, y: number }} charge cm
 * @returns {string}
 */
function shotsTable(shots, charge) {
  const rows = shots.map((shot, i) => {
    const [ax, ay, hx, hy] = [shot.aimX, shot.aimY, shot.hitX, shot.hitY].map(Number);
    const detected = shot.hitX !== '' && shot.hitY !== '';
    const bend = detected ? Math.hypot(hx - ax, hy - ay) : NaN;
    const away = Math.hypot(ax - charge.x, ay - charge.y);
    return [String(i + 1), esc(printed(shot.voltage)), `(${esc(printed(shot.aimX))}, ${esc(printed(shot.aimY))})`,
      detected ? `(${esc(printed(shot.hitX))}, ${esc(printed(shot.hitY))})` : 'not detected',
      Number.isFinite(bend) ? decimal(bend, 2).shown : '—', Number.isFinite(away) ? decimal(away, 2).shown : '—'];
  });
  return tableBox({
    caption: 'Your shots: the voltage, where you aimed, where the electron hit the detector, how far the hit lies from the aim (the bend) and how far the aim lies from the charge, in cm.',
    head: ['Shot', 'Voltage (V)', 'Aim x, y (cm)', 'Hit x, y (cm)', 'Bend (cm)', 'Aim to charge (cm)'],
    rows,
  }, 'Table of your shots');
}

// The detector with the student's shots and the true charge, its caption, and the shots' table.
/**
 * @param {Shot[]} shots
 * @param {Apparatus} apparatus
 * @returns {string}
 */
export function detectorFigure(shots, apparatus) {
  const charge = { x: apparatus.charge_x_m * 100, y: apparatus.charge_y_m * 100 };
  const missed = shots.filter((s) => s.hitX === '' || s.hitY === '').length;
  const pushes = apparatus.charge_C < 0 ? 'pushes each electron straight away from it' : 'pulls each electron straight towards it';
  const caption = [
    `Your detector, ${2 * HALF} cm by ${2 * HALF} cm, seen from the front${shots.length === 0 ? '.' : `, with your ${count(shots.length, 'shot')}:`}`,
    shots.length === 0 ? '' : 'each as its aim (an open circle) and its hit (a dot), joined by a line. The charge'
      + ` ${pushes}, so seen from the front an electron's path runs along that line: its length is how far the charge bent the electron.`,
    missed > 0 ? `${count(missed, 'shot')} ${missed === 1 ? 'was' : 'were'} not detected (a cross at the aim).` : '',
    `Your charge (the red diamond) is at x = ${valueHtml(decimal(charge.x, 2))} cm, y = ${valueHtml(decimal(charge.y, 2))} cm,`,
    `${esc(distanceFromScreen(apparatus.charge_z_m, 2).shown)}, and its charge is ${valueHtml(scientific(apparatus.charge_C, -13))} C.`,
    shots.length > 0 ? 'The table below lists every shot.' : '',
  ].filter((part) => part !== '').join(' ');
  const svg = [`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${SIZE} ${SIZE + 22}" width="${SIZE}" height="${SIZE + 22}" font-size="13" role="img" aria-labelledby="detector-caption" class="detector">`,
    detectorFrame(), ...shots.map(shotMarks),
    `<path d="${diamond(px(charge.x), py(charge.y), 8)}" fill="${TRUTH}" stroke="#fff" stroke-width="1.5"/>`,
    detectorKey(), '</svg>'].join('\n');
  return `<figure>\n${svg}\n<figcaption id="detector-caption">${caption}</figcaption>\n</figure>\n${shots.length > 0 ? shotsTable(shots, charge) : ''}`;
}

// Round numbers for an axis from low to high: about five steps of 1, 2 or 5 times a power of ten.
/** @type {(low: number, high: number) => number[]} */
function ticks(low, high) {
  const rough = (high - low) / 5 || 1;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough) ?? 10 * power;
  const values = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) values.push(Number(v.toPrecision(12)));
  return values;
}

// The plot's size and margins (SVG units).
const PLOT = { width: 640, height: 320, left: 62, right: 14, top: 34, bottom: 46 };

// Points as an SVG path; more than one per column of the plot only as that column's lowest and highest, in
// their order, so that a long run draws the same line in far fewer points.
/**
 * @param {[number, number][]} points SVG coordinates
 * @returns {string}
 */
function line(points) {
  /** @type {[number, number][]} */
  const kept = [];
  for (let i = 0; i < points.length;) {
    const column = Math.round(points[i][0]);
    let [low, high] = [i, i];
    let j = i;
    for (; j < points.length && Math.round(points[j][0]) === column; j++) {
      if (points[j][1] < points[low][1]) low = j;
      if (points[j][1] > points[high][1]) high = j;
    }
    for (const k of [...new Set([i, Math.min(low, high), Math.max(low, high), j - 1])]) kept.push(points[k]);
    i = j;
  }
  return kept.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${at(x)} ${at(y)}`).join('');
}

/**
 * A results file's row beside the apparatus's own force at its time (undefined where the replay has none).
 * @typedef {{ time: number, force: number, own: number | undefined }} Pair
 */

// The plot of a results file's forces (dots, or a thin line for a long file) and the apparatus's own (a wide
// line), with its axes, scale and key.
/**
 * @param {Pair[]} pairs
 * @param {ReplayRow[] | null} played
 * @param {string} caption the id of the caption
 * @returns {string}
 */
function forcePlot(pairs, played, caption) {
  const { width, height, left, right, top, bottom } = PLOT;
  const end = pairs[pairs.length - 1].time;
  const own = (played ?? []).filter((r) => r.time / 1000 <= end + 1e-9);
  const forces = [...pairs.map((p) => p.force), ...own.map((r) => r.force)];
  const [fLow, fHigh] = [Math.min(...forces), Math.max(...forces)];
  const pad = Math.max(0.05, (fHigh - fLow) * 0.08);
  const yTicks = ticks(fLow - pad, fHigh + pad);
  const xTicks = ticks(0, Math.max(end, 0.01));
  const [y0, y1] = [Math.min(fLow - pad, yTicks[0]), Math.max(fHigh + pad, yTicks[yTicks.length - 1])];
  const x1 = Math.max(end, xTicks[xTicks.length - 1]);
  /** @type {(t: number) => number} */
  const sx = (t) => left + (t / x1) * (width - left - right);
  /** @type {(f: number) => number} */
  const sy = (f) => top + ((y1 - f) / (y1 - y0)) * (height - top - bottom);
  const parts = [`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}" font-size="13" role="img" aria-labelledby="${caption}" class="plot">`,
    `<rect x="${left}" y="${top}" width="${width - left - right}" height="${height - top - bottom}" fill="#fafbfc" stroke="#333"/>`];
  for (const t of xTicks) parts.push(`<path d="M${at(sx(t))} ${top}V${height - bottom}" stroke="#e1e6ec"/><text x="${at(sx(t))}" y="${height - bottom + 17}" text-anchor="middle">${esc(decimal(t, 2).shown)}</text>`);
  for (const f of yTicks) parts.push(`<path d="M${left} ${at(sy(f))}H${width - right}" stroke="#e1e6ec"/><text x="${left - 6}" y="${at(sy(f) + 4)}" text-anchor="end">${esc(String(f).replace('-', '\u2212'))}</text>`);
  parts.push(`<text x="${(left + width - right) / 2}" y="${height - 6}" text-anchor="middle">time (s)</text>`,
    `<text x="14" y="${(top + height - bottom) / 2}" text-anchor="middle" transform="rotate(-90 14 ${(top + height - bottom) / 2})">force (N)</text>`);
  if (own.length > 0) parts.push(`<path d="${line(own.map((r) => [sx(r.time / 1000), sy(r.force)]))}" fill="none" stroke="#e07b00" stroke-width="3" stroke-linejoin="round"/>`);
  if (pairs.length <= 400) parts.push(...pairs.map((p) => `<circle cx="${at(sx(p.time))}" cy="${at(sy(p.force))}" r="2.2" fill="${INK}"/>`));
  else parts.push(`<path d="${line(pairs.map((p) => [sx(p.time), sy(p.force)]))}" fill="none" stroke="${INK}" stroke-width="1"/>`);
  parts.push(`<circle cx="${left + 8}" cy="16" r="3" fill="${INK}"/><text x="${left + 16}" y="21">your measured force</text>`);
  if (own.length > 0) parts.push(`<path d="M${left + 200} 16H${left + 230}" stroke="#e07b00" stroke-width="3"/><text x="${left + 238}" y="21">your apparatus without the sensor's noise</text>`);
  parts.push('</svg>');
  return parts.join('\n');
}

/** @type {(seconds: number) => number} */
const ms = (seconds) => Math.round(seconds * 100) * 10;
/** @type {(value: number, decimals: number) => string} */
const signed = (value, decimals) => `${value > 0 && decimal(value, decimals).shown !== decimal(0, decimals).shown ? '+' : ''}${decimal(value, decimals).shown}`;

// The rows that the sample table shows: about ten spread over the file, the row farthest off among them.
/** @type {(pairs: Pair[], worst: number) => number[]} */
function sampleRows(pairs, worst) {
  const n = pairs.length;
  const picked = new Set(Array.from({ length: Math.min(n, 10) }, (_, k) => Math.round((k * (n - 1)) / Math.max(1, Math.min(n, 10) - 1))));
  if (worst >= 0) picked.add(worst);
  return [...picked].sort((a, b) => a - b);
}

// The cells of a row of the tables of a results file.
/** @type {(pair: Pair) => string[]} */
const pairCells = ({ time, force, own }) => [decimal(time, 2).shown, decimal(force, 2).shown,
  own === undefined ? '—' : decimal(own, 3).shown, own === undefined ? '—' : signed(force - own, 3)];

// The largest and the root-mean-square difference of the forces from the apparatus's own: a sentence, and
// the index of the row farthest off (-1 when none has a force of the apparatus beside it).
/** @type {(pairs: Pair[]) => { sentence: string, worst: number }} */
function differences(pairs) {
  const compared = pairs.map((p, i) => ({ i, d: p.own === undefined ? NaN : p.force - p.own })).filter(({ d }) => Number.isFinite(d));
  const unmatched = pairs.length - compared.length;
  const apart = unmatched > 0 ? ` ${count(unmatched, 'row')} of yours ${unmatched === 1 ? 'is' : 'are'} at a time that the experiment sequence does not give, or after your apparatus's run ended.` : '';
  if (compared.length === 0) return { sentence: `None of your rows has a force of your apparatus beside it.${apart}`, worst: -1 };
  const worst = compared.reduce((a, b) => (Math.abs(b.d) > Math.abs(a.d) ? b : a));
  const rms = Math.sqrt(compared.reduce((sum, { d }) => sum + d * d, 0) / compared.length);
  return {
    sentence: `Your forces lie ${decimal(rms, 3).shown} N from your apparatus's own (root mean square); the largest difference is `
      + `${signed(worst.d, 3)} N, at ${decimal(pairs[worst.i].time, 2).shown} s. The sensor's noise is ${FORCE_NOISE} N a reading and the table rounds to 0.01 N: `
      + `measured on this apparatus with the accelerations as the file lists them, a file of ${count(compared.length, 'row')} strays more than ${decimal(allowedOff(compared.length), 3).shown} N from it once in a million files.${apart}`,
    worst: worst.i,
  };
}

// The most rows the whole table of a results file shows (in a <details>); a longer file shows its sample only.
const WHOLE_TABLE = 2000;

// A springbox results file: its plot beside the apparatus's own force, a sentence on how far apart they lie,
// a sample of its rows and, for a file of up to WHOLE_TABLE rows, all of them.
/**
 * @param {{ name: string, text: string, played: ReplayRow[] | null, n: number }} file n: the file's number on
 *   the sheet, for the ids
 * @returns {string}
 */
export function resultsFigure({ name, text, played, n }) {
  const { rows } = parseResults(text);
  const title = `<h3>${esc(name)}</h3>`;
  if (rows.length === 0) return `${title}\n<p>This file's results table has no rows.</p>`;
  const byTime = new Map((played ?? []).map((r) => [r.time, r.force]));
  /** @type {Pair[]} */
  const pairs = rows.map(([time, force]) => ({ time, force, own: byTime.get(ms(time)) }));
  const forces = rows.map((r) => r[1]);
  const { sentence, worst } = played ? differences(pairs) : { sentence: '', worst: -1 };
  const beside = played
    ? 'beside your apparatus\'s own force without the sensor\'s noise (the orange line), for the experiment sequence that the file lists'
    : 'alone: its experiment sequence is not one that springbox writes, so your apparatus\'s own force could not be worked out';
  const caption = `${esc(name)}: the force your springbox measured (the blue ${rows.length > 400 ? 'line' : 'dots'}) against time, ${beside}; `
    + `${count(rows.length, 'row')} from ${decimal(rows[0][0], 2).shown} s to ${decimal(rows[rows.length - 1][0], 2).shown} s, `
    + `the force from ${decimal(Math.min(...forces), 2).shown} N to ${decimal(Math.max(...forces), 2).shown} N.`;
  const id = `results-${n}-caption`;
  const head = ['Time (s)', 'Your force (N)', ...(played ? ['Your apparatus (N)', 'Difference (N)'] : [])];
  /** @type {(pair: Pair) => string[]} */
  const cells = (pair) => pairCells(pair).slice(0, head.length);
  const sample = sampleRows(pairs, worst);
  const parts = [title, `<figure>\n${forcePlot(pairs, played, id)}\n<figcaption id="${id}">${caption}</figcaption>\n</figure>`];
  if (sentence) parts.push(`<p>${esc(sentence)}</p>`);
  parts.push(tableBox({
    caption: `${sample.length === rows.length ? 'Every row' : `${sample.length} of the ${rows.length} rows`} of ${name}: your force${played ? ', your apparatus\'s without the noise, and the difference' : ''}.`,
    head, rows: sample.map((i) => cells(pairs[i])),
  }, `Rows of ${name}`, 'keep'));
  if (sample.length < rows.length && rows.length <= WHOLE_TABLE) {
    parts.push(`<details>\n<summary>All ${rows.length} rows of ${esc(name)}</summary>\n${tableBox({
      caption: `Every row of ${name}.`, head, rows: pairs.map(cells),
    }, `All rows of ${name}`, 'tall')}\n</details>`);
  }
  return parts.join('\n');
}
