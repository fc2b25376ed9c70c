// What springbox's real-time runs cost the class server: N runs at once in this one process (the program
// host, server/programs/host.js), each a sequence of about ten seconds, for N = 1, 10 and 30 by default.
// Prints the process's processor time per wall second (cores busy) and per run, and how late the live rows
// came: each row's OUTPUT message time against its due time, the run's start plus the row's time; and the
// process's peak resident set so far.
//
//   node server/bench/pacing_bench.mjs [--programs DIR] [--runs 1,10,30] [--seconds 10]
//
// DIR is the web edition's programs/ folder (default: the default preset's build). A run's start is taken as
// the moment its results file is opened, just before the run reads its clock for the first time (which
// sleeps about a millisecond on the server): the lateness counts that millisecond too. The last live row of a
// run is written at the end of the sequence without waiting for its time, and is left out. A run of the
// same sequence comes first, uncounted (the engine optimises the program's code during its first run).
import { parseArgs } from 'node:util';

import { DEFAULT_PROGRAMS_DIR, loadPrograms } from '../programs/host.js';

const { values } = parseArgs({
  options: {
    programs: { type: 'string', default: DEFAULT_PROGRAMS_DIR },
    runs: { type: 'string', default: '1,10,30' },
    seconds: { type: 'string', default: '10' },
  },
});
const host = loadPrograms(values.programs);
const now = () => performance.timeOrigin + performance.now();
const encoder = new TextEncoder();

// A sequence of whole two-second cycles that brings the box back to where it started each time: up and
// back down at 1 m/s^2.
const cycles = Math.max(1, Math.round(Number(values.seconds) / 2));
const LINES = [`repeat ${cycles} 0.5 1 1 -1 0.5 1 endrepeat\n`, 'begin\n', 'run\n', 'quit\n'];
const LIVE_ROW = /\| +(\d+\.\d\d) \| +-?\d+\.\d\d \| +[+-]\d+\.\d\d \|/g;

// One run on the host; resolves to { late: [ms of each live row but the last], ended: the closing sentence
// seen } once it exits.
function run() {
  return new Promise((resolve) => {
    const queue = [...LINES];
    const decoder = new TextDecoder();
    let start = 0;
    let text = '';
    const rows = []; // [due, sent] of each live row
    const program = host.startProgram('springbox', [], (message) => {
      if (message.type === 'read') setImmediate(() => program.line(encoder.encode(queue.shift())));
      else if (message.type === 'file-open') start = now();
      else if (message.type === 'output') {
        const piece = decoder.decode(message.bytes, { stream: true });
        text += piece;
        for (const m of piece.matchAll(LIVE_ROW)) rows.push([start + 1000 * Number(m[1]), message.sent]);
      } else if (message.type === 'exit' || message.type === 'abort') {
        resolve({ late: rows.slice(0, -1).map(([due, sent]) => sent - due), ended: text.includes('Experiment ended successfully.') });
      }
    });
  });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

// One run first, uncounted, so that the engine's optimised code for the program is in place.
await run();
console.log(`springbox runs of ${2 * cycles} s at once in one Node.js ${process.version} process (programs: ${values.programs})`);
console.log('runs  wall s  CPU s  cores busy  per run  rows late (ms): p50    p90    p99    max   peak RSS (MiB)');
for (const n of values.runs.split(',').map(Number)) {
  const cpu = process.cpuUsage();
  const wall = now();
  const results = await Promise.all(Array.from({ length: n }, run));
  const seconds = (now() - wall) / 1000;
  const used = process.cpuUsage(cpu);
  const cpuSeconds = (used.user + used.system) / 1e6;
  const late = results.flatMap((r) => r.late).sort((a, b) => a - b);
  const cores = cpuSeconds / seconds;
  const ms = (x) => x.toFixed(1).padStart(6);
  console.log(`${String(n).padStart(4)}  ${seconds.toFixed(1).padStart(6)}  ${cpuSeconds.toFixed(2).padStart(5)}  `
    + `${cores.toFixed(3).padStart(10)}  ${(100 * cores / n).toFixed(1).padStart(6)} %  `
    + `${String(late.length).padStart(4)}          ${ms(percentile(late, 50))} ${ms(percentile(late, 90))} `
    + `${ms(percentile(late, 99))} ${ms(late.at(-1))}   ${(process.resourceUsage().maxRSS / 1024).toFixed(0).padStart(6)}`);
  const unfinished = results.filter((r) => !r.ended).length;
  if (unfinished) console.log(`      ${unfinished} of the runs did not end successfully`);
}
