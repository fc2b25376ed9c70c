// A class added to the record from a roster and a class key, with the same derivation as the class kit
// (web/core/kit/), so that a class can also be handed out as files and checked either way: each student's
// seed, and a link and a short code of their own to sign in with.

import { makeKit, MIN_KEY_LENGTH } from '../web/core/kit/kit.js';
import { KIT_VERSION, newKitCode, toBase64 } from '../web/core/kit/variant.js';
import { newCode, newLink, randomText } from './secrets.js';

export { MIN_KEY_LENGTH };

// Adds a class to the store: key and roster as the kit takes them, level 1 to 3, the kit's version and code
// (a new code when none is given). Returns { id, kitCode, students: [{ name, link, code }] } in roster order.
export async function addClass(store, { name, key, roster, level, version = KIT_VERSION, kitCode = '' }) {
  const code = version === 3 ? kitCode || newKitCode((array) => crypto.getRandomValues(array)) : '';
  const kit = await makeKit(key, roster, { version, level, code });
  const students = [];
  for (const student of kit) {
    let link;
    let short;
    // A link or code another student has already is drawn again (with 130 and 40 random bits, hardly ever).
    do {
      [link, short] = [newLink(), newCode()];
    } while (store.taken(link, short) || students.some((s) => s.link === link || s.code === short));
    students.push({ name: student.name, rosterId: student.id, fileName: student.fileName, seed: toBase64(student.seed), link, code: short });
  }
  const id = store.addClass({ name: name || `Class ${randomText(4)}`, level, kitVersion: version, kitCode: kit[0]?.code ?? code }, students);
  return { id, kitCode: kit[0]?.code ?? code, students: students.map(({ name: n, link, code: c }) => ({ name: n, link, code: c })) };
}
