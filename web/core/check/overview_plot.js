// The plot of a quantity's errors in the class overview: a dot strip, one dot per answer along a line of
// errors, dots that would overlap stacked, the tolerance band shaded and edged, 0 marked. Given as plain shapes
// (tag, attributes, text) so that the page draws them with the DOM and the overview file writes them as text,
// the very same plot. No DOM.

/**
 * One SVG element: its tag, its attributes and, for text, its text.
 * @typedef {{ tag: 'rect' | 'line' | 'circle' | 'text', attrs: Record<string, string | number>, text?: string }} Shape
 */

/**
 * A plot: its size in CSS pixels and its shapes, back to front.
 * @typedef {{ width: number, height: number, shapes: Shape[] }} Plot
 */

const WIDTH = 480;
const EDGE = 12; // room at either end, so that a dot at an end stays whole
const DOT = 4; // a dot's radius
const STEP = 9; // a stacked dot's height, and the least distance between two dots side by side
const LABEL_ROOM = 48; // the least distance between two tick labels' middles

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least the value (the value > 0).
/** @type {(value: number) => number} */
export function niceCeil(value) {
  const power = 10 ** Math.floor(Math.log10(value));
  const step = [1, 2, 2.5, 5, 10].find((s) => s * power >= value * (1 - 1e-12)) ?? 10;
  return Number((step * power).toPrecision(12));
}

// The half-width of the strip's line of errors: a round number that holds every error and leaves room on
// either side of the tolerance band. fallback: the half-width when every error is 0 and there is no band.
/**
 * @param {number[]} errors
 * @param {number | null} band
 * @param {number} fallback
 * @returns {number}
 */
export function halfRange(errors, band, fallback) {
  const largest = Math.max(0, ...errors.map(Math.abs), band ? band * 1.25 : 0);
  return largest > 0 ? niceCeil(largest) : fallback;
}

/**
 * @param {{ errors: { error: number, within: boolean }[], band: number | null, range: number }} strip the errors
 *   (each with whether it is within tolerance), the tolerance's half-width on the same scale (null: none to
 *   draw) and the line's half-width
 * @param {(value: number) => string} label a tick's text
 * @returns {Plot}
 */
export function stripPlot({ errors, band, range }, label) {
  const half = WIDTH / 2 - EDGE;
  const x = (/** @type {number} */ value) => Number((WIDTH / 2 + (value / range) * half).toFixed(1));
  // A dot that would overlap one already placed goes on top of it: each at the lowest level where no dot lies
  // within a dot's width, taken from the most negative error to the most positive.
  /** @type {number[][]} */
  const levels = [];
  const places = [...errors].sort((a, b) => a.error - b.error).map(({ error, within }) => {
    const cx = x(error);
    let level = levels.findIndex((placed) => placed.every((other) => Math.abs(other - cx) >= STEP));
    if (level < 0) level = levels.push([]) - 1;
    levels[level].push(cx);
    return { cx, level, within };
  });
  const top = 8;
  const base = top + STEP * Math.max(1, levels.length);
  const axis = base + 4;
  /** @type {Shape[]} */
  const shapes = [];
  const ink = { stroke: 'currentColor' };
  if (band) {
    shapes.push({ tag: 'rect', attrs: { x: x(-band), y: top - 4, width: Number((x(band) - x(-band)).toFixed(1)), height: axis - top + 4, fill: 'currentColor', 'fill-opacity': 0.12 } });
    for (const edge of [-band, band]) {
      shapes.push({ tag: 'line', attrs: { x1: x(edge), y1: top - 4, x2: x(edge), y2: axis, ...ink, 'stroke-dasharray': '4 3' } });
    }
  }
  shapes.push({ tag: 'line', attrs: { x1: x(0), y1: top - 4, x2: x(0), y2: axis + 4, ...ink } });
  shapes.push({ tag: 'line', attrs: { x1: EDGE, y1: axis, x2: WIDTH - EDGE, y2: axis, ...ink } });
  for (const { cx, level, within } of places) {
    const cy = base - DOT - level * STEP;
    // Within tolerance a filled dot, off it an open ring: told apart by shape, not by colour alone.
    shapes.push({ tag: 'circle', attrs: within ? { cx, cy, r: DOT, fill: 'currentColor' } : { cx, cy, r: DOT - 0.75, fill: 'none', ...ink, 'stroke-width': 1.5 } });
  }
  shapes.push(...tickLabels([0, -range, range, ...(band ? [-band, band] : [])], x, axis + 18, label));
  return { width: WIDTH, height: axis + 24, shapes };
}

// The ticks' labels under the line, in the order of their importance, each left out where it would crowd
// one already placed; the ends' labels lean inwards.
/**
 * @param {number[]} values
 * @param {(value: number) => number} x
 * @param {number} y
 * @param {(value: number) => string} label
 * @returns {Shape[]}
 */
function tickLabels(values, x, y, label) {
  /** @type {number[]} */
  const placed = [];
  /** @type {Shape[]} */
  const shapes = [];
  for (const value of values) {
    const at = x(value);
    if (placed.some((p) => Math.abs(p - at) < LABEL_ROOM)) continue;
    placed.push(at);
    const anchor = at <= EDGE + 1 ? 'start' : at >= WIDTH - EDGE - 1 ? 'end' : 'middle';
    shapes.push({ tag: 'text', attrs: { x: at, y, 'text-anchor': anchor, 'font-size': 12, fill: 'currentColor' }, text: label(value) });
  }
  return shapes;
}
