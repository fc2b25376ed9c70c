// The kit code that the check takes from the students' zips when the teacher gives none: only a code that
// every zip stating one agrees on.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { zipSync } from 'fflate';

import { kitCodeOfZips } from '../../core/check/kit_code.js';

const CODE = '7k2m-q9xd-4hwn-b3tc';
const OTHER = 'zzzz-q9xd-4hwn-b3tc';

// A hand-in whose manifest states the code given (none: a manifest without one; null: no manifest at all).
const handIn = (name, code) => {
  const manifest = { student: name, level: 3, kit: 3, page_version: 'test', fingerprint: '00', ...(code ? { kit_code: code } : {}) };
  const entries = code === null ? { 'answers.csv': new Uint8Array(0) } : { 'manifest.json': new TextEncoder().encode(JSON.stringify(manifest)) };
  return { fileName: `${name}.zip`, bytes: zipSync(entries) };
};

test('the one code the zips state is taken, however it is written; zips without one, or no zip at all, do not count', () => {
  const handIns = [handIn('a', CODE), handIn('b', CODE.toUpperCase()), handIn('c', undefined), handIn('d', null),
    { fileName: 'e.zip', bytes: new TextEncoder().encode('not a zip') }, { fileName: 'f.zip', size: 1e9 }];
  assert.equal(kitCodeOfZips(handIns), CODE);
});

test('no code stated, or codes that differ (one student\'s word against the class\'s), leave the code to the teacher', () => {
  assert.throws(() => kitCodeOfZips([handIn('a', undefined), handIn('b', null)]),
    /^Error: No zip states the kit code of a kit of version 3: give the kit's code \(kit-code\.txt of the kit holds it/);
  assert.throws(() => kitCodeOfZips([handIn('a', CODE), handIn('b', CODE), handIn('c', OTHER)]),
    new RegExp(`^Error: The zips do not all state the same kit code \\(${CODE} in 2 zips, ${OTHER} in 1 zip\\): give the kit's code`));
  // A code that is none counts as none stated.
  assert.equal(kitCodeOfZips([handIn('a', CODE), handIn('b', 'not a code')]), CODE);
});
