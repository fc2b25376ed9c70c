// A springbox results file drawn on a canvas, as springbox-plot draws it: the file name and the experiment
// sequence at the top, the motor force above, the commanded acceleration below, one time axis, and the
// closing sentence at the bottom when the run ended in a collision.
//
// Drawn by hand on a canvas rather than with a plotting package: it is two line panels with a shared axis,
// a few dozen lines of code, and the page then ships nothing more than the terminal.

import { parseResults } from '../../core/results.js';

// Axis range with some room, as springbox-plot pads it.
function padded(lo, hi, least) {
  if (hi - lo < 1e-9) {
    const pad = Math.max(Math.abs(hi) * 0.1, least);
    return [lo - pad, hi + pad];
  }
  const pad = (hi - lo) * 0.08;
  return [lo - pad, hi + pad];
}

// About n round tick values between lo and hi.
function ticks(lo, hi, n) {
  const raw = (hi - lo) / n;
  const magnitude = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((m) => m * magnitude).find((s) => s >= raw);
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Number(v.toFixed(10)));
  return out;
}

// The heading: the file name, then the experiment sequence (its first 13 lines when it is longer than 14).
// Returns how many lines it took.
function drawHeading(c, name, listing, lineHeight) {
  const top = ['springbox results: ' + name, listing.length ? 'Experiment sequence:' : 'Experiment sequence: (empty)'];
  const shown = listing.length > 14 ? 13 : listing.length;
  top.push(...listing.slice(0, shown));
  if (shown < listing.length) top.push(`    ... and ${listing.length - shown} more lines`);
  c.fillStyle = '#222';
  c.textAlign = 'left';
  c.textBaseline = 'middle';
  top.forEach((line, i) => {
    c.font = i === 0 ? 'bold 13px sans-serif' : '12px monospace';
    c.fillText(line, 80, 14 + i * lineHeight);
  });
  return top.length;
}

// A panel's grid lines with their values, the time grid (its values under the lower panel only), its frame
// and its label. box: the panels' left and right edges and height; xOf, yOf: a time's and a value's place.
function drawAxes(c, box, p, xOf, yOf, timeTicks) {
  const { left, right, panel } = box;
  const [lo, hi] = p.range;
  c.strokeStyle = '#e2e2e2';
  c.lineWidth = 1;
  c.font = '11px sans-serif';
  c.fillStyle = '#333';
  c.textAlign = 'right';
  for (const v of ticks(lo, hi, 6)) {
    c.beginPath(); c.moveTo(left, yOf(v)); c.lineTo(right, yOf(v)); c.stroke();
    c.fillText(String(v), left - 6, yOf(v));
  }
  c.textAlign = 'center';
  for (const t of timeTicks) {
    c.beginPath(); c.moveTo(xOf(t), p.y0); c.lineTo(xOf(t), p.y0 + panel); c.stroke();
    if (p.steps) c.fillText(String(t), xOf(t), p.y0 + panel + 10);
  }
  c.strokeStyle = '#555';
  c.strokeRect(left, p.y0, right - left, panel);
  c.save();
  c.translate(18, p.y0 + panel / 2);
  c.rotate(-Math.PI / 2);
  c.font = '12px sans-serif';
  c.fillText(p.label, 0, 0);
  c.restore();
}

// A panel's curve, clipped to the panel: a line through the rows (in steps where the panel says so), or a dot
// for a single row, and with a collision a dashed red line at the last row's time.
function drawCurve(c, box, p, rows, xOf, yOf, collision) {
  const { left, right, panel } = box;
  c.save();
  c.beginPath();
  c.rect(left, p.y0, right - left, panel);
  c.clip();
  c.strokeStyle = p.colour;
  c.fillStyle = p.colour;
  c.lineWidth = 1.5;
  if (rows.length === 1) {
    c.beginPath(); c.arc(xOf(rows[0][0]), yOf(rows[0][p.column]), 3, 0, 2 * Math.PI); c.fill();
  } else {
    c.beginPath();
    rows.forEach((r, i) => {
      const x = xOf(r[0]);
      const y = yOf(r[p.column]);
      if (i === 0) c.moveTo(x, y);
      else if (p.steps) { c.lineTo(x, yOf(rows[i - 1][p.column])); c.lineTo(x, y); }
      else c.lineTo(x, y);
    });
    c.stroke();
  }
  if (collision) {
    const tLast = rows[rows.length - 1][0];
    c.strokeStyle = '#cc0000';
    c.setLineDash([5, 4]);
    c.beginPath(); c.moveTo(xOf(tLast), p.y0); c.lineTo(xOf(tLast), p.y0 + panel); c.stroke();
  }
  c.restore();
}

export function drawResults(canvas, name, text) {
  const width = 900;
  const height = 640;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  // Drawn at full size, shown narrower where the screen is narrower.
  canvas.style.width = '100%';
  canvas.style.maxWidth = width + 'px';
  canvas.style.height = 'auto';
  const c = canvas.getContext('2d');
  c.setTransform(ratio, 0, 0, ratio, 0, 0);
  c.fillStyle = '#ffffff';
  c.fillRect(0, 0, width, height);

  const { listing, rows, sentence, collision } = parseResults(text);
  const lineHeight = 15;
  const topLines = drawHeading(c, name, listing, lineHeight);

  let caption = '';
  if (collision) caption = sentence;
  else if (sentence === '') caption = 'No closing sentence: the run had not ended when this file was written.';

  const left = 80;
  const right = width - 24;
  const plotTop = 14 + (topLines + 0.5) * lineHeight;
  const plotBottom = height - (caption ? 62 : 44);
  const gap = 18;
  const panel = (plotBottom - plotTop - gap) / 2;

  if (rows.length === 0) {
    c.font = '13px sans-serif';
    c.fillText('The results table has no rows.', left, plotTop + 20);
    return;
  }

  const t0 = rows[0][0];
  const tLast = rows[rows.length - 1][0];
  let tMax = tLast > t0 ? tLast : t0 + 0.1;
  if (collision) tMax += (tMax - t0) * 0.02;
  const xOf = (t) => left + ((t - t0) / (tMax - t0)) * (right - left);
  // Smallest and largest of a column by a loop: spreading a long file's rows into Math.min would pass more
  // arguments than a call may take.
  const extent = (column, lo, hi) => {
    for (const r of rows) {
      if (r[column] < lo) lo = r[column];
      if (r[column] > hi) hi = r[column];
    }
    return [lo, hi];
  };
  const [forceLo, forceHi] = extent(1, Infinity, -Infinity);
  const [accelLo, accelHi] = extent(2, 0, 0);

  const panels = [
    { y0: plotTop, range: padded(forceLo, forceHi, 0.5), column: 1, steps: false,
      colour: '#1f5fa8', label: 'Motor force (N)' },
    { y0: plotTop + panel + gap,
      range: padded(accelLo, accelHi, 1), column: 2, steps: true,
      colour: '#b35c00', label: 'Commanded acceleration (m/s^2)' },
  ];
  const timeTicks = ticks(t0, tMax, 10);
  const box = { left, right, panel };
  for (const p of panels) {
    const [lo, hi] = p.range;
    const yOf = (v) => p.y0 + panel - ((v - lo) / (hi - lo)) * panel;
    drawAxes(c, box, p, xOf, yOf, timeTicks);
    drawCurve(c, box, p, rows, xOf, yOf, collision);
  }
  c.fillStyle = '#333';
  c.font = '12px sans-serif';
  c.textAlign = 'center';
  c.fillText('Time (s)', (left + right) / 2, plotBottom + 26);
  if (caption) {
    c.fillStyle = sentence === '' ? '#555555' : '#cc0000';
    c.fillText(caption, width / 2, height - 14);
  }
}
