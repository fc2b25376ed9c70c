// Tests of scripts/third-party-notices.mjs.
//   node third_party_notices_test.mjs fixtures SCRIPT WORKDIR
//     runs the script on small made-up lock files with fake node_modules folders.
//   node third_party_notices_test.mjs real SCRIPT WORKDIR LOCK NOTICES
//     regenerates the notices from the real lock file and compares them with the committed NOTICES;
//     exits 77 (skipped) when the packages are not installed next to LOCK.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const SKIP = 77;
const [mode, script, work, realLock, realNotices] = process.argv.slice(2);

function run(args) {
  const result = spawnSync(process.execPath, [script, ...args], { encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The names and versions the lock file ships, read independently of the script.
function shippedIds(lockFile) {
  const lock = JSON.parse(fs.readFileSync(lockFile, 'utf8'));
  const ids = new Set();
  for (const [key, entry] of Object.entries(lock.packages)) {
    if (key === '' || entry.dev || entry.link) continue;
    ids.add(`${entry.name ?? key.split('node_modules/').pop()} ${entry.version}`);
  }
  return [...ids];
}

// Each shipped package must appear in the notices' list and have its own section.
function checkListed(lockFile, text) {
  for (const id of shippedIds(lockFile)) {
    assert.ok(text.includes(`\n  ${id}: `), `${id} is missing from the list in the notices`);
    assert.ok(text.includes(`\n${id}\nLicence: `), `${id} has no section in the notices`);
  }
}

// A fixture: lock entries keyed by install path, and the files of each installed package.
function makeFixture(name, packages, files, lockfileVersion = 3) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  const lock = { name: 'page', version: '1.0.0', lockfileVersion, requires: true,
    packages: { '': { name: 'page', version: '1.0.0' }, ...packages } };
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'package-lock.json'), JSON.stringify(lock, null, 2));
  for (const [file, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), text);
  }
  return path.join(dir, 'package-lock.json');
}

const MIT_TEXT = 'MIT License\r\n\r\nCopyright (c) 2024 Zeta People  \r\n\r\nPermission is hereby granted.\r\n';
const GPL_TEXT = 'GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n';

// The packages of a small page: scoped, nested, deduplicated, licence only in package.json, a choice of
// licences, Apache with a NOTICE file, and a GPL test tool that is only a dev dependency.
const goodPackages = {
  'node_modules/zeta': { version: '2.0.0', license: 'MIT' },
  'node_modules/@scope/alpha': { version: '1.2.3', license: 'Apache-2.0' },
  'node_modules/beta': { version: '0.9.0' },
  'node_modules/zeta/node_modules/beta': { version: '0.1.0', license: 'BSD-2-Clause' },
  'node_modules/other/node_modules/zeta': { version: '2.0.0', license: 'MIT' },
  'node_modules/other': { version: '3.0.0', license: '(MIT OR GPL-3.0-only)' },
  'node_modules/gpl-test-tool': { version: '5.0.0', license: 'GPL-3.0-only', dev: true },
  'node_modules/gpl-test-tool/node_modules/helper': { version: '1.0.0', license: 'GPL-2.0', dev: true },
};
const goodFiles = {
  'node_modules/zeta/LICENSE': MIT_TEXT,
  'node_modules/zeta/package.json': '{"name":"zeta","version":"2.0.0","license":"MIT"}',
  'node_modules/@scope/alpha/LICENSE.txt': 'Apache License\nVersion 2.0, January 2004\n',
  'node_modules/@scope/alpha/NOTICE': 'Alpha\nCopyright 2023 The Alpha Authors\n',
  'node_modules/beta/package.json': '{"name":"beta","version":"0.9.0","license":"ISC"}',
  'node_modules/beta/LICENCE.md': 'ISC License\n\nCopyright (c) Beta Folk\n',
  'node_modules/zeta/node_modules/beta/COPYING': 'BSD 2-Clause License\nCopyright (c) 2001 Old Beta\n',
  'node_modules/other/node_modules/zeta/LICENSE': MIT_TEXT,
  'node_modules/other/LICENSE-MIT': 'MIT License\nCopyright (c) Other\n',
  'node_modules/other/LICENSE-GPL': GPL_TEXT,
  'node_modules/gpl-test-tool/LICENSE': GPL_TEXT,
  'node_modules/gpl-test-tool/node_modules/helper/COPYING': GPL_TEXT,
};

function fixtureTests() {
  // Shipped packages are listed once each, sorted by name then version; dev-only packages are not.
  const lock = makeFixture('good', goodPackages, goodFiles);
  const out = path.join(work, 'good', 'NOTICES');
  let result = run(['--lock', lock, '--out', out]);
  assert.equal(result.status, 0, `good fixture refused:\n${result.stderr}`);
  const text = fs.readFileSync(out, 'utf8');
  assert.ok(text.includes([
    'Packages (5):',
    '  @scope/alpha 1.2.3: Apache-2.0',
    '  beta 0.1.0: BSD-2-Clause',
    '  beta 0.9.0: ISC',
    '  other 3.0.0: (MIT OR GPL-3.0-only)',
    '  zeta 2.0.0: MIT',
    '',
  ].join('\n')), `unexpected package list:\n${text}`);
  checkListed(lock, text);
  assert.ok(!text.includes('gpl-test-tool') && !text.includes('helper'), 'a dev-only package is listed');
  assert.equal(text.split('\nzeta 2.0.0\n').length, 2, 'zeta, installed twice, needs one section');
  // Licence texts go under their package, line ends and trailing blanks tidied; NOTICE files come along.
  const section = (id) => text.split(`\n${id}\n`)[1].split('\n' + '='.repeat(78))[0];
  assert.equal(section('zeta 2.0.0'), 'Licence: MIT\n\n--- LICENSE ---\n\nMIT License\n\n' +
    'Copyright (c) 2024 Zeta People\n\nPermission is hereby granted.\n');
  const expectedTexts = [
    ['@scope/alpha 1.2.3', '--- NOTICE ---\n\nAlpha\nCopyright 2023 The Alpha Authors'],
    ['beta 0.1.0', '--- COPYING ---\n\nBSD 2-Clause License\nCopyright (c) 2001 Old Beta'],
    ['beta 0.9.0', '--- LICENCE.md ---\n\nISC License\n\nCopyright (c) Beta Folk'],
  ];
  for (const [id, part] of expectedTexts) assert.ok(section(id).includes(part), `${id}: no '${part}'`);
  assert.ok(section('other 3.0.0').includes('--- LICENSE-GPL ---') &&
    section('other 3.0.0').includes('--- LICENSE-MIT ---'), 'both texts of a dual licence belong there');

  // The same packages in another order of the lock file give the same bytes.
  const reversed = Object.fromEntries(Object.entries(goodPackages).reverse());
  const lock2 = makeFixture('good-reversed', reversed, goodFiles);
  result = run(['--lock', lock2, '--out', '-']);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stdout, text, 'output depends on the order of the lock file');

  // Each of these must be refused, naming the package, and write nothing.
  const refusals = [
    ['shipped GPL package',
      { 'node_modules/gpl-lib': { version: '1.0.0', license: 'GPL-3.0-only' } },
      { 'node_modules/gpl-lib/LICENSE': GPL_TEXT },
      'gpl-lib@1.0.0: licence "GPL-3.0-only" is not on the allow-list'],
    ['GPL only in package.json',
      { 'node_modules/gpl-lib': { version: '1.0.0' } },
      { 'node_modules/gpl-lib/package.json': '{"license":"GPL-2.0"}', 'node_modules/gpl-lib/LICENSE': GPL_TEXT },
      'gpl-lib@1.0.0: licence "GPL-2.0"'],
    ['GPL nested under a shipped package',
      { 'node_modules/zeta/node_modules/gpl-lib': { version: '1.0.0', license: 'AGPL-3.0' } },
      { 'node_modules/zeta/node_modules/gpl-lib/LICENSE': GPL_TEXT },
      'gpl-lib@1.0.0: licence "AGPL-3.0"'],
    ['both licences required, one not allowed',
      { 'node_modules/mixed': { version: '1.0.0', license: '(MIT AND GPL-3.0)' } },
      { 'node_modules/mixed/LICENSE': MIT_TEXT },
      'mixed@1.0.0: licence "(MIT AND GPL-3.0)"'],
    ['no licence named anywhere',
      { 'node_modules/bare': { version: '1.0.0' } },
      { 'node_modules/bare/package.json': '{}', 'node_modules/bare/LICENSE': MIT_TEXT },
      'bare@1.0.0: no licence'],
    ['no licence file',
      { 'node_modules/textless': { version: '1.0.0', license: 'MIT' } },
      { 'node_modules/textless/README.md': 'MIT' },
      'textless@1.0.0: no LICENSE, LICENCE or COPYING file'],
    ['only a NOTICE file',
      { 'node_modules/noticed': { version: '1.0.0', license: 'Apache-2.0' } },
      { 'node_modules/noticed/NOTICE': 'Noticed' },
      'noticed@1.0.0: no LICENSE'],
    ['not installed',
      { 'node_modules/absent': { version: '1.0.0', license: 'MIT' } },
      {},
      'absent@1.0.0: no LICENSE, LICENCE or COPYING file in node_modules/absent (is it installed?'],
  ];
  for (const [name, packages, files, message] of refusals) {
    const badLock = makeFixture('bad', { ...goodPackages, ...packages }, { ...goodFiles, ...files });
    const badOut = path.join(work, 'bad', 'NOTICES');
    result = run(['--lock', badLock, '--out', badOut]);
    assert.equal(result.status, 1, `${name}: accepted`);
    assert.ok(result.stderr.includes(message), `${name}: message lacks '${message}':\n${result.stderr}`);
    assert.ok(!fs.existsSync(badOut), `${name}: notices written anyway`);
  }
  const v1 = makeFixture('v1', {}, {});
  fs.writeFileSync(v1, JSON.stringify({ lockfileVersion: 1, dependencies: {} }));
  result = run(['--lock', v1, '--out', '-']);
  assert.ok(result.status === 1 && result.stderr.includes('lockfileVersion 2 or 3'), 'v1 lock file accepted');
  console.log('ok: good fixture listed 5 packages; 9 bad inputs refused');
}

function realTest() {
  const modules = path.join(path.dirname(realLock), 'node_modules');
  if (!fs.existsSync(realLock) || !fs.existsSync(modules)) {
    console.log(`SKIP: ${fs.existsSync(realLock) ? modules : realLock} does not exist; ` +
      `run npm ci in ${path.dirname(realLock)} to check the notices against the installed packages`);
    process.exit(SKIP);
  }
  fs.mkdirSync(work, { recursive: true });
  const fresh = path.join(work, 'THIRD-PARTY-NOTICES');
  const result = run(['--lock', realLock, '--out', fresh]);
  assert.equal(result.status, 0, `the shipped packages cannot all be listed:\n${result.stderr}`);
  const regenerate = 'regenerate it: node scripts/third-party-notices.mjs ' +
    `--lock ${realLock} --out ${realNotices}`;
  assert.ok(fs.existsSync(realNotices), `${realNotices} does not exist; ${regenerate}`);
  const committed = fs.readFileSync(realNotices, 'utf8');
  checkListed(realLock, committed);
  if (committed !== fs.readFileSync(fresh, 'utf8')) {
    const [a, b] = [committed.split('\n'), fs.readFileSync(fresh, 'utf8').split('\n')];
    const line = a.findIndex((text, i) => text !== b[i]);
    assert.fail(`${realNotices} is out of date with the lock file (line ${line + 1}: ` +
      `'${a[line]}', expected '${b[line]}'); ${regenerate}`);
  }
  console.log(`ok: ${realNotices} lists all ${shippedIds(realLock).length} shipped packages and is up to date`);
}

if (mode === 'fixtures') fixtureTests();
else if (mode === 'real') realTest();
else throw new Error('usage: third_party_notices_test.mjs fixtures|real SCRIPT WORKDIR [LOCK NOTICES]');
