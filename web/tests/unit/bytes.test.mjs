// Chunks of bytes joined into one array, as the kit's zip and its worker join theirs.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { joinedBytes } from '../../core/bytes.js';

test('chunks join in their order, empty ones included, into a new array', () => {
  const first = Uint8Array.of(1, 2, 3);
  const joined = joinedBytes([first, new Uint8Array(0), Uint8Array.of(4), Uint8Array.of(5, 6)]);
  assert.deepEqual(joined, Uint8Array.of(1, 2, 3, 4, 5, 6));
  joined[0] = 9;
  assert.equal(first[0], 1);
});

test('no chunks join into an empty array', () => {
  assert.deepEqual(joinedBytes([]), new Uint8Array(0));
});
