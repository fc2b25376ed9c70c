// A student's apparatus for the class kit: from the class key (stretched with scrypt) and the student's name a
// seed (HMAC-SHA-256), from the seed the hidden values of both experiments (HKDF-Expand with SHA-256). No DOM:
// the page and node (the class-kit command and the tests) use it alike, so both give the same apparatus for
// the same input.

import { hmac } from '@noble/hashes/hmac.js';
import { expand } from '@noble/hashes/hkdf.js';
import { scryptAsync } from '@noble/hashes/scrypt.js';
import { sha256 } from '@noble/hashes/sha2.js';

import facts from '../../kit-facts.json' with { type: 'json' };

// The versions of the derivation of a kit. 1: seed = HMAC-SHA-256(key, name). 2: the key is stretched first,
// seed = HMAC-SHA-256(scrypt(key), name), so that each guess of the key costs one stretch. 3: as 2, with a
// salt of the kit's own (its kit code) in the stretch, so that no table of stretched keys made once serves
// every class. New kits are version 3; a student's file says which version made it (no word: version 1).
export const KIT_VERSION = 3;
export const KIT_VERSIONS = [1, 2, 3];

// The stretch of versions 2 and 3: scrypt with 64 MiB of memory (N = 2^16, r = 8), about a second on a
// school laptop. Version 2's salt is the same for every kit; version 3's adds the kit code, so the same key
// and kit code always give the same kit (a lost file can be made again).
export const STRETCH = { N: 2 ** 16, r: 8, p: 1, dkLen: 32 };
export const STRETCH_SALT = 'bench experiments class key 2';
const STRETCH_SALT_3 = 'bench experiments class key 3 ';

// A kit code: 80 random bits as 16 characters of Crockford's base 32 (digits and lower-case letters but i,
// l, o and u, so that none is mistaken for another), written in four groups of four: not a secret, kept
// with the kit's files and in each student's file.
const CODE_LETTERS = '0123456789abcdefghjkmnpqrstvwxyz';
const CODE_LENGTH = 16;
/** @type {(letters: string) => string} */
const grouped = (letters) => letters.replace(/.{4}(?=.)/g, '$&-');

// A new kit code. random(array) fills a Uint8Array with random numbers (crypto.getRandomValues); 32 divides
// 256, so the low five bits pick a letter without bias.
/**
 * @param {(array: Uint8Array) => Uint8Array} random
 * @returns {string}
 */
export function newKitCode(random) {
  return grouped(Array.from(random(new Uint8Array(CODE_LENGTH)), (n) => CODE_LETTERS[n & 31]).join(''));
}

// A kit code as it is kept (four groups of four, lower case), from what a person typed or pasted: letter
// case, blanks and hyphens do not count. Throws with a sentence on anything else.
/**
 * @param {string} text
 * @returns {string}
 */
export function cleanKitCode(text) {
  const letters = String(text).toLowerCase().replace(/[\s-]/g, '');
  const valid = letters.length === CODE_LENGTH && [...letters].every((c) => CODE_LETTERS.includes(c));
  if (!valid) throw new Error('A kit code is 16 letters and digits in four groups of four, such as 7k2m-q9xd-4hwn-b3tc: copy it from kit-code.txt of the kit.');
  return grouped(letters);
}

// What the seed's bytes are expanded for; another text would give every student other values.
export const VALUES_INFO = 'bench experiments apparatus 1';

// The values drawn, in the order their bytes come from the expanded seed (4 bytes each), from the kit's facts
// (web/kit-facts.json, which the C++ tests and the teacher's guide's table follow too). Each is a whole number
// of steps between min and max, divided by scale: for example x from -0.080 to 0.080 m in steps of 0.1 mm. A
// spring is drawn as its linear coefficient and its extension at rest; its constant coefficient follows from
// the weight it carries (springConstant).
export const DRAWS = facts.draws;

/**
 * A student's apparatus: the hidden values of both experiments in SI units, one for each of KEY_COLUMNS.
 * @typedef {object} Apparatus
 * @property {number} charge_x_m
 * @property {number} charge_y_m
 * @property {number} charge_z_m
 * @property {number} charge_C
 * @property {number} box_kg
 * @property {number} upper_mass_kg
 * @property {number} lower_mass_kg
 * @property {number} upper_spring_k_constant_N_per_m
 * @property {number} upper_spring_k_linear_N_per_m2
 * @property {number} lower_spring_k_constant_N_per_m
 * @property {number} lower_spring_k_linear_N_per_m2
 */

// The answer key's columns after the student's name, with their units.
/** @type {(keyof Apparatus)[]} */
export const KEY_COLUMNS = [
  'charge_x_m', 'charge_y_m', 'charge_z_m', 'charge_C', 'box_kg', 'upper_mass_kg', 'lower_mass_kg',
  'upper_spring_k_constant_N_per_m', 'upper_spring_k_linear_N_per_m2',
  'lower_spring_k_constant_N_per_m', 'lower_spring_k_linear_N_per_m2',
];

const G = facts.g_m_per_s2; // springbox's gravity

// The weight (N) that a spring carries: the masses below it (facts.loads), added in that order, times g.
/** @type {(drawn: Record<string, number>, masses: string[]) => number} */
const load = (drawn, masses) => masses.reduce((sum, id) => sum + drawn[id], 0) * G;

/** @type {(text: string) => Uint8Array} */
const utf8 = (text) => new TextEncoder().encode(text);

// The forms of a key and a name that count: surrounding blanks dropped, Unicode composed (NFC), so that a name
// typed again, or pasted from another program, gives the same seed.
/** @type {(text: unknown) => string} */
export const cleanName = (text) => String(text).normalize('NFC').trim();

// The key of a kit's HMAC for a class key: the key itself (version 1) or its stretch (version 2, and
// version 3 with the kit code, cleanKitCode's form). onProgress (0 to 1) is called while the stretch runs;
// the stretch yields to the event loop every 40 ms.
/**
 * @param {string} key
 * @param {number} [version]
 * @param {(progress: number) => void} [onProgress]
 * @param {string} [code] the kit code, for version 3
 * @returns {Promise<Uint8Array>}
 */
export async function kitSecret(key, version = KIT_VERSION, onProgress = undefined, code = '') {
  if (version === 1) return utf8(cleanName(key));
  const stretch = (/** @type {string} */ salt) => scryptAsync(utf8(cleanName(key)), utf8(salt), { ...STRETCH, asyncTick: 40, onProgress });
  if (version === 2) return stretch(STRETCH_SALT);
  if (version === 3) return stretch(`${STRETCH_SALT_3}${cleanKitCode(code)}`);
  throw new Error(`There is no kit version ${version}: the versions are ${KIT_VERSIONS.join(', ')}.`);
}

// The seed of one student: HMAC-SHA-256 of the name under the kit's secret (kitSecret; a text is taken as a
// class key of version 1), 32 bytes.
/**
 * @param {Uint8Array | string} secret
 * @param {string} name
 * @returns {Uint8Array}
 */
export function seedOf(secret, name) {
  const key = typeof secret === 'string' ? utf8(cleanName(secret)) : secret;
  return hmac(sha256, key, utf8(cleanName(name)));
}

// The constant coefficient (N/m, to 0.01) of a spring with the given linear coefficient that carries load
// (N) at extension e (m): k(e) * e = load with k(e) = k0 + k1 * e.
/**
 * @param {number} load
 * @param {number} linear
 * @param {number} extension
 * @returns {number}
 */
export function springConstant(load, linear, extension) {
  return Math.round((load / extension - linear * extension) * 100) / 100;
}

// The apparatus that a seed (32 bytes) gives: every value of KEY_COLUMNS (SI units).
/**
 * @param {Uint8Array} seed
 * @returns {Apparatus}
 */
export function apparatusOf(seed) {
  const bytes = expand(sha256, seed, utf8(VALUES_INFO), 4 * DRAWS.length);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  /** @type {Record<string, number>} */
  const drawn = {};
  DRAWS.forEach((draw, i) => {
    // A 32-bit number spread evenly over the steps (the product is exact in a double).
    const steps = draw.max - draw.min + 1;
    const step = Math.floor((view.getUint32(4 * i) * steps) / 2 ** 32);
    drawn[draw.id] = (draw.min + step) / draw.scale;
  });
  // The weights on the springs, computed as springbox computes them from the masses.
  const upperLoad = load(drawn, facts.loads.upper_spring);
  const lowerLoad = load(drawn, facts.loads.lower_spring);
  return {
    charge_x_m: drawn.charge_x_m,
    charge_y_m: drawn.charge_y_m,
    charge_z_m: drawn.charge_z_m,
    charge_C: drawn.charge_C,
    box_kg: drawn.box_kg,
    upper_mass_kg: drawn.upper_mass_kg,
    lower_mass_kg: drawn.lower_mass_kg,
    upper_spring_k_constant_N_per_m: springConstant(upperLoad, drawn.upper_spring_k_linear_N_per_m2,
      drawn.upper_spring_rest_extension_m),
    upper_spring_k_linear_N_per_m2: drawn.upper_spring_k_linear_N_per_m2,
    lower_spring_k_constant_N_per_m: springConstant(lowerLoad, drawn.lower_spring_k_linear_N_per_m2,
      drawn.lower_spring_rest_extension_m),
    lower_spring_k_linear_N_per_m2: drawn.lower_spring_k_linear_N_per_m2,
  };
}

// The programs' arguments for an apparatus, in the order of the kit's facts (web/entries/*_entry.cpp hand
// them to the programs' set-up functions): numbers as JavaScript writes them, the shortest text that reads
// back as the same double (the facts name apparatus values only).
/**
 * @param {Apparatus} apparatus
 * @returns {{ beamshot: string[], springbox: string[] }}
 */
export function programArguments(apparatus) {
  /** @type {(ids: string[]) => string[]} */
  const texts = (ids) => ids.map((id) => String(apparatus[/** @type {keyof Apparatus} */ (id)]));
  return { beamshot: texts(facts.arguments.beamshot), springbox: texts(facts.arguments.springbox) };
}

// Base64 of bytes, and back (the seed as the student's file carries it).
export { fromBase64, toBase64 } from '../base64.js';
