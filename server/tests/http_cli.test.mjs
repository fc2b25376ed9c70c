// The serve command: the server on a free port of 127.0.0.1 prints its address and the one-time link, the
// link signs the teacher in, SIGTERM ends it with status 0; misuse refused with a sentence and status 2.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { call } from './http_client.mjs';

const MAIN = join(dirname(fileURLToPath(import.meta.url)), '..', 'main.mjs');
const dir = mkdtempSync(join(tmpdir(), 'class-server-serve-'));
after(() => rmSync(dir, { recursive: true, force: true }));

test('serve: the address and the one-time link printed; the link works; SIGTERM stops it', async () => {
  const server = spawn(process.execPath, [MAIN, 'serve', '--port', '0', '--data', 'data'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  let printed = '';
  const link = await new Promise((resolve, reject) => {
    server.stderr.on('data', (chunk) => {
      printed += chunk;
      const found = /^class-server: serving (http:\/\/127\.0\.0\.1:\d+)\/\nclass-server: .*: (\1\/t\/[0-9a-z]{26})\n/.exec(printed);
      if (found) resolve(found);
    });
    server.on('exit', () => reject(new Error(`the server ended: ${printed}`)));
  });
  const [, base, url] = link;
  const first = await call(base, url.slice(base.length));
  assert.deepEqual([first.status, first.headers.location], [303, '/teacher/password']);
  server.kill('SIGTERM');
  assert.equal(await exited, 0);
});

test('serve misused: a sentence and status 2', () => {
  const cases = [
    [['--port', 'x'], /--port takes a number from 0 to 65535, not "x"/],
    [['--port', '70000'], /--port takes a number from 0 to 65535, not "70000"/],
    [['--cert', 'c.pem'], /give both --cert FILE and --key FILE, or neither/],
    [['roster.txt'], /serve takes no file \("roster.txt"\)/],
  ];
  for (const [args, message] of cases) {
    const r = spawnSync(process.execPath, [MAIN, 'serve', '--data', 'data', ...args], { cwd: dir, encoding: 'utf8', timeout: 30000 });
    assert.equal(r.status, 2, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, message);
  }
  const help = spawnSync(process.execPath, [MAIN, '--help'], { encoding: 'utf8' });
  assert.match(help.stdout, /^ {2}serve \[--port N\] \[--host ADDR\] \[--page DIR\] \[--programs DIR\] \[--cert FILE --key FILE\]$/m);
});
