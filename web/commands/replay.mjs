// The class check's replay of springbox results files loaded in Node.js (the class-check command and the
// tests): replay.js and replay.wasm of the web build's programs folder, its WebAssembly handed over as bytes.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

import { replayOf } from '../core/check/replay.js';

// replay(apparatus) of checkClass, from the path of replay.js.
export function loadReplay(script) {
  const path = resolve(script);
  return replayOf(createRequire(import.meta.url)(path), { wasmBinary: readFileSync(path.replace(/\.js$/, '.wasm')) });
}
