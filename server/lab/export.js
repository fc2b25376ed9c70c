// A student's record as the zip that "Download all" saves in a lab file (the same entries and manifest), and
// a class checked from its record with the class check's own code, so that the server, the page and the
// command grade alike: the zips exported here, checked offline, give the same gradebook.

import { readFileSync } from 'node:fs';

import { archive } from '../../web/core/archive.js';
import { answersCsv } from '../../web/core/answers.js';
import { manifestOf } from '../../web/core/check/handin.js';
import { checkClass } from '../../web/core/check/class_check.js';
import { apparatusOf, fromBase64 } from '../../web/core/kit/variant.js';

const PAGE_VERSION = JSON.parse(readFileSync(new URL('../../web/package.json', import.meta.url), 'utf8')).version;

// A stored student as the kit's entry for them (KitStudent), for the manifest and the check.
export function kitStudentOf(student, storedClass) {
  const seed = fromBase64(student.seed);
  return {
    name: student.name, id: student.rosterId, fileName: student.fileName, seed, apparatus: apparatusOf(seed),
    version: storedClass.kitVersion, level: storedClass.level, code: storedClass.kitCode,
  };
}

// The zip of a student's work on the record: the shots and results files on their list, their answers as
// last typed. now: the zip's time (ms).
export function studentZip(record, student, storedClass, now = Date.now()) {
  const shots = record.shots(student.id).map((s) => s.shot);
  const files = record.files(student.id).map((f) => ({ path: f.path, bytes: f.bytes, length: f.bytes.length, open: false, time: f.time, interrupted: f.interrupted }));
  const kitStudent = kitStudentOf(student, storedClass);
  return archive(shots, files, now, manifestOf(kitStudent, PAGE_VERSION), answersCsv(storedClass.level, record.answers(student.id)));
}

// The class checked from its record: checkClass's result for the zips of every student with any work.
// landing and replay as checkClass takes them; tolerances and scheme as the teacher set them.
export async function checkFromRecord(store, storedClass, { landing, replay, tolerances, scheme }) {
  const students = store.students(storedClass.id);
  const kit = students.map((s) => kitStudentOf(s, storedClass));
  const handins = [];
  for (const student of students) {
    const runs = store.record.runs(student.id);
    const answers = store.record.answers(student.id);
    if (runs.length === 0 && Object.keys(answers).length === 0) continue;
    handins.push({ fileName: student.fileName.replace(/\.html$/, '.zip'), bytes: studentZip(store.record, student, storedClass) });
  }
  return checkClass({ kit, level: storedClass.level, tolerances, scheme, handins, landing, replay });
}
