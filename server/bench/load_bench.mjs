// What a class costs the class server: for each class size N, a class of N students added with the class
// command to a fresh data folder, the server started on it (a child process on 127.0.0.1), and N simulated
// students (students.mjs) working for a while as a class does: a shot every 10 s on average at a random aim
// and voltage, a 10-second springbox run every 2 minutes on average. Prints per N the shots' round trips
// (line sent to the verdict shown), how late the live rows of springbox came (each row against the run's
// first row plus the row's time), the server's processor time per wall second (cores busy) over the
// students' work, and the server's peak resident set (VmHWM).
//
//   node server/bench/load_bench.mjs [--students 30,100,300] [--seconds 120] [--page DIR] [--programs DIR]
//
// DIR: the web build's class-page and programs folders (default: the default preset's build). The students
// sign in by their links one after the other (links are not counted against the sign-in limits), then all
// work at once; the figures are taken from the moment the last has started. Talks to 127.0.0.1 only, stops
// the server and removes its data folder at the end. Reads /proc (Linux). The data folder is made in the
// temporary folder (TMPDIR): TMPDIR=/dev/shm keeps the record in memory, where the disk's syncs cost nothing,
// which tells how much of the figures the disk makes.
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { percentile, seeded, signIn, student } from './students.mjs';

const here = new URL('..', import.meta.url).pathname;
const built = join(here, '..', 'build-tests', 'web-edition');
const { values } = parseArgs({
  options: {
    students: { type: 'string', default: '30,100,300' },
    seconds: { type: 'string', default: '120' },
    page: { type: 'string', default: join(built, 'class-page') },
    programs: { type: 'string', default: join(built, 'programs') },
  },
});
const WORK = { shotEvery: 10000, runEvery: 120000, runSeconds: 10 };
const PATIENCE = 60000;
const TICKS = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;

// The processor time a process has used so far, user and system, in seconds (/proc/PID/stat's utime and
// stime, the 14th and 15th fields; the name before them is in parentheses and may hold blanks).
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

// The process's peak resident set so far, in MiB.
function peakMiB(pid) {
  const kib = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return kib ? Number(kib[1]) / 1024 : NaN;
}

// The server started on a free port of 127.0.0.1: resolves with { child, base, errors }, errors the lines
// of its console that tell of an error (counted as they come).
function startServer(data) {
  const child = spawn(process.execPath, [join(here, 'main.mjs'), 'serve', '--host', '127.0.0.1', '--port', '0', '--data', data,
    '--page', values.page, '--programs', values.programs], { stdio: ['ignore', 'ignore', 'pipe'] });
  const server = { child, base: '', errors: [] };
  let text = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${text}`)), PATIENCE);
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      text = lines.pop();
      for (const line of lines) {
        if (/error/i.test(line)) server.errors.push(line);
        const m = /serving (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
        if (m) {
          clearTimeout(timer);
          server.base = m[1];
          resolve(server);
        }
      }
    });
    child.once('exit', (code) => reject(new Error(`the server ended (${code}): ${text}`)));
  });
}

// Stops the server as Ctrl+C does, or kills it when it does not end in time.
async function stopServer(child) {
  if (child.exitCode !== null) return;
  const exited = once(child, 'exit');
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), PATIENCE);
  await exited;
  clearTimeout(timer);
}

// One class of n students at work for the given seconds; returns its figures.
async function classAtWork(n, seconds) {
  const dir = mkdtempSync(join(tmpdir(), 'class-server-load-'));
  let server = null;
  const students = [];
  try {
    const data = join(dir, 'data');
    writeFileSync(join(dir, 'roster.txt'), Array.from({ length: n }, (_, i) => `Student ${i + 1}`).join('\n'));
    writeFileSync(join(dir, 'key.txt'), 'a class key for the load benchmark\n');
    const made = spawnSync(process.execPath, [join(here, 'main.mjs'), 'class', '--data', data, '--key-file', join(dir, 'key.txt'), join(dir, 'roster.txt')],
      { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`the class command failed: ${made.stderr}`);
    const links = made.stdout.trim().split('\n').map((l) => l.split('\t')[1]);

    server = await startServer(data);
    const figures = { roundTrips: [], rowLateness: [], refused: 0, dropped: 0 };
    const signInStart = performance.now();
    let unsigned = 0;
    for (const [i, link] of links.entries()) {
      const s = student(server.base, link, { rand: seeded(i + 1), ...WORK, figures });
      try {
        await s.start(await signIn(server.base, link));
        students.push(s);
      } catch (error) {
        unsigned += 1;
        if (unsigned === 1) console.log(`      student ${i + 1} could not start: ${error.message}`);
      }
    }
    const signInSeconds = (performance.now() - signInStart) / 1000;

    // The figures of the window only: those of the students who started first are dropped.
    figures.roundTrips.length = 0;
    figures.rowLateness.length = 0;
    const pid = server.child.pid;
    const cpu0 = cpuSeconds(pid);
    const client0 = process.cpuUsage();
    const wall0 = performance.now();
    await new Promise((resolve) => { setTimeout(resolve, seconds * 1000); });
    const wall = (performance.now() - wall0) / 1000;
    const cores = (cpuSeconds(pid) - cpu0) / wall;
    const client = process.cpuUsage(client0);
    const peak = peakMiB(pid);
    return { n, signInSeconds, unsigned, wall, cores, clientCores: (client.user + client.system) / 1e6 / wall, peak, figures, errors: server.errors };
  } finally {
    for (const s of students) s.stop();
    if (server) await stopServer(server.child);
    rmSync(dir, { recursive: true, force: true });
  }
}

const seconds = Number(values.seconds);
const ms = (x, width = 7) => (Number.isNaN(x) ? '-' : x.toFixed(0)).padStart(width);
console.log(`The class server under a class at work for ${seconds} s: a shot every ${WORK.shotEvery / 1000} s, a ${WORK.runSeconds}-s springbox run `
  + `every ${WORK.runEvery / 1000} s per student, on average (Node.js ${process.version}, 127.0.0.1)`);
console.log('students  sign-in s  shots  round trip p50  p99 (ms)  rows  late p90 (ms)  server cores  peak RSS (MiB)  client cores');
for (const n of values.students.split(',').map(Number)) {
  const r = await classAtWork(n, seconds);
  const { roundTrips, rowLateness, refused, dropped } = r.figures;
  console.log(`${String(n).padStart(8)}  ${r.signInSeconds.toFixed(1).padStart(9)}  ${String(roundTrips.length).padStart(5)}  `
    + `${ms(percentile(roundTrips, 50), 14)}  ${ms(percentile(roundTrips, 99), 8)}  ${String(rowLateness.length).padStart(5)}  `
    + `${ms(percentile(rowLateness, 90), 13)}  ${r.cores.toFixed(3).padStart(12)}  ${r.peak.toFixed(0).padStart(14)}  ${r.clientCores.toFixed(3).padStart(12)}`);
  const trouble = [
    r.unsigned && `${r.unsigned} students could not sign in or open the lab`,
    refused && `${refused} messages refused by the server`,
    dropped && `${dropped} sockets closed by the server`,
    r.errors.length && `${r.errors.length} errors on the server's console, the first: ${r.errors[0]}`,
  ].filter(Boolean);
  for (const line of trouble) console.log(`          ${line}`);
}
