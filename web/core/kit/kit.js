// The class kit without the DOM: a roster read into names (and ids), each name's file name, a student's file
// made from the lab file's text, and the answer key as CSV and as a spreadsheet. The page's "For teachers"
// section and the class-kit command (commands/class_kit.mjs) both use it.

import { xlsxBytes } from '../check/spreadsheet.js';
import { csvText } from '../csv.js';
import { clearOfDevices, safeName } from '../labfile.js';
import { DEFAULT_LEVEL, LEVELS, QUANTITIES } from '../quantities.js';
import { graphemes } from '../text.js';
import { KEY_COLUMNS, KIT_VERSION, apparatusOf, cleanKitCode, cleanName, kitSecret, seedOf, toBase64 } from './variant.js';

/** @typedef {import('./variant.js').Apparatus} Apparatus */

/**
 * One student of a kit (makeKit), in roster order.
 * @typedef {object} KitStudent
 * @property {string} name the name as the roster gives it, cleaned (cleanName)
 * @property {string} id the student number or e-mail address the roster gives after the name, '' for none
 * @property {string} fileName the student's file, with .html
 * @property {Uint8Array} seed 32 bytes
 * @property {Apparatus} apparatus
 * @property {number} version the kit's version (KIT_VERSIONS)
 * @property {number} level the kit's level (LEVELS)
 * @property {string} code the kit code of a kit of version 3, '' before
 */

/**
 * The lab-student data block of a student's file, as JSON: the seed in base64; kit is the kit's version
 * (no kit: version 1), level the kit's level (no level: DEFAULT_LEVEL), code the kit code (version 3).
 * @typedef {object} StudentBlock
 * @property {string} name
 * @property {string} seed
 * @property {number} [kit]
 * @property {number} [level]
 * @property {string} [code]
 */

// Shortest class key taken, in characters as a person sees them: a key that can be guessed lets a student
// work out every other student's values.
export const MIN_KEY_LENGTH = 12;

/**
 * One line of a roster: the name, and the student number or e-mail address after it ('' for none).
 * @typedef {object} RosterEntry
 * @property {string} name
 * @property {string} id
 */

// What may follow a roster line's last comma as the student's id: one word (no blanks) that is an e-mail
// address or holds at least three digits (a student number). A roster of names alone reads as it always
// did: "Smith, Jo" is one name, as is "Group, 7".
const ROSTER_ID = /^(?:[^\s@]+@[^\s@]+|(?=(?:\D*\d){3})\S+)$/u;

// A roster line as its name and id: the text after the last comma is the id when it looks like one
// (ROSTER_ID) and a name stands before it; else the whole line is the name.
/**
 * @param {string} line
 * @returns {RosterEntry}
 */
function rosterEntry(line) {
  const comma = line.lastIndexOf(',');
  if (comma >= 0) {
    const name = cleanName(line.slice(0, comma));
    const id = cleanName(line.slice(comma + 1));
    if (name !== '' && ROSTER_ID.test(id)) return { name, id };
  }
  return { name: cleanName(line), id: '' };
}

// The students of a roster, one a line: the name, or the name, a comma and the student's number or e-mail
// address (rosterEntry); blank lines are skipped. Throws on a name given twice (both would get the same
// apparatus and the same file), and on an id given twice (a course platform would match both rows to one
// student).
/**
 * @param {string} text
 * @returns {RosterEntry[]}
 */
export function rosterEntries(text) {
  const entries = String(text).split(/\r\n|\r|\n/).map(rosterEntry).filter((entry) => entry.name !== '');
  const names = new Set();
  const ids = new Set();
  for (const { name, id } of entries) {
    if (names.has(name)) throw new Error(`The roster names "${name}" twice: give each student or group a name of their own.`);
    if (ids.has(id)) throw new Error(`The roster gives the id "${id}" twice: give each student an id of their own.`);
    names.add(name);
    if (id !== '') ids.add(id);
  }
  if (entries.length === 0) throw new Error('The roster has no names: type one student or group name a line.');
  return entries;
}

// The names of a roster, in order (rosterEntries).
/**
 * @param {string} text
 * @returns {string[]}
 */
export function rosterNames(text) {
  return rosterEntries(text).map((entry) => entry.name);
}

// A key's length in characters as a person sees them (grapheme clusters: an accented letter, an emoji made
// of several code points or a flag counts once), after cleaning.
/**
 * @param {string} key
 * @returns {number}
 */
export function keyLength(key) {
  return graphemes(cleanName(key)).length;
}

// A class key long enough for a kit of this version. Version 1 asked for 8 UTF-16 units, so that the key of
// an old kit still makes its files again.
/**
 * @param {string} key
 * @param {number} [version]
 * @returns {void}
 */
export function checkKey(key, version = KIT_VERSION) {
  if (version === 1) {
    if (cleanName(key).length < 8) throw new Error('The class key of a version 1 kit has at least 8 characters.');
    return;
  }
  if (keyLength(key) < MIN_KEY_LENGTH) {
    throw new Error(`The class key must have at least ${MIN_KEY_LENGTH} characters (a few words are best: "Suggest a key" gives six).`);
  }
}

// A key of six words drawn from a list of 2048 (BIP-39's English words), about 66 bits: far beyond guessing.
// random(array) fills a Uint16Array with random numbers (crypto.getRandomValues); 2048 divides 65536, so
// the low eleven bits pick a word without bias.
/**
 * @param {readonly string[]} wordlist
 * @param {(array: Uint16Array) => Uint16Array} random
 * @returns {string}
 */
export function suggestKey(wordlist, random) {
  if (wordlist.length !== 2048) throw new Error('the word list must have 2048 words');
  return Array.from(random(new Uint16Array(6)), (n) => wordlist[n & 2047]).join(' ');
}

// A file name (without .html) for each name, in order: the name made safe (safeName), 'student' for a name
// with nothing left, "-" after a name that Windows keeps for a device (clearOfDevices); names that would come
// out the same (letter case aside, as Windows and macOS compare them) get -2, -3, ...
/**
 * @param {string[]} names
 * @returns {string[]}
 */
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

/** @type {(text: string) => string} */
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The lab-student data block's text: JSON in which '<' is written as \u003c, so that no name can end the
// block early. The kit's version is written from version 2 on, so that a file of version 1 made again is
// the file it was. The level (what the brief asks for) is written when it is 1 or 2: a block without one is
// level 3, so that a level-3 kit's files are the files such a kit gave before kits had levels. The kit code
// is written when there is one (version 3): the check can find it in the students' zips.
/**
 * @param {string} name
 * @param {Uint8Array} seed
 * @param {number} [version]
 * @param {number} [level]
 * @param {string} [code]
 * @returns {string}
 */
export function studentBlockText(name, seed, version = KIT_VERSION, level = DEFAULT_LEVEL, code = '') {
  /** @type {StudentBlock} */
  const data = version === 1 ? { name, seed: toBase64(seed) } : { name, seed: toBase64(seed), kit: version };
  if (level !== DEFAULT_LEVEL) data.level = level;
  if (code !== '') data.code = code;
  return JSON.stringify(data).replace(/</g, '\\u003c');
}

// A kit's level as a number of LEVELS; throws with a sentence on anything else.
/**
 * @param {number} level
 * @returns {number}
 */
export function checkLevel(level) {
  if (!LEVELS.includes(level)) throw new Error(`There is no level ${level}: the levels are ${LEVELS.join(', ')}.`);
  return level;
}

const BLOCK_START = '<script id="lab-student" type="application/json">';
// The teacher's guide in the lab file (web/tools/bundle.mjs): a data block, not for the students.
const GUIDE = /\n?<script id="teachers-guide" type="text\/plain">[^]*?<\/script>/;

// A student's file from the lab file's text: its title names the student, a lab-student data block follows
// <body> and the teacher's guide is left out. The scripts are unchanged, so their hashes in the
// Content-Security-Policy still hold.
/**
 * @param {string} labFile
 * @param {string} name
 * @param {Uint8Array} seed
 * @param {number} [version]
 * @param {number} [level]
 * @param {string} [code]
 * @returns {string}
 */
export function studentFile(labFile, name, seed, version = KIT_VERSION, level = DEFAULT_LEVEL, code = '') {
  const title = labFile.match(/<title>([^<]*)<\/title>/);
  const body = labFile.indexOf('<body>');
  if (!title || body < 0) throw new Error('The lab file lacks its title or body.');
  const at = body + '<body>'.length;
  if (labFile.startsWith(`\n${BLOCK_START}`, at)) throw new Error('This is a student\'s file: make the kit from the lab file itself.');
  const block = `${BLOCK_START}${studentBlockText(name, seed, version, level, code)}</script>`;
  const withBlock = `${labFile.slice(0, at)}\n${block}${labFile.slice(at).replace(GUIDE, '')}`;
  return withBlock.replace(title[0], () => `<title>${escapeHtml(name)}: ${title[1]}</title>`);
}

// The kit of a roster under a key: for each name its file name, seed, apparatus, the kit's version, level
// and kit code (version 3 takes one: newKitCode for a new kit, the kit's own to make it again). The key is
// stretched once for the whole kit (versions 2 and 3: about a second); onProgress follows the stretch.
/**
 * @param {string} key
 * @param {string} rosterText
 * @param {{ version?: number, level?: number, code?: string, onProgress?: (progress: number) => void }} [options]
 * @returns {Promise<KitStudent[]>}
 */
export async function makeKit(key, rosterText, { version = KIT_VERSION, level = DEFAULT_LEVEL, code = '', onProgress } = {}) {
  checkLevel(level);
  checkKey(key, version);
  if (version === 3 && String(code).trim() === '') throw new Error('A kit of version 3 is made from its kit code too: copy it from kit-code.txt of the kit.');
  const kitCode = version === 3 ? cleanKitCode(code) : '';
  const entries = rosterEntries(rosterText);
  const files = fileNames(entries.map((entry) => entry.name));
  const secret = await kitSecret(key, version, onProgress, kitCode);
  return entries.map(({ name, id }, i) => {
    const seed = seedOf(secret, name);
    return { name, id, fileName: `${files[i]}.html`, seed, apparatus: apparatusOf(seed), version, level, code: kitCode };
  });
}

// The text of kit-code.txt, kept with a kit's files: the kit code and what it is for.
/**
 * @param {KitStudent[]} kit
 * @returns {string}
 */
export function kitCodeText(kit) {
  const [first] = kit;
  return `Kit code: ${first.code}\n`
    + `Kit version ${first.version}, level ${first.level}, ${kit.length} student${kit.length === 1 ? '' : 's'}.\n`
    + 'To check the hand-ins or make a lost file again you need the class key, the roster and this code.\n'
    + 'The code is no secret (each student\'s file holds it too); the class key is.\n';
}

// The answer key's table: a header row, then one row per student. The student's id follows the name when
// the roster gives any (a roster without ids gives the columns the answer key always had). After the SI
// values come the student's file name and every quantity in the units the students answer in (whatever the
// kit's level) that has no column yet (kg and C are the students' units too), to 12 significant digits: a
// change of unit leaves no trail of binary rounding (3.4000000000000004 cm).
const STUDENT_UNITS = QUANTITIES.filter((q) => !/** @type {readonly string[]} */ (KEY_COLUMNS).includes(q.id));
/**
 * @param {KitStudent[]} kit
 * @returns {(string | number)[][]}
 */
export function answerKeyRows(kit) {
  const ids = kit.some((student) => student.id);
  /** @type {(string | number)[][]} */
  const rows = [['student', ...(ids ? ['id'] : []), ...KEY_COLUMNS, 'file', ...STUDENT_UNITS.map((q) => q.id)]];
  for (const student of kit) {
    rows.push([student.name, ...(ids ? [student.id ?? ''] : []), ...KEY_COLUMNS.map((column) => student.apparatus[column]),
      student.fileName, ...STUDENT_UNITS.map((q) => Number(q.truth(student.apparatus).toPrecision(12)))]);
  }
  return rows;
}

// The answer key as CSV: lines ended with CRLF as CSV has them, and a byte-order mark first, so that
// spreadsheet programs read it as UTF-8 (names with accents or in other scripts arrive intact) rather than
// in the computer's local code page.
/**
 * @param {KitStudent[]} kit
 * @returns {string}
 */
export function answerKeyCsv(kit) {
  return `\uFEFF${csvText(answerKeyRows(kit))}`;
}

// The answer key as an .xlsx workbook: the same table, its numbers as numbers and its names as text.
/**
 * @param {KitStudent[]} kit
 * @returns {Promise<Uint8Array>}
 */
export function answerKeyXlsx(kit) {
  return xlsxBytes(answerKeyRows(kit), 'Answer key');
}
