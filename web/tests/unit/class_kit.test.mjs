// The class-kit command (web/commands/class_kit.mjs): where it takes the class key from (a file, the environment, a
// prompt on a terminal that does not show the key), what it writes, and its refusals.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { strFromU8, unzipSync } from 'fflate';

const COMMAND = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'commands', 'class_kit.mjs');
const KEY = 'Physics 7b, spring term';
const dir = mkdtempSync(join(tmpdir(), 'class-kit-test-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// A lab file as small as studentFile takes, with the teacher's guide's block.
const LAB = join(dir, 'lab.html');
writeFileSync(LAB, '<!doctype html>\n<html>\n<head>\n<title>Bench</title>\n</head>\n<body>\n'
  + '<script id="teachers-guide" type="text/plain">\n# Teacher\'s guide\n</script>\n<script>run()</script>\n</body>\n</html>\n');
// The kit code of the kit that these tests make again and again.
const CODE = '7k2m-q9xd-4hwn-b3tc';
const ROSTER = join(dir, 'roster.txt');
writeFileSync(ROSTER, 'Anna Virtanen\nZoë Ðorđević\n李小龙\n');

const run = (args, env = {}) => spawnSync(process.execPath, [COMMAND, '--lab', LAB, ...args],
  { encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: undefined, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
// The files of a kit's folder by name, as text; a workbook (.xlsx) as the text of the files in it, as its zip
// holds the time it was written.
const textOf = (file) => (file.endsWith('.xlsx')
  ? Object.entries(unzipSync(readFileSync(file))).map(([name, bytes]) => `${name}\n${strFromU8(bytes)}`).join('\n')
  : readFileSync(file, 'utf8'));
const kitOf = (out) => Object.fromEntries(readdirSync(out).map((name) => [name, textOf(join(out, name))]));

let reference;
test('the key from --key-file (its first line), --key and CLASS_KIT_KEY gives the same kit', () => {
  const keyFile = join(dir, 'key.txt');
  writeFileSync(keyFile, `${KEY}\nnot part of the key\n`);
  const outs = ['file', 'arg', 'env'].map((how) => join(dir, how));
  const runs = [run(['--key-file', keyFile, '--kit-code', CODE, ROSTER, outs[0]]), run(['--key', KEY, '--kit-code', CODE, ROSTER, outs[1]]),
    run(['--kit-code', CODE, ROSTER, outs[2]], { CLASS_KIT_KEY: KEY })];
  for (const r of runs) assert.equal(r.status, 0, r.stderr);
  reference = kitOf(outs[0]);
  assert.deepEqual(Object.keys(reference).sort(), ['Anna-Virtanen.html', 'Zoë-Ðorđević.html', 'answer-key.csv', 'answer-key.xlsx', 'kit-code.txt', '李小龙.html']);
  assert.ok(reference['kit-code.txt'].startsWith(`Kit code: ${CODE}\nKit version 3, level 3, 3 students.\n`), reference['kit-code.txt']);
  assert.match(reference['answer-key.xlsx'], /<sheet [^>]*name="Answer key"/);
  assert.match(runs[0].stdout, /^3 lab files, answer-key\.csv, answer-key\.xlsx and kit-code\.txt written to /);
  assert.match(runs[0].stdout, new RegExp(`^Kit code: ${CODE} \\(keep it with the class key`, 'm'));
  assert.deepEqual(kitOf(outs[1]), reference);
  assert.deepEqual(kitOf(outs[2]), reference);
  // A student's file: version 3 with its kit code, no teacher's guide.
  const file = reference['Anna-Virtanen.html'];
  assert.match(file, new RegExp(`"kit":3,"code":"${CODE}"\\}</script>`));
  assert.doesNotMatch(file, /teachers-guide|Teacher's guide/);
  assert.match(file, /<script>run\(\)<\/script>/);
});

test('the answer key opens intact in Python\'s csv module (UTF-8 with a byte-order mark)', (t) => {
  const csv = readFileSync(join(dir, 'file', 'answer-key.csv'));
  assert.deepEqual([...csv.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const python = spawnSync('python3', ['-c', 'import csv, json, sys\n'
    + 'with open(sys.argv[1], encoding="utf-8-sig", newline="") as f: print(json.dumps([r[0] for r in csv.reader(f)]))',
  join(dir, 'file', 'answer-key.csv')], { encoding: 'utf8' });
  if (python.error) return t.skip('no python3');
  assert.equal(python.status, 0, python.stderr);
  assert.deepEqual(JSON.parse(python.stdout), ['student', 'Anna Virtanen', 'Zoë Ðorđević', '李小龙']);
});

test('the answer key, CSV and .xlsx, is readable by its owner only, also where an older one was readable by all', (t) => {
  if (process.platform === 'win32') return t.skip('no file modes');
  const out = join(dir, 'private');
  mkdirSync(out);
  for (const name of ['answer-key.csv', 'answer-key.xlsx']) {
    writeFileSync(join(out, name), 'an older key');
    chmodSync(join(out, name), 0o644);
  }
  const r = run(['--kit-code', CODE, ROSTER, out], { CLASS_KIT_KEY: KEY });
  assert.equal(r.status, 0, r.stderr);
  for (const name of ['answer-key.csv', 'answer-key.xlsx']) {
    assert.equal((statSync(join(out, name)).mode & 0o777).toString(8), '600', name);
    assert.equal(kitOf(out)[name], reference[name], name);
  }
});

test('a roster with student numbers and e-mail addresses: the same files, the ids in the answer key', (t) => {
  const roster = join(dir, 'roster-ids.txt');
  writeFileSync(roster, 'Anna Virtanen,20231234\nZoë Ðorđević, zoe@school.example\n李小龙\n');
  const out = join(dir, 'ids');
  const r = run(['--kit-code', CODE, roster, out], { CLASS_KIT_KEY: KEY });
  assert.equal(r.status, 0, r.stderr);
  const kit = kitOf(out);
  for (const name of ['Anna-Virtanen.html', 'Zoë-Ðorđević.html', '李小龙.html']) assert.equal(kit[name], reference[name], name);
  assert.match(kit['answer-key.xlsx'], /<t>zoe@school\.example<\/t>/);
  const python = spawnSync('python3', ['-c', 'import csv, json, sys\n'
    + 'with open(sys.argv[1], encoding="utf-8-sig", newline="") as f: print(json.dumps([r[:3] for r in csv.reader(f)]))',
  join(out, 'answer-key.csv')], { encoding: 'utf8' });
  if (python.error) return t.skip('no python3');
  assert.equal(python.status, 0, python.stderr);
  const rows = JSON.parse(python.stdout);
  assert.deepEqual(rows.map((row) => row.slice(0, 2)), [['student', 'id'], ['Anna Virtanen', '20231234'], ['Zoë Ðorđević', 'zoe@school.example'], ['李小龙', '']]);
  assert.deepEqual(rows.slice(1).map((row) => Number(row[2])), parseCsvColumn(reference['answer-key.csv'], 1));
});

// One column of a CSV text's records (the header left out), as numbers.
const parseCsvColumn = (text, column) => text.slice(1).split('\r\n').slice(1, -1).map((line) => Number(line.split(',')[column]));

test('--kit-version 1 makes the files of an old kit again: the seed is the HMAC of the name under the key', async () => {
  const out = join(dir, 'v1');
  const r = run(['--kit-version', '1', ROSTER, out], { CLASS_KIT_KEY: KEY });
  assert.equal(r.status, 0, r.stderr);
  // The value of this key and name under the first version, also computed with node:crypto's HMAC
  // (variant.test.mjs).
  assert.match(kitOf(out)['Zoë-Ðorđević.html'],
    /<script id="lab-student" type="application\/json">\{"name":"Zoë Ðorđević","seed":"Iy6uuoo740iLAMyS1Orf65xaUjAhn7f24AJnfWhTzgk="\}<\/script>/);
});

test('a new kit gets a kit code of its own, printed and kept in kit-code.txt; that code makes the same kit again; version 2 has none', () => {
  const outs = ['new-1', 'new-2', 'again'].map((name) => join(dir, name));
  const [first, second] = outs.slice(0, 2).map((out) => run([ROSTER, out], { CLASS_KIT_KEY: KEY }));
  for (const r of [first, second]) assert.equal(r.status, 0, r.stderr);
  const codes = [first, second].map((r) => /^Kit code: (\S+) /m.exec(r.stdout)?.[1]);
  assert.match(codes[0], /^[0-9a-hjkmnp-tv-z]{4}(-[0-9a-hjkmnp-tv-z]{4}){3}$/);
  assert.notEqual(codes[0], codes[1]);
  const [kit1, kit2] = outs.slice(0, 2).map(kitOf);
  assert.match(kit1['kit-code.txt'], new RegExp(`^Kit code: ${codes[0]}\n`));
  // Another code, other values for the same key and names.
  assert.notEqual(kit1['answer-key.csv'], kit2['answer-key.csv']);
  const again = run(['--kit-code', codes[0].toUpperCase(), ROSTER, outs[2]], { CLASS_KIT_KEY: KEY });
  assert.equal(again.status, 0, again.stderr);
  assert.deepEqual(kitOf(outs[2]), kit1);
  // A kit of version 2 is made as it was: no code anywhere.
  const v2 = join(dir, 'v2');
  const r = run(['--kit-version', '2', ROSTER, v2], { CLASS_KIT_KEY: KEY });
  assert.equal(r.status, 0, r.stderr);
  assert.doesNotMatch(r.stdout, /Kit code/);
  const kit = kitOf(v2);
  assert.deepEqual(Object.keys(kit).sort(), ['Anna-Virtanen.html', 'Zoë-Ðorđević.html', 'answer-key.csv', 'answer-key.xlsx', '李小龙.html']);
  assert.match(kit['Anna-Virtanen.html'], /"kit":2\}<\/script>/);
});

test('without a key and without a terminal, or with a wrong option, the command says what it needs', () => {
  const cases = [
    [[ROSTER, join(dir, 'none')], {}, 2, /no class key: give --key-file FILE or set CLASS_KIT_KEY/],
    [['--kit-version', '4', ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: KEY }, 2, /--kit-version takes 1, 2, 3, not "4"/],
    [['--kit-version', '2', '--kit-code', CODE, ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: KEY }, 2, /--kit-code is for kits of version 3 only/],
    [['--kit-code', 'lost-code', ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: KEY }, 1, /A kit code is 16 letters and digits/],
    [['--level', '4', ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: KEY }, 2, /--level takes 1, 2, 3, not "4"/],
    [['--level', 'one', ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: KEY }, 2, /--level takes 1, 2, 3, not "one"/],
    [['--kye', KEY, ROSTER, join(dir, 'none')], {}, 2, /Unknown option '--kye'/],
    [[ROSTER, join(dir, 'none')], { CLASS_KIT_KEY: 'short key' }, 1, /at least 12 characters/],
  ];
  for (const [args, env, status, message] of cases) {
    const r = run(args, env);
    assert.equal(r.status, status, r.stderr);
    assert.match(r.stderr, message);
  }
  assert.throws(() => readdirSync(join(dir, 'none')), /ENOENT/);
  const help = run(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /--key KEY .*process list/s);
  assert.match(help.stdout, /--level N +what each student's file asks for/);
});

test('--level 1 and 2 write the level into each student\'s file; level 3 leaves the files as they were', () => {
  const block = (out, file) => JSON.parse(/<script id="lab-student" type="application\/json">(.*?)<\/script>/.exec(kitOf(out)[file])[1]);
  for (const level of [1, 2, 3]) {
    const out = join(dir, `level-${level}`);
    const r = run(['--kit-code', CODE, '--level', String(level), ROSTER, out], { CLASS_KIT_KEY: KEY });
    assert.equal(r.status, 0, r.stderr);
    assert.match(r.stdout, new RegExp(`level ${level}\\)`));
    const { name, kit, level: written } = block(out, 'Anna-Virtanen.html');
    assert.deepEqual([name, kit, written], ['Anna Virtanen', 3, level === 3 ? undefined : level]);
    // The level changes what is asked, not the apparatus: the same answer key.
    assert.equal(kitOf(out)['answer-key.csv'], reference['answer-key.csv']);
    if (level === 3) assert.deepEqual(kitOf(out), reference);
  }
});

// Runs the command on a pseudo-terminal (util-linux's script), answering each prompt when it shows; the
// terminal's output and the exit status.
function onTerminal(args, answers) {
  const command = [process.execPath, COMMAND, '--lab', LAB, ...args].map((a) => `'${a.replace(/'/g, "'\\''")}'`).join(' ');
  const child = spawn('script', ['-q', '-e', '-c', command, '/dev/null'], { env: { ...process.env, CLASS_KIT_KEY: undefined } });
  let out = '';
  let asked = 0;
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.stdout.on('data', (data) => {
      out += data.toString('utf8');
      // Each prompt ends with ": "; answer it once it shows.
      const prompts = (out.match(/(Class key \(not shown\)|The class key again): /g) || []).length;
      if (prompts > asked && asked < answers.length) child.stdin.write(answers[asked++]);
    });
    child.on('close', (status) => resolve({ status, out }));
  });
}

test('on a terminal the key is asked for twice and not shown; two different keys write nothing', async (t) => {
  if (spawnSync('script', ['--version']).error) return t.skip('no script (util-linux)');
  const out = join(dir, 'typed');
  const typed = await onTerminal(['--kit-code', CODE, ROSTER, out], [`${KEY}x\x7f\r`, `${KEY}\r`]);
  assert.equal(typed.status, 0, typed.out);
  assert.ok(!typed.out.includes('spring term'), `the key shows on the terminal: ${typed.out}`);
  assert.deepEqual(kitOf(out), reference);
  const differ = await onTerminal([ROSTER, join(dir, 'differ')], [`${KEY}\r`, `${KEY}!\r`]);
  assert.equal(differ.status, 1, differ.out);
  assert.match(differ.out, /the two keys differ/);
  assert.throws(() => readdirSync(join(dir, 'differ')), /ENOENT/);
});
