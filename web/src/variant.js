// A student's apparatus for the class kit: from the class key (stretched with scrypt) and the student's name a
// seed (HMAC-SHA-256), from the seed the hidden values of both experiments (HKDF-Expand with SHA-256). No DOM:
// the page and node (the class-kit command and the tests) use it alike, so both give the same apparatus for
// the same input.

import { hmac } from '@noble/hashes/hmac.js';
import { expand } from '@noble/hashes/hkdf.js';
import { scryptAsync } from '@noble/hashes/scrypt.js';
import { sha256 } from '@noble/hashes/sha2.js';

// The versions of the derivation of a kit. 1: seed = HMAC-SHA-256(key, name). 2: the key is stretched first,
// seed = HMAC-SHA-256(scrypt(key), name), so that each guess of the key costs one stretch. New kits are
// version 2; a student's file says which version made it (no word: version 1).
export const KIT_VERSION = 2;
export const KIT_VERSIONS = [1, 2];

// The stretch of version 2: scrypt with 64 MiB of memory (N = 2^16, r = 8), about a second on a school
// laptop. The salt is fixed, so the same key always gives the same kit (a lost file can be made again).
export const STRETCH = { N: 2 ** 16, r: 8, p: 1, dkLen: 32 };
export const STRETCH_SALT = 'bench experiments class key 2';

// What the seed's bytes are expanded for; another text would give every student other values.
export const VALUES_INFO = 'bench experiments apparatus 1';

// The values drawn, in the order their bytes come from the expanded seed (4 bytes each). Each is a whole
// number of steps between min and max, divided by scale: for example x from -0.080 to 0.080 m in steps of
// 0.1 mm. A spring is drawn as its linear coefficient and its extension at rest; its constant coefficient
// follows from the weight it carries (springConstant).
export const DRAWS = [
  { id: 'charge_x_m', min: -800, max: 800, scale: 1e4 },
  { id: 'charge_y_m', min: -800, max: 800, scale: 1e4 },
  { id: 'charge_z_m', min: -1600, max: -600, scale: 1e4 },
  { id: 'charge_C', min: -1400, max: -500, scale: 1e13 },
  { id: 'box_kg', min: 600, max: 1200, scale: 1e3 },
  { id: 'upper_mass_kg', min: 150, max: 350, scale: 1e3 },
  { id: 'lower_mass_kg', min: 250, max: 550, scale: 1e3 },
  { id: 'upper_spring_k_linear_N_per_m2', min: 50, max: 300, scale: 10 },
  { id: 'lower_spring_k_linear_N_per_m2', min: 50, max: 300, scale: 10 },
  { id: 'upper_spring_rest_extension_m', min: 120, max: 190, scale: 1e3 },
  { id: 'lower_spring_rest_extension_m', min: 120, max: 190, scale: 1e3 },
];

// The answer key's columns after the student's name, with their units.
export const KEY_COLUMNS = [
  'charge_x_m', 'charge_y_m', 'charge_z_m', 'charge_C', 'box_kg', 'upper_mass_kg', 'lower_mass_kg',
  'upper_spring_k_constant_N_per_m', 'upper_spring_k_linear_N_per_m2',
  'lower_spring_k_constant_N_per_m', 'lower_spring_k_linear_N_per_m2',
];

const G = 9.81; // m/s^2, springbox's gravity

const utf8 = (text) => new TextEncoder().encode(text);

// The forms of a key and a name that count: surrounding blanks dropped, Unicode composed (NFC), so that a name
// typed again, or pasted from another program, gives the same seed.
export const cleanName = (text) => String(text).normalize('NFC').trim();

// The key of a kit's HMAC for a class key: the key itself (version 1) or its stretch (version 2).
// onProgress (0 to 1) is called while the stretch runs; the stretch gives way to the page every 40 ms.
export async function kitSecret(key, version = KIT_VERSION, onProgress = undefined) {
  if (version === 1) return utf8(cleanName(key));
  if (version === 2) return scryptAsync(utf8(cleanName(key)), utf8(STRETCH_SALT), { ...STRETCH, asyncTick: 40, onProgress });
  throw new Error(`There is no kit version ${version}: the versions are ${KIT_VERSIONS.join(' and ')}.`);
}

// The seed of one student: HMAC-SHA-256 of the name under the kit's secret (kitSecret; a text is taken as a
// class key of version 1), 32 bytes.
export function seedOf(secret, name) {
  const key = typeof secret === 'string' ? utf8(cleanName(secret)) : secret;
  return hmac(sha256, key, utf8(cleanName(name)));
}

// The constant coefficient (N/m, to 0.01) of a spring with the given linear coefficient that carries load
// (N) at extension e (m): k(e) * e = load with k(e) = k0 + k1 * e.
export function springConstant(load, linear, extension) {
  return Math.round((load / extension - linear * extension) * 100) / 100;
}

// The apparatus that a seed (32 bytes) gives: every value of KEY_COLUMNS (SI units).
export function apparatusOf(seed) {
  const bytes = expand(sha256, seed, utf8(VALUES_INFO), 4 * DRAWS.length);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const drawn = {};
  DRAWS.forEach((draw, i) => {
    // A 32-bit number spread evenly over the steps (the product is exact in a double).
    const steps = draw.max - draw.min + 1;
    const step = Math.floor((view.getUint32(4 * i) * steps) / 2 ** 32);
    drawn[draw.id] = (draw.min + step) / draw.scale;
  });
  // The weights on the springs, computed as springbox computes them from the masses.
  const upperLoad = (drawn.upper_mass_kg + drawn.lower_mass_kg) * G;
  const lowerLoad = drawn.lower_mass_kg * G;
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

// The programs' arguments for an apparatus (web/src/*_entry.cpp): numbers as JavaScript writes them, the
// shortest text that reads back as the same double.
export function programArguments(apparatus) {
  const a = apparatus;
  return {
    beamshot: [a.charge_x_m, a.charge_y_m, a.charge_z_m, a.charge_C].map(String),
    springbox: [a.upper_spring_k_constant_N_per_m, a.upper_spring_k_linear_N_per_m2,
      a.lower_spring_k_constant_N_per_m, a.lower_spring_k_linear_N_per_m2,
      a.box_kg, a.upper_mass_kg, a.lower_mass_kg].map(String),
  };
}

// Base64 of bytes, and back (the seed as the student's file carries it).
export function toBase64(bytes) {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}
export function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}
