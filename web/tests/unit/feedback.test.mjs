// A student's feedback sheet (web/core/check/feedback.js): rows built by hand give the sheet's tables with the
// numbers worked out by hand, every text escaped, no other student's name, the apparatus's own forces from
// the plays given; and playsOf with the check's replay (replay.js of the web build) plays an honest file's
// own sequence.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { STUDENT_SENTENCES, feedbackSheet, feedbackSheets, playsOf } from '../../core/check/feedback.js';
import { FLAG_SENTENCES } from '../../core/check/gradebook.js';
import { grade } from '../../core/check/grading.js';
import { allowedOff } from '../../core/check/results_check.js';
import { parseResults } from '../../core/results.js';
import { HONEST_RUNS, RUN_APPARATUS } from '../make_honest_runs.mjs';

import { needsReplay, replay } from '../checkers.mjs';

const here = (path) => new URL(path, import.meta.url).pathname;

// An apparatus of round numbers: the charge at (5.43, -2.00) cm, 12.5 cm in front of the screen, -6.63e-11 C;
// the box 0.8 kg and the masses 0.2 and 0.3 kg (1.3 kg in all).
const APPARATUS = {
  charge_x_m: 0.0543, charge_y_m: -0.02, charge_z_m: -0.125, charge_C: -6.63e-11,
  box_kg: 0.8, upper_mass_kg: 0.2, lower_mass_kg: 0.3,
  upper_spring_k_constant_N_per_m: 40, upper_spring_k_linear_N_per_m2: 20,
  lower_spring_k_constant_N_per_m: 20, lower_spring_k_linear_N_per_m2: 15,
};
const TOLERANCES = { charge_x_cm: '0.1', charge_y_cm: '0.1', total_mass_kg: '0.5%' };
const HOSTILE = '<script>alert("x")</script> & \'Eve\'';

const encoded = (text) => new TextEncoder().encode(text);
const row = (fields) => ({
  student: 'Anna Virtanen', flags: [], notes: [], fileName: 'Anna-Virtanen.html', apparatus: APPARATUS,
  handIn: { shots: [], files: [] },
  ...grade(APPARATUS, 1, new Map([['charge_x_cm', { answer: 5.63 }], ['total_mass_kg', { answer: 1.365 }]]), TOLERANCES),
  ...fields,
});

// The text of an HTML piece as a person sees it: the words for a screen reader left out, the tags dropped,
// the entities read.
const seen = (html) => html.replace(/\u00a0/g, ' ').replace(/<span class="visually-hidden">[^<]*<\/span>/g, '').replace(/<[^>]+>/g, '')
  .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, '\'').replace(/&amp;/g, '&');

// The cells of the table row headed by the text given (its heading first), as seen.
function rowCells(html, heading) {
  const line = html.split('\n').find((l) => l.startsWith('<tr>') && seen(l.match(/<th scope="row">(.*?)<\/th>/)?.[1] ?? '') === heading);
  assert.ok(line, `a row headed "${heading}"`);
  return [...line.matchAll(/<t[hd][^>]*>(.*?)<\/t[hd]>/g)].map((m) => seen(m[1]));
}

// A results file as springbox writes it, with the rows given ([time s, force N]) at rest.
const resultsText = (rows) => ['Varno 2020 - Experiment 2', '', 'Experiment sequence:',
  '  Change sampling time to every 0.10 seconds.', '  Accelerate the box with a = +0.00 m/s^2 for 0.20 seconds.', '',
  '| Time (s) | Force (N) | Accel (m/s^2) |',
  ...rows.map(([t, f]) => `| ${t.toFixed(2).padStart(8)} | ${f.toFixed(2).padStart(9)} |         +0.00 |`),
  'Experiment ended successfully.', ''].join('\n');

test('the answers against the true values: errors, tolerances and verdicts as worked out by hand', () => {
  const html = feedbackSheet(row({}), { level: 1, tolerances: TOLERANCES });
  // x: 5.63 against 5.43 cm is 0.2 cm off, beyond 0.1 cm; y: no answer; the total mass 1.365 against
  // 0.8 + 0.2 + 0.3 = 1.3 kg is 0.065 kg, 5.0 % off, beyond 0.5 %.
  assert.deepEqual(rowCells(html, 'x of the charge (cm)'), ['x of the charge (cm)', '5.63 cm', '5.43 cm', '+0.2 cm', '± 0.1 cm', 'no']);
  assert.deepEqual(rowCells(html, 'y of the charge (cm)'), ['y of the charge (cm)', 'no answer', '−2 cm', '—', '± 0.1 cm', '—']);
  assert.deepEqual(rowCells(html, 'Total mass (box and both masses) (kg)'),
    ['Total mass (box and both masses) (kg)', '1.365 kg', '1.3 kg', '+0.065 kg (+5.0 %)', '± 0.5 %', 'no']);
  assert.doesNotMatch(html, /Distance of the charge|Charge \(C\)/, 'level 1 asks for neither');
  assert.match(seen(html), /Score: 0 %/);
  // Level 3 with the charge: -7.00e-11 against -6.63e-11 C is -3.70e-12 C, 5.6 % off (within the default 25 %).
  const level3 = row(grade(APPARATUS, 3, new Map([['charge_C', { answer: -7e-11 }]]), {}));
  assert.deepEqual(rowCells(feedbackSheet(level3, { level: 3 }), 'Charge (C)'),
    ['Charge (C)', '−7.00 × 10⁻¹¹ C', '−6.63 × 10⁻¹¹ C', '−3.70 × 10⁻¹² C (−5.6 %)', '± 25 %', 'yes']);
});

test('a stated uncertainty and a credit get their columns where the grading gives them', () => {
  const graded = row({});
  const answers = Object.fromEntries(Object.entries(graded.answers).map(([id, a]) => [id, { ...a, uncertainty: null, withinUncertainty: null, credit: 0 }]));
  answers.charge_x_cm = { ...answers.charge_x_cm, uncertainty: 0.05, withinUncertainty: false, credit: 0.5 };
  const html = feedbackSheet({ ...graded, answers }, { level: 1, tolerances: TOLERANCES });
  assert.deepEqual(rowCells(html, 'x of the charge (cm)'), ['x of the charge (cm)', '5.63 ± 0.05 cm', '5.43 cm', '+0.2 cm', '± 0.1 cm', 'no', 'no', '50 %']);
  assert.deepEqual(rowCells(html, 'y of the charge (cm)').slice(-2), ['—', '0 %']);
  assert.deepEqual(rowCells(html, 'Total mass (box and both masses) (kg)').slice(-2), ['none stated', '0 %']);
  assert.match(html, /<th scope="col">True value within your ±<\/th><th scope="col">Credit<\/th>/);
  assert.doesNotMatch(feedbackSheet(graded, { level: 1, tolerances: TOLERANCES }), /within your ±|Credit/);
});

test('every text escaped: a hostile name, shot and file name stay text, and the sheet has no script', () => {
  const shots = [{ voltage: '300.0', aimX: '<img src=x onerror=alert(1)>', aimY: '1.0', hitX: '2.0', hitY: '"><b>' }];
  const html = feedbackSheet(row({ student: HOSTILE, handIn: { shots, files: [{ name: '<i>run</i>.txt', bytes: encoded(resultsText([[0, 11.8]])), time: null, interrupted: false }] } }), { level: 1 });
  assert.doesNotMatch(html, /<script|<img|<b>|<i>|onerror=alert\(1\)>/);
  assert.match(html, /<title>Feedback for &lt;script&gt;alert\(&quot;x&quot;\)&lt;\/script&gt; &amp; &#39;Eve&#39;: bench experiments, level 1<\/title>/);
  assert.match(html, /<h1>Feedback for &lt;script&gt;alert\(&quot;x&quot;\)&lt;\/script&gt; &amp; &#39;Eve&#39;<\/h1>/);
  assert.deepEqual(rowCells(html, '1').slice(2, 4), ['(<img src=x onerror=alert(1)>, 1.0)', '(2.0, "><b>)']);
  assert.match(html, /<h3>&lt;i&gt;run&lt;\/i&gt;\.txt<\/h3>/);
  assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:">/);
  assert.match(html, /^<!DOCTYPE html>\n<html lang="en">/);
});

test('no other student on the sheet: the flags in the student\'s words, the teacher\'s notes left out', () => {
  const flagged = row({
    flags: ['other-student-file', 'data-not-from-apparatus', 'same-data-as:Zed Quill', 'mystery:Zed Quill'],
    notes: ['The zip was saved from Zed Quill\'s lab file.', 'Shot 3 is reported at (1.0, 2.0) cm; Zed Quill …'],
  });
  const html = feedbackSheet(flagged, { level: 1 });
  assert.doesNotMatch(html, /Zed|Quill|Shot 3 is reported/);
  assert.match(html, /Your hand-in holds mostly the same data as another student&#39;s\./);
  assert.match(html, /<li>Some of your data could not have come from your apparatus: /);
  assert.match(html, /The check noted &quot;mystery&quot; about your hand-in/);
  // Every flag of the gradebook has a sentence for the student.
  for (const name of Object.keys(FLAG_SENTENCES)) assert.ok(STUDENT_SENTENCES[name], name);
  assert.match(feedbackSheet(row({}), { level: 1 }), /The check found nothing to note/);
});

test('the shots as the table shows them: bend and distance from the charge as worked out by hand', () => {
  // Aimed at (1.0, 2.0), hit at (4.0, 6.0): bent 5 cm; the charge at (5.43, -2.00) lies sqrt(4.43² + 4²)
  // = 5.97 cm from the aim. A miss has no bend.
  const shots = [{ voltage: '300.0', aimX: '1.0', aimY: '2.0', hitX: '4.0', hitY: '6.0' },
    { voltage: '2000', aimX: '-3', aimY: '-2', hitX: '', hitY: '' }];
  const html = feedbackSheet(row({ handIn: { shots, files: [] } }), { level: 1 });
  assert.deepEqual(rowCells(html, '1'), ['1', '300.0', '(1.0, 2.0)', '(4.0, 6.0)', '5.00', '5.97']);
  assert.deepEqual(rowCells(html, '2'), ['2', '2000', '(−3, −2)', 'not detected', '—', '8.43']);
  const caption = seen(html.match(/<figcaption id="detector-caption">(.*?)<\/figcaption>/s)[1]);
  assert.match(caption, /with your 2 shots: .* 1 shot was not detected .* at x = 5\.43 cm, y = −2\.00 cm, 12\.50 cm in front of the screen, and its charge is −6\.63 × 10⁻¹¹ C\./);
  // The figure is named by its caption; the aim, the hit and the line between are drawn.
  assert.match(html, /<svg [^>]*role="img" aria-labelledby="detector-caption"/);
  assert.equal((html.match(/<circle /g) ?? []).length, 2 + 2, 'the aim and hit of the shot, and two in the key');
});

test('a results file beside the apparatus\'s own forces from the plays given, differences as worked out by hand', () => {
  const text = resultsText([[0, 11.81], [0.1, 11.85], [0.2, 11.79]]);
  const played = [{ time: 0, force: 11.8, acceleration: 0 }, { time: 100, force: 11.82, acceleration: 0 }, { time: 200, force: 11.8, acceleration: 0 }];
  const handIn = { shots: [], files: [{ name: 'run.txt', bytes: encoded(text), time: null, interrupted: false }] };
  const html = feedbackSheet(row({ handIn }), { level: 1, plays: new Map([['run.txt', played]]) });
  // Differences +0.010, +0.030, -0.010 N: root mean square sqrt((1 + 9 + 1) / 3) / 100 = 0.019 N.
  assert.deepEqual(rowCells(html, '0.10'), ['0.10', '11.85', '11.820', '+0.030']);
  assert.deepEqual(rowCells(html, '0.20'), ['0.20', '11.79', '11.800', '−0.010']);
  assert.match(html, /Your forces lie 0\.019 N from your apparatus&#39;s own \(root mean square\); the largest difference is \+0\.030 N, at 0\.10 s\./);
  assert.match(html, new RegExp(`a file of 3 rows strays more than ${allowedOff(3).toFixed(3)} N`));
  assert.match(html, /stroke="#e07b00"/, 'the apparatus\'s line drawn');
  assert.match(html, /<svg [^>]*role="img" aria-labelledby="results-1-caption"[\s\S]*<figcaption id="results-1-caption">run\.txt: the force your springbox measured/);
  // Without the plays, the file alone, and the sheet says why.
  const alone = feedbackSheet(row({ handIn }), { level: 1 });
  assert.deepEqual(rowCells(alone, '0.10'), ['0.10', '11.85']);
  assert.doesNotMatch(alone, /stroke="#e07b00"|Your apparatus \(N\)/);
  assert.match(alone, /your apparatus's own force could not be worked out/);
});

test('headings in order, every scrolling table reachable and named', () => {
  const shots = [{ voltage: '300.0', aimX: '1.0', aimY: '2.0', hitX: '4.0', hitY: '6.0' }];
  const handIn = { shots, files: [{ name: 'run.txt', bytes: encoded(resultsText([[0, 11.81]])), time: null, interrupted: false }] };
  const html = feedbackSheet(row({ handIn }), { level: 1 });
  const levels = [...html.matchAll(/<h(\d)>/g)].map((m) => Number(m[1]));
  assert.deepEqual(levels, [1, 2, 2, 2, 2, 3]);
  const boxes = [...html.matchAll(/<div class="box[^"]*"([^>]*)>/g)];
  assert.equal(boxes.length, 3);
  for (const [, attributes] of boxes) assert.match(attributes, /^ role="region" tabindex="0" aria-label="[^"]+"$/);
  for (const [, id] of html.matchAll(/aria-labelledby="([^"]+)"/g)) assert.match(html, new RegExp(`id="${id}"`));
});

test('playsOf: an honest file\'s own sequence played on its apparatus, its rows within the noise; a file springbox cannot have written left out', needsReplay, () => {
  const text = readFileSync(here('fixtures/honest_run_guide.txt'), 'utf8');
  const apparatus = RUN_APPARATUS[HONEST_RUNS.find((run) => run.name === 'guide').apparatus];
  const files = [{ name: 'guide.txt', bytes: encoded(text), time: null, interrupted: false },
    { name: 'odd.txt', bytes: encoded(text.replace('Accelerate the box', 'Shake the box')), time: null, interrupted: false },
    { name: 'guide.csv', bytes: encoded('time_s,force_N\n'), time: null, interrupted: false }];
  const plays = playsOf({ student: 'Ada', flags: [], notes: [], answers: {}, score: 0, apparatus, handIn: { shots: [], files } }, replay);
  assert.deepEqual([...plays.keys()], ['guide.txt']);
  const { rows } = parseResults(text);
  const played = plays.get('guide.txt');
  assert.equal(played.length, rows.length);
  const bound = allowedOff(rows.length);
  rows.forEach(([time, force], i) => {
    assert.equal(played[i].time, Math.round(time * 100) * 10);
    assert.ok(Math.abs(played[i].force - force) <= bound, `row ${i + 1}: ${force} against ${played[i].force}`);
  });
  // The class's sheets: one per row, named as the lab file, the apparatus's forces in the table.
  const [sheet] = feedbackSheets({ level: 1, rows: [{ ...row({ apparatus }), handIn: { shots: [], files: files.slice(0, 1) } }] }, undefined, replay);
  assert.equal(sheet.name, 'Anna-Virtanen.html');
  assert.deepEqual(rowCells(sheet.html, '0.00').slice(0, 3), ['0.00', '20.12', played[0].force.toFixed(3)]);
});
