// Base64 of bytes and back, against Node's own encoder: every byte value, a file larger than one slice of
// the encoder, and text broken into lines as the page carries its WebAssembly.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { fromBase64, toBase64 } from '../../core/base64.js';

test('bytes to base64 and back, as Node encodes them', () => {
  for (const length of [0, 1, 2, 3, 256, 0x8000 + 7, 200001]) {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + (i >> 8)) & 255);
    const text = toBase64(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), `length ${length}`);
    assert.deepEqual(fromBase64(text), bytes, `length ${length}`);
  }
});

test('base64 broken into lines reads as the same bytes', () => {
  const bytes = Uint8Array.from({ length: 1000 }, (_, i) => i & 255);
  const lined = `\n${Buffer.from(bytes).toString('base64').replace(/.{1,120}/g, '$&\n')}`;
  assert.deepEqual(fromBase64(lined), bytes);
});
