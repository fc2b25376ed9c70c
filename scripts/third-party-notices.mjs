#!/usr/bin/env node
// Writes THIRD-PARTY-NOTICES for the browser edition from its npm lock file: every package that ships
// (each lock entry that is not marked "dev"), with its version, its licence and the licence, copyright and
// notice texts it carries in node_modules (so `npm ci` must have run next to the lock file).
// Fails, naming each offending package, when a licence is not on the allow-list or no licence file is found.
//
// Usage: node scripts/third-party-notices.mjs [--lock web/package-lock.json] [--out THIRD-PARTY-NOTICES]
// Paths default to those in the project (the notices at its root); --out - writes to standard output.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ALLOWED = new Set(['MIT', 'BSD-2-Clause', 'BSD-3-Clause', 'Apache-2.0', 'ISC']);
const LICENCE_FILE = /^(licen[cs]e|copying)([-._].*)?$/i;
const NOTICE_FILE = /^notice([-._].*)?$/i;
const RULE = '='.repeat(78);

function parseArguments(argv) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const options = {
    lock: path.join(root, 'web', 'package-lock.json'),
    out: path.join(root, 'THIRD-PARTY-NOTICES'),
  };
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if ((flag !== '--lock' && flag !== '--out') || value === undefined) {
      throw new Error('usage: third-party-notices.mjs [--lock FILE] [--out FILE | --out -]');
    }
    options[flag.slice(2)] = value;
  }
  return options;
}

// A licence passes when every identifier in its SPDX expression is allowed, or when it is a plain
// choice ("A OR B") and at least one alternative is allowed. Anything else is refused.
function licenceAllowed(expression) {
  const words = expression.replace(/[()]/g, ' ').split(/\s+/).filter(Boolean);
  const ids = words.filter((word) => !['AND', 'OR', 'WITH'].includes(word));
  if (ids.length > 0 && ids.every((id) => ALLOWED.has(id))) return true;
  const onlyChoices = words.every((word) => word !== 'AND' && word !== 'WITH');
  return onlyChoices && ids.some((id) => ALLOWED.has(id));
}

// The licence named in the package's own package.json, for lock entries that do not carry one.
function manifestLicence(manifest) {
  const licence = manifest.license;
  if (typeof licence === 'string') return licence;
  if (licence && typeof licence.type === 'string') return licence.type;
  return null;
}

function readText(file) {
  const lines = fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, '').split(/\r?\n/);
  return lines.map((line) => line.trimEnd()).join('\n').replace(/^\n+|\n+$/g, '');
}

function compareText(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// One entry per distinct name and version that ships, with everything the notices need.
function shippedPackages(lockFile, problems) {
  const lock = JSON.parse(fs.readFileSync(lockFile, 'utf8'));
  if (!lock.packages || typeof lock.packages !== 'object') {
    throw new Error(`${lockFile}: no "packages" map (lockfileVersion 2 or 3 is needed)`);
  }
  const base = path.dirname(lockFile);
  const found = new Map();
  const keys = Object.keys(lock.packages).filter((key) => key.includes('node_modules/')).sort(compareText);
  for (const key of keys) {
    const entry = lock.packages[key];
    if (entry.dev === true || entry.link === true) continue;
    const directory = path.join(base, key);
    const manifestFile = path.join(directory, 'package.json');
    const manifest = fs.existsSync(manifestFile) ? JSON.parse(fs.readFileSync(manifestFile, 'utf8')) : {};
    const name = entry.name ?? key.slice(key.lastIndexOf('node_modules/') + 'node_modules/'.length);
    const version = entry.version ?? manifest.version ?? '(no version)';
    const id = `${name}@${version}`;
    if (found.has(id)) continue;

    const licence = (typeof entry.license === 'string' ? entry.license : null) ?? manifestLicence(manifest);
    if (licence === null) {
      problems.push(`${id}: no licence in the lock file or in ${path.relative(base, manifestFile)}`);
    } else if (!licenceAllowed(licence)) {
      problems.push(`${id}: licence "${licence}" is not on the allow-list (${[...ALLOWED].join(', ')})`);
    }
    const files = fs.existsSync(directory) ? fs.readdirSync(directory).sort(compareText) : [];
    const licenceFiles = files.filter((file) => LICENCE_FILE.test(file));
    if (licenceFiles.length === 0) {
      problems.push(`${id}: no LICENSE, LICENCE or COPYING file in ${path.relative(base, directory)}` +
        (files.length === 0 ? ' (is it installed? run npm ci there)' : ''));
    }
    const texts = [...licenceFiles, ...files.filter((file) => NOTICE_FILE.test(file))]
      .filter((file) => fs.statSync(path.join(directory, file)).isFile())
      .map((file) => ({ file, text: readText(path.join(directory, file)) }));
    found.set(id, { name, version, licence, texts });
  }
  return [...found.values()].sort((a, b) => compareText(a.name, b.name) || compareText(a.version, b.version));
}

function notices(packages) {
  const out = [
    'THIRD-PARTY NOTICES',
    '',
    'The browser edition of bench-experiments serves the npm packages below. Each is listed with its',
    'version, its licence (SPDX identifier) and the licence, copyright and notice texts it comes with.',
    'This file is generated from the npm lock file web/package-lock.json by scripts/third-party-notices.mjs;',
    'do not edit it by hand.',
    '',
    `Packages (${packages.length}):`,
    ...packages.map((p) => `  ${p.name} ${p.version}: ${p.licence}`),
  ];
  for (const p of packages) {
    out.push('', RULE, `${p.name} ${p.version}`, `Licence: ${p.licence}`);
    for (const { file, text } of p.texts) out.push('', `--- ${file} ---`, '', text);
  }
  return out.join('\n') + '\n';
}

try {
  const options = parseArguments(process.argv.slice(2));
  const problems = [];
  const packages = shippedPackages(options.lock, problems);
  if (problems.length > 0) {
    console.error(`third-party-notices: ${problems.length} shipped package(s) cannot be listed:`);
    for (const problem of problems) console.error(`  ${problem}`);
    process.exit(1);
  }
  const text = notices(packages);
  if (options.out === '-') process.stdout.write(text);
  else fs.writeFileSync(options.out, text);
} catch (error) {
  console.error(`third-party-notices: ${error.message}`);
  process.exit(1);
}
