// The class server's command line: a class added from a roster and a key file, a line per student with the
// link's path; the teacher's password set; misuse refused with a sentence and status 2.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { passwordMatches } from '../secrets.js';
import { openStore } from '../store.js';

const MAIN = join(dirname(fileURLToPath(import.meta.url)), '..', 'main.mjs');
const dir = mkdtempSync(join(tmpdir(), 'class-server-cli-'));
after(() => rmSync(dir, { recursive: true, force: true }));
writeFileSync(join(dir, 'roster.txt'), 'Anna Virtanen,20231234\nZoë Ðorđević\n');
writeFileSync(join(dir, 'key.txt'), 'Physics 7b, spring term\nnot the key\n');
writeFileSync(join(dir, 'password.txt'), 'a long teacher password\n');
writeFileSync(join(dir, 'short.txt'), 'too short\n');

const run = (...args) => spawnSync(process.execPath, [MAIN, ...args],
  { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: undefined }, stdio: ['ignore', 'pipe', 'pipe'] });

test('class: a line per student, the name, a tab and the link\'s path; the record holds the class', () => {
  const r = run('class', '--data', 'data', '--key-file', 'key.txt', '--level', '1', '--name', 'Physics 7b', 'roster.txt');
  assert.equal(r.status, 0, r.stderr);
  const lines = r.stdout.split('\n').slice(0, -1).map((line) => line.split('\t'));
  assert.deepEqual(lines.map(([name]) => name), ['Anna Virtanen', 'Zoë Ðorđević']);
  assert.match(r.stderr, /^class-server: class 1 added with 2 students at level 1, kit code [0-9a-hjkmnp-tv-z]{4}(-[0-9a-hjkmnp-tv-z]{4}){3}\n$/);
  const store = openStore(join(dir, 'data'));
  for (const [name, path] of lines) {
    assert.match(path, /^\/s\/[0-9a-hjkmnp-tv-z]{26}$/);
    assert.equal(store.studentByLink(path.slice(3)).name, name);
  }
  assert.deepEqual(store.classes().map((c) => [c.name, c.level]), [['Physics 7b', 1]]);
  store.close();
});

test('password: kept as a hash that matches the file\'s first line', async () => {
  const r = run('password', '--data', 'data', '--password-file', 'password.txt');
  assert.equal(r.status, 0, r.stderr);
  const store = openStore(join(dir, 'data'));
  const hash = store.setting('teacher_password');
  store.close();
  assert.ok(await passwordMatches('a long teacher password', hash));
});

test('misuse: a sentence and status 2 (1 for a refused password or key), nothing added', () => {
  const cases = [
    [['class', '--data', 'data', '--key-file', 'key.txt', '--level', '4', 'roster.txt'], 2, /--level takes 1, 2, 3, not "4"/],
    [['class', '--data', 'data', '--key-file', 'key.txt'], 2, /give one roster file/],
    [['class', '--data', 'data', 'roster.txt'], 2, /no class key: give --key-file FILE or set CLASS_KIT_KEY/],
    [['password', '--data', 'data'], 2, /give --password-file FILE/],
    [['password', '--data', 'data', '--password-file', 'short.txt'], 1, /at least 12 characters/],
    [['serve-all'], 2, /^Usage: class-server COMMAND/],
    [['class', '--bogus'], 2, /Unknown option '--bogus'/],
  ];
  for (const [args, status, message] of cases) {
    const r = run(...args);
    assert.equal(r.status, status, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, message, args.join(' '));
  }
  const store = openStore(join(dir, 'data'));
  assert.equal(store.classes().length, 1);
  store.close();
});
