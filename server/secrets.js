// The class server's secrets: the teacher's password stored only as a memory-hard hash (scrypt, node:crypto),
// and the random texts that let a student in (the secret of a student's link and a short code to type).

import { randomBytes, scrypt, timingSafeEqual } from 'node:crypto';

// scrypt with 32 MiB of memory (N = 2^15, r = 8): about a tenth of a second a sign-in; a stolen record's hash
// costs as much per guess.
const HASH = { N: 2 ** 15, r: 8, p: 1, maxmem: 64 * 1024 * 1024 };
const HASH_BYTES = 32;

/** @type {(password: string, salt: Buffer, settings: typeof HASH) => Promise<Buffer>} */
const stretched = (password, salt, settings) => new Promise((resolve, reject) => {
  scrypt(password.normalize('NFC'), salt, HASH_BYTES, settings, (error, key) => (error ? reject(error) : resolve(key)));
});

// The hash of a password as the record keeps it: "scrypt$N$r$p$SALT$HASH", salt and hash in base64.
export async function hashPassword(password) {
  const salt = randomBytes(16);
  const key = await stretched(password, salt, HASH);
  return ['scrypt', HASH.N, HASH.r, HASH.p, salt.toString('base64'), key.toString('base64')].join('$');
}

// Whether a password is the one whose hash the record keeps (compared in constant time); false for a hash
// of another form.
export async function passwordMatches(password, stored) {
  const [kind, N, r, p, salt, hash] = String(stored).split('$');
  if (kind !== 'scrypt' || !hash) return false;
  const expected = Buffer.from(hash, 'base64');
  const key = await stretched(password, Buffer.from(salt, 'base64'), { ...HASH, N: Number(N), r: Number(r), p: Number(p) });
  return key.length === expected.length && timingSafeEqual(key, expected);
}

// Letters of Crockford's base 32 (digits and lower-case letters but i, l, o and u), as the kit codes use.
const LETTERS = '0123456789abcdefghjkmnpqrstvwxyz';

// A random text of base-32 letters, each from a random byte's low five bits (32 divides 256: no bias).
// random(n) gives n random bytes.
export const randomText = (length, random = randomBytes) => Array.from(random(length), (n) => LETTERS[n & 31]).join('');

// The secret of a student's link: 26 letters, 130 random bits, past any guessing.
export const newLink = (random = randomBytes) => randomText(26, random);

// A student's short code, to type where a link cannot be followed: 8 letters (40 bits) in two groups; the
// server counts sign-in attempts, so that guessing one is out of reach.
export const newCode = (random = randomBytes) => randomText(8, random).replace(/^(.{4})/, '$1-');
