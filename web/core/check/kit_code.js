// The kit code that the students' zips state: the check of a kit of version 3 takes it when the teacher
// gives none. The code is no secret; a zip's word for it only chooses which kit the key makes, and a wrong
// one gives a kit that no zip fits.

import { cleanKitCode } from '../kit/variant.js';
import { MAX_HANDIN_BYTES } from './class_check.js';
import { unpack } from './reader.js';

/** @typedef {import('./handin.js').HandIn} HandIn */

const WHERE = 'give the kit\'s code (kit-code.txt of the kit holds it, as does each student\'s file).';

// The kit code a zip's manifest states, in cleanKitCode's form, or null (no manifest, none stated, a zip that
// cannot be read).
/** @type {(handIn: HandIn) => string | null} */
function statedCode({ bytes, size }) {
  if (!bytes || (size ?? bytes.length) > MAX_HANDIN_BYTES) return null;
  try {
    const data = unpack(bytes, (name) => name === 'manifest.json').entries.get('manifest.json');
    const manifest = data && JSON.parse(new TextDecoder().decode(data));
    return typeof manifest?.kit_code === 'string' ? cleanKitCode(manifest.kit_code) : null;
  } catch {
    return null;
  }
}

// The one kit code that the zips state; throws, with a sentence and code KIT_CODE_NOT_GIVEN, when none states
// one or they differ.
/**
 * @param {HandIn[]} handIns
 * @returns {string}
 */
export function kitCodeOfZips(handIns) {
  /** @type {Map<string, number>} */
  const counts = new Map();
  for (const handIn of handIns) {
    const code = statedCode(handIn);
    if (code !== null) counts.set(code, (counts.get(code) ?? 0) + 1);
  }
  if (counts.size === 1) return [...counts.keys()][0];
  const told = [...counts].map(([code, n]) => `${code} in ${n} zip${n === 1 ? '' : 's'}`);
  const message = counts.size === 0 ? `No zip states the kit code of a kit of version 3: ${WHERE}`
    : `The zips do not all state the same kit code (${told.join(', ')}): ${WHERE}`;
  throw Object.assign(new Error(message), { code: 'KIT_CODE_NOT_GIVEN' });
}
