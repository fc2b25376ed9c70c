// Browser tests of the data heard: a results file's sound rendered offline and its pitch measured against the
// force, the walk through its rows by keys, and the detector's cursor walked by keys; in each, a scripted
// listener finds from the words said alone what a student looks for (the force at rest and after a jump,
// the period after a jolt, the quadrant of the hidden charge).
//
//   node hearing_test.mjs --build DIR --case NAME [--engine chromium|firefox] [--mode file] [--shots DIR]
//
// Cases: rows_heard, detector_walked, help_held (springbox's help waits for the focus to come to its terminal
// when its tab is chosen with the arrow keys).
import { join } from 'node:path';
import {
  ENGINES, HELP_END, NAME_PROMPT_END, ROW, VOLTAGE, check, equal, nearestPoint, openPage, parseOptions, runCase, settled, type,
  waitForPrompt,
} from './lab.mjs';

const options = parseOptions();

async function shoot(page, name) {
  if (!options.shots) return;
  await settled(page);
  await page.screenshot({ path: join(options.shots, `hearing-${name}.png`) });
}

// The rows of a results file, read here from its text: [time, force, acceleration].
const rowsOf = (text) => text.split('\n').map((l) => ROW.exec(l)).filter(Boolean).map((m) => [Number(m[1]), Number(m[2]), Number(m[3])]);

// A number as said: a real minus sign, read back.
const said = (text) => Number(text.replace('\u2212', '-'));
// A walk's stop in words, read back: { time, force, acceleration, change }.
const STOP = /^(\S+) seconds, (\S+) newtons, (\S+) metres per second squared(, acceleration changes)?(, first row)?(, last row)?\.$/;
function heard(text) {
  const m = STOP.exec(text);
  check(m, `a stop said as time, force and acceleration: ${text}`);
  return { time: said(m[1]), force: said(m[2]), acceleration: said(m[3]), change: Boolean(m[4]) };
}

// In the page: the walk's value text after a key.
async function press(page, key) {
  await page.keyboard.press(key);
  return page.$eval('#springbox-walk', (e) => e.getAttribute('aria-valuetext'));
}

// 0.3 s at rest, a jolt (0.1 s at +5 m/s², 0.1 s at -5, the box at rest again), then 1.5 s with the
// masses swinging: a 2 s run.
const SEQUENCE = '0.3 0 0.1 5 0.1 -5 1.5 0';

async function rowsHeard(browser, url) {
  const page = await openPage(browser, url, '#springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  await type(page, 'springbox', `${SEQUENCE} begin\r`);
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  await type(page, 'springbox', 'ear\r');
  await waitForPrompt(page, 'springbox', HELP_END);
  await page.waitForFunction(() => window.lab.springbox.plotted() === '/ear.txt' && document.getElementById('springbox-walk').max !== '0');
  const text = await page.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/ear.txt').bytes
    .subarray(0, window.lab.springbox.files.get('/ear.txt').length)));
  const rows = rowsOf(text);
  equal(rows.length, 201, 'rows of a 2 s run');
  // Nothing sounds until asked: no audio context yet.
  equal(await page.$eval('#springbox-play', (e) => e.textContent), 'Play as sound', 'the player waits');

  // The sound, rendered offline at a quarter of real time (each row 40 ms), the tone alone: in the middle
  // of each row, the frequency from the time between its first and last upward zero crossing.
  const track = await page.evaluate(async (rowsIn) => {
    const rate = 44100;
    const factor = 0.25;
    const ctx = new OfflineAudioContext(1, Math.ceil(rate * (rowsIn.length * 0.01 / factor + 0.2)), rate);
    window.lab.scheduleRows(ctx, ctx.destination, rowsIn, factor, 0, 0, { marks: false });
    const data = (await ctx.startRendering()).getChannelData(0);
    const hz = [];
    for (let i = 0; i < rowsIn.length; i++) {
      const from = Math.round((i * 0.04 + 0.008) * rate);
      const to = Math.round((i * 0.04 + 0.032) * rate);
      const ups = [];
      for (let k = from; k < to; k++) {
        if (data[k - 1] < 0 && data[k] >= 0) ups.push(k - 1 + data[k - 1] / (data[k - 1] - data[k]));
      }
      hz.push(ups.length >= 2 ? ((ups.length - 1) * rate) / (ups[ups.length - 1] - ups[0]) : 0);
    }
    return hz;
  }, rows);
  // The documented mapping: the file's least force 220 Hz, its greatest 880 Hz, log scale between.
  const low = Math.min(...rows.map((r) => r[1]));
  const high = Math.max(...rows.map((r) => r[1]));
  let worst = 0;
  track.forEach((hz, i) => {
    const expected = 220 * 4 ** ((rows[i][1] - low) / (high - low));
    worst = Math.max(worst, Math.abs(hz / expected - 1));
  });
  check(worst < 0.02, `the pitch track follows the force within 2 % (worst ${(worst * 100).toFixed(2)} %)`);
  console.log(`pitch track: ${track.length} rows, worst ${(worst * 100).toFixed(2)} % off the force's tone`);

  // The ticks and chirps alone, at real time: sound around each whole second and each change of
  // acceleration (near 0.30 s, 0.40 s and 0.50 s), silence away from them.
  const loud = await page.evaluate(async (rowsIn, changesIn) => {
    const rate = 44100;
    const ctx = new OfflineAudioContext(1, Math.ceil(rate * 2.3), rate);
    window.lab.scheduleRows(ctx, ctx.destination, rowsIn, 1, 0, 0, { tone: false });
    const data = (await ctx.startRendering()).getChannelData(0);
    const rms = (t, length) => {
      let sum = 0;
      const from = Math.round(t * rate);
      const n = Math.round(length * rate);
      for (let k = from; k < from + n; k++) sum += data[k] * data[k];
      return Math.sqrt(sum / n);
    };
    return { marks: [0, ...changesIn, 1, 2].map((t) => rms(t + 0.002, 0.012)), quiet: [0.15, 0.7, 1.5, 1.8].map((t) => rms(t, 0.05)) };
  }, rows, rows.filter((r, i) => i > 0 && r[2] !== rows[i - 1][2]).map((r) => r[0]));
  check(loud.marks.every((r) => r > 0.02) && loud.quiet.every((r) => r < 1e-4), `ticks and chirps where they belong: ${JSON.stringify(loud)}`);

  // The walk by keys, and the scripted listener: it hears only the words said at each stop.
  await page.focus('#springbox-walk');
  const walk = [];
  const at = async (key) => { const t = await press(page, key); walk.push(`${key}: ${t}`); return heard(t); };
  const rest = await at('Home');
  equal(rest.time, 0, 'Home: the first row');
  equal((await at('ArrowRight')).time, 0.01, 'Right: a row on');
  equal((await at('PageDown')).time, 1.01, 'Page Down: a second on');
  equal((await at('ArrowLeft')).time, 1, 'Left: a row back');
  equal((await at('End')).time, 2, 'End: the last row');
  equal((await at('PageUp')).time, 1, 'Page Up: a second back');
  // From the start, row by row, to where the acceleration changes: the jump.
  await at('Home');
  let stop = rest;
  const heardRows = [rest];
  while (!stop.change) { stop = await at('ArrowRight'); heardRows.push(stop); }
  const jump = stop;
  // Where the file's acceleration changes, found here from its rows.
  const changes = rows.filter((r, i) => i > 0 && r[2] !== rows[i - 1][2]).map((r) => r[0]);
  equal(changes.length, 3, 'three changes of acceleration in the file');
  equal(jump.time, changes[0], 'the first change heard where the file has it');
  // On past the jolt's two other changes, and through the swinging that follows.
  for (let c = 0; c < 2; c++) {
    do { stop = await at('ArrowRight'); heardRows.push(stop); } while (!stop.change);
  }
  const jolt = stop.time;
  equal(jolt, changes[2], 'the jolt\'s end heard where the file has it');
  const swing = [];
  for (let i = 0; i < 150; i++) swing.push(await at('ArrowRight'));
  heardRows.push(...swing);
  const fileAt = (t) => rows.find((r) => Math.abs(r[0] - t) < 0.001);
  for (const [what, s] of [['at rest', rest], ['after the jump', jump]]) {
    const diff = Math.abs(s.force - fileAt(s.time)[1]);
    check(diff <= 0.05, `the force ${what} heard within 0.05 N of the file (${s.force} N against ${fileAt(s.time)[1]} N)`);
  }
  // The listener's period: the mean time between upward crossings of the mean force (smoothed over five
  // rows against the sensor's noise), after the jolt.
  const smooth = swing.map((_, i) => swing.slice(Math.max(0, i - 2), i + 3).reduce((a, s) => a + s.force, 0) / swing.slice(Math.max(0, i - 2), i + 3).length);
  const mean = smooth.reduce((a, f) => a + f, 0) / smooth.length;
  const ups = [];
  for (let i = 1; i < smooth.length; i++) if (smooth[i - 1] < mean && smooth[i] >= mean) ups.push(swing[i].time);
  check(ups.length >= 2, `at least two upward crossings heard: ${ups}`);
  const heardPeriod = (ups[ups.length - 1] - ups[0]) / (ups.length - 1);
  // The file's period, found apart: the first peak of the force's autocorrelation after the jolt.
  const after = rows.filter((r) => r[0] > jolt).map((r) => r[1]);
  const m = after.reduce((a, f) => a + f, 0) / after.length;
  const centred = after.map((f) => f - m);
  const corr = (lag) => centred.slice(lag).reduce((a, f, i) => a + f * centred[i], 0) / (centred.length - lag);
  let lag = 1;
  while (lag < centred.length / 2 && !(corr(lag) < 0)) lag++;
  let best = lag;
  for (let l = lag; l < (centred.length * 2) / 3; l++) if (corr(l) > corr(best)) best = l;
  const filePeriod = best * 0.01;
  check(Math.abs(heardPeriod / filePeriod - 1) <= 0.1, `the period heard (${heardPeriod.toFixed(3)} s) within 10 % of the file's (${filePeriod.toFixed(3)} s)`);
  console.log(`listener: at rest ${rest.force} N at ${rest.time} s (file ${fileAt(rest.time)[1]} N); after the jump ${jump.force} N at `
    + `${jump.time} s (file ${fileAt(jump.time)[1]} N); period ${heardPeriod.toFixed(3)} s (file ${filePeriod.toFixed(3)} s)`);
  console.log(`walk said:\n  ${walk.slice(0, 12).join('\n  ')}`);
  // The stop is shown as it is said.
  equal(await page.$eval('#springbox-walk-stop', (e) => e.textContent), await page.$eval('#springbox-walk', (e) => e.getAttribute('aria-valuetext')),
    'the stop shown as said');

  // Space plays and pauses: the button says so.
  await page.keyboard.press(' ');
  equal(await page.$eval('#springbox-play', (e) => e.textContent), 'Pause', 'Space plays');
  await shoot(page, 'player-desktop');
  await page.keyboard.press(' ');
  equal(await page.$eval('#springbox-play', (e) => e.textContent), 'Play as sound', 'Space pauses');
  // On a phone: the same controls, in 375 px.
  await page.setViewport({ width: 375, height: 800 });
  await page.evaluate(() => document.getElementById('springbox-play').scrollIntoView({ block: 'center' }));
  check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scroll at 375 px');
  await shoot(page, 'player-375');
  await page.setViewport({ width: 1500, height: 1100 });
  // Muted, the page plays nothing, and says why; the setting stays after a reload.
  await page.click('#springbox-muted');
  await page.click('#springbox-play');
  equal(await page.$eval('#springbox-walk-stop', (e) => e.textContent), 'Sounds are muted: uncheck "Mute sounds" to hear the file.', 'muted');
  equal(await page.$eval('#springbox-play', (e) => e.textContent), 'Play as sound', 'nothing played while muted');
  await page.reload();
  await page.waitForFunction(() => window.lab && window.lab.springbox.terminal.running);
  check(await page.$eval('#springbox-muted', (e) => e.checked) && await page.$eval('#detector-muted', (e) => e.checked), 'mute remembered, in both places');
  return page;
}

// Six shots of 30 V around the centre; the charge's quadrant from where they went.
const AIMS = [[-10, -10], [-10, 10], [10, 10], [10, -10], [0, 14], [-14, 0]];

async function fire(page, v, x, y) {
  await type(page, 'beamshot', `${v} ${x} ${y}\r`);
  await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n, {}, AIMS.findIndex((a) => a[0] === x && a[1] === y) + 1);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
}

async function detectorWalked(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  for (const [x, y] of AIMS) await fire(page, 30, x, y);
  const shots = await page.evaluate(() => window.lab.beamshot.log.shots);
  const saidNow = () => page.$eval('#detector-said', (e) => e.textContent);
  const log = [];
  const key = async (k, shift = false) => {
    await page.focus('#detector-explore');
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(k);
    if (shift) await page.keyboard.up('Shift');
    const t = await saidNow();
    log.push(`${shift ? 'Shift+' : ''}${k}: ${t}`);
    return t;
  };
  check(await page.$eval('#detector-said', (e) => e.getAttribute('aria-live')) === 'polite', 'stops said in a polite live region');
  // The first key puts the cursor at the centre, where no shot was aimed.
  equal(await key('ArrowRight'), '(0, 0) cm: no shot here.', 'the first stop');
  equal(await key('ArrowRight'), '(1, 0) cm: no shot here.', 'a step right');
  equal(await key('ArrowUp', true), '(1, 5) cm: no shot here.', 'Shift+Up: 5 cm');
  for (let i = 0; i < 5; i++) await key('ArrowLeft', true); // 1, -4, ... -19, then -20
  equal(await key('ArrowLeft', true), 'Edge of the detector. (\u221220, 5) cm: no shot here.', 'kept on the detector');
  // N: the newest shot, said with its aim, hit and move, worked out here from the shot as the program printed it.
  const words = (v) => String(Number(v)).replace('-', '\u2212');
  const newest = shots[5];
  const dx = Number(newest.hitX) - Number(newest.aimX);
  const dy = Number(newest.hitY) - Number(newest.aimY);
  const ways = [...(Math.abs(dx) >= 0.05 ? [dx > 0 ? 'right' : 'left'] : []), ...(Math.abs(dy) >= 0.05 ? [dy > 0 ? 'up' : 'down'] : [])];
  const n = await key('n');
  const expected = `Shot 6: aimed at (\u221214, 0) cm, hit (${words(newest.hitX)}, ${words(newest.hitY)}) cm, moved `
    + `${words(Math.hypot(dx, dy).toFixed(1))} cm ${ways.join(' and ')}`;
  check(n.startsWith(`Newest shot. (${words(Math.round(Number(newest.hitX)))}, ${words(Math.round(Number(newest.hitY)))}) cm: `) && n.includes(expected),
    `N: the newest shot (${n}), expected to hold: ${expected}`);
  check(await page.evaluate(() => document.activeElement.id) === 'detector-explore', 'the focus stays on the button');
  await shoot(page, 'detector-desktop');

  // The scripted listener: each shot by "Go to shot", its aim and hit read back from the words; the
  // charge is where the lines of the moves meet (towards it or away from it alike).
  const SHOT = /Shot (\d+): aimed at \((\S+), (\S+)\) cm, hit \((\S+), (\S+)\) cm/g;
  const lines = [];
  for (let i = 1; i <= 6; i++) {
    await page.$eval('#detector-shot', (e, v) => { e.value = v; }, String(i));
    await page.click('#detector-go');
    const t = await saidNow();
    log.push(`Go to shot ${i}: ${t}`);
    const m = [...t.matchAll(SHOT)].find((s) => s[1] === String(i));
    check(m, `shot ${i} said: ${t}`);
    const [ax, ay, hx, hy] = m.slice(2).map(said);
    const len = Math.hypot(hx - ax, hy - ay);
    check(len > 0, `shot ${i} moved`);
    lines.push({ ax, ay, ux: (hx - ax) / len, uy: (hy - ay) / len });
  }
  const [cx, cy] = nearestPoint(lines);
  // The built-in apparatus's charge is at (5.435, -2.593) cm: right and down.
  const quadrant = `${cx > 0 ? 'right' : 'left'} and ${cy > 0 ? 'up' : 'down'}`;
  console.log(`listener: the lines of the six moves meet at (${cx.toFixed(2)}, ${cy.toFixed(2)}) cm: ${quadrant}; the charge is at (5.44, -2.59) cm`);
  equal(quadrant, 'right and down', 'the charge\'s quadrant found by ear');
  console.log(`detector said:\n  ${log.join('\n  ')}`);
  await page.setViewport({ width: 375, height: 800 });
  await page.evaluate(() => document.getElementById('detector-explore').scrollIntoView({ block: 'center' }));
  check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scroll at 375 px');
  await page.evaluate(() => document.getElementById('detector').scrollIntoView({ block: 'start' }));
  await shoot(page, 'detector-375');
  return page;
}

// The springbox tab chosen with the arrow keys starts the program with the focus left on the tab: its help
// (half a minute of speech) is said when the focus comes to the terminal, not over the tab.
async function helpHeld(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await page.focus('#beamshot-tab');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => window.lab.springbox.terminal.running && window.lab.springbox.terminal.waitedOnce);
  await waitForPrompt(page, 'springbox', HELP_END);
  equal(await page.evaluate(() => document.activeElement.id), 'springbox-tab', 'the focus on the tab');
  equal(await page.$$eval('#springbox-said > p', (ps) => ps.length), 0, 'nothing said while the focus is on the tab');
  await page.focus('#springbox-terminal textarea');
  const first = await page.$eval('#springbox-said > p', (p) => p.textContent);
  check(first.startsWith('Varno 2020 - Experiment 2. Enter "(duration in s)') && first.endsWith('endrepeat").'),
    `the help said once the terminal has the focus: ${first.slice(0, 80)}`);
  return page;
}

await runCase(options, { rows_heard: rowsHeard, detector_walked: detectorWalked, help_held: helpHeld },
  { script: 'hearing_test.mjs', engines: ENGINES, modes: ['file'], defaultMode: 'file' });
