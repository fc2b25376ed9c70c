// A student's lab on the class server, with the real programs and a real record: what a page is sent is on
// the record first, a page that joins later is sent the run so far, shots and results files land on the
// student's list, a run cut by a stop of the server is kept as interrupted, and nothing a page is sent holds
// the apparatus's values or the seed. Pages are stood in for by sockets that collect what they are sent.
import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { fromBase64 } from '../../web/core/base64.js';
import { apparatusOf, programArguments } from '../../web/core/kit/variant.js';
import { SOCKET_MESSAGE } from '../../web/core/lab_socket.js';
import { addClass } from '../classes.js';
import { keepInterruptedRuns, makeLabs } from '../lab/bridge.js';
import { studentZip } from '../lab/export.js';
import { readArchive } from '../../web/core/archive.js';
import { openStore } from '../store.js';
import { DEFAULT_PROGRAMS_DIR, loadPrograms } from '../programs/host.js';

const programsDir = process.env.LAB_PROGRAMS_DIR || DEFAULT_PROGRAMS_DIR;
const built = existsSync(join(programsDir, 'beamshot_server.js'));
const skip = built ? false : `the server's programs are not built (${programsDir})`;

const dir = mkdtempSync(join(tmpdir(), 'class-server-lab-'));
after(() => rmSync(dir, { recursive: true, force: true }));

const KEY = 'Physics 7b, spring term';
const CODE = '7k2m-q9xd-4hwn-b3tc';
const PATIENCE = 60000;
const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');

// A page's socket: what it is sent, parsed, in order; say(message) is the page sending one.
function page() {
  const socket = new EventEmitter();
  socket.readyState = 1;
  socket.frames = [];
  socket.sent = [];
  socket.send = (text) => { socket.frames.push(text); socket.sent.push(JSON.parse(text)); socket.emit('sent'); };
  socket.close = () => { socket.readyState = 3; socket.emit('close'); };
  socket.say = (message) => socket.emit('message', Buffer.from(JSON.stringify(message)), false);
  // Resolves once a message sent meets want(message, all so far).
  socket.waitFor = (want, what) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${what} within ${PATIENCE} ms`)), PATIENCE);
    const look = () => {
      const found = socket.sent.find((m) => want(m));
      if (!found) return;
      clearTimeout(timer);
      socket.off('sent', look);
      resolve(found);
    };
    socket.on('sent', look);
    look();
  });
  return socket;
}

const programMessages = (socket, program) => socket.sent.filter((m) => m.type === SOCKET_MESSAGE.PROGRAM && m.program === program).map((m) => m.message);
const outputOf = (messages) => Buffer.concat(messages.filter((m) => m.type === 'output').map((m) => Buffer.from(m.bytes, 'base64'))).toString('utf8');
const reads = (socket, program) => programMessages(socket, program).filter((m) => m.type === 'read').length;
const waitForRead = (socket, program, n) => socket.waitFor(() => reads(socket, program) >= n, `read ${n} of ${program}`);
const line = (program, text) => ({ type: SOCKET_MESSAGE.LINE, program, bytes: b64(text) });

let store;
let host;
let students;
before(async () => {
  if (skip) return;
  host = loadPrograms(programsDir);
  store = openStore(join(dir, 'data'));
  const added = await addClass(store, { name: 'Physics 7b', key: KEY, roster: 'Anna\nBo\n', level: 3, kitCode: CODE });
  students = store.students(added.id);
});
after(() => store?.close());

test('a beamshot shot: on the record before it is sent, on the list as a shot, and sent again to a page that joins', { skip }, async () => {
  const labs = makeLabs(store.record, host);
  const anna = students[0];
  const first = page();
  labs.join(first, anna);
  first.say({ type: SOCKET_MESSAGE.START, program: 'beamshot', fresh: false });
  await waitForRead(first, 'beamshot', 1);
  first.say(line('beamshot', '1000 5 3\n'));
  await first.waitFor((m) => m.type === SOCKET_MESSAGE.CHANGED && m.what === 'shots', 'the shots changed');
  // Every output sent is on the record by then, in the same order.
  const [run] = store.record.runs(anna.id);
  const recorded = store.record.events(run.id);
  const sentOutput = outputOf(programMessages(first, 'beamshot'));
  const keptOutput = Buffer.concat(recorded.filter((e) => e.kind === 'output').map((e) => Buffer.from(e.bytes))).toString('utf8');
  assert.ok(keptOutput.startsWith(sentOutput), 'the record holds what was sent');
  assert.match(sentOutput, /Electron beam fired with parameters \(x, y, V\) = \(5cm, 3cm, 1000V\)/);
  assert.deepEqual(recorded.filter((e) => e.kind === 'input').map((e) => Buffer.from(e.bytes).toString()), ['1000 5 3\n']);
  const shots = store.record.shots(anna.id);
  assert.equal(shots.length, 1);
  assert.deepEqual([shots[0].shot.voltage, shots[0].shot.aimX, shots[0].shot.aimY], ['1000', '5', '3']);
  await waitForRead(first, 'beamshot', 2);
  // A second page of the same student joins the run: the output so far, the line as an echo, then READ.
  const second = page();
  labs.join(second, anna);
  second.say({ type: SOCKET_MESSAGE.START, program: 'beamshot', fresh: false });
  await waitForRead(second, 'beamshot', 1);
  const replayed = programMessages(second, 'beamshot');
  assert.equal(outputOf(replayed), outputOf(programMessages(first, 'beamshot')));
  assert.deepEqual(replayed.filter((m) => m.type === 'echo').map((m) => Buffer.from(m.bytes, 'base64').toString()), ['1000 5 3\n']);
  assert.equal(replayed.at(-1).type, 'read');
  // The record's answers to the page's calls: only this student's.
  second.say({ type: SOCKET_MESSAGE.CALL, id: 7, op: 'shots', args: [] });
  const reply = await second.waitFor((m) => m.type === SOCKET_MESSAGE.REPLY && m.id === 7, 'the reply');
  assert.equal(reply.result.length, 1);
  // A line typed in one page is echoed in the other.
  second.say(line('beamshot', '1 0 0\n'));
  await first.waitFor((m) => m.type === SOCKET_MESSAGE.PROGRAM && m.message.type === 'echo', 'the echo');
  await waitForRead(first, 'beamshot', 3);
  labs.close();
});

test('a springbox run: its results file on the student\'s list as the program wrote it', { skip }, async () => {
  const labs = makeLabs(store.record, host);
  const bo = students[1];
  const socket = page();
  labs.join(socket, bo);
  socket.say({ type: SOCKET_MESSAGE.START, program: 'springbox', fresh: false });
  await waitForRead(socket, 'springbox', 1);
  socket.say(line('springbox', '0.1 0 begin\n'));
  await waitForRead(socket, 'springbox', 2);
  socket.say(line('springbox', 't\n'));
  await socket.waitFor((m) => m.type === SOCKET_MESSAGE.CHANGED && m.what === 'files', 'the file listed');
  const written = Buffer.concat(programMessages(socket, 'springbox').filter((m) => m.type === 'file-write').map((m) => Buffer.from(m.bytes, 'base64')));
  const files = store.record.files(bo.id);
  assert.deepEqual(files.map((f) => [f.path, f.interrupted]), [['/t.txt', false]]);
  assert.equal(Buffer.from(files[0].bytes).toString(), written.toString());
  assert.match(written.toString(), /^Varno 2020 - Experiment 2\n/);
  assert.match(written.toString(), /Experiment ended successfully/);
  // The same run again writes t.txt anew; the earlier one is kept under a name with its time.
  await waitForRead(socket, 'springbox', 3);
  socket.say(line('springbox', '0.1 0 begin\n'));
  await waitForRead(socket, 'springbox', 4);
  socket.say(line('springbox', 't\n'));
  await waitForRead(socket, 'springbox', 5);
  const names = store.record.files(bo.id).map((f) => f.path);
  assert.equal(names.length, 2);
  assert.match(names[0], /^\/t \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d(?: \(\d+\))?\.txt$/);
  assert.equal(names[1], '/t.txt');
  // The zip of the record holds both, as Download all would.
  const zip = readArchive(studentZip(store.record, bo, store.classes()[0]));
  assert.deepEqual(zip.files.map((f) => `/${f.name}`).sort(), names.slice().sort());
  assert.deepEqual([zip.notes, zip.mismatches], [[], []]);
  labs.close();
});

test('a run cut by a stop of the server is kept as interrupted, with its file as far as it was written', { skip }, async () => {
  const labs = makeLabs(store.record, host);
  const bo = students[1];
  const socket = page();
  labs.join(socket, bo);
  socket.say({ type: SOCKET_MESSAGE.START, program: 'springbox', fresh: true });
  await waitForRead(socket, 'springbox', 1);
  socket.say(line('springbox', '10 0 begin\n'));
  await waitForRead(socket, 'springbox', 2);
  socket.say(line('springbox', 'cut\n'));
  // Some rows written, then the server stops without ending the run (as a crash would).
  await socket.waitFor((m) => m.type === SOCKET_MESSAGE.PROGRAM && m.message.type === 'file-write', 'a row written');
  const runId = store.record.runs(bo.id).at(-1).id;
  for (const run of Object.values(labs.labs.get(bo.id).runs)) run?.instance.stop();
  labs.labs.clear();
  keepInterruptedRuns(store.record);
  const cut = store.record.files(bo.id).find((f) => f.path === '/cut.txt');
  assert.ok(cut, 'the cut file is listed');
  assert.equal(cut.interrupted, true);
  const written = Buffer.concat(store.record.events(runId).filter((e) => e.kind === 'file-write').map((e) => Buffer.from(e.bytes))).toString();
  assert.equal(Buffer.from(cut.bytes).toString(), written);
  assert.equal(store.record.runs(bo.id).at(-1).ending, 'interrupted');
});

test('nothing sent to a page holds the apparatus\'s values or the seed', { skip }, async () => {
  const labs = makeLabs(store.record, host);
  const anna = students[0];
  const socket = page();
  labs.join(socket, anna);
  socket.say({ type: SOCKET_MESSAGE.START, program: 'beamshot', fresh: true });
  await waitForRead(socket, 'beamshot', 1);
  socket.say(line('beamshot', '10 1 1\n'));
  await waitForRead(socket, 'beamshot', 2);
  for (const op of ['files', 'shots', 'answers', 'yourName']) socket.say({ type: SOCKET_MESSAGE.CALL, id: op, op, args: [] });
  await socket.waitFor((m) => m.type === SOCKET_MESSAGE.REPLY && m.id === 'yourName', 'the replies');
  const seed = fromBase64(anna.seed);
  const secrets = [anna.seed, Buffer.from(seed).toString('hex'), ...programArguments(apparatusOf(seed)).beamshot, ...programArguments(apparatusOf(seed)).springbox];
  // Each frame as sent, and its base64 parts decoded.
  const texts = socket.frames.flatMap((frame) => [frame, ...[...frame.matchAll(/"bytes":"([^"]*)"/g)].map((m) => Buffer.from(m[1], 'base64').toString('latin1'))]);
  for (const secret of secrets.filter((s) => String(s).length >= 6)) {
    assert.ok(!texts.some((t) => t.includes(String(secret))), `a frame holds ${secret}`);
  }
  labs.close();
});

test('messages a page does not send are refused with a sentence, and a flood closes the socket', { skip }, async () => {
  const labs = makeLabs(store.record, host);
  const socket = page();
  labs.join(socket, students[0]);
  socket.emit('message', Buffer.from([0, 1, 2]), true);
  socket.emit('message', Buffer.from('{"type":"start","program":"rm -rf"}'), false);
  socket.emit('message', Buffer.from('not json'), false);
  socket.say({ type: SOCKET_MESSAGE.CALL, id: 1, op: 'constructor', args: [] });
  const errors = socket.sent.filter((m) => m.type === SOCKET_MESSAGE.ERROR);
  assert.equal(errors.length, 4);
  assert.match(errors[0].text, /could not read a message/);
  for (let i = 0; i < 1000 && socket.readyState === 1; i++) socket.emit('message', Buffer.from('{}'), false);
  assert.equal(socket.readyState, 3, 'the flood closed the socket');
  labs.close();
});

