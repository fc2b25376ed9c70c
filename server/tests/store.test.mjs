// The class server's record: migrations applied once and kept, a class and its students added and found by
// link and code, the same apparatus as the class kit's files, the teacher's password as a hash only.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import sqlite from 'node-sqlite3-wasm';

import { makeKit } from '../../web/core/kit/kit.js';
import { toBase64 } from '../../web/core/kit/variant.js';
import { addClass } from '../classes.js';
import { hashPassword, newCode, newLink, passwordMatches, randomText } from '../secrets.js';
import { openStore } from '../store.js';

const dir = mkdtempSync(join(tmpdir(), 'class-server-store-'));
after(() => rmSync(dir, { recursive: true, force: true }));

const KEY = 'Physics 7b, spring term';
const CODE = '7k2m-q9xd-4hwn-b3tc';
const ROSTER = 'Anna Virtanen,20231234\nZoë Ðorđević\n李小龙\n';

test('a new record is made at the newest version, readable by its owner only, and kept when opened again', () => {
  const data = join(dir, 'kept');
  const store = openStore(data);
  assert.equal(store.version(), 3);
  store.setSetting('teacher_password', 'x');
  store.setSetting('teacher_password', 'y');
  store.close();
  assert.equal((statSync(data).mode & 0o777).toString(8), '700');
  assert.equal((statSync(join(data, 'classes.sqlite3')).mode & 0o777).toString(8), '600');
  const again = openStore(data);
  assert.equal(again.version(), 3);
  assert.equal(again.setting('teacher_password'), 'y');
  assert.equal(again.setting('nothing'), null);
  again.close();
});

test('a record written by a newer server is refused, not changed', () => {
  const data = join(dir, 'newer');
  openStore(data).close();
  const db = new sqlite.Database(join(data, 'classes.sqlite3'));
  db.run('INSERT INTO migrations (version, applied_at) VALUES (?, ?)', [7, 'later']);
  db.close();
  assert.throws(() => openStore(data), /written by a newer class server \(its record is at version 7, this server knows 3\)/);
});

test('a class: each student the seed the class kit gives, a link and a code of their own, found by either', async () => {
  const store = openStore(join(dir, 'class'));
  const added = await addClass(store, { name: 'Physics 7b', key: KEY, roster: ROSTER, level: 2, kitCode: CODE });
  const kit = await makeKit(KEY, ROSTER, { level: 2, code: CODE });
  assert.equal(added.kitCode, CODE);
  assert.deepEqual(added.students.map((s) => s.name), kit.map((s) => s.name));
  const stored = store.students(added.id);
  assert.deepEqual(stored.map((s) => [s.name, s.rosterId, s.fileName, s.seed]), kit.map((s) => [s.name, s.id, s.fileName, toBase64(s.seed)]));
  for (const s of added.students) {
    assert.match(s.link, /^[0-9a-hjkmnp-tv-z]{26}$/);
    assert.match(s.code, /^[0-9a-hjkmnp-tv-z]{4}-[0-9a-hjkmnp-tv-z]{4}$/);
    assert.equal(store.studentByLink(s.link).name, s.name);
    assert.equal(store.studentByCode(s.code).name, s.name);
  }
  assert.deepEqual(store.classes(), [{ id: added.id, name: 'Physics 7b', level: 2, kitVersion: 3, kitCode: CODE }]);
  // A second class of the same roster: a new kit code, other seeds, links and codes of its own.
  const other = await addClass(store, { name: 'Physics 7c', key: KEY, roster: ROSTER, level: 3 });
  assert.notEqual(other.kitCode, CODE);
  assert.notEqual(store.students(other.id)[0].seed, stored[0].seed);
  const all = [...added.students, ...other.students];
  assert.equal(new Set(all.map((s) => s.link)).size, 6);
  assert.equal(new Set(all.map((s) => s.code)).size, 6);
  assert.equal(store.studentByLink('0'.repeat(26)), null);
  assert.equal(store.studentByCode('0000-0000'), null);
  // A roster the kit refuses adds nothing.
  await assert.rejects(addClass(store, { key: KEY, roster: 'Bo\nBo\n', level: 3 }), /twice/);
  assert.equal(store.classes().length, 2);
  store.close();
});

test('the teacher\'s password: only a salted scrypt hash is kept, and only that password matches it', async () => {
  const hash = await hashPassword('a long teacher password');
  assert.match(hash, /^scrypt\$32768\$8\$1\$[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{43}=$/);
  assert.ok(!hash.includes('teacher'));
  assert.notEqual(await hashPassword('a long teacher password'), hash, 'a salt of its own each time');
  assert.equal(await passwordMatches('a long teacher password', hash), true);
  assert.equal(await passwordMatches('a long teacher passworD', hash), false);
  assert.equal(await passwordMatches('a long teacher password', 'plain text'), false);
});

test('links and codes: base 32 from the random bytes\' low five bits, without bias', () => {
  const counting = (n) => Buffer.from(Array.from({ length: n }, (_, i) => 32 * 5 + i));
  assert.equal(randomText(8, counting), '01234567');
  assert.equal(newCode(counting), '0123-4567');
  assert.equal(newLink(counting), '0123456789abcdefghjkmnpqrs');
});

test('a server claims its data folder: a second one is refused while it runs; a lock left by a killed server is taken away by the next', () => {
  const data = join(dir, 'claimed');
  const first = openStore(data, { server: true });
  assert.equal(readFileSync(join(data, 'server.pid'), 'utf8'), `${process.pid}\n`);
  // Another process that runs, noted as the server: a second server is refused.
  writeFileSync(join(data, 'server.pid'), `${process.ppid}\n`);
  assert.throws(() => openStore(data, { server: true }), new RegExp(`Another class server \\(process ${process.ppid}\\) serves this data folder`));
  first.close();
  // A server killed during a write: its process gone, its lock left.
  const gone = spawnSync(process.execPath, ['-e', 'process.stdout.write(String(process.pid))'], { encoding: 'utf8' });
  writeFileSync(join(data, 'server.pid'), `${gone.stdout}\n`);
  mkdirSync(join(data, 'classes.sqlite3.lock'));
  const logs = [];
  const next = openStore(data, { server: true, log: (line) => logs.push(line) });
  next.setSetting('after', 'the kill');
  assert.equal(next.setting('after'), 'the kill');
  assert.match(logs.join('\n'), new RegExp(`left by a server that was stopped during a write \\(process ${gone.stdout}\\)`));
  next.close();
  assert.ok(!existsSync(join(data, 'server.pid')), 'the claim given up at close');
});
