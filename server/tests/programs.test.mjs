// The class server's program host (programs/host.js) against the native console programs: scripted sessions
// of beamshot and springbox, a class kit's apparatus, two runs at once and a run stopped. Skipped, with the
// reason, where the web edition's server programs or the native programs are not built.
//
// Paths from the environment (CTest gives this build's), else those of a build of the default preset:
//   LAB_PROGRAMS_DIR   the web edition's programs/ (beamshot_server.js, springbox_server.js and their .wasm)
//   BEAMSHOT, SPRINGBOX, BEAMSHOT_KIT, SPRINGBOX_KIT   the native programs (the _kit ones from the web entries,
//                      built with the web edition's tests)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { DEFAULT_PROGRAMS_DIR, loadPrograms } from '../programs/host.js';
import { apparatusOf, programArguments, seedOf } from '../../web/core/kit/variant.js';

// Each path from its variable, else from a build of the default preset; an empty variable: not built.
const build = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build-tests');
const path = (variable, fallback) => process.env[variable] ?? fallback;
const programsDir = path('LAB_PROGRAMS_DIR', DEFAULT_PROGRAMS_DIR);
const native = {
  beamshot: path('BEAMSHOT', join(build, 'beamshot', 'beamshot')),
  springbox: path('SPRINGBOX', join(build, 'springbox', 'springbox')),
  beamshotKit: path('BEAMSHOT_KIT', join(build, 'web', 'tests', 'beamshot_kit')),
  springboxKit: path('SPRINGBOX_KIT', join(build, 'web', 'tests', 'springbox_kit')),
};
// A test's reason to be skipped, given the files it needs, or false.
const unbuilt = (...files) => {
  const missing = files.filter((file) => !file || !existsSync(file));
  return missing.length > 0 && `not built: ${missing.map((file) => file || '(no path given)').join(', ')}`;
};
const serverPrograms = [join(programsDir, 'beamshot_server.wasm'), join(programsDir, 'springbox_server.wasm')];
const skip = unbuilt(...serverPrograms, native.beamshot, native.springbox);
const skipKit = skip || unbuilt(native.beamshotKit, native.springboxKit);
const host = unbuilt(...serverPrograms) ? null : loadPrograms(programsDir);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// A live row of springbox's table.
const LIVE_ROW = /\| +\d+\.\d\d \| +-?\d+\.\d\d \|/;

// Runs a program on the host, handing over the lines one at a time as it asks for them (after a turn of the
// event loop, as a page would) and the end of input each time it asks after the last. Resolves once it has
// ended to { status, out, err, files, types, rows }: its exit status, standard output and error, the files it
// wrote (name to text, as the page keeps them from the messages), the types of all its messages and the
// times of those that wrote a live row. started(run), if given, gets the run as soon as it starts.
function session(name, args, lines, started = () => {}) {
  return new Promise((resolve) => {
    const queue = [...lines];
    const streams = { 1: [], 2: [] };
    const files = new Map();
    const types = [];
    const rows = [];
    const run = host.startProgram(name, args, (message) => {
      types.push(message.type);
      switch (message.type) {
        case 'read':
          setImmediate(() => {
            const line = queue.shift();
            assert.ok(run.line(line === undefined ? null : encoder.encode(line)), 'the line is taken');
          });
          break;
        case 'output':
          streams[message.fd].push(message.bytes);
          if (LIVE_ROW.test(decoder.decode(message.bytes))) rows.push(message.sent);
          break;
        case 'file-open':
          files.set(message.path, message.bytes);
          break;
        case 'file-write': {
          const old = files.get(message.path);
          const grown = new Uint8Array(Math.max(old.length, message.position + message.bytes.length));
          grown.set(old);
          grown.set(message.bytes, message.position);
          files.set(message.path, grown);
          break;
        }
        case 'exit':
        case 'abort':
          // A turn later, so that anything posted after the end would be seen.
          setImmediate(() => resolve({
            status: message.type === 'exit' ? message.status : message.what,
            out: decoder.decode(Buffer.concat(streams[1])),
            err: decoder.decode(Buffer.concat(streams[2])),
            files: Object.fromEntries([...files].map(([path, bytes]) => [path.slice(1), decoder.decode(bytes)])),
            types,
            rows,
          }));
          break;
      }
    });
    started(run);
  });
}

// The native program given the same input, in an empty folder: the same fields but types.
function runNative(program, args, lines) {
  const dir = mkdtempSync(join(tmpdir(), 'class-server-native-'));
  try {
    const run = spawnSync(program, args, { cwd: dir, input: lines.join(''), timeout: 60000 });
    if (run.error) throw run.error;
    const files = Object.fromEntries(readdirSync(dir).map((name) => [name, readFileSync(join(dir, name), 'utf8')]));
    return { status: run.status, out: run.stdout.toString('utf8'), err: run.stderr.toString('utf8'), files };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The noisy digits, as web/tests/lab.mjs sets them aside. A springbox force reading has Gaussian noise of
// deviation 0.005 N and is shown to 0.01 N: two runs' readings of one moment differ by noise of deviation
// sqrt(2) x 0.005 N and by rounding of up to 0.01 N; six deviations and the rounding are allowed. A beamshot
// shot's aim has an error of deviation 0.05 cm on each axis (0.0005 m, beamshot/main.cpp), and a hit is shown
// to 0.1 cm: the same allowance. (The shots here are far from the charge at high voltages, where a hit moves
// with the aim, as five native runs of them showed.)
const NOISY = [
  {
    pattern: /(\| +-?\d+\.\d\d \| +)(-?\d+\.\d\d)( \| +[+-]\d+\.\d\d \|)/g,
    masked: '$1N$3',
    numbers: [2],
    tolerance: 6 * Math.SQRT2 * 0.005 + 0.01,
  },
  {
    pattern: /(Electron detected at \(x, y\) = \()(-?\d+\.\d)(cm, )(-?\d+\.\d)(cm\))/g,
    masked: '$1N$3N$5',
    numbers: [2, 4],
    tolerance: 6 * Math.SQRT2 * 0.05 + 0.1,
  },
];

// The host's text against the native one: byte for byte but for the noisy numbers, each within its
// allowance of the native one.
function sameOutput(actual, expected, what) {
  const masked = (text) => NOISY.reduce((t, { pattern, masked: m }) => t.replace(pattern, m), text);
  assert.equal(masked(actual), masked(expected), what);
  for (const { pattern, numbers, tolerance } of NOISY) {
    const found = (text) => [...text.matchAll(pattern)].flatMap((m) => numbers.map((i) => Number(m[i])));
    const wanted = found(expected);
    found(actual).forEach((n, i) => assert.ok(Math.abs(n - wanted[i]) <= tolerance,
      `${what}: ${n} against the native ${wanted[i]} (within ${tolerance.toFixed(3)})`));
  }
}

// A session on the host against the native program given the same lines.
function sameAsNative(got, expected, what) {
  assert.equal(got.status, expected.status, `${what}: exit status`);
  sameOutput(got.out, expected.out, `${what}: standard output`);
  assert.equal(got.err, expected.err, `${what}: standard error`);
  assert.deepEqual(Object.keys(got.files).sort(), Object.keys(expected.files).sort(), `${what}: results files`);
  for (const name of Object.keys(expected.files)) sameOutput(got.files[name], expected.files[name], `${what}: ${name}`);
  // The end is reported once, last.
  assert.deepEqual(got.types.filter((t) => t === 'exit' || t === 'abort'), ['exit'], `${what}: one end`);
  assert.equal(got.types.at(-1), 'exit', `${what}: nothing after the end`);
}

const BEAMSHOT_LINES = ['1000 5 5\n', '0\n', 'abc\n', '100\n', '21\n', '-10\n', '15\n', '1 0 0\n', '10000 0 -12\n',
  '5000 3\n'];
const SPRINGBOX_LINES = ['0.5 0.3\n', 'nonsense\n', 'sample 0.05\n', '0.2 -0.3\n', 'begin\n', 'run\n', 'quit\n'];

test('beamshot: shots, bad inputs and the end of input at a prompt, as the native program', { skip }, async () => {
  const got = await session('beamshot', [], BEAMSHOT_LINES);
  sameAsNative(got, runNative(native.beamshot, [], BEAMSHOT_LINES), 'beamshot');
  assert.equal(got.out.match(/Electron detected/g).length, 3, 'three hits');
});

test('springbox: a sequence run and its results file, as the native program', { skip }, async () => {
  const got = await session('springbox', [], SPRINGBOX_LINES);
  sameAsNative(got, runNative(native.springbox, [], SPRINGBOX_LINES), 'springbox');
  // The run took place: a row every 0.01 s up to 0.49 s, then from the change of sampling at 0.5 s every 0.05 s
  // after the last one, up to the end at 0.7 s; then the closing sentence.
  const times = [...got.files['run.txt'].matchAll(/^\| +(\d+\.\d\d) \|/gm)].map((m) => m[1]);
  assert.deepEqual(times.slice(-6), ['0.48', '0.49', '0.54', '0.59', '0.64', '0.69']);
  assert.equal(times.length, 54);
  assert.match(got.files['run.txt'], /\n\nExperiment ended successfully\.$/);
});

test('a class kit\'s apparatus as arguments, as the native programs built from the web entries', { skip: skipKit }, async () => {
  const args = programArguments(apparatusOf(seedOf('Physics 7b, spring term', 'Anna Virtanen')));
  const runLines = ['0.5 2\n', 'begin\n', 'run\n', 'quit\n'];
  // The apparatus, and arguments that are not one (one number short, a word): the usage, before any input.
  const cases = [
    ['springbox', native.springboxKit, args.springbox, runLines, 0],
    ['beamshot', native.beamshotKit, args.beamshot.slice(1), [], 2],
    ['springbox', native.springboxKit, [...args.springbox.slice(1), 'x'], [], 2],
  ];
  for (const [name, program, given, lines, status] of cases) {
    const what = `${name} ${given.join(' ')}`;
    const got = await session(name, given, lines);
    sameAsNative(got, runNative(program, given, lines), what);
    assert.equal(got.status, status, `${what}: exit status`);
  }
  // The built-in apparatus weighs otherwise: its reading at rest is another.
  const first = (text) => Number(/\| +0\.00 \| +(-?\d+\.\d\d) \|/.exec(text)[1]);
  const builtIn = runNative(native.springbox, [], runLines);
  const kit = await session('springbox', args.springbox, runLines);
  assert.ok(Math.abs(first(kit.files['run.txt']) - first(builtIn.files['run.txt'])) > 0.1, 'the apparatus is the kit\'s');
});

test('two springbox runs at once go on together and keep their output apart', { skip }, async () => {
  const a = ['0.6 1\n', 'begin\n', 'a\n', 'quit\n'];
  const b = ['sample 0.02\n', '0.3 -1 0.3 1\n', 'begin\n', 'b\n', 'quit\n'];
  const [gotA, gotB] = await Promise.all([session('springbox', [], a), session('springbox', [], b)]);
  // Each run's live rows came while the other's were coming: neither held the event loop for its run.
  assert.ok(gotA.rows[0] < gotB.rows.at(-1) && gotB.rows[0] < gotA.rows.at(-1), 'the runs overlap');
  sameAsNative(gotA, runNative(native.springbox, [], a), 'run a');
  sameAsNative(gotB, runNative(native.springbox, [], b), 'run b');
});

const timers = () => process.getActiveResourcesInfo().filter((r) => r === 'Timeout').length;

test('stop() ends a run at once: no timer left, no message after, no line taken', { skip }, async () => {
  const before = timers();
  const posted = [];
  let run = null;
  let stopped = false;
  // A ten-second run, stopped at its live row of 0.20 s.
  await new Promise((resolve) => {
    const lines = ['10 0.1\n', 'begin\n', 'long\n'];
    run = host.startProgram('springbox', [], (message) => {
      assert.ok(!stopped, `${message.type} after stop()`);
      posted.push(message);
      if (message.type === 'read') setImmediate(() => run.line(encoder.encode(lines.shift())));
      if (message.type === 'output' && /\| +0\.20 \|/.test(decoder.decode(message.bytes))) setImmediate(resolve);
    });
  });
  assert.ok(timers() > before, 'the run sleeps on a timer');
  run.stop();
  stopped = true;
  assert.equal(timers(), before, 'no timer left');
  assert.equal(run.line(encoder.encode('quit\n')), false, 'no line taken');
  assert.ok(!posted.some((m) => m.type === 'exit' || m.type === 'abort'), 'no end reported');

  // Stopped at a prompt, and stopped before it had started: neither posts anything more while another
  // program runs a whole session.
  const idle = [];
  const waiting = await new Promise((resolve) => {
    const r = host.startProgram('beamshot', [], (message) => {
      idle.push(message.type);
      if (message.type === 'read') setImmediate(() => resolve(r));
    });
  });
  const count = idle.length;
  waiting.stop();
  const early = [];
  host.startProgram('springbox', [], (message) => early.push(message.type)).stop();
  await session('beamshot', [], ['1 0 0\n']);
  assert.equal(idle.length, count, 'nothing from the run stopped at its prompt');
  assert.deepEqual(early, [], 'nothing from the run stopped before it started');
  assert.equal(timers(), before, 'no timer left');
});
