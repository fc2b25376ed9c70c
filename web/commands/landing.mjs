// The class check's shot solver loaded in Node.js (the class-check command, the tests and the benchmark):
// landing.js and landing.wasm of the web build's programs folder, its WebAssembly handed over as bytes.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

import { landingOf } from '../core/check/shots_check.js';

// landing(apparatus) of checkClass, from the path of landing.js.
export function loadLanding(script) {
  const path = resolve(script);
  return landingOf(createRequire(import.meta.url)(path), { wasmBinary: readFileSync(path.replace(/\.js$/, '.wasm')) });
}
