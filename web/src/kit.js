// The class kit without the DOM: a roster read into names, each name's file name, a student's file made from
// the lab file's text, and the answer key as CSV. The page's "For teachers" section and the class-kit
// command (web/class_kit.mjs) both use it.

import { clearOfDevices, safeName } from './labfile.js';
import { KEY_COLUMNS, apparatusOf, cleanName, seedOf, toBase64 } from './variant.js';

// Shortest class key taken: a key that can be guessed lets a student work out every other student's values.
export const MIN_KEY_LENGTH = 8;

// The names of a roster, one a line; blank lines are skipped. Throws on a name given twice (both would get
// the same apparatus and the same file).
export function rosterNames(text) {
  const names = String(text).split(/\r\n|\r|\n/).map(cleanName).filter((name) => name !== '');
  const seen = new Set();
  for (const name of names) {
    if (seen.has(name)) throw new Error(`The roster names "${name}" twice: give each student or group a name of their own.`);
    seen.add(name);
  }
  if (names.length === 0) throw new Error('The roster has no names: type one student or group name a line.');
  return names;
}

export function checkKey(key) {
  if (cleanName(key).length < MIN_KEY_LENGTH) {
    throw new Error(`The class key must have at least ${MIN_KEY_LENGTH} characters (a few words are best).`);
  }
}

// A file name (without .html) for each name, in order: the name made safe (safeName), 'student' for a name
// with nothing left, "-" after a name that Windows keeps for a device (clearOfDevices); names that would come
// out the same (letter case aside, as Windows and macOS compare them) get -2, -3, ...
export function fileNames(names) {
  const taken = new Set(['answer-key']);
  return names.map((name) => {
    let base = safeName(name);
    if (base === '') base = 'student';
    base = clearOfDevices(base);
    let candidate = base;
    for (let n = 2; taken.has(candidate.toLowerCase()); n++) candidate = `${base}-${n}`;
    taken.add(candidate.toLowerCase());
    return candidate;
  });
}

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The lab-student data block's text: JSON in which '<' is written as \u003c, so that no name can end the
// block early.
export function studentBlockText(name, seed) {
  return JSON.stringify({ name, seed: toBase64(seed) }).replace(/</g, '\\u003c');
}

const BLOCK_START = '<script id="lab-student" type="application/json">';

// A student's file from the lab file's text: its title names the student and a lab-student data block
// follows <body>. Nothing else changes, so the scripts' hashes in the Content-Security-Policy still hold.
export function studentFile(labFile, name, seed) {
  const title = labFile.match(/<title>([^<]*)<\/title>/);
  const body = labFile.indexOf('<body>');
  if (!title || body < 0) throw new Error('The lab file lacks its title or body.');
  const at = body + '<body>'.length;
  if (labFile.startsWith(`\n${BLOCK_START}`, at)) throw new Error('This is a student\'s file: make the kit from the lab file itself.');
  const block = `${BLOCK_START}${studentBlockText(name, seed)}</script>`;
  const withBlock = `${labFile.slice(0, at)}\n${block}${labFile.slice(at)}`;
  return withBlock.replace(title[0], () => `<title>${escapeHtml(name)}: ${title[1]}</title>`);
}

// One field of a CSV row: quoted when it holds a comma, a quote or a line end; a leading =, +, - or @ of a
// name gets a ' before it, so that a spreadsheet does not take the name for a formula.
function csvField(value) {
  let text = String(value);
  if (typeof value === 'string' && /^[=+\-@]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// The kit of a roster under a key: for each name its file name, seed and apparatus.
export function makeKit(key, rosterText) {
  checkKey(key);
  const names = rosterNames(rosterText);
  const files = fileNames(names);
  return names.map((name, i) => {
    const seed = seedOf(key, name);
    return { name, fileName: `${files[i]}.html`, seed, apparatus: apparatusOf(seed) };
  });
}

// The answer key: a header row, then one row per student, lines ended with CRLF as CSV has them.
export function answerKeyCsv(kit) {
  const rows = [['student', ...KEY_COLUMNS].join(',')];
  for (const student of kit) {
    rows.push([csvField(student.name), ...KEY_COLUMNS.map((column) => csvField(student.apparatus[column]))].join(','));
  }
  return `${rows.join('\r\n')}\r\n`;
}
