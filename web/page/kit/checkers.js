// The check's shot solver and replay of results files: the page's own WebAssembly modules (their glue scripts
// define labLanding and labReplay, their WebAssembly is in the landing-wasm and replay-wasm data blocks).

import { fromBase64 } from '../../core/kit/variant.js';
import { landingOf } from '../../core/check/shots_check.js';
import { replayOf } from '../../core/check/replay.js';

/* global labLanding, labReplay */

const wasm = (id) => ({ wasmBinary: fromBase64(document.getElementById(id).textContent) });

// A solver and a replay of their own for each caller: the solver holds the apparatus it was last given, so
// that two checks sharing one could mix their apparatus. Returns { landing, replay } as checkClass takes them.
export async function loadCheckers() {
  return { landing: await landingOf(labLanding, wasm('landing-wasm')), replay: await replayOf(labReplay, wasm('replay-wasm')) };
}
