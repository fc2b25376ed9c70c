// Bytes in hex and a text's characters as a person sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { graphemes, hex } from '../../core/text.js';

test('bytes in hex: two lower-case digits each, leading zeros kept', () => {
  assert.equal(hex(Uint8Array.from([0, 1, 15, 16, 171, 255])), '00010f10abff');
  assert.equal(hex(new Uint8Array(0)), '');
  assert.equal(hex([10, 11]), '0a0b');
});

test('a text\'s characters as a person sees them: an accented letter, a joined emoji and a flag count once', () => {
  // "e" + combining acute, a family (four people joined by zero-width joiners), a flag (two regional letters).
  const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}';
  const flag = '\u{1F1F8}\u{1F1EA}';
  assert.deepEqual(graphemes(`Ze\u0301${family}${flag}!`), ['Z', 'e\u0301', family, flag, '!']);
  assert.deepEqual(graphemes(''), []);
});
