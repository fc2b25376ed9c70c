// Unit tests of web/tests/bad_input.mjs: the shared bad-input file read as the C++ tests read it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { decodeBadInput, pageBadInputs, readBadInputs } from '../bad_input.mjs';

test('escapes and repetitions are undone', () => {
  assert.equal(decodeBadInput(String.raw`a\0\xfe\x41{b\t*3}\{\\ \r\n\v\f{*2}z`), 'a\0\u00feAb\tb\tb\t{\\ \r\n\v\fz');
  assert.equal(decodeBadInput(String.raw`{9*4}\n`), '9999\n');
  assert.equal(decodeBadInput(''), '');
  for (const wrong of [String.raw`\q`, '{ab', '{ab}']) assert.throws(() => decodeBadInput(wrong));
});

test('the file holds both programs\' cases, each once', () => {
  const cases = readBadInputs();
  const keys = cases.map((c) => `${c.program}/${c.name}`);
  assert.equal(new Set(keys).size, keys.length, 'no case twice');
  assert.deepEqual([...new Set(cases.map((c) => c.program))].sort(), ['beamshot', 'springbox']);
  // Cases needing a real file system stay with the C++ tests.
  assert.deepEqual(cases.filter((c) => c.native).map((c) => c.name).sort(),
    ['full_disk', 'missing_directory', 'name_of_a_directory']);
});

test('the page gets the inputs as written', () => {
  const beamshot = pageBadInputs('beamshot');
  const springbox = pageBadInputs('springbox');
  assert.equal(Object.keys(beamshot).length, 14);
  assert.equal(Object.keys(springbox).length, 13);
  assert.equal(beamshot.nul_and_binary_bytes, '\0\x01\xfe\xff 1000\0\n');
  assert.equal(beamshot.end_of_input_at_the_voltage_prompt, '');
  assert.equal(beamshot.word_of_100000_digits, `${'9'.repeat(100000)}\n`);
  assert.equal(springbox.name_over_255_bytes, `0.1 0 begin\n${'a'.repeat(300)}\n`);
  assert.equal(springbox.name_with_a_nul_byte, '0.1 0 begin\nrun\0x\n');
  assert.equal(springbox.crlf_line_ends, '1 2\r\nquit\r\n');
});
