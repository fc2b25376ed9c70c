// The student's page as the server sends it: the class page of the web build (lab.html) with the student's
// name and class in its lab-class data block. The block holds no value of the apparatus: the fingerprint is a
// one-way hash of the seed, as every zip's manifest states it.

import { fingerprint } from '../../web/core/check/handin.js';
import { fromBase64 } from '../../web/core/kit/variant.js';

const MARKER = '<!-- lab-class -->';

// JSON that cannot end its <script> element early nor open a comment in it.
const scriptJson = (value) => JSON.stringify(value).replace(/</g, '\\u003c').replace(/>/g, '\\u003e').replace(/&/g, '\\u0026');

// The page for a student (a stored student and their stored class), from the build's lab.html.
export function studentPage(template, student, storedClass) {
  if (!template.includes(MARKER)) throw new Error('the class page lacks its lab-class marker');
  const data = {
    name: student.name,
    level: storedClass.level,
    version: storedClass.kitVersion,
    code: storedClass.kitCode,
    fingerprint: fingerprint(fromBase64(student.seed)),
  };
  return template.replace(MARKER, () => `<script id="lab-class" type="application/json">${scriptJson(data)}</script>`);
}
