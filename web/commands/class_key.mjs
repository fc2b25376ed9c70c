// The class key for the commands that take it (class_kit.mjs, class_check.mjs): from --key-file (its first
// line), else --key, else the environment variable CLASS_KIT_KEY, else a prompt on the terminal that does not
// show what is typed.
import { readFileSync } from 'node:fs';

import { KIT_VERSION, KIT_VERSIONS } from '../core/kit/variant.js';

// The options (node:util parseArgs) that say where the key comes from and which derivation the kit has
// (with the kit code of a kit of version 3).
export const KEY_OPTIONS = {
  key: { type: 'string' },
  'key-file': { type: 'string' },
  'kit-version': { type: 'string', default: String(KIT_VERSION) },
  'kit-code': { type: 'string' },
};

// The kit version an option's text names; null when it names none.
export const kitVersionOf = (text) => (KIT_VERSIONS.includes(Number(text)) ? Number(text) : null);

// Reads a line from the terminal without showing it: the terminal in raw mode, so that it neither echoes
// nor edits; Backspace removes the last character, Enter ends, Ctrl-C or Ctrl-D (on an empty line) gives up.
export function readHidden(prompt) {
  const input = process.stdin;
  input.setRawMode(true);
  process.stderr.write(prompt);
  input.setEncoding('utf8');
  input.resume();
  return new Promise((resolve, reject) => {
    let line = '';
    const done = (error) => {
      input.removeListener('data', onData);
      input.setRawMode(false);
      input.pause();
      process.stderr.write('\n');
      if (error) reject(error);
      else resolve(line);
    };
    const onData = (text) => {
      for (const c of text) {
        if (c === '\r' || c === '\n') return done();
        if (c === '\u0003' || (c === '\u0004' && line === '')) return done(new Error('no class key given'));
        if (c === '\u007f' || c === '\b') line = Array.from(line).slice(0, -1).join('');
        else if (c >= ' ') line += c;
      }
    };
    input.on('data', onData);
  });
}

// An error of the command's use (exit status 2) rather than of its work.
export class UsageError extends Error {}

// The class key, from where the user gave it: values are parseArgs's values ('key-file', key). twice: at the
// prompt, ask a second time and refuse keys that differ (a key that makes files must be the key meant).
export async function classKey(values, { twice }) {
  if (values['key-file'] !== undefined) {
    const text = readFileSync(values['key-file'], 'utf8');
    return text.split(/\r\n|\r|\n/)[0];
  }
  if (values.key !== undefined) return values.key;
  if (process.env.CLASS_KIT_KEY !== undefined) return process.env.CLASS_KIT_KEY;
  if (!process.stdin.isTTY) {
    throw new UsageError('no class key: give --key-file FILE or set CLASS_KIT_KEY, or run the command in a terminal to '
      + 'type the key at its prompt (see --help)');
  }
  const key = await readHidden('Class key (not shown): ');
  if (twice && key !== await readHidden('The class key again: ')) throw new Error('the two keys differ: nothing written');
  return key;
}
