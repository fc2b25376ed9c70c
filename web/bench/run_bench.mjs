// Speed of the web edition (a benchmark, not a test):
// 1. the slowest beamshot shot of the benchmarks (aimed 3e-5 m beside the line through the charge, 3000 V),
//    timed by the same code (shot_timer.cpp) compiled natively and to WebAssembly (as the programs are, with
//    Asyncify, and without it), run in a browser worker;
// 2. springbox's live rows in the page over a 10 s run: how late each row reaches the page, p50 and p90, in
//    each way of opening the page (lab.mjs);
// 3. the time from opening the page to beamshot's first prompt, in each way.
//
//   node web/bench/run_bench.mjs [BUILD_DIR]   (builds the web edition first with web/build.sh; the native
//                                               programs go to BUILD_DIR/native, built with CMake)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { MODES, STATIC_HOST, launch, openPage, serve, servePage, type, waitForPrompt } from '../tests/lab.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const source = join(web, '..');
const SHOTS = 5;

const median = (values) => quantile(values, 0.5);
function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const site = execFileSync(join(web, 'build.sh'), process.argv.slice(2, 3), { encoding: 'utf8' }).trim();
const buildDir = resolve(dirname(site));
execFileSync('cmake', ['--build', buildDir, '--target', 'beamshot_shot_bench', 'beamshot_shot_bench_plain', '-j2'], { stdio: 'ignore' });

// Native: the same file and springbox, built by the project's own CMake targets and flags.
const nativeDir = join(buildDir, 'native');
execFileSync('cmake', ['-S', source, '-B', nativeDir, '-DEXPERIMENTS_BENCHMARKS=OFF'], { stdio: 'ignore' });
execFileSync('cmake', ['--build', nativeDir, '--target', 'web_shot_timer', 'springbox', '-j2'], { stdio: 'ignore' });
const native = join(nativeDir, 'web', 'tests', 'web_shot_timer');
const nativeTimes = execFileSync(native, [String(SHOTS)], { encoding: 'utf8' }).trim().split('\n').map(Number);
const scratch = mkdtempSync(join(tmpdir(), 'web-bench-'));

// Browser: the WebAssembly build of the same file in a worker of a plain page.
async function timeShots(name) {
  for (const f of [`${name}.js`, `${name}.wasm`]) copyFileSync(join(buildDir, 'bench', f), join(scratch, f));
  writeFileSync(join(scratch, 'bench_worker.js'), `
self.Module = { arguments: ['${SHOTS}'], print: (t) => postMessage(t), printErr: (t) => postMessage('err ' + t),
  onExit: () => postMessage('done') };
importScripts('${name}.js');`);
  writeFileSync(join(scratch, 'index.html'), `<!doctype html><meta charset="utf-8"><script>
window.times = []; window.done = false;
const w = new Worker('bench_worker.js');
w.onmessage = (e) => { if (e.data === 'done') window.done = true; else window.times.push(e.data); };
</script>`);
  const server = await serve(scratch);
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.done, { timeout: 600000, polling: 200 });
  const times = (await page.evaluate(() => window.times)).map(Number);
  await page.close();
  server.stop();
  return times;
}
const browser = await launch();
const wasmTimes = await timeShots('beamshot_shot_bench');
const plainTimes = await timeShots('beamshot_shot_bench_plain');
await browser.close();

// springbox: a 10 s step at rest; the row for t s is due t s after the row for 0 s. Also the time from
// opening the page to beamshot's first prompt (the page's navigation start to the prompt's arrival).
async function liveRows(mode) {
  const opened = await servePage(mode, buildDir);
  const browser = await launch('chromium', { hosts: mode === 'static' ? [STATIC_HOST] : [] });
  const first = await browser.newPage();
  await first.goto(`${opened.url}?test`);
  await first.waitForFunction(() => window.lab && window.lab.beamshot.terminal.transcript.length > 0, { polling: 'raf' });
  const firstPrompt = await first.evaluate(() => window.lab.beamshot.terminal.transcript[0].at);
  await first.close();
  const lab = await openPage(browser, opened.url, '#springbox');
  await waitForPrompt(lab, 'springbox', 'endrepeat").');
  await type(lab, 'springbox', '10 0\rbegin\r');
  await waitForPrompt(lab, 'springbox', 'are not allowed.');
  const entered = await lab.evaluate(() => {
    const at = performance.now();
    window.lab.springbox.terminal.term.input('bench\r');
    return at;
  });
  await lab.waitForFunction(() => window.lab.springbox.files.has('/bench.txt') && !window.lab.springbox.files.get('/bench.txt').open,
    { timeout: 60000, polling: 100 });
  const pieces = await lab.evaluate(() => window.lab.springbox.terminal.transcript
    .map((p) => ({ at: p.at, sent: p.sent, text: new TextDecoder().decode(p.bytes) })));
  await browser.close();
  opened.stop();

  // Each live row: when the program wrote it (its worker's clock) and when the page got it (both in the
  // page's time). The run's start instant is taken just before the row for 0.00 s is written.
  const rows = [];
  for (const piece of pieces) {
    for (const m of piece.text.matchAll(/\| +(\d+\.\d\d) \| +-?\d+\.\d\d \| +[+-]\d+\.\d\d \|/g)) {
      rows.push({ t: Number(m[1]), at: piece.at, sent: piece.sent });
    }
  }
  // The last row (10.00 s) ends the sequence and is written without waiting; it is left out. Lateness is
  // counted from the earliest the rows' timing allows for the start (the row least behind its due time is
  // on time), on the page and in the program.
  const paced = rows.filter((r) => r.t < 10);
  const lateness = (times) => {
    let start = Infinity;
    times.forEach((at, i) => { start = Math.min(start, at - 1000 * paced[i].t); });
    return times.map((at, i) => at - start - 1000 * paced[i].t);
  };
  return {
    mode,
    firstPrompt,
    late: lateness(paced.map((r) => r.at)),
    writtenLate: lateness(paced.map((r) => r.sent)),
    lateFromRun: paced.map((r) => r.at - entered - 1000 * r.t),
  };
}
const runs = [];
for (const mode of MODES) runs.push(await liveRows(mode));

// The same run of the native springbox, its output read through a pipe and timed as it arrives: the
// baseline for the machine's load at the time.
const nativeSpringbox = join(nativeDir, 'springbox', 'springbox');
const nativeRows = await new Promise((resolve) => {
  const child = spawn(nativeSpringbox, [], { cwd: scratch });
  const seen = [];
  child.stdout.on('data', (chunk) => {
    const at = performance.now();
    for (const m of chunk.toString('latin1').matchAll(/\| +(\d+\.\d\d) \| +-?\d+\.\d\d \| +[+-]\d+\.\d\d \|/g)) seen.push({ t: Number(m[1]), at });
  });
  child.on('exit', () => resolve(seen));
  child.stdin.end('10 0\nbegin\nbench\nquit\n');
});
const nativePaced = nativeRows.filter((r) => r.t < 10);
const nativeStart = Math.min(...nativePaced.map((r) => r.at - 1000 * r.t));
const nativeLate = nativePaced.map((r) => r.at - nativeStart - 1000 * r.t);

const fmt = (v) => v.toFixed(1);
const max = (values) => values.reduce((a, b) => Math.max(a, b), -Infinity);
const ratio = (times) => (median(times) / median(nativeTimes)).toFixed(2);
console.log(`beamshot slow shot (${SHOTS} shots, median): native ${fmt(median(nativeTimes))} ms, browser ${fmt(median(wasmTimes))} ms, `
  + `ratio ${ratio(wasmTimes)} (goal: 1.2 or less); without Asyncify ${fmt(median(plainTimes))} ms, ratio ${ratio(plainTimes)}`);
console.log(`  native ms: ${nativeTimes.map(fmt).join(' ')}`);
console.log(`  browser ms: ${wasmTimes.map(fmt).join(' ')}`);
console.log(`  browser ms without Asyncify: ${plainTimes.map(fmt).join(' ')}`);
for (const run of runs) {
  console.log(`${run.mode}: first prompt ${fmt(run.firstPrompt)} ms after opening the page (goal: under 1500 ms)`);
  console.log(`  springbox live rows over a 10 s run (${run.late.length} rows), lateness on the page `
    + `p50 ${fmt(quantile(run.late, 0.5))} ms, p90 ${fmt(quantile(run.late, 0.9))} ms, max ${fmt(max(run.late))} ms (goal: p90 under 5 ms)`);
  console.log(`  written by the program: p50 ${fmt(quantile(run.writtenLate, 0.5))} ms, p90 ${fmt(quantile(run.writtenLate, 0.9))} ms, `
    + `max ${fmt(max(run.writtenLate))} ms`);
  console.log(`  counted from the Enter that started the run: p50 ${fmt(quantile(run.lateFromRun, 0.5))} ms, `
    + `p90 ${fmt(quantile(run.lateFromRun, 0.9))} ms`);
}
console.log(`native springbox, rows read from a pipe: p50 ${fmt(quantile(nativeLate, 0.5))} ms, `
  + `p90 ${fmt(quantile(nativeLate, 0.9))} ms, max ${fmt(max(nativeLate))} ms`);
