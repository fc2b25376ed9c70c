// The class server's command line: the server itself (the teacher's pages, the students' lab), the record in a
// data folder kept up to date, a class added from a roster and a class key, the teacher's password set.
//
//   node server/main.mjs serve [--port N] [--host ADDR] [--data DIR] [--page DIR] [--programs DIR] [--cert FILE --key FILE]
//   node server/main.mjs class [--data DIR] [--key-file FILE] [--level N] [--name NAME] [--kit-code CODE] ROSTER_FILE
//   node server/main.mjs password [--data DIR] --password-file FILE
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { UsageError, classKey } from '../web/commands/class_key.mjs';
import { loadLanding } from '../web/commands/landing.mjs';
import { loadReplay } from '../web/commands/replay.mjs';
import { DEFAULT_LEVEL, LEVELS } from '../web/core/quantities.js';
import { addClass } from './classes.js';
import { makeServer } from './http/app.js';
import { keepInterruptedRuns, makeLabs } from './lab/bridge.js';
import { DEFAULT_PROGRAMS_DIR, loadPrograms } from './programs/host.js';
import { MIN_PASSWORD_LENGTH } from './http/password.js';
import { hashPassword } from './secrets.js';
import { openStore } from './store.js';

const HELP = `Usage: class-server COMMAND [OPTIONS]

The class server and its record, in a data folder (--data DIR, by default
class-server-data in the current folder, readable by you only):

  serve [--port N] [--host ADDR] [--page DIR] [--programs DIR] [--cert FILE --key FILE]
      serves the teacher's pages and the students' lab on
      http://ADDR:N/ (127.0.0.1 and 8080 by default; --host 0.0.0.0
      serves every network the machine is on). While the teacher has no
      password, prints a link that signs the teacher in once, within an
      hour, to set it. --page DIR is the students' page and --programs
      DIR the programs the server runs for them (the web build's
      class-page and programs folders; ./run.sh class-server gives
      both). --cert FILE --key FILE (PEM) serve HTTPS instead. Ctrl+C
      stops it; a run going then is kept as an interrupted run.
  class [--key-file FILE] [--level N] [--name NAME] [--kit-code CODE] ROSTER_FILE
      adds a class: for each name of the roster (one a line, "name,id" as
      for class-kit) an apparatus of its own, made from the class key as
      class-kit makes it, and a link and a short code to sign in with.
      Prints a line per student: the name, a tab and the student's link
      as a path on the server (/s/LINK). The class key comes from
      --key-file FILE (its first line), else CLASS_KIT_KEY, else a prompt.
      --level N is 1, 2 or 3 (the default); --kit-code CODE makes the
      class of a kit handed out as files (its kit-code.txt), so that its
      files and the server give the same apparatus.
  password --password-file FILE
      sets the teacher's password to the first line of FILE (at least 12
      characters), kept only as a memory-hard hash.
`;

const fail = (message, status = 1) => {
  process.stderr.write(`class-server: ${message}\n`);
  process.exit(status);
};

const OPTIONS = {
  data: { type: 'string', default: 'class-server-data' },
  key: { type: 'string' },
  'key-file': { type: 'string' },
  level: { type: 'string', default: String(DEFAULT_LEVEL) },
  name: { type: 'string' },
  'kit-code': { type: 'string' },
  'password-file': { type: 'string' },
  port: { type: 'string', default: '8080' },
  host: { type: 'string', default: '127.0.0.1' },
  page: { type: 'string' },
  programs: { type: 'string' },
  cert: { type: 'string' },
  help: { type: 'boolean' },
};

// The serve command: the server on its address until Ctrl+C (or SIGTERM). --key is the TLS key's file here.
async function serveCommand(values, positionals) {
  const port = Number(values.port);
  if (!/^\d+$/.test(values.port) || port > 65535) throw new UsageError(`--port takes a number from 0 to 65535, not "${values.port}"`);
  if (positionals.length > 0) throw new UsageError(`serve takes no file ("${positionals[0]}")`);
  if ((values.cert === undefined) !== (values.key === undefined)) throw new UsageError('give both --cert FILE and --key FILE, or neither');
  const https = values.cert === undefined ? undefined : { cert: readFileSync(values.cert), key: readFileSync(values.key) };
  const log = (line) => process.stderr.write(`class-server: ${line}\n`);
  const store = openStore(values.data, { server: true, log });
  // Runs that a stop of the server cut short are kept as interrupted before any page joins again.
  keepInterruptedRuns(store.record);
  const programs = values.programs ?? DEFAULT_PROGRAMS_DIR;
  const labs = makeLabs(store.record, loadPrograms(programs));
  // The check's solver and replay, loaded when a check first needs them.
  let checkers = null;
  const loadCheckers = () => {
    checkers ??= Promise.all([loadLanding(join(programs, 'landing.js')), loadReplay(join(programs, 'replay.js'))])
      .then(([landing, replay]) => ({ landing, replay }));
    return checkers;
  };
  const server = await makeServer({ store, studentPage: values.page, log, https, onStudentSocket: (ws, student) => labs.join(ws, student), checkers: loadCheckers });
  try {
    await server.listen({ port, host: values.host });
  } catch (error) {
    store.close();
    throw error;
  }
  const stop = async () => {
    labs.close();
    await server.close();
    store.close();
    process.exit(0);
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

// The class command: a class added, a line per student printed.
async function classCommand(values, positionals) {
  const level = Number(values.level);
  if (!LEVELS.includes(level)) throw new UsageError(`--level takes ${LEVELS.join(', ')}, not "${values.level}"`);
  if (positionals.length !== 1) throw new UsageError('give one roster file');
  const roster = readFileSync(positionals[0], 'utf8');
  const key = await classKey(values, { twice: true });
  const store = openStore(values.data);
  try {
    const added = await addClass(store, { name: values.name, key, roster, level, kitCode: values['kit-code'] ?? '' });
    for (const { name, link } of added.students) process.stdout.write(`${name}\t/s/${link}\n`);
    process.stderr.write(`class-server: class ${added.id} added with ${added.students.length} student${added.students.length === 1 ? '' : 's'} at level ${level}, kit code ${added.kitCode}\n`);
  } finally {
    store.close();
  }
}

// The password command: the teacher's password hashed into the record.
async function passwordCommand(values) {
  if (values['password-file'] === undefined) throw new UsageError('give --password-file FILE');
  const password = readFileSync(values['password-file'], 'utf8').split(/\r\n|\r|\n/)[0];
  if ([...password].length < MIN_PASSWORD_LENGTH) throw new Error(`The password must have at least ${MIN_PASSWORD_LENGTH} characters.`);
  const store = openStore(values.data);
  try {
    store.setSetting('teacher_password', await hashPassword(password));
    process.stderr.write('class-server: the teacher\'s password is set\n');
  } finally {
    store.close();
  }
}

let parsed;
try {
  parsed = parseArgs({ allowPositionals: true, options: OPTIONS });
} catch (error) {
  process.stderr.write(`class-server: ${error.message}\n\n${HELP}`);
  process.exit(2);
}
const { values, positionals: [command, ...rest] } = parsed;
if (values.help) {
  process.stdout.write(HELP);
  process.exit(0);
}
const COMMANDS = { serve: serveCommand, class: classCommand, password: passwordCommand };
if (!COMMANDS[command]) {
  process.stderr.write(HELP);
  process.exit(2);
}
try {
  await COMMANDS[command](values, rest);
} catch (error) {
  fail(error.message, error instanceof UsageError ? 2 : 1);
}
