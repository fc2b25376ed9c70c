// Speed of the web edition (a benchmark, not a test):
// 1. the slowest beamshot shot of the benchmarks (aimed 3e-5 m beside the line through the charge, 3000 V),
//    timed by the same code (shot_timer.cpp) compiled natively and to WebAssembly (as the programs are, with
//    Asyncify, and without it), run in a browser worker in Chromium and in Firefox;
// 2. springbox's live rows in the page over a 10 s run: how late each row reaches the page, p50 and p90, in
//    each way of opening the page (lab.mjs), in Chromium and in Firefox;
// 3. the time from opening the page to beamshot's first prompt, in each way.
//
//   node web/bench/run_bench.mjs [BUILD_DIR]   (builds the web edition first with web/tools/build.sh; the native
//                                               programs go to BUILD_DIR/native, built with CMake)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENGINES, MODES, STATIC_HOST, launch, openPage, serve, servePage, testPage, type, waitForPrompt } from '../tests/lab.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const source = join(web, '..');
const SHOTS = 5;

const median = (values) => quantile(values, 0.5);
function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const site = execFileSync(join(web, 'tools', 'build.sh'), process.argv.slice(2, 3), { encoding: 'utf8' }).trim();
const buildDir = resolve(dirname(site));
execFileSync('cmake', ['--build', buildDir, '--target', 'beamshot_shot_bench', 'beamshot_shot_bench_plain', '-j2'], { stdio: 'ignore' });

// Native: the same file and springbox, built by the project's own CMake targets and flags.
const nativeDir = join(buildDir, 'native');
execFileSync('cmake', ['-S', source, '-B', nativeDir, '-DEXPERIMENTS_BENCHMARKS=OFF'], { stdio: 'ignore' });
execFileSync('cmake', ['--build', nativeDir, '--target', 'web_shot_timer', 'springbox', '-j2'], { stdio: 'ignore' });
const native = join(nativeDir, 'web', 'tests', 'web_shot_timer');
const nativeTimes = execFileSync(native, [String(SHOTS)], { encoding: 'utf8' }).trim().split('\n').map(Number);
const scratch = mkdtempSync(join(tmpdir(), 'web-bench-'));

// Browser: the WebAssembly build of the same file in workers of a plain page, in Chromium and in Firefox.
// The first dozen shots of each build in a fresh browser were up to twice as slow and scattered, whichever
// build came first (the engine is still compiling the module's optimised code beside it on a two-core
// machine); so each build first fires WARM_UP shots, reported apart, then the two builds take turns,
// ROUNDS rounds each, and the median is over all their shots.
const WARM_UP = 12;
const ROUNDS = 2;
function pageFiles() {
  for (const name of ['beamshot_shot_bench', 'beamshot_shot_bench_plain']) {
    for (const f of [`${name}.js`, `${name}.wasm`]) copyFileSync(join(buildDir, 'bench', f), join(scratch, f));
    writeFileSync(join(scratch, `${name}_worker.js`), `
self.Module = { arguments: [self.name], print: (t) => postMessage(t), printErr: (t) => postMessage('err ' + t),
  onExit: () => postMessage('done') };
importScripts('${name}.js');`);
  }
  writeFileSync(join(scratch, 'index.html'), `<!doctype html><meta charset="utf-8"><script>
window.timeShots = (name, shots) => new Promise((resolve) => {
  const times = [];
  const worker = new Worker(name + '_worker.js', { name: String(shots) });
  worker.onmessage = (e) => { if (e.data === 'done') resolve(times); else times.push(Number(e.data)); };
});
</script>`);
}
async function timeShots(engine) {
  const server = await serve(scratch);
  const browser = await launch(engine);
  const page = await browser.newPage();
  await page.goto(server.url);
  const run = (name, shots = SHOTS) => page.evaluate((n, s) => window.timeShots(n, s), name, shots);
  const times = { warmAsyncify: await run('beamshot_shot_bench', WARM_UP),
    warmPlain: await run('beamshot_shot_bench_plain', WARM_UP), asyncify: [], plain: [] };
  for (let round = 0; round < ROUNDS; ++round) {
    times.asyncify.push(...await run('beamshot_shot_bench'));
    times.plain.push(...await run('beamshot_shot_bench_plain'));
  }
  await browser.close();
  server.stop();
  return { engine, ...times };
}
pageFiles();
const shotRuns = [await timeShots('chromium'), await timeShots('firefox')];

// springbox: a 10 s step at rest; the row for t s is due t s after the row for 0 s. Also the time from
// opening the page to beamshot's first prompt (the page's navigation start to the prompt's arrival).
async function liveRows(engine, mode) {
  const opened = await servePage(mode, testPage(buildDir));
  const browser = await launch(engine, { hosts: mode === 'static' ? [STATIC_HOST] : [] });
  const first = await browser.newPage();
  await first.goto(opened.url);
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
    engine,
    mode,
    firstPrompt,
    late: lateness(paced.map((r) => r.at)),
    writtenLate: lateness(paced.map((r) => r.sent)),
    lateFromRun: paced.map((r) => r.at - entered - 1000 * r.t),
  };
}
const runs = [];
for (const engine of ENGINES) for (const mode of MODES) runs.push(await liveRows(engine, mode));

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
console.log(`beamshot slow shot, median of ${SHOTS} native shots and ${ROUNDS * SHOTS} per build in each browser `
  + `(goal: 1.2 or less where the page is isolated, 1.6 or less where not): native ${fmt(median(nativeTimes))} ms`);
console.log(`  native ms: ${nativeTimes.map(fmt).join(' ')}`);
for (const { engine, asyncify, plain, warmAsyncify, warmPlain } of shotRuns) {
  console.log(`  ${engine}: with Asyncify ${fmt(median(asyncify))} ms, ratio ${ratio(asyncify)}; `
    + `without Asyncify ${fmt(median(plain))} ms, ratio ${ratio(plain)}; the first ${WARM_UP} shots after opening: `
    + `with ${fmt(median(warmAsyncify))} ms, without ${fmt(median(warmPlain))} ms (medians)`);
  console.log(`    ms with Asyncify: ${asyncify.map(fmt).join(' ')}`);
  console.log(`    ms without: ${plain.map(fmt).join(' ')}`);
}
for (const run of runs) {
  console.log(`${run.engine}, ${run.mode}: first prompt ${fmt(run.firstPrompt)} ms after opening the page (goal: under 1500 ms)`);
  console.log(`  springbox live rows over a 10 s run (${run.late.length} rows), lateness on the page `
    + `p50 ${fmt(quantile(run.late, 0.5))} ms, p90 ${fmt(quantile(run.late, 0.9))} ms, max ${fmt(max(run.late))} ms (goal: p90 under 5 ms)`);
  console.log(`  written by the program: p50 ${fmt(quantile(run.writtenLate, 0.5))} ms, p90 ${fmt(quantile(run.writtenLate, 0.9))} ms, `
    + `max ${fmt(max(run.writtenLate))} ms`);
  console.log(`  counted from the Enter that started the run: p50 ${fmt(quantile(run.lateFromRun, 0.5))} ms, `
    + `p90 ${fmt(quantile(run.lateFromRun, 0.9))} ms`);
}
console.log(`native springbox, rows read from a pipe: p50 ${fmt(quantile(nativeLate, 0.5))} ms, `
  + `p90 ${fmt(quantile(nativeLate, 0.9))} ms, max ${fmt(max(nativeLate))} ms`);
