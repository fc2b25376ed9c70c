// Browser tests of the web edition, driven in headless Chromium or Firefox, with the page opened in one of its
// three ways (lab.mjs: the project's server, the single file from disk, the single file on a plain static host).
//
//   node browser_test.mjs --build DIR --case NAME [--engine chromium|firefox] [--mode server|file|static]
//     [--beamshot NATIVE --springbox NATIVE] [--shots DIR]
//
// DIR is the web edition's build folder (its test-only page: test-page/site/ and test-page/bench-experiments.html).
// Cases: beamshot_typed, springbox_run, end_of_input, bad_input, number_words, offline, line_editing,
// long_file, pasted_shots, kept.
import { join } from 'node:path';
import { CSV_HEADER } from '../core/shots.js';
import { pageBadInputs } from './bad_input.mjs';
import {
  COLUMN_HEADER, HELP_END, NAME_PROMPT_END, PATIENCE, ROW, SEPARATOR, STATIC_HOST, VOLTAGE, X, Y, check,
  checkOneStepFile, dialogAfter, downloaded, equal, launch, newPage, openPage, parseOptions, runCase, runNative,
  sameOutput, screen, transcript, type, waitForEnd, waitForPrompt, waitUntil,
} from './lab.mjs';

const options = parseOptions();

const BAD_VOLTAGE = 'Invalid entry.  Voltage must be between 1 and 10000:';
const BAD_Y = 'Invalid entry.  y-coordinate must be between -20 and 20:';

// The colours of the canvas pixels within r pixels of (x, y), in page pixels.
function pixelsNear(page, canvasId, x, y, r) {
  return page.evaluate((id, px, py, radius) => {
    const canvas = document.getElementById(id);
    const ratio = canvas.width / canvas.clientWidth;
    const size = Math.ceil(2 * radius * ratio) + 1;
    const data = canvas.getContext('2d').getImageData(Math.round((px - radius) * ratio), Math.round((py - radius) * ratio), size, size).data;
    const out = [];
    for (let i = 0; i < data.length; i += 4) out.push([data[i], data[i + 1], data[i + 2]]);
    return out;
  }, canvasId, x, y, r);
}

const near = (rgb, hex, tolerance = 60) => {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);
};

// Page position of a detector point in cm: 36 px margin, 11 px per cm, y upward, (-20, 20) top left.
const detectorPx = (x, y) => [36 + (x + 20) * 11, 36 + (20 - y) * 11];

// (a) beamshot typed key by key: prompts, one invalid entry, a slip corrected with Backspace, three shots;
// the detector shows three marks where the program said, and the CSV has one row per shot.
async function beamshotTyped(browser, url) {
  const page = await openPage(browser, url);
  // Real key presses into the terminal, one at a time.
  const keys = async (text) => {
    await page.focus('#beamshot-terminal textarea');
    await page.keyboard.type(text, { delay: 12 });
  };
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await keys('abc\r');
  await waitForPrompt(page, 'beamshot', BAD_VOLTAGE);
  const shots = [['1000', '5', '3'], ['200', '-10', '15'], ['1', '20', '-20']];
  for (const [i, [v, x, y]] of shots.entries()) {
    if (i === 0) {
      // A slip corrected with Backspace: the program gets the corrected word only.
      await keys(v.slice(0, -1) + '9');
      await page.keyboard.press('Backspace');
      await keys(v.slice(-1) + '\r');
    } else {
      await keys(v + '\r');
    }
    await waitForPrompt(page, 'beamshot', X);
    await keys(x + '\r');
    await waitForPrompt(page, 'beamshot', Y);
    await keys(y + '\r');
    await waitForPrompt(page, 'beamshot', VOLTAGE);
  }
  const lines = await screen(page, 'beamshot');
  const hit = /^Electron detected at \(x, y\) = \((-?\d+\.\d)cm, (-?\d+\.\d)cm\)$/;
  const expected = [
    `${VOLTAGE} abc`, `${BAD_VOLTAGE} 1000`, `${X} 5`, `${Y} 3`,
    'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)', hit, SEPARATOR,
    `${VOLTAGE} 200`, `${X} -10`, `${Y} 15`,
    'Electron beam fired with parameters (x, y, V) = (-10.0cm, 15.0cm, 200.0V)', hit, SEPARATOR,
    `${VOLTAGE} 1`, `${X} 20`, `${Y} -20`,
    'Electron beam fired with parameters (x, y, V) = (20.0cm, -20.0cm, 1.0V)', 'Electron not detected...', SEPARATOR,
    VOLTAGE,
  ];
  equal(lines.length, expected.length, `number of terminal lines in\n${lines.join('\n')}`);
  const hits = [];
  expected.forEach((want, i) => {
    if (typeof want === 'string') equal(lines[i], want, `terminal line ${i + 1}`);
    else {
      const m = want.exec(lines[i]);
      check(m, `terminal line ${i + 1} is no hit: ${lines[i]}`);
      hits.push([m[1], m[2]]);
    }
  });
  // The aiming error is 0.05 cm and the charge deflects these shots by a few millimetres at most.
  for (const [i, [x, y]] of [[0, ['5', '3']], [1, ['-10', '15']]]) {
    check(Math.hypot(hits[i][0] - x, hits[i][1] - y) < 1.5, `shot ${i + 1} landed at ${hits[i]}, far from its aim`);
  }

  // The detector: a mark at each hit, the newest shot (the miss) crossed out in the highlight colour.
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 3, 'shots on the detector');
  for (const [x, y] of hits) {
    const [px, py] = detectorPx(Number(x), Number(y));
    check((await pixelsNear(page, 'detector', px, py, 1.5)).some((c) => near(c, '#1f5fa8')), `no hit mark at ${x}, ${y} cm`);
  }
  const [mx, my] = detectorPx(20, -20);
  check((await pixelsNear(page, 'detector', mx, my, 1.5)).some((c) => near(c, '#d1340f')), 'no highlighted cross at 20, -20 cm');
  const [ax, ay] = detectorPx(5, 3);
  check((await pixelsNear(page, 'detector', ax + 4, ay, 1.5)).some((c) => near(c, '#1f5fa8')), 'no aim circle at 5, 3 cm');
  const [ex, ey] = detectorPx(0, 0);
  check((await pixelsNear(page, 'detector', ex - 30, ey - 30, 3)).every((c) => !near(c, '#1f5fa8', 30) && !near(c, '#d1340f', 30)),
    'marks where no shot went');

  // Hovering over the second hit shows its voltage as the program printed it.
  const box = await (await page.$('#detector')).boundingBox();
  const [hx, hy] = detectorPx(Number(hits[1][0]), Number(hits[1][1]));
  await page.mouse.move(box.x + hx, box.y + hy);
  equal(await page.$eval('#detector-tip', (e) => (e.hidden ? '' : e.textContent)), '200.0 V', 'tooltip over the second hit');

  await page.click('#beamshot-csv');
  const csv = await downloaded(page, 'shots.csv');
  equal(csv, `${CSV_HEADER}\n`
    + `1000,5,3,${hits[0][0]},${hits[0][1]}\n`
    + `200.0,-10.0,15.0,${hits[1][0]},${hits[1][1]}\n`
    + '1.0,20.0,-20.0,,\n', 'shots.csv');
  if (options.shots) await page.screenshot({ path: join(options.shots, 'beamshot.png') });
  return page;
}

// (c) springbox 0.5 2, begin, run: the live row is rewritten in place while the run goes on and keeps to
// real time, run.txt downloads with its header and 51 rows, and the plot is drawn.
async function springboxRun(browser, url) {
  const page = await openPage(browser, url, '#springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  // Two lines pasted at once are read one after the other.
  await page.evaluate(() => window.lab.springbox.terminal.term.paste('0.5 2\nbegin\n'));
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  check((await screen(page, 'springbox')).includes('  Accelerate the box with a = +2.00 m/s^2 for 0.50 seconds.'),
    'the pasted step is listed');
  // Watch the screen while the run goes on, from inside the page (every 10 ms, each time the terminal has
  // drawn): the last lines as shown, until the run has ended.
  const entered = await page.evaluate((header) => {
    const term = window.lab.springbox.terminal.term;
    const seen = [];
    const lastLines = () => {
      const buffer = term.buffer.active;
      const lines = [];
      for (let i = Math.max(0, buffer.length - 40); i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true).trimEnd());
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      return lines;
    };
    window.liveRows = seen;
    const timer = setInterval(() => {
      const lines = lastLines();
      const at = lines.lastIndexOf(header);
      if (at >= 0 && lines.length === at + 2) seen.push(lines[at + 1]);
      if (lines.includes('Experiment ended successfully.')) clearInterval(timer);
    }, 10);
    term.onRender(() => {
      const lines = lastLines();
      const at = lines.lastIndexOf(header);
      if (at >= 0 && lines.length === at + 2) seen.push(lines[at + 1]);
    });
    const at = performance.now();
    term.input('run\r');
    return at;
  }, COLUMN_HEADER);
  await waitForPrompt(page, 'springbox', HELP_END);
  const shown = await page.evaluate(() => window.liveRows);

  const { out } = await transcript(page, 'springbox');
  const run = out.slice(out.indexOf(COLUMN_HEADER + '\n') + COLUMN_HEADER.length + 1, out.indexOf('\n\nExperiment ended'));
  const erase = '\b'.repeat(40);
  const live = run.split(erase);
  equal(live.length, 11, 'live rows at 0.00, 0.05, ... 0.50 s, each after the first behind 40 backspaces');
  live.forEach((row, i) => {
    const m = ROW.exec(row);
    check(m && m[1] === (i * 0.05).toFixed(2) && m[3] === '+2.00', `live row ${i}: ${JSON.stringify(row)}`);
  });
  // The screen rewrote the row in place: whatever it showed below the header during the run was a whole row
  // that had arrived (how many of them a busy machine got to paint does not matter), and at the end one row
  // stands there, the last.
  shown.forEach((row) => check(live.includes(row), `the screen showed a row that never arrived: ${JSON.stringify(row)}`));
  const end = await screen(page, 'springbox');
  const below = end.lastIndexOf(COLUMN_HEADER);
  equal(end.slice(below + 1, below + 4).join('\n'), `${live[10]}\n\nExperiment ended successfully.`, 'the screen after the run');
  // Every row is paced to real time: the row for t s comes no earlier than t s after "run" was entered. The
  // row at the end of the sequence (0.50 s) is written at once after the last step, without waiting, so it
  // only has to follow the row for 0.45 s.
  const pieces = await page.evaluate(() => window.lab.springbox.terminal.transcript
    .map((p) => ({ at: p.at, text: new TextDecoder().decode(p.bytes) })));
  let previous = 0;
  for (let i = 0; i <= 10; i++) {
    const time = (i * 0.05).toFixed(2);
    const piece = pieces.find((p) => p.text.includes(`| ${time.padStart(8)} |`));
    check(piece, `no output piece holds the row for ${time} s`);
    const after = piece.at - entered;
    check(after >= Math.min(i, 9) * 50 && after >= previous,
      `the row for ${time} s came ${after.toFixed(1)} ms after "run" (the one before after ${previous.toFixed(1)} ms)`);
    previous = after;
  }

  await page.waitForSelector('#springbox-files li');
  equal(await page.$eval('#springbox-files li .file-name', (e) => e.textContent), 'run.txt', 'listed results file');
  await page.click('#springbox-files li button');
  checkOneStepFile(await downloaded(page, 'run.txt'), '+2.00', '0.50');

  // The plot: the force in its colour in the upper panel, the acceleration in the lower.
  if (options.shots) await page.screenshot({ path: join(options.shots, 'springbox.png'), fullPage: true });
  const counts = await page.evaluate(() => {
    const canvas = document.getElementById('springbox-plot');
    const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    // Pixels of the force's blue and of the acceleration's orange, smoothed edges included.
    const count = (isColour, y0, y1) => {
      let n = 0;
      for (let y = y0; y < y1; y++) for (let x = 0; x < width; x++) {
        const i = 4 * (y * width + x);
        if (isColour(data[i], data[i + 1], data[i + 2])) n++;
      }
      return n;
    };
    const blue = (r, g, b) => b > r + 60 && b > g + 30;
    const orange = (r, g, b) => r > g + 40 && g > b + 20;
    const half = Math.floor(height / 2) + 30;
    return {
      visible: !canvas.hidden,
      forceAbove: count(blue, 0, half), forceBelow: count(blue, half, height),
      accelAbove: count(orange, 0, half), accelBelow: count(orange, half, height),
    };
  });
  check(counts.visible && counts.forceAbove > 300 && counts.accelBelow > 300 && counts.forceBelow === 0 && counts.accelAbove === 0,
    `plot not drawn as it should be: ${JSON.stringify(counts)}`);
  return page;
}

// A control key pressed on the keyboard, in the focused terminal.
async function ctrl(page, program, key) {
  await page.focus(`#${program}-terminal textarea`);
  await page.keyboard.down('Control');
  await page.keyboard.press(`Key${key.toUpperCase()}`);
  await page.keyboard.up('Control');
}

// (d) Ctrl-D at every prompt ends the program cleanly (exit status 0, nothing more written), and
// "Start again" starts it afresh; Ctrl-C ends it at once, even during a run, keeping the file so far.
async function endOfInput(browser, url) {
  const page = await openPage(browser, url);
  const again = async (program) => {
    await page.click(`#${program}-again`);
    await page.waitForFunction((name) => window.lab[name].terminal.running, {}, program);
  };
  const stages = [
    ['', VOLTAGE], ['0\r', BAD_VOLTAGE], ['1000\r', X], ['1000\r21\r', 'Invalid entry.  x-coordinate must be between -20 and 20:'],
    ['1000\r5\r', Y], ['1000\r5\r-21\r', BAD_Y], ['1\r20\r-20\r', VOLTAGE],
  ];
  for (const [i, [keys, prompt]] of stages.entries()) {
    if (i > 0) await again('beamshot');
    await waitForPrompt(page, 'beamshot', VOLTAGE);
    await type(page, 'beamshot', keys);
    const before = await waitForPrompt(page, 'beamshot', prompt);
    await ctrl(page, 'beamshot', 'd');
    equal(await waitForEnd(page, 'beamshot'), 'beamshot has ended (exit status 0).', `status after Ctrl-D at "${prompt}"`);
    check(await page.$eval('#beamshot-again', (e) => !e.hidden), '"Start again" is offered');
    equal((await screen(page, 'beamshot')).join('\n'), before.join('\n'), `nothing written after Ctrl-D at "${prompt}"`);
  }
  // Started again, the program works as at first.
  await again('beamshot');
  equal((await waitForPrompt(page, 'beamshot', VOLTAGE)).join('\n'), VOLTAGE, 'a fresh terminal after "Start again"');
  await type(page, 'beamshot', '1 0 0\r');
  await waitForPrompt(page, 'beamshot', VOLTAGE);

  // springbox: Ctrl-D at the command prompt; at the name prompt (the run goes to results.txt, then the next
  // dialogue ends at the next Ctrl-D); a last line ended by Ctrl-D instead of Enter is still read.
  await page.click('[data-tab="springbox"]');
  await page.waitForFunction(() => window.lab.springbox.terminal.running);
  await waitForPrompt(page, 'springbox', HELP_END);
  await type(page, 'springbox', '\x04');
  equal(await waitForEnd(page, 'springbox'), 'springbox has ended (exit status 0).', 'Ctrl-D at the command prompt');
  await again('springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  await type(page, 'springbox', '0.1 0 begin\r');
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  await type(page, 'springbox', '\x04');
  await waitForPrompt(page, 'springbox', HELP_END);
  const lines = await screen(page, 'springbox');
  check(lines.includes('Experiment ended successfully.'), 'the run after Ctrl-D at the name prompt');
  await page.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].some((e) => e.textContent === 'results.txt'));
  await type(page, 'springbox', 'quit\x04');
  equal(await waitForEnd(page, 'springbox'), 'springbox has ended (exit status 0).', '"quit" ended by Ctrl-D');

  await again('springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  await type(page, 'springbox', '5 0 begin\rlong\r');
  await page.waitForFunction(() => window.lab.springbox.terminal.transcript.some((p) => new TextDecoder().decode(p.bytes).includes('|     0.20 |')));
  await ctrl(page, 'springbox', 'c');
  equal(await waitForEnd(page, 'springbox'), 'springbox was ended with Ctrl-C.', 'status after Ctrl-C');
  const last = (await screen(page, 'springbox')).slice(-1)[0];
  check(/^\| +\d+\.\d\d \| .*\|\^C$/.test(last), `Ctrl-C shown after the live row: ${last}`);
  await page.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].some((e) => e.textContent === 'long.txt'));
  const file = await page.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/long.txt').bytes
    .subarray(0, window.lab.springbox.files.get('/long.txt').length)));
  check(file.startsWith('Varno 2020 - Experiment 2\n') && !file.includes('Experiment ended') && ROW.test(file.trimEnd().split('\n').pop()),
    'the file of the interrupted run holds its rows so far');
  await again('springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  return page;
}

// (e) The page fetches nothing: every script, style and font is its own, and its Content-Security-Policy
// refuses a fetch to another origin, while the programs still run. The browser for this case resolves no host
// name and reaches nothing but 127.0.0.1 (see main), so anything fetched from elsewhere fails and is reported.
async function offline(browser, url) {
  const page = await browser.newPage();
  const requests = [];
  const failed = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => { if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`); });
  page.errors = [];
  // The refused fetch below is reported on the console, or by Firefox as an error of the page, in each
  // engine's words; anything else is an error of the page.
  const refusal = /Content[- ]Security[- ]Policy|Failed to fetch|NetworkError/;
  page.on('pageerror', (e) => { if (!refusal.test(e.message)) page.errors.push(e.message); });
  page.on('console', (m) => { if (m.type() === 'error' && !refusal.test(m.text())) page.errors.push(m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
  await waitForPrompt(page, 'beamshot', VOLTAGE);

  // A fetch to another origin is refused by the page's policy before any connection is tried, and the
  // violation is reported (an event that may come after the fetch has failed).
  const outcome = await page.evaluate(async () => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.effectiveDirective));
    try {
      await fetch('http://127.0.0.1:9/elsewhere');
    } catch (e) {
      return e.name;
    }
    return 'fetched';
  });
  equal(outcome, 'TypeError', 'a fetch to another origin');
  await waitUntil(page, () => window.violations.includes('connect-src'), [], { what: 'connect-src violation reported' });
  equal(requests.filter((r) => r.includes('/elsewhere')).join(' '), '', 'requests of the refused fetch');

  await type(page, 'beamshot', '1000 5 3\r');
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  check((await screen(page, 'beamshot')).some((l) => l.startsWith('Electron detected at')), 'a shot fired');
  await page.click('[data-tab="springbox"]');
  await waitForPrompt(page, 'springbox', HELP_END);
  await page.evaluate(() => document.fonts.ready);
  const fonts = await page.evaluate(() => [...document.fonts].map((f) => `${f.family} ${f.status}`));
  const resources = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
  check(requests.length > 0, 'no requests seen');
  const page0 = url.replace(/[?#].*/, '');
  equal(requests.filter((r) => !r.startsWith(page0) && !r.startsWith('data:') && !r.startsWith('blob:')).join(' '), '',
    'requests beyond the page itself');
  equal(failed.join(' '), '', 'failed requests');
  check(fonts.every((f) => f.endsWith('loaded')), `fonts not loaded: ${fonts}`);
  check(resources.every((r) => r.startsWith('blob:') || r.startsWith('data:')), `resources fetched: ${resources}`);
  return page;
}

// (f) Line editing matches what is shown: Backspace erases a pasted tab's blanks whole, and Backspace and
// Ctrl-U erase a wide character's two columns.
async function lineEditing(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  const cases = [
    // keys, what the voltage prompt's line shows after them, the next prompt
    ['10\t\x7f00\r', `${VOLTAGE} 1000`, X],
    ['\u6f22\u5b57\x7f\x7f5\r', `${X} 5`, Y],
    ['\uff11\uff12\x153\r', `${Y} 3`, VOLTAGE],
  ];
  for (const [keys, line, next] of cases) {
    await type(page, 'beamshot', keys, 5);
    const lines = await waitForPrompt(page, 'beamshot', next);
    check(lines.includes(line), `after ${JSON.stringify(keys)} the terminal shows:\n${lines.join('\n')}`);
  }
  check((await screen(page, 'beamshot')).includes('Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)'),
    'the program got the lines as shown');
  // The cursor stands where the echo ends: a typed word lands right after the prompt.
  await type(page, 'beamshot', '\u6f22\x7fx', 5);
  await page.waitForFunction((line) => {
    const buffer = window.lab.beamshot.terminal.term.buffer.active;
    return buffer.getLine(buffer.cursorY + buffer.viewportY).translateToString(true).trimEnd() === line;
  }, {}, `${VOLTAGE} x`);
  const cursor = await page.evaluate(() => {
    const buffer = window.lab.beamshot.terminal.term.buffer.active;
    return [buffer.cursorX, buffer.getLine(buffer.cursorY + buffer.viewportY).translateToString(true).trimEnd()];
  });
  equal(cursor[1], `${VOLTAGE} x`, 'the line after a wide character and Backspace');
  equal(cursor[0], VOLTAGE.length + 2, 'the cursor column');
  return page;
}

// (g) A results file far longer than any call may spread (200,000 rows, a 33-minute run at the default
// sampling) is listed and plotted; and with such a file open, Ctrl-C still brings the tab to its end state.
async function longFile(browser, url) {
  const page = await openPage(browser, url, '#springbox');
  await waitForPrompt(page, 'springbox', HELP_END);
  const rows = 200000;
  await page.evaluate((count) => {
    const hooks = window.lab.springbox.terminal.hooks;
    const encoder = new TextEncoder();
    const header = 'Varno 2020 - Experiment 2\n\nExperiment sequence:\n  Hold the box still for 2000.00 seconds.\n\n'
      + '| Time (s) | Force (N) | Accel (m/s^2) |\n';
    for (const name of ['/long.txt', '/open.txt']) {
      hooks.fileOpen(name, new Uint8Array(0));
      let text = header;
      for (let i = 0; i < count; i++) text += `| ${(i / 100).toFixed(2).padStart(8)} | ${(9.81 + (i % 7) / 100).toFixed(2).padStart(9)} |         +0.00 |\n`;
      if (name === '/long.txt') text += '\nExperiment ended successfully.\n';
      const bytes = encoder.encode(text);
      hooks.fileWrite(name, 0, bytes);
      if (name === '/long.txt') hooks.fileClose(name);
    }
  }, rows);
  equal(await page.$$eval('#springbox-files .file-name', (e) => e.map((x) => x.textContent).join(' ')), 'long.txt', 'listed files');
  equal(await page.evaluate(() => window.lab.springbox.plotted()), '/long.txt', 'the plotted file');
  check(page.errors.length === 0, `errors in the page: ${page.errors.join('; ')}`);
  await ctrl(page, 'springbox', 'c');
  equal(await waitForEnd(page, 'springbox'), 'springbox was ended with Ctrl-C.', 'status after Ctrl-C');
  check(await page.$eval('#springbox-again', (e) => !e.hidden), '"Start again" is offered');
  equal(await page.$$eval('#springbox-files .file-name', (e) => e.map((x) => x.textContent).join(' ')), 'long.txt open.txt',
    'files after Ctrl-C');
  equal(await page.evaluate(() => window.lab.springbox.plotted()), '/open.txt', 'the plotted file after Ctrl-C');
  return page;
}

// (h) 300 shots pasted at once: no two of them read the same wall clock, which seeds their aiming error.
// Prints how often the browser's own clock (whole milliseconds) read the same for two shots in a row.
async function pastedShots(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  const shots = 300;
  await page.evaluate((n) => window.lab.beamshot.terminal.term.paste('1000 5 3\n'.repeat(n)), shots);
  await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n, { timeout: 120000, polling: 200 }, shots);
  const clock = await page.evaluate(() => window.lab.beamshot.terminal.clock);
  equal(clock.length, shots, 'clock readings');
  let same = 0;
  let given = 0;
  for (let i = 1; i < clock.length; i++) {
    if (clock[i][0] === clock[i - 1][0]) same++;
    if (clock[i][1] <= clock[i - 1][1]) given++;
  }
  console.log(`${shots} pasted shots: the browser's clock read the same for two shots in a row ${same} times`);
  equal(given, 0, 'shots in a row that the program saw at the same or an earlier clock reading');
  return page;
}

// (i) Nothing lost: the shot list and the results files outlive a reload until they are removed; and (from
// disk) where the browser refuses storage, or a write to it fails, the page says so and leaving it with
// anything not downloaded asks first.
async function kept(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await type(page, 'beamshot', '1000 5 3\r');
  await page.waitForFunction(() => window.lab.beamshot.log.shots.length === 1);
  await page.click('[data-tab="springbox"]');
  await waitForPrompt(page, 'springbox', HELP_END);
  await type(page, 'springbox', '0.1 0\rbegin\rkept\r');
  await page.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].some((e) => e.textContent === 'kept.txt'));
  const written = await page.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/kept.txt').bytes
    .subarray(0, window.lab.springbox.files.get('/kept.txt').length)));
  const shot = await page.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots));

  const reopened = async () => {
    await page.reload();
    await page.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
    await waitForPrompt(page, 'beamshot', VOLTAGE);
  };
  await reopened();
  equal(await page.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)), shot, 'shots after a reload');
  equal(await page.$eval('#beamshot-count', (e) => e.textContent), '1 shot', 'shot count after a reload');
  equal(await page.$$eval('#springbox-files .file-name', (e) => e.map((x) => x.textContent).join(' ')), 'kept.txt', 'files after a reload');
  await page.click('[data-tab="springbox"]');
  await page.click('#springbox-files li button');
  equal(await downloaded(page, 'kept.txt'), written, 'kept.txt downloaded after a reload');
  check(await page.$eval('#storage-note', (e) => e.hidden), 'no note about refused storage');

  // Removed (each confirmed in the page's dialog), they stay away.
  await page.evaluate(() => [...document.querySelectorAll('#springbox-files button')].find((b) => b.textContent === 'Remove').click());
  await page.click('#confirm-yes');
  await page.click('[data-tab="beamshot"]');
  await page.click('#beamshot-remove');
  await page.click('#confirm-yes');
  await page.waitForFunction(() => window.lab.beamshot.log.shots.length === 0);
  equal(await page.$$eval('#springbox-files li', (e) => e.length), 0, 'files after Remove');
  await reopened();
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots after Remove and a reload');
  equal(await page.$$eval('#springbox-files li', (e) => e.length), 0, 'files after Remove and a reload');
  // Storage that fails or is refused is made so in the page itself, the same whichever way it was opened:
  // checked from disk.
  if (options.mode !== 'file') return page;
  await page.close();

  // Storage that fails after the page opened with a write refused at once (as a database the browser has
  // closed under the page refuses it): the page says so, and a shot it could not keep makes leaving ask first.
  // A write refused at commit, as a full disk refuses it, is the work tests' quota case (a real quota).
  const failing = await openPage(browser, url);
  await waitForPrompt(failing, 'beamshot', VOLTAGE);
  await failing.evaluate(() => {
    IDBDatabase.prototype.transaction = () => { throw new DOMException('The disk is full.', 'QuotaExceededError'); };
  });
  await failing.focus('#beamshot-terminal textarea');
  await failing.keyboard.type('1000 5 3\r', { delay: 5 });
  await failing.waitForFunction(() => window.lab.beamshot.log.shots.length === 1);
  check(await failing.$eval('#storage-note', (e) => !e.hidden), 'the note about storage is shown once a write failed');
  const asked = await dialogAfter(failing, () => failing.reload());
  equal(asked.join(' '), 'beforeunload', 'dialogs on leaving with a shot the storage failed to keep');
  equal(failing.errors.join('\n'), '', 'errors in the page whose storage failed');
  await failing.close();

  // Storage refused: a shot typed on the keyboard, then leaving asks first, until the shots are downloaded.
  const refused = await newPage(browser);
  await refused.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
  await refused.goto(url);
  await refused.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
  await waitForPrompt(refused, 'beamshot', VOLTAGE);
  check(await refused.$eval('#storage-note', (e) => !e.hidden), 'the note about refused storage is shown');
  await refused.focus('#beamshot-terminal textarea');
  await refused.keyboard.type('1000 5 3\r', { delay: 5 });
  await refused.waitForFunction(() => window.lab.beamshot.log.shots.length === 1);
  const dialogs = await dialogAfter(refused, () => refused.reload());
  equal(dialogs.join(' '), 'beforeunload', 'dialogs on leaving with shots not downloaded');
  equal(await refused.evaluate(() => window.lab.beamshot.log.shots.length), 1, 'shots after staying');
  await refused.click('#beamshot-csv');
  await downloaded(refused, 'shots.csv');
  await refused.reload();
  await refused.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
  equal(dialogs.join(' '), 'beforeunload', 'dialogs on leaving after the download');
  return refused;
}

// What a terminal in canonical mode hands the program for these keys: Enter ends a line with "\n",
// "\r\n" being one line end, Backspace removes the last character, Ctrl-D hands over the line without a line
// end; a tab is taken like any other character.
function delivered(keys) {
  let line = [];
  let out = '';
  let afterCr = false;
  for (const ch of keys) {
    if (ch === '\n' && afterCr) { afterCr = false; continue; }
    afterCr = ch === '\r';
    if (ch === '\r' || ch === '\n') { out += line.join('') + '\n'; line = []; }
    else if (ch === '\x7f' || ch === '\b') line.pop();
    else if (ch === '\x04') { out += line.join(''); line = []; }
    else line.push(ch);
  }
  return Buffer.from(out + line.join(''), 'utf8');
}

// Compares the page's program with the native one, input after input, in one page: returns compare(name,
// keys), which starts the program afresh ("Start again") after the first input, feeds it the keys, then
// Ctrl-D each time it waits for input until it has ended, and compares what it wrote (and the results files
// it wrote) with the native program given the same input; and the page.
async function nativeComparison(browser, url, program) {
  const page = await openPage(browser, url, program === 'springbox' ? '#springbox' : '');
  const running = () => page.evaluate((p) => window.lab[p].terminal.running, program);
  let first = true;
  const compare = async (name, keys) => {
    if (!first) {
      // An input that failed may have left the program running.
      if (await running()) {
        await type(page, program, '\x03');
        await waitForEnd(page, program);
      }
      await page.click(`#${program}-again`);
      await page.waitForFunction((p) => window.lab[p].terminal.running, {}, program);
    }
    first = false;
    // The files open before this input, to tell those it writes (a file written again is a new entry).
    await page.evaluate(() => { window.filesBefore = new Set(window.lab.springbox.files.values()); });
    await type(page, program, keys);
    for (let i = 0; i < 40 && (await running()); i++) {
      // Ctrl-D once the program waits for input with none left to hand over, or it has ended.
      await page.waitForFunction((p) => {
        const terminal = window.lab[p].terminal;
        return !terminal.running || (terminal.waiting && terminal.queue.length === 0);
      }, { timeout: PATIENCE }, program);
      if (await running()) await type(page, program, '\x04');
    }
    const status = await waitForEnd(page, program, PATIENCE);
    const native = runNative(options[program], [], delivered(keys));
    equal(status, `${program} has ended (exit status ${native.status}).`, `${name}: exit`);
    const { out, err } = await transcript(page, program);
    sameOutput(out, native.out, `${name}: standard output`);
    equal(err, native.err, `${name}: standard error`);
    if (program === 'springbox') {
      const files = await page.evaluate(() => Object.fromEntries([...window.lab.springbox.files.values()]
        .filter((f) => !window.filesBefore.has(f)).map((f) => [f.path.slice(1), new TextDecoder().decode(f.bytes.subarray(0, f.length))])));
      equal(Object.keys(files).sort().join(' '), Object.keys(native.files).sort().join(' '), `${name}: results files`);
      for (const file of Object.keys(files)) sameOutput(files[file], native.files[file], `${name}: ${file}`);
    }
  };
  return { page, compare };
}

// (b) The bad-input cases of both programs' own tests (test_common/bad_input.tsv), fed through the page's
// terminal.
const BEAMSHOT_BAD = pageBadInputs('beamshot');
const SPRINGBOX_BAD = pageBadInputs('springbox');

// The short inputs share one page; each long one (thousands of characters) gets a page of its own, so that
// no input waits behind the screen and scrollback an earlier long one left.
const LONG_INPUT = 10000;
async function badInput(browser, url) {
  for (const [program, cases] of [['beamshot', BEAMSHOT_BAD], ['springbox', SPRINGBOX_BAD]]) {
    const entries = Object.entries(cases);
    const groups = [entries.filter(([, keys]) => keys.length < LONG_INPUT),
      ...entries.filter(([, keys]) => keys.length >= LONG_INPUT).map((entry) => [entry])];
    for (const group of groups) {
      if (group.length === 0) continue;
      const { page, compare } = await nativeComparison(browser, url, program);
      for (const [name, keys] of group) await compare(`${program} ${name}`, keys);
      check(page.errors.length === 0, `errors in the page: ${page.errors.join('; ')}`);
      await page.close();
    }
  }
}

// Number words whose reading differs between C++ standard libraries: each must be taken or refused in the
// page exactly as in the native build.
const NUMBER_WORDS = ['0x10', 'inf', 'INF', 'nan', '1e39', '1e-50', '1,5', '+7', '.5', '1e', '5cm', '-0', '1e3', '0010'];
async function numberWords(browser, url) {
  const failures = [];
  const inputs = {
    beamshot: (word) => [`beamshot voltage and x ${word}`, `${word}\n1000 ${word}\n`],
    springbox: (word) => [`springbox step "${word} 1"`, `${word} 1\nsample ${word}\nrepeat ${word}\n1 ${word}\n`],
  };
  for (const [program, input] of Object.entries(inputs)) {
    const { page, compare } = await nativeComparison(browser, url, program);
    for (const word of NUMBER_WORDS) {
      try {
        await compare(...input(word));
      } catch (e) {
        failures.push(e.message);
      }
    }
    check(page.errors.length === 0, `errors in the page: ${page.errors.join('; ')}`);
    await page.close();
  }
  if (failures.length) throw new Error(`${failures.length} differences:\n${failures.join('\n')}`);
}

const CASES = {
  beamshot_typed: beamshotTyped,
  springbox_run: springboxRun,
  end_of_input: endOfInput,
  bad_input: badInput,
  number_words: numberWords,
  offline,
  line_editing: lineEditing,
  long_file: longFile,
  pasted_shots: pastedShots,
  kept,
};

runCase(options, CASES, {
  script: 'browser_test.mjs',
  usage: ' [--beamshot NATIVE --springbox NATIVE]',
  // The static host's name resolves to 127.0.0.1; with the offline case the browser reaches nothing else (the
  // other cases need nothing else: the page fetches nothing).
  start: (engine, mode, served, names) => launch(engine, { hosts: mode === 'static' ? [STATIC_HOST] : [], offline: names.includes('offline') }),
});
