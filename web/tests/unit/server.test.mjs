// Unit tests of web/tools/server.mjs, the project's static server: the page's policy sent as a header, the plain
// host's bare answers, and nothing served from outside the folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { serve } from '../lab.mjs';

const POLICY = "default-src 'none'; script-src 'self'";
const PAGE = `<!doctype html><meta http-equiv="Content-Security-Policy" content="${POLICY}"><title>t</title>`;

let folder;
before(() => {
  folder = mkdtempSync(join(tmpdir(), 'server-test-'));
  mkdirSync(join(folder, 'site'));
  writeFileSync(join(folder, 'site', 'index.html'), PAGE);
  writeFileSync(join(folder, 'site', 'app.js'), 'export {};\n');
  writeFileSync(join(folder, 'secret.txt'), 'not to be served\n');
});
after(() => rmSync(folder, { recursive: true, force: true }));

for (const plain of [false, true]) {
  describe(plain ? 'as a plain static host (--plain)' : 'as the project\'s server', () => {
    let server;
    before(async () => { server = await serve(join(folder, 'site'), ...(plain ? ['--plain'] : [])); });
    after(() => server.stop());

    test('serves the folder\'s index for /, with the page\'s policy as a header unless plain', async () => {
      const response = await fetch(server.url);
      assert.equal(response.status, 200);
      assert.equal(response.headers.get('content-type'), 'text/html; charset=utf-8');
      assert.equal(response.headers.get('content-security-policy'), plain ? null : POLICY);
      assert.equal(response.headers.get('cache-control'), plain ? null : 'no-cache');
      assert.equal(await response.text(), PAGE);
    });

    test('gives each file its type, and a missing file 404', async () => {
      const script = await fetch(`${server.url}app.js`);
      assert.equal(script.headers.get('content-type'), 'text/javascript; charset=utf-8');
      assert.equal(script.headers.get('content-security-policy'), null);
      assert.equal((await fetch(`${server.url}missing.html`)).status, 404);
    });

    test('serves nothing outside its folder and only GET and HEAD', async () => {
      // fetch would tidy "/../" away; an escaped slash reaches the server as written.
      for (const path of ['..%2fsecret.txt', '%2e%2e%2fsecret.txt', 'x%2f..%2f..%2fsecret.txt']) {
        const response = await fetch(`${server.url}${path}`);
        assert.ok([403, 404].includes(response.status), `${path}: ${response.status}`);
        assert.doesNotMatch(await response.text(), /not to be served/);
      }
      assert.equal((await fetch(`${server.url}%zz`)).status, 400);
      assert.equal((await fetch(server.url, { method: 'POST', body: 'x' })).status, 405);
      const head = await fetch(server.url, { method: 'HEAD' });
      assert.equal(head.status, 200);
      assert.equal(await head.text(), '');
    });
  });
}
