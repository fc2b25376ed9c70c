// The class server's program host: beamshot and springbox run as WebAssembly inside this Node.js process,
// many at once, each speaking the messages that a program's worker posts to the lab file's page.
//
// Each program is built for Node.js as beamshot_server and springbox_server (web/CMakeLists.txt): the glue
// (MODULARIZE) and its WebAssembly are loaded and compiled once, and every run is an instance of its own with
// its own memory, file system and terminal. A run never holds the event loop: a read of standard input with no
// line waiting sleeps until line() hands one over, and springbox's pacing sleeps about a millisecond at each
// read of its clock (clock_library.js), both with Asyncify.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInNewContext } from 'node:vm';

const here = dirname(fileURLToPath(import.meta.url));

// The messages' names, from the script that the worker and the page share (not a module: it defines
// LAB_MESSAGE), run in a context of its own.
const LAB_MESSAGE = runInNewContext(
  `${readFileSync(join(here, '..', '..', 'web', 'worker', 'messages.js'), 'utf8')}\nLAB_MESSAGE`);

export const PROGRAMS = ['beamshot', 'springbox'];

// Where the web edition's build leaves its programs in a build of the default preset (web-edition/ of
// build-tests/).
export const DEFAULT_PROGRAMS_DIR = join(here, '..', '..', 'build-tests', 'web-edition', 'programs');

/**
 * A message as the program's worker posts it to the page (web/worker/messages.js): READ, OUTPUT {fd, bytes,
 * sent}, FILE_OPEN {path, bytes}, FILE_WRITE {path, position, bytes}, FILE_CLOSE {path}, EXIT {status} or
 * ABORT {what}; bytes are Uint8Arrays of their own.
 * @typedef {{ type: string, [field: string]: unknown }} LabMessage
 */

/**
 * A running program.
 * @typedef {object} Run
 * @property {(bytes: Uint8Array | null) => boolean} line hands over a line typed (with its line end), or null
 *   for the end of input, in answer to a READ; false, and nothing handed over, when the program has not asked
 *   (or has ended).
 * @property {() => void} stop ends the program at once, without a message, and frees it.
 */

/**
 * Loads both programs' glue and WebAssembly from the folder (files <program>_server.js and .wasm); throws when
 * they are not there.
 * @param {string} [programsDir]
 * @returns {{ startProgram: (name: string, args: string[], post: (message: LabMessage) => void) => Run }}
 */
export function loadPrograms(programsDir = DEFAULT_PROGRAMS_DIR) {
  const require = createRequire(import.meta.url);
  const programs = new Map(PROGRAMS.map((name) => [name, {
    glue: require(join(programsDir, `${name}_server.js`)),
    wasm: new WebAssembly.Module(readFileSync(join(programsDir, `${name}_server.wasm`))),
  }]));
  return {
    startProgram(name, args, post) {
      const program = programs.get(name);
      if (!program) throw new Error(`no program ${name}: the programs are ${PROGRAMS.join(', ')}`);
      return start(program, args, post);
    },
  };
}

// Starts one run of a program with the arguments given (a class kit's apparatus as text, or none); post gets
// its messages, the last one EXIT or ABORT, once.
function start({ glue, wasm }, args, post) {
  let module = null; // the run's Module object, until it ends
  let timer = null;  // springbox's sleep at a read of its clock
  let asked = false; // a READ not yet answered
  let ended = false;

  const end = () => {
    ended = true;
    clearTimeout(timer);
    timer = null;
    module = null;
  };
  const report = (message) => {
    if (ended) return;
    if (message.type === LAB_MESSAGE.READ) asked = true;
    post(message);
    if (message.type === LAB_MESSAGE.EXIT || message.type === LAB_MESSAGE.ABORT) end();
  };
  // Runs the program from the event loop (its start, a line handed over, the end of a sleep). An error that
  // comes out of it ends the program, as an error in its worker ends it in the page; an abort has already
  // been reported by the glue (pre.js's onAbort).
  const enter = (go) => {
    try {
      go();
    } catch (e) {
      report({ type: LAB_MESSAGE.ABORT, what: String(e) });
    }
  };

  module = {
    arguments: args,
    thisProgram: './this.program', // argv[0], as in the browser
    labPost: report,
    labSleep(ms, wake) {
      timer = setTimeout(() => {
        timer = null;
        enter(wake);
      }, ms);
    },
    // The WebAssembly compiled once, instantiated for this run.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then(
        (instance) => { if (!ended) enter(() => receive(instance, wasm)); },
        (e) => report({ type: LAB_MESSAGE.ABORT, what: String(e) }));
      return {};
    },
    // The glue's end of the program throws, as in a worker, instead of ending the process.
    quit(status, toThrow) { throw toThrow; },
    print() {},
    printErr() {},
  };
  // The glue's promise fails when the program aborts, which the messages have reported.
  glue(module).catch(() => {});

  return {
    line(bytes) {
      if (ended || !asked) return false;
      asked = false;
      const running = module;
      enter(() => running.labLine(bytes));
      return true;
    },
    stop: end,
  };
}
