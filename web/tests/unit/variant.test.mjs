// The class kit's derivation: a key (stretched with scrypt from version 2 on) and a name give a seed
// (HMAC-SHA-256) and the seed the apparatus (HKDF-Expand); checked here against node:crypto's scrypt and HMAC
// and the ranges of the kit's facts (web/kit-facts.json).
import assert from 'node:assert/strict';
import { createHmac, scrypt } from 'node:crypto';
import { test } from 'node:test';

import facts from '../../kit-facts.json' with { type: 'json' };
import {
  KEY_COLUMNS, STRETCH, STRETCH_SALT, apparatusOf, cleanKitCode, fromBase64, kitSecret, newKitCode, programArguments, seedOf, toBase64,
} from '../../core/kit/variant.js';

const hmacOf = (key, data) => createHmac('sha256', key).update(data).digest();

// HKDF-Expand (RFC 5869) written out: T(i) = HMAC(seed, T(i-1) | info | i).
function expand(seed, info, length) {
  let block = Buffer.alloc(0);
  const out = [];
  for (let i = 1; out.length * 32 < length; i++) {
    block = hmacOf(seed, Buffer.concat([block, Buffer.from(info), Buffer.from([i])]));
    out.push(block);
  }
  return Buffer.concat(out).subarray(0, length);
}

// The ranges from the kit's facts, as [lowest, highest, step]; the springs are drawn by linear coefficient
// and extension at rest. The loads: the masses a spring carries times g.
const RANGES = facts.draws.map((d) => [d.id, d.min / d.scale, d.max / d.scale, 1 / d.scale]);
const loadOf = (v, spring) => facts.loads[spring].map((id) => v[id]).reduce((a, b) => a + b) * facts.g_m_per_s2;

// The apparatus of a key and a name, computed here from the definitions.
function expected(key, name) {
  const seed = hmacOf(Buffer.from(key.normalize('NFC').trim()), Buffer.from(name.normalize('NFC').trim()));
  const bytes = expand(seed, 'bench experiments apparatus 1', 4 * RANGES.length);
  const v = {};
  RANGES.forEach(([id, low, high, step], i) => {
    const count = Math.round((high - low) / step) + 1;
    const n = Math.floor((bytes.readUInt32BE(4 * i) / 2 ** 32) * count);
    v[id] = Number((low + n * step).toPrecision(6));
  });
  const constant = (load, linear, e) => Number((load / e - linear * e).toFixed(2));
  v.upper_spring_k_constant_N_per_m = constant(loadOf(v, 'upper_spring'), v.upper_spring_k_linear_N_per_m2, v.upper_spring_rest_extension_m);
  v.lower_spring_k_constant_N_per_m = constant(loadOf(v, 'lower_spring'), v.lower_spring_k_linear_N_per_m2, v.lower_spring_rest_extension_m);
  delete v.upper_spring_rest_extension_m;
  delete v.lower_spring_rest_extension_m;
  return v;
}

const CASES = [
  ['correct horse battery', 'Anna Virtanen'],
  ['correct horse battery', 'Bo Li'],
  ['another class key', 'Anna Virtanen'],
  ['Schlüssel der Klasse 7b', 'Zoë Ðorđević'],
  ['  spaces around  ', '\tGroup 3 '],
];

test('a key and a name give the values computed from HMAC-SHA-256 and HKDF-Expand', () => {
  for (const [key, name] of CASES) {
    const got = apparatusOf(seedOf(key, name));
    const want = expected(key, name);
    for (const [id, value] of Object.entries(want)) {
      // Equal to the last digit that the step keeps (the test's arithmetic rounds another way).
      assert.ok(Math.abs(got[id] - value) <= Math.abs(value) * 1e-12, `${key} / ${name}: ${id} ${got[id]} != ${value}`);
    }
    assert.equal(Object.keys(got).length, Object.keys(want).length);
  }
});

test('the seed is the HMAC of the name under the key, and survives base64', () => {
  const seed = seedOf('correct horse battery', 'Anna Virtanen');
  assert.deepEqual(Buffer.from(seed), hmacOf('correct horse battery', 'Anna Virtanen'));
  assert.deepEqual(fromBase64(toBase64(seed)), seed);
  assert.equal(toBase64(seed), hmacOf('correct horse battery', 'Anna Virtanen').toString('base64'));
});

test('the same key and name give the same values; another key or name other values', () => {
  const a = apparatusOf(seedOf('correct horse battery', 'Anna Virtanen'));
  assert.deepEqual(apparatusOf(seedOf('correct horse battery', ' Anna Virtanen ')), a);
  assert.deepEqual(apparatusOf(seedOf('correct horse battery', 'Anna Virtanen'.normalize('NFD'))), a);
  for (const [key, name] of [['correct horse batterY', 'Anna Virtanen'], ['correct horse battery', 'Anna Virtanen2'], ['correct horse battery', 'anna virtanen']]) {
    const b = apparatusOf(seedOf(key, name));
    for (const id of Object.keys(a)) assert.notEqual(b[id], a[id], `${key} / ${name}: ${id}`);
  }
});

test('every value lies in its range over many names, and the springs hold the masses inside the box', () => {
  const seen = {};
  for (let i = 0; i < 2000; i++) {
    const v = apparatusOf(seedOf('range check key', `student ${i}`));
    for (const [id, low, high] of RANGES) {
      if (!(id in v)) continue;
      assert.ok(v[id] >= low - 1e-15 && v[id] <= high + 1e-15, `${id} = ${v[id]}`);
      seen[id] = seen[id] || { low: Infinity, high: -Infinity };
      seen[id].low = Math.min(seen[id].low, v[id]);
      seen[id].high = Math.max(seen[id].high, v[id]);
    }
    // Extensions at rest, from k(x) x = load: both springs stretched, the masses above the box bottom with
    // room for the first experiment's push.
    const rest = (k0, k1, load) => (-k0 + Math.sqrt(k0 * k0 + 4 * k1 * load)) / (2 * k1);
    const e1 = rest(v.upper_spring_k_constant_N_per_m, v.upper_spring_k_linear_N_per_m2, loadOf(v, 'upper_spring'));
    const e2 = rest(v.lower_spring_k_constant_N_per_m, v.lower_spring_k_linear_N_per_m2, loadOf(v, 'lower_spring'));
    assert.ok(v.upper_spring_k_constant_N_per_m > 0 && v.lower_spring_k_constant_N_per_m > 0);
    // Within a millimetre (k0 is rounded to 0.01 N/m) of the extensions drawn.
    for (const [e, id] of [[e1, 'upper_spring_rest_extension_m'], [e2, 'lower_spring_rest_extension_m']]) {
      const [, low, high] = RANGES.find((range) => range[0] === id);
      assert.ok(e > low - 1e-3 && e < high + 1e-3, `${id}: rest extension ${e}`);
    }
  }
  // The draws reach across their ranges.
  for (const [id, low, high] of RANGES) {
    if (!seen[id]) continue;
    assert.ok(seen[id].low < low + 0.05 * (high - low) && seen[id].high > high - 0.05 * (high - low), id);
  }
});

// The order itself is pinned where the programs take the arguments (the set-up tests of both programs).
test('the programs get each value in the order of the kit\'s facts, as text that reads back as the same number', () => {
  const v = apparatusOf(seedOf('correct horse battery', 'Bo Li'));
  const args = programArguments(v);
  for (const program of ['beamshot', 'springbox']) {
    assert.deepEqual(args[program].map(Number), facts.arguments[program].map((id) => v[id]), program);
    for (const id of facts.arguments[program]) assert.equal(typeof v[id], 'number', `${program}: ${id}`);
  }
  assert.deepEqual([...facts.arguments.beamshot, ...facts.arguments.springbox].sort(), [...KEY_COLUMNS].sort(), 'every value of the key once');
});

// node:crypto's scrypt (OpenSSL's), an implementation of its own.
const nodeScrypt = (key, salt, { N, r, p, dkLen }) => new Promise((resolve, reject) => {
  scrypt(key, salt, dkLen, { N, r, p, maxmem: 256 * N * r }, (error, bytes) => (error ? reject(error) : resolve(bytes)));
});

test('version 2 stretches the key with scrypt (64 MiB) and a fixed salt, as node:crypto computes it', async () => {
  assert.deepEqual(STRETCH, { N: 65536, r: 8, p: 1, dkLen: 32 });
  assert.equal(STRETCH_SALT, 'bench experiments class key 2');
  for (const key of ['Physics 7b, spring term', '  Zoe\u0308 Ðorđević 物理 😀 ']) {
    const stretched = await kitSecret(key, 2);
    assert.deepEqual(Buffer.from(stretched), await nodeScrypt(Buffer.from(key.normalize('NFC').trim()), Buffer.from(STRETCH_SALT), STRETCH));
    // The seed: the HMAC of the name under the stretched key.
    assert.deepEqual(Buffer.from(seedOf(stretched, ' Bo Li')), hmacOf(Buffer.from(stretched), 'Bo Li'));
  }
  await assert.rejects(kitSecret('Physics 7b, spring term', 4), /no kit version 4/);
});

test('version 3 stretches the key with the kit code in the salt: each kit its own stretch, the same for the same code', async () => {
  const key = 'Physics 7b, spring term';
  const code = '7k2m-q9xd-4hwn-b3tc';
  const stretched = await kitSecret(key, 3, undefined, code);
  assert.deepEqual(Buffer.from(stretched), await nodeScrypt(Buffer.from(key), Buffer.from(`bench experiments class key 3 ${code}`), STRETCH));
  // The code as a person may type it gives the same stretch; another code, another.
  assert.deepEqual(await kitSecret(key, 3, undefined, ' 7K2M Q9XD-4HWN B3TC '), stretched);
  assert.notDeepEqual(await kitSecret(key, 3, undefined, '7k2m-q9xd-4hwn-b3td'), stretched);
  assert.notDeepEqual(await kitSecret(key, 2), stretched);
  await assert.rejects(kitSecret(key, 3), /A kit code is 16 letters and digits/);
});

test('a kit code: 16 letters of base 32 from the random bytes\' low five bits, in groups of four; read back whatever its case and blanks', () => {
  assert.equal(newKitCode((array) => array.fill(0)), '0000-0000-0000-0000');
  assert.equal(newKitCode((array) => array.fill(255)), 'zzzz-zzzz-zzzz-zzzz');
  // Bytes 96, 98, 100, ... pick letters 0, 2, 4, ... of the 32 (the bits above the low five do not count).
  assert.equal(newKitCode((array) => array.map((_, i) => 96 + 2 * i)), '0246-8ace-gjmp-rtwy');
  const cases = [
    ['7k2m-q9xd-4hwn-b3tc', '7k2m-q9xd-4hwn-b3tc'],
    ['7K2MQ9XD4HWNB3TC', '7k2m-q9xd-4hwn-b3tc'],
    [' 7k2m q9xd\t4hwn-b3tc\n', '7k2m-q9xd-4hwn-b3tc'],
  ];
  for (const [typed, kept] of cases) assert.equal(cleanKitCode(typed), kept, typed);
  // Too short, too long, letters base 32 leaves out (i, l, o, u), anything else.
  for (const bad of ['7k2m-q9xd-4hwn-b3t', '7k2m-q9xd-4hwn-b3tcc', 'ik2m-q9xd-4hwn-b3tc', 'lk2m-q9xd-4hwn-b3tc', 'ok2m-q9xd-4hwn-b3tc',
    'uk2m-q9xd-4hwn-b3tc', '7k2m_q9xd_4hwn_b3tc', '', '7k2m-q9xd-4hwn-b3t\u0441']) {
    assert.throws(() => cleanKitCode(bad), /A kit code is 16 letters and digits/, JSON.stringify(bad));
  }
});

test('version 1 keeps the seeds it gave; version 2 gives others, the same each time', async () => {
  // Computed with the first version before the stretch was added, and by node:crypto's HMAC.
  const v1 = 'Iy6uuoo740iLAMyS1Orf65xaUjAhn7f24AJnfWhTzgk=';
  assert.equal(hmacOf('Physics 7b, spring term', 'Zoë Ðorđević').toString('base64'), v1);
  assert.equal(toBase64(seedOf(await kitSecret('Physics 7b, spring term', 1), 'Zoë Ðorđević')), v1);
  assert.equal(toBase64(seedOf('Physics 7b, spring term', 'Zoë Ðorđević')), v1);
  const v2 = seedOf(await kitSecret('Physics 7b, spring term', 2), 'Zoë Ðorđević');
  assert.notEqual(toBase64(v2), v1);
  assert.deepEqual(seedOf(await kitSecret(' Physics 7b, spring term', 2), 'Zoë Ðorđević'), v2);
});
