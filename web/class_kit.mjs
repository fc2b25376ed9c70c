// The class kit from the command line: one lab file per roster name and the answer key.
//
//   node class_kit.mjs --key KEY --lab LAB_FILE ROSTER_FILE OUT_DIR
//
// LAB_FILE is the one-file web edition (bench-experiments.html); ./run.sh class-kit builds it first. Writes
// OUT_DIR/<name>.html for each name and OUT_DIR/answer-key.csv. The page's "For teachers" section makes the
// same apparatus for the same key and names (web/src/kit.js).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { answerKeyCsv, makeKit, studentFile } from './src/kit.js';

const args = process.argv.slice(2);
// The value of an option, taken out of args.
function option(name) {
  const at = args.indexOf(name);
  if (at < 0 || at + 1 >= args.length) return undefined;
  return args.splice(at, 2)[1];
}
const key = option('--key');
const labFile = option('--lab');
if (key === undefined || labFile === undefined || args.length !== 2) {
  console.error('usage: ./run.sh class-kit --key KEY ROSTER_FILE OUT_DIR');
  process.exit(2);
}
const [rosterFile, outDir] = args;
try {
  const lab = readFileSync(labFile, 'utf8');
  const kit = makeKit(key, readFileSync(rosterFile, 'utf8'));
  mkdirSync(outDir, { recursive: true });
  for (const student of kit) writeFileSync(join(outDir, student.fileName), studentFile(lab, student.name, student.seed));
  writeFileSync(join(outDir, 'answer-key.csv'), answerKeyCsv(kit));
  console.log(`${kit.length} lab file${kit.length === 1 ? '' : 's'} and answer-key.csv written to ${outDir}`);
  console.log('Keep the class key and answer-key.csv from the students; hand each student only their own file.');
} catch (error) {
  console.error(`class-kit: ${error.message}`);
  process.exit(1);
}
