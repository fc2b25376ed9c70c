// What a running program costs the class server in memory: K runs of each program started in this one
// process (the program host, server/programs/host.js), each waiting at its first prompt, and the growth of
// the process's resident set per run. Then they are stopped and K others started: the resident set, which
// the process keeps once it has grown, stays where it was if the stopped runs' memory was freed for them.
//
//   node server/bench/memory_bench.mjs [--programs DIR] [--runs 20]
//
// DIR is the web edition's programs/ folder (default: the default preset's build). The garbage collector is
// run before each reading. One run of each program comes first, uncounted: the engine's code for the
// program is made once for all its runs.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { parseArgs } from 'node:util';

import { DEFAULT_PROGRAMS_DIR, PROGRAMS, loadPrograms } from '../programs/host.js';

const { values } = parseArgs({
  options: {
    programs: { type: 'string', default: DEFAULT_PROGRAMS_DIR },
    runs: { type: 'string', default: '20' },
  },
});
setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');
const host = loadPrograms(values.programs);
const count = Number(values.runs);

// A run of the program, resolved once it waits at its first prompt.
const waiting = (name) => new Promise((resolve) => {
  const run = host.startProgram(name, [], (message) => {
    if (message.type === 'read') setImmediate(() => resolve(run));
  });
});
const rss = async () => {
  await new Promise(setImmediate);
  gc();
  return process.memoryUsage().rss / 2 ** 20;
};

for (const name of PROGRAMS) (await waiting(name)).stop();
console.log(`${count} runs of each program waiting at the first prompt, in one Node.js ${process.version} process`);
console.log('program    RSS before  with the runs  per run  with K others after stop()  (MiB)');
const start = (name) => Promise.all(Array.from({ length: count }, () => waiting(name)));
for (const name of PROGRAMS) {
  const before = await rss();
  const runs = await start(name);
  const during = await rss();
  for (const run of runs) run.stop();
  const others = await start(name);
  const again = await rss();
  for (const run of others) run.stop();
  console.log(`${name.padEnd(9)}  ${before.toFixed(1).padStart(10)}  ${during.toFixed(1).padStart(13)}  `
    + `${((during - before) / count).toFixed(2).padStart(7)}  ${again.toFixed(1).padStart(27)}`);
}
