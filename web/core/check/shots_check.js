// A beamshot shot checked against a student's apparatus: can the apparatus have sent the electron, aimed as the
// shot says, where the shot says it landed? Also the solver's module made into the landing function it uses.

import facts from '../../kit-facts.json' with { type: 'json' };

/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */

/**
 * Where an electron landed: whether it crossed the screen's plane, and where (m).
 * @typedef {object} Landing
 * @property {boolean} crossed
 * @property {number} x
 * @property {number} y
 */

/**
 * An apparatus's shot: the electron fired at the voltage (V) aimed at (x, y) (m), and where it lands.
 * @typedef {(voltage: number, x: number, y: number) => Landing} Solve
 */

/**
 * A pair of numbers: a point or an offset in the screen's plane (m), or the rounding of each.
 * @typedef {[number, number]} Pair
 */

/**
 * A 2 by 2 matrix, by rows.
 * @typedef {[Pair, Pair]} Matrix
 */

/**
 * What the check of one shot works with.
 * @typedef {object} Aimed
 * @property {number} voltage (V)
 * @property {Pair} rAim the aim's rounding (m)
 * @property {(e: Pair, v?: number) => Landing} land where a start offset e from the aim lands, at voltage v
 * @property {number} reach how far from the aim an allowed start lies at most (m): the limit and the aim's rounding
 * @property {string} about the shot in words, to start a sentence
 */

// beamshot's aiming error (m, standard deviation in x and in y), and how many of them a shot may lie off
// before it counts as not from the apparatus: an honest shot lies farther than 6 in 1.5e-8 cases (the
// offset's length has a Rayleigh distribution, exp(-6²/2)), so a class of thirty with fifty shots each is
// flagged by chance about once in forty thousand classes.
export const AIMING_ERROR = facts.beamshot_aiming_error_m;
export const LIMIT_IN_SIGMAS = 6;
const LIMIT = LIMIT_IN_SIGMAS * AIMING_ERROR;
// Well inside the detector: a millimetre short of its edge (m), beyond a hit's rounding to a tenth of a cm.
const WELL_INSIDE = facts.beamshot_detector_half_width_m - 0.001;

// Half the last digit of a number as the program printed it (its rounding), at least the six significant
// digits of the general format: "1.2" gives 0.05, "2500" gives 0.0125.
/**
 * @param {string} text
 * @returns {number}
 */
function roundingOf(text) {
  const m = /^[+-]?\d*(?:\.(\d+))?$/.exec(text);
  const printed = m && m[1] ? 0.5 * 10 ** -m[1].length : 0;
  return Math.max(printed, 5e-6 * Math.abs(Number(text)));
}

/** @type {(a: readonly number[], b: readonly number[]) => number} */
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

// The shortest offset of the start, e + M r - a, over the hit's rounding r (|r_i| <= rHit_i) and the aim's
// rounding a (|a_i| <= rAim_i): coordinate descent, each step the exact minimum along one coordinate.
/**
 * @param {Pair} e
 * @param {Matrix} M
 * @param {Pair} rHit
 * @param {Pair} rAim
 * @returns {number}
 */
function leastOffset(e, M, rHit, rAim) {
  const r = [0, 0];
  const a = [0, 0];
  const offset = () => [e[0] + M[0][0] * r[0] + M[0][1] * r[1] - a[0], e[1] + M[1][0] * r[0] + M[1][1] * r[1] - a[1]];
  /** @type {(v: number, limit: number) => number} */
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

// Where Newton's method cannot follow a hit (the map folds, or the hit lies beyond where starts near the aim
// land): the starts of an 11 by 11 grid over the square round the aim that holds every start allowed (half
// side reach). Returns the distance from the hit to the nearest landing point when even that is farther than
// the grid's own spacing on the screen (twice, for a cell's diagonal) and the rounding allow (rHit, the
// voltage's share included), so that no allowed start can land there; else null. Starts that do not reach
// the screen leave it undecided.
/**
 * @param {(e: Pair) => Landing} land
 * @param {Pair} hit
 * @param {number} reach
 * @param {Pair} rHit
 * @returns {number | null}
 */
function nearestLanding(land, hit, reach, rHit) {
  const n = 11;
  /** @type {Pair[][]} */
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

// The starts tried round the aim: the aim itself, and sixteen points on each of two circles, of radius reach
// and half of it.
/**
 * @param {number} reach
 * @returns {Pair[]}
 */
function ringOf(reach) {
  /** @type {Pair[]} */
  const ring = [[0, 0]];
  for (let k = 0; k < 16; k++) {
    const angle = (k * Math.PI) / 8;
    ring.push([reach * Math.cos(angle), reach * Math.sin(angle)], [(reach / 2) * Math.cos(angle), (reach / 2) * Math.sin(angle)]);
  }
  return ring;
}

// A shot reported not detected: refused only when every start within the limit, at either end of the
// voltage's rounding too, lands well inside the detector.
/**
 * @param {Shot} shot
 * @param {Aimed} aimed
 * @returns {string | null}
 */
function missVerdict(shot, { voltage, land, reach, about }) {
  /** @type {(p: Landing) => boolean} */
  const inside = (p) => p.crossed && Math.abs(p.x) <= WELL_INSIDE && Math.abs(p.y) <= WELL_INSIDE;
  const rV = roundingOf(shot.voltage);
  if (ringOf(reach).every((e) => inside(land(e))) && inside(land([0, 0], voltage - rV)) && inside(land([0, 0], voltage + rV))) {
    return `${about} is reported not detected, but this apparatus sends every electron so aimed well inside the detector.`;
  }
  return null;
}

// When Newton's method gives up: the grid's verdict (nearestLanding), with the voltage's rounding added to
// the hit's.
/**
 * @param {Shot} shot
 * @param {Aimed} aimed
 * @param {Pair} hit
 * @param {Pair} rHit
 * @returns {string | null}
 */
function gridVerdict(shot, { voltage, land, reach, about }, hit, rHit) {
  const p0 = land([0, 0]);
  const pv = land([0, 0], voltage + roundingOf(shot.voltage));
  /** @type {Pair | null} */
  const widened = p0.crossed && pv.crossed ? [rHit[0] + Math.abs(pv.x - p0.x), rHit[1] + Math.abs(pv.y - p0.y)] : null;
  const nearest = widened && nearestLanding(land, hit, reach, widened);
  if (nearest === null || nearest === undefined) return null;
  return `${about} is reported at (${shot.hitX} cm, ${shot.hitY} cm); this apparatus sends no electron started within `
    + `${(reach * 100).toFixed(2)} cm of the aim nearer to it than ${(nearest * 100).toFixed(1)} cm.`;
}

// A start to go from: the aim itself, or the point of the ring that lands nearest the hit; null when no start
// of the ring reaches the screen.
/**
 * @param {Aimed} aimed
 * @param {Pair} hit
 * @returns {{ e: Pair, p: Landing } | null}
 */
function startNear({ land, reach }, hit) {
  /** @type {Pair} */
  const aim = [0, 0];
  const p = land(aim);
  if (p.crossed) return { e: aim, p };
  /** @type {{ start: Pair, q: Landing } | null} */
  let best = null;
  for (const start of ringOf(reach)) {
    const q = land(start);
    if (q.crossed && (!best || distance([q.x, q.y], hit) < distance([best.q.x, best.q.y], hit))) best = { start, q };
  }
  return best && { e: best.start, p: best.q };
}

// The inverse of the derivatives of the landing point by the start at e (finite differences of step delta
// from p, where e lands); null where a neighbour misses the screen or the map folds.
/**
 * @param {(e: Pair) => Landing} land
 * @param {Pair} e
 * @param {Landing} p
 * @param {number} delta
 * @returns {Matrix | null}
 */
function inverseDerivatives(land, e, p, delta) {
  const px = land([e[0] + delta, e[1]]);
  const py = land([e[0], e[1] + delta]);
  if (!px.crossed || !py.crossed) return null;
  const J = [[(px.x - p.x) / delta, (py.x - p.x) / delta], [(px.y - p.y) / delta, (py.y - p.y) / delta]];
  const det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
  if (!(Math.abs(det) > 0)) return null;
  return [[J[1][1] / det, -J[0][1] / det], [-J[1][0] / det, J[0][0] / det]];
}

// Damped: the step is halved until the landing point comes nearer the hit. Returns the new start, where it
// lands, its distance from the hit and whether the step went well enough to use the derivatives again; null
// when no step comes nearer.
/**
 * @param {(e: Pair) => Landing} land
 * @param {Pair} e
 * @param {Pair} step
 * @param {Pair} hit
 * @param {number} residual
 * @returns {{ e: Pair, p: Landing, residual: number, keep: boolean } | null}
 */
function dampedStep(land, e, step, hit, residual) {
  for (let t = 1; t > 1 / 64; t /= 2) {
    /** @type {Pair} */
    const next = [e[0] + t * step[0], e[1] + t * step[1]];
    const q = land(next);
    const nearer = q.crossed ? distance([q.x, q.y], hit) : Infinity;
    if (nearer < residual) return { e: next, p: q, residual: nearer, keep: nearer < residual / 4 && t === 1 };
  }
  return null;
}

// The hit traced back to the start offset that gives it: Newton's method from start, the derivatives by
// finite differences. Returns that start, where it lands and the inverse derivatives there; null when
// Newton's method gives up.
/**
 * @param {(e: Pair) => Landing} land
 * @param {{ e: Pair, p: Landing }} start
 * @param {Pair} hit
 * @returns {{ e: Pair, p: Landing, M: Matrix } | null}
 */
function traceBack(land, start, hit) {
  let { e, p } = start;
  const delta = AIMING_ERROR / 10;
  /** @type {Matrix | null} the derivatives of the last step, while it went well enough to use them again */
  let kept = null;
  let residual = distance([p.x, p.y], hit);
  for (let iteration = 0; iteration < 20; iteration++) {
    // The derivatives again only when the last step gained little with the old ones (a chord method).
    const computed = kept === null;
    /** @type {Matrix | null} */
    const M = kept ?? inverseDerivatives(land, e, p, delta);
    if (!M) return null;
    const d = [hit[0] - p.x, hit[1] - p.y];
    /** @type {Pair} */
    const step = [M[0][0] * d[0] + M[0][1] * d[1], M[1][0] * d[0] + M[1][1] * d[1]];
    if (Math.hypot(...step) < AIMING_ERROR / 1000) return { e, p, M };
    const taken = dampedStep(land, e, step, hit, residual);
    if (taken) {
      ({ e, p, residual } = taken);
      kept = taken.keep ? M : null;
    } else {
      // No nearer point: at the solver's own resolution the hit is reached already.
      if (residual < AIMING_ERROR / 100) return { e, p, M };
      if (computed) return null;
      kept = null;
    }
  }
  return null;
}

// A shot reported detected: the hit traced back to its start (traceBack), whose offset from the aim, less
// what the printed numbers' rounding allows, must be within the limit; where Newton's method gives up, the
// grid decides (gridVerdict), unless scan is false.
/**
 * @param {Shot} shot
 * @param {Aimed} aimed
 * @param {boolean} scan
 * @returns {string | null}
 */
function hitVerdict(shot, aimed, scan) {
  const { voltage, rAim, land, about } = aimed;
  /** @type {Pair} */
  const hit = [Number(shot.hitX) / 100, Number(shot.hitY) / 100];
  if (!hit.every(Number.isFinite)) return null;
  /** @type {Pair} */
  const rHit = [roundingOf(shot.hitX) / 100, roundingOf(shot.hitY) / 100];
  const start = startNear(aimed, hit);
  if (!start) return `${about} is reported detected at (${shot.hitX} cm, ${shot.hitY} cm), but this apparatus sends no electron so aimed to the screen.`;
  const traced = traceBack(land, start, hit);
  if (!traced) return scan ? gridVerdict(shot, aimed, hit, rHit) : null;
  const { e, p, M } = traced;
  // The voltage's rounding moves the landing point too: as much again of the hit's rounding.
  const pv = land(e, voltage + roundingOf(shot.voltage));
  if (pv.crossed) {
    rHit[0] += Math.abs(pv.x - p.x);
    rHit[1] += Math.abs(pv.y - p.y);
  }
  const off = leastOffset(e, M, rHit, rAim);
  if (off <= LIMIT) return null;
  return `${about} is reported at (${shot.hitX} cm, ${shot.hitY} cm); this apparatus sends it there only with an aiming error of ${(off * 100).toFixed(2)} cm, ${Math.floor(off / AIMING_ERROR)} times the usual ${AIMING_ERROR * 100} cm.`;
}

// Whether one shot can have come from the apparatus that solve(voltage, x, y) (m) fires: null when it can (or
// when the solver cannot tell), else a sentence that says why not. A hit is traced back to the start offset
// that gives it (Newton's method, the derivatives by finite differences), and that offset, less what the
// printed numbers' rounding allows, must be within LIMIT_IN_SIGMAS aiming errors; where Newton's method gives
// up, a grid of starts decides (nearestLanding), unless scan is false (it takes a hundred paths and more). A
// shot reported not detected is refused only when every start within that limit lands well inside the
// detector.
/**
 * @param {Solve} solve
 * @param {Shot} shot
 * @param {{ scan?: boolean }} [options]
 * @returns {string | null}
 */
export function shotVerdict(solve, shot, { scan = true } = {}) {
  const voltage = Number(shot.voltage);
  const aim = [Number(shot.aimX) / 100, Number(shot.aimY) / 100];
  /** @type {Pair} */
  const rAim = [roundingOf(shot.aimX) / 100, roundingOf(shot.aimY) / 100];
  if (![voltage, ...aim].every(Number.isFinite)) return null;
  /** @type {Aimed} */
  const aimed = {
    voltage,
    rAim,
    land: (e, v = voltage) => solve(v, aim[0] + e[0], aim[1] + e[1]),
    reach: LIMIT + Math.hypot(...rAim),
    about: `The shot of ${shot.voltage} V aimed at (${shot.aimX} cm, ${shot.aimY} cm)`,
  };
  if (shot.hitX === '' || shot.hitY === '') return missVerdict(shot, aimed);
  return hitVerdict(shot, aimed, scan);
}

// The landing function of checkClass from the solver's module (web/entries/landing_entry.cpp; factory is
// its labLanding, settings what it takes, such as wasmBinary): one apparatus at a time, as the module holds
// one charge.
/**
 * @param {(settings: object) => Promise<any>} factory
 * @param {object} [settings]
 * @returns {Promise<(apparatus: Apparatus) => Solve>}
 */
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
