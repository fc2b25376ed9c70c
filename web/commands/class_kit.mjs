// The class kit from the command line: one lab file per roster name and the answer key.
//
//   node class_kit.mjs --lab LAB_FILE [--key-file FILE | --key KEY] [--kit-version N] [--kit-code CODE] [--level N]
//     ROSTER_FILE OUT_DIR
//
// LAB_FILE is the one-file web edition (bench-experiments.html); ./run.sh class-kit builds it first. Writes
// OUT_DIR/<name>.html for each name and the answer key, OUT_DIR/answer-key.csv and OUT_DIR/answer-key.xlsx,
// readable by their owner only, and the kit code in OUT_DIR/kit-code.txt. The class key comes from --key-file, else
// --key, else the environment variable CLASS_KIT_KEY, else a prompt on the terminal that does not show what
// is typed. The page's "For teachers" section makes the same apparatus for the same key and names
// (web/core/kit/kit.js).
import { closeSync, fchmodSync, mkdirSync, openSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { KEY_OPTIONS, UsageError, classKey, kitVersionOf } from './class_key.mjs';
import { answerKeyCsv, answerKeyXlsx, kitCodeText, makeKit, studentFile } from '../core/kit/kit.js';
import { DEFAULT_LEVEL, LEVELS } from '../core/quantities.js';
import { KIT_VERSION, KIT_VERSIONS, newKitCode } from '../core/kit/variant.js';

const HELP = `Usage: ./run.sh class-kit [OPTIONS] ROSTER_FILE OUT_DIR

Makes a class kit: for each name of the roster (one a line) its own lab file,
OUT_DIR/<name>.html, with an apparatus of its own, and the answer key
OUT_DIR/answer-key.csv and, for spreadsheets, OUT_DIR/answer-key.xlsx (both
readable by you only). A new kit gets a kit code of its own, written to
OUT_DIR/kit-code.txt and printed: keep it with the class key. The same class
key, kit code and names always give the same files (see docs/teachers.md).

A roster line may end in the student's number or e-mail address after a
comma ("Anna Virtanen,20231234"): one word that holds three digits or an @.
It goes into the answer key's id column; the files and values depend on
the name alone.

The class key (at least 12 characters; six random words are best) is asked
for at a prompt that does not show it, twice, unless it comes from:
  --key-file FILE      the first line of FILE
  --key KEY            the key itself: avoid it, as the key then shows in the
                       process list (to other users of the machine) and in
                       the shell's history
  CLASS_KIT_KEY        this environment variable, for scripts

Options:
  --level N            what each student's file asks for: 1 (the charge's x
                       and y, the total mass), 2 (adds the box's mass and
                       each mass) or 3 (adds the charge's distance and size
                       and both springs; the default)
  --kit-code CODE      the kit code of a kit made before (kit-code.txt), to
                       make its files again; without it a new kit gets a new
                       code
  --kit-version N      the derivation of the kit: ${KIT_VERSION} (new kits, the key is
                       stretched with the kit code; the default), 2 or 1 (to
                       make a file of a kit made before kits had a code, or
                       before the key was stretched, with its old values)
  --help               show this help
`;

const fail = (message, status = 1) => {
  process.stderr.write(`class-kit: ${message}\n`);
  process.exit(status);
};

let parsed;
try {
  parsed = parseArgs({
    allowPositionals: true,
    options: {
      ...KEY_OPTIONS,
      level: { type: 'string', default: String(DEFAULT_LEVEL) },
      lab: { type: 'string' },
      help: { type: 'boolean' },
    },
  });
} catch (error) {
  process.stderr.write(`class-kit: ${error.message}\n\n${HELP}`);
  process.exit(2);
}
const { values, positionals } = parsed;
if (values.help) {
  process.stdout.write(HELP);
  process.exit(0);
}
const version = kitVersionOf(values['kit-version']);
if (version === null) fail(`--kit-version takes ${KIT_VERSIONS.join(', ')}, not "${values['kit-version']}"`, 2);
if (values['kit-code'] !== undefined && version !== 3) fail('--kit-code is for kits of version 3 only', 2);
const level = Number(values.level);
if (!LEVELS.includes(level)) fail(`--level takes ${LEVELS.join(', ')}, not "${values.level}"`, 2);
if (values.lab === undefined || positionals.length !== 2) {
  process.stderr.write(HELP);
  process.exit(2);
}

// A file that only its owner may read or write (mode 0600), whoever else uses the computer: the mode is set
// before a byte is written, also when the file was there already.
function writePrivate(path, data) {
  const fd = openSync(path, 'w', 0o600);
  try {
    fchmodSync(fd, 0o600);
    writeFileSync(fd, data);
  } finally {
    closeSync(fd);
  }
}

const [rosterFile, outDir] = positionals;
try {
  const lab = readFileSync(values.lab, 'utf8');
  const roster = readFileSync(rosterFile, 'utf8');
  const key = await classKey(values, { twice: true });
  const code = version === 3 ? values['kit-code'] ?? newKitCode((array) => crypto.getRandomValues(array)) : '';
  const kit = await makeKit(key, roster, { version, level, code });
  mkdirSync(outDir, { recursive: true });
  for (const s of kit) writeFileSync(join(outDir, s.fileName), studentFile(lab, s.name, s.seed, version, level, s.code));
  writePrivate(join(outDir, 'answer-key.csv'), answerKeyCsv(kit));
  writePrivate(join(outDir, 'answer-key.xlsx'), await answerKeyXlsx(kit));
  if (kit[0].code) writeFileSync(join(outDir, 'kit-code.txt'), kitCodeText(kit));
  const keys = kit[0].code ? 'answer-key.csv, answer-key.xlsx and kit-code.txt' : 'answer-key.csv and answer-key.xlsx';
  console.log(`${kit.length} lab file${kit.length === 1 ? '' : 's'}, ${keys} written to ${outDir} (kit version ${version}, level ${level})`);
  if (kit[0].code) console.log(`Kit code: ${kit[0].code} (keep it with the class key: the check and a lost file made again need both)`);
  console.log('Keep the class key and the answer key from the students; hand each student only their own file.');
} catch (error) {
  fail(error.message, error instanceof UsageError ? 2 : 1);
}
