// The bad-input cases that the browser tests share with both programs' C++ tests: test_common/bad_input.tsv
// (its head describes the format), each input decoded to the keys typed into the page.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const BAD_INPUT_FILE = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'test_common', 'bad_input.tsv');

const ESCAPES = { 0: '\0', t: '\t', n: '\n', v: '\v', f: '\f', r: '\r', '\\': '\\', '{': '{' };

// An input of the file as text: escapes and repetitions ({TEXT*N}) undone; \xHH is the character U+00HH.
export function decodeBadInput(text) {
  let out = '';
  let repeated = null;
  for (let i = 0; i < text.length; i++) {
    let piece = text[i];
    if (piece === '\\') {
      const e = text[++i];
      if (e === 'x' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
        piece = String.fromCharCode(parseInt(text.slice(i + 1, i + 3), 16));
        i += 2;
      } else if (e in ESCAPES) {
        piece = ESCAPES[e];
      } else {
        throw new Error(`bad_input.tsv: unknown escape \\${e} in ${text}`);
      }
    } else if (piece === '{' && repeated === null) {
      repeated = '';
      continue;
    } else if (piece === '}' && repeated !== null) {
      const star = repeated.lastIndexOf('*');
      if (star < 0) throw new Error(`bad_input.tsv: {TEXT*N} without * in ${text}`);
      out += repeated.slice(0, star).repeat(Number(repeated.slice(star + 1)));
      repeated = null;
      continue;
    }
    if (repeated !== null) repeated += piece;
    else out += piece;
  }
  if (repeated !== null) throw new Error(`bad_input.tsv: an unclosed { in ${text}`);
  return out;
}

// Every case of the file: [{ program, name, keys, native }], native marking those left to the C++ tests.
export function readBadInputs(file = BAD_INPUT_FILE) {
  const cases = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const fields = line.split('\t');
    if (fields.length !== 3) throw new Error(`${file}: not three fields: ${line}`);
    const [program, key, input] = fields;
    const native = key.startsWith('native:');
    cases.push({ program, name: native ? key.slice(7) : key, keys: decodeBadInput(input), native });
  }
  return cases;
}

// The cases of one program that the page is given: { name: keys }.
export function pageBadInputs(program) {
  return Object.fromEntries(readBadInputs().filter((c) => c.program === program && !c.native).map((c) => [c.name, c.keys]));
}
