// The class at a glance (web/core/check/overview.js, overview_plot.js): the counts, shares, quartiles, farthest
// students and flag counts of a class made by hand, against hand calculation; the plot's scale, band and dots;
// and the overview as an HTML file: self-contained, every text escaped, each plot named and given its table.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  answerText, classOverview, errorRows, errorText, overviewHtml, quantityPlot, quantitySentences,
} from '../../core/check/overview.js';
import { halfRange, niceCeil, stripPlot } from '../../core/check/overview_plot.js';
import { DEFAULT_TOLERANCES } from '../../core/check/grading.js';

// A graded answer as grading.js writes one; the errors are given, not computed, so that they are the hand's.
const graded = (answer, truth, error, relativeError, within) => ({ answer, truth, error, relativeError, within });
const none = (truth) => graded(null, truth, null, null, false);

// A class of five at level 1 (default tolerances: x and y 0.1 cm, total mass 0.5 %). Cy handed in nothing.
const EVIL = '<img src=x onerror="alert(1)"> & \'Di\'';
const ROWS = [
  { student: 'Anna', flags: [], answers: { charge_x_cm: graded(1.05, 1, 0.05, 0.05, true), charge_y_cm: graded(-2, -2, 0, 0, true), total_mass_kg: graded(1.509, 1.5, 0.009, 0.006, false) } },
  { student: 'Bo', flags: ['data-not-from-apparatus', 'too-little-data'], answers: { charge_x_cm: graded(1.3, 1, 0.3, 0.3, false), charge_y_cm: none(-2), total_mass_kg: graded(1.5, 1.5, 0, 0, true) } },
  { student: 'Cy', flags: ['no-hand-in'], answers: { charge_x_cm: none(1), charge_y_cm: none(-2), total_mass_kg: none(1.5) } },
  { student: EVIL, flags: ['same-data-as:Ed', 'other-student-file'], answers: { charge_x_cm: graded(0.8, 1, -0.2, -0.2, false), charge_y_cm: graded(-2.05, -2, -0.05, -0.025, true), total_mass_kg: graded(1.47, 1.5, -0.03, -0.02, false) } },
  { student: 'Ed', flags: [`same-data-as:${EVIL}`], answers: { charge_x_cm: graded(1, 1, 0, 0, true), charge_y_cm: graded(-1.5, -2, 0.5, 0.25, false), total_mass_kg: graded(1.65, 1.5, 0.15, 0.1, false) } },
].map((row) => ({ ...row, notes: [], score: 0 }));
const RESULT = { level: 1, rows: ROWS, problems: [], warning: null };

const close = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-12, `${what}: ${actual}, not ${expected}`);

test('each quantity: answered, within among those who handed in, quartiles (QUARTILE.INC) and the three farthest', () => {
  const overview = classOverview(RESULT);
  assert.equal(overview.students, 5);
  assert.equal(overview.handedIn, 4);
  assert.deepEqual(overview.quantities.map((q) => q.id), ['charge_x_cm', 'charge_y_cm', 'total_mass_kg']);
  // By hand. x, in cm: errors 0.05, 0.3, -0.2, 0 sorted -0.2, 0, 0.05, 0.3: median at 1.5 (0 + 0.5 · 0.05),
  // q1 at 0.75 (-0.2 + 0.75 · 0.2), q3 at 2.25 (0.05 + 0.25 · 0.25). y, in cm: 0, -0.05, 0.5: median 0, q1 at 0.5,
  // q3 at 1.5. Total mass, relative: 0.006, 0, -0.02, 0.1: median 0.003, q1 -0.02 + 0.75 · 0.02, q3 0.006 + 0.25 · 0.094.
  const expected = [
    { relative: false, band: 0.1, answered: 4, within: 2, share: 0.5, spread: [-0.2, -0.05, 0.025, 0.1125, 0.3], farthest: [['Bo', 0.3], [EVIL, -0.2], ['Anna', 0.05]] },
    { relative: false, band: 0.1, answered: 3, within: 2, share: 0.5, spread: [-0.05, -0.025, 0, 0.25, 0.5], farthest: [['Ed', 0.5], [EVIL, -0.05], ['Anna', 0]] },
    { relative: true, band: 0.005, answered: 4, within: 1, share: 0.25, spread: [-0.02, -0.005, 0.003, 0.0295, 0.1], farthest: [['Ed', 0.1], [EVIL, -0.02], ['Anna', 0.006]] },
  ];
  for (const [i, q] of overview.quantities.entries()) {
    const e = expected[i];
    assert.deepEqual([q.relative, q.band, q.answered, q.within, q.share], [e.relative, e.band, e.answered, e.within, e.share], q.id);
    const { min, q1, median, q3, max } = q.spread;
    [min, q1, median, q3, max].forEach((value, k) => close(value, e.spread[k], `${q.id} spread ${k}`));
    assert.deepEqual(q.farthest.map((f) => [f.student, f.error]), e.farthest, `${q.id} farthest`);
  }
});

test('the flags counted per student, same-data-as:NAME as same-data-as, every known flag listed', () => {
  const counts = Object.fromEntries(classOverview(RESULT).flags.map((f) => [f.flag, f.students]));
  assert.deepEqual(counts, {
    'no-hand-in': 1, 'other-student-file': 1, 'data-not-from-apparatus': 1, 'two-hand-ins': 0, 'too-little-data': 1, 'same-data-as': 2,
    'uncertainty-too-small': 0,
  });
  // A flag the gradebook does not list is counted after the others; one flag twice in a row counts once.
  const rows = [{ ...ROWS[0], flags: ['made-up-flag', 'same-data-as:A', 'same-data-as:B'] }];
  const more = classOverview({ level: 1, rows }).flags;
  assert.deepEqual(more.slice(-2).map((f) => [f.flag, f.students]), [['uncertainty-too-small', 0], ['made-up-flag', 1]]);
  assert.equal(more.find((f) => f.flag === 'same-data-as').students, 1);
});

test('ties among the farthest keep roster order; a class without a hand-in has no share', () => {
  const rows = ['P', 'Q', 'R', 'S'].map((student, i) => ({
    student, flags: [], notes: [], score: 0,
    answers: { charge_x_cm: graded(1, 1, [0.1, -0.2, 0.2, -0.1][i], null, false), charge_y_cm: none(1), total_mass_kg: none(1) },
  }));
  assert.deepEqual(classOverview({ level: 1, rows }).quantities[0].farthest.map((f) => f.student), ['Q', 'R', 'P']);
  const nobody = classOverview({ level: 1, rows: [{ ...ROWS[2] }] });
  assert.equal(nobody.quantities[0].share, null);
  assert.equal(nobody.quantities[0].spread, null);
  assert.equal(quantityPlot(nobody.quantities[0]), null);
  assert.match(quantitySentences(nobody.quantities[0], nobody).join(' '), /nobody, as no student handed in a zip/);
});

test('a tolerance of the other kind than the errors\' scale gives no band, and the sentences say so', () => {
  const overview = classOverview(RESULT, { ...DEFAULT_TOLERANCES, charge_x_cm: '5%', total_mass_kg: '0.01' });
  const [x, , mass] = overview.quantities;
  assert.deepEqual([x.band, x.tolerance, mass.band, mass.tolerance], [null, '±5%', null, '±0.01 kg']);
  assert.match(quantitySentences(mass, overview).at(-1), /^The tolerance, ±0\.01 kg, is not one width on the scale of the relative errors/);
  assert.equal(quantityPlot(mass).shapes.filter((s) => s.tag === 'rect').length, 0);
});

test('errors, answers and sentences as a person reads them', () => {
  const [x, , mass] = classOverview(RESULT).quantities;
  const cases = [[0.3, x, '+0.30\u00a0cm'], [-0.05, x, '\u22120.05\u00a0cm'], [0, x, '0.00\u00a0cm'], [0.0004, x, '0.00\u00a0cm'], [12.345, x, '+12.3\u00a0cm'],
    [0.006, mass, '+0.60\u00a0%'], [-0.02, mass, '\u22122.0\u00a0%'], [0.25, mass, '+25\u00a0%'], [0.00001, mass, '0.00\u00a0%']];
  for (const [value, q, text] of cases) assert.equal(errorText(value, q), text, String(value));
  assert.equal(answerText({ answer: -6.634e-11, uncertainty: 5e-12 }, { unit: 'C' }), '\u22126.63 × 10⁻¹¹ ± 5.00 × 10⁻¹²\u00a0C');
  assert.equal(answerText({ answer: 1.509, uncertainty: null }, mass), '1.509\u00a0kg');
  const overview = classOverview(RESULT);
  assert.deepEqual(quantitySentences(x, overview), [
    'Answered by 4 of 5 students.',
    'Within tolerance (±0.1 cm): 2 of the 4 students who handed in a zip (50 %).',
    'The errors in cm, answer − true value: median +0.03\u00a0cm; interquartile range 0.16\u00a0cm (from \u22120.05\u00a0cm to +0.11\u00a0cm); extremes \u22120.20\u00a0cm and +0.30\u00a0cm.',
  ]);
  assert.deepEqual(errorRows(x).map((r) => r[0]), [EVIL, 'Ed', 'Anna', 'Bo']);
});

test('the plot: a round half-range holding every error and the band, the band shaded, a dot per answer by its verdict', () => {
  assert.deepEqual([0.125, 0.3, 1, 0.026, 7, 0.0011].map(niceCeil), [0.2, 0.5, 1, 0.05, 10, 0.002]);
  assert.equal(halfRange([0.05, -0.08], 0.1, 1), 0.2); // the band's 1.25 × 0.1 is the largest
  assert.equal(halfRange([0, 0], null, 0.1), 0.1);
  const plot = stripPlot({ errors: [{ error: 0.1, within: true }, { error: 0.1, within: true }, { error: -0.5, within: false }], band: 0.1, range: 0.5 }, String);
  const [band] = plot.shapes.filter((s) => s.tag === 'rect');
  // x(v) = 240 + v / 0.5 · 228: the band from 194.4 to 285.6.
  assert.deepEqual([band.attrs.x, band.attrs.width], [194.4, 91.2]);
  const dots = plot.shapes.filter((s) => s.tag === 'circle');
  assert.deepEqual(dots.map((d) => [d.attrs.cx, d.attrs.fill]), [[12, 'none'], [285.6, 'currentColor'], [285.6, 'currentColor']]);
  assert.notEqual(dots[1].attrs.cy, dots[2].attrs.cy, 'two equal errors stacked');
  // Tick labels: 0 and the ends; the band's edges (45.6 px from 0) would crowd 0's label and are left out.
  assert.deepEqual(plot.shapes.filter((s) => s.tag === 'text').map((t) => t.text), ['0', '-0.5', '0.5']);
});

test('the overview file: self-contained, every text escaped, a named plot with its table per quantity', () => {
  const html = overviewHtml(RESULT);
  assert.match(html, /^<!DOCTYPE html>\n<html lang="en">/);
  assert.ok(html.includes('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; style-src \'unsafe-inline\'; img-src data:">'));
  assert.doesNotMatch(html, /<script|<img|onerror="|javascript:/i);
  assert.ok(html.includes('&#60;img src=x onerror=&#34;alert(1)&#34;&#62; &#38; &#39;Di&#39;'), 'the name escaped');
  const figures = html.split('<figure>').slice(1);
  assert.equal(figures.length, 3);
  for (const [i, figure] of figures.entries()) {
    assert.match(figure, /^\n<svg [^>]*role="img" aria-label="[^"]+"/);
    assert.match(figure, /<figcaption>/);
    const rows = figure.slice(0, figure.indexOf('</figure>')).match(/<tr><th scope="row">/g);
    assert.equal(rows.length, [4, 3, 4][i], `the table of plot ${i + 1} has a row per answer`);
  }
  assert.match(html, /<tr><th scope="row">same-data-as<\/th><td>2<\/td>/);
  assert.equal(overviewHtml(RESULT), html, 'the same result gives the same bytes');
});
