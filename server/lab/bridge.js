// Each student's lab on the class server: their programs running here (one run of each at a time, shared by
// every page the student has open), what the pages send handed to them, and everything on the record before
// any page is shown it. A page that joins later (a reload, a second device, a lost connection) is sent the
// run so far from the record.

import { ShotLog } from '../../web/core/shots.js';
import { contents, openFile, writeFile, closeFile } from '../../web/core/files.js';
import { fromBase64, toBase64 } from '../../web/core/base64.js';
import { apparatusOf, programArguments } from '../../web/core/kit/variant.js';
import { SOCKET_MESSAGE, ECHO, RECORD_OPS, PROGRAMS } from '../../web/core/lab_socket.js';
import { LAB_MESSAGE } from './lab_message.js';
import { INPUT, filesOfEvents, fileForPage } from './record.js';

// A socket may send this many messages in a burst, and this many a second after it (a student types and
// pastes far fewer); beyond, a message is refused with an ERROR, and a socket that goes on is closed.
const BURST = 200;
const PER_SECOND = 50;
const CLOSE_AFTER_REFUSED = 100;
// How long a refused write of the record waits before it is tried again, in ms.
const RETRY_MS = 20;
// The longest line a page may send, in bytes.
export const MAX_LINE = 65536;

// The labs of all students with a page open or a program running: makeLabs(record, host) gives
// join(socket, student) for each new page's socket, and the labs themselves (studentId -> lab) for the
// teacher's view. record: recordOf(); host: the program host (startProgram(name, args, post)).
export function makeLabs(record, host) {
  /** @type {Map<number, ReturnType<typeof newLab>>} */
  const labs = new Map();
  const writes = writeQueue(record);
  const labOf = (student) => {
    let lab = labs.get(student.id);
    if (!lab) {
      lab = newLab(record, host, student, writes, () => labs.delete(student.id));
      labs.set(student.id, lab);
    }
    return lab;
  };
  return {
    labs,
    join: (socket, student) => labOf(student).join(socket),
    // Ends every run (the server stopping): each is kept as interrupted, its open files with it.
    close() {
      for (const lab of labs.values()) lab.close();
    },
  };
}

// What waits to be written to the record, and what to send once it is: the writes of every lab written
// together, in one transaction, at the end of the event loop's turn (a commit waits for the disk, so one for
// the whole class rather than one per student). later(write, after) queues; flushNow() writes what waits.
// A write the database refuses as locked (a moment, by another process adding a class) is tried again
// shortly, and nothing of it is sent before it is kept.
function writeQueue(record) {
  let pending = [];
  let flushing = null;
  function flush() {
    flushing = null;
    const batch = pending;
    pending = [];
    try {
      record.inTransaction(() => { for (const { write } of batch) write(); });
    } catch (error) {
      if (!/locked|busy/i.test(String(error.message))) throw error;
      pending = [...batch, ...pending];
      flushing = setTimeout(flush, RETRY_MS);
      return;
    }
    for (const { after } of batch) after();
  }
  return {
    later(write, after = () => {}) {
      pending.push({ write, after });
      if (!flushing) flushing = setImmediate(flush);
    },
    flushNow() {
      if (flushing) {
        clearImmediate(flushing);
        clearTimeout(flushing);
        flush();
      }
    },
  };
}

// The runs a stop of the server cut short, ended on the record as interrupted, their open results files kept
// as interrupted runs' files (as the lab file keeps a run cut by leaving the page).
export function keepInterruptedRuns(record) {
  record.inTransaction(() => {
    for (const run of record.interruptedRuns()) {
      for (const file of filesOfEvents(record.events(run.id)).values()) {
        if (file.open) record.addFile(run.studentId, run.id, file.path, contents(file).slice(), true);
      }
    }
  });
}

// One student's lab: its state (the pages' sockets, the runs, the files, the writes waiting) shared by the
// closures below, which is why it is one long function.
// eslint-disable-next-line max-lines-per-function
function newLab(record, host, student, { later, flushNow }, gone) {
  const sockets = new Set();
  const args = programArguments(apparatusOf(fromBase64(student.seed)));
  // The student's results files as their list has them (path -> file as core/files.js keeps it).
  const files = new Map(record.files(student.id).map((f) => [f.path, { ...f, length: f.bytes.length, open: false }]));
  /** @type {Record<string, any>} */
  const runs = { beamshot: null, springbox: null };
  const send = (socket, message) => {
    if (socket.readyState === 1) socket.send(JSON.stringify(message));
  };
  const toAll = (message, except = null) => {
    for (const socket of sockets) if (socket !== except) send(socket, message);
  };
  const programMessage = (program, message) => ({ type: SOCKET_MESSAGE.PROGRAM, program, message });
  const wire = (message) => {
    const out = { ...message };
    if (message.bytes instanceof Uint8Array) out.bytes = toBase64(message.bytes);
    return out;
  };

  // What a program's instance posts: kept, then sent to every page.
  function fromProgram(run, message) {
    if (runs[run.program] !== run) return;
    const { program, id } = run;
    const event = { kind: message.type, fd: message.fd ?? null, path: message.path ?? null, position: message.position ?? null,
      bytes: message.bytes ?? null, status: message.status ?? null };
    const changed = new Set();
    const writes = [() => record.addEvent(id, event)];
    switch (message.type) {
      case LAB_MESSAGE.READ:
        run.waiting = true;
        break;
      case LAB_MESSAGE.OUTPUT:
        if (run.shots) {
          const before = run.shots.shots.length;
          run.shots.output(run.decoder.decode(message.bytes, { stream: true }));
          for (const shot of run.shots.shots.slice(before)) {
            writes.push(() => record.addShot(student.id, id, shot));
            changed.add('shots');
          }
        }
        break;
      case LAB_MESSAGE.FILE_OPEN: {
        const moved = openFile(files, message.path, message.bytes);
        if (moved) {
          writes.push(() => record.moveFile(student.id, moved.from, moved.to));
          changed.add('files');
        }
        break;
      }
      case LAB_MESSAGE.FILE_WRITE:
        writeFile(files, message.path, message.position, message.bytes);
        break;
      case LAB_MESSAGE.FILE_CLOSE: {
        const file = closeFile(files, message.path, Date.now());
        if (file) {
          const bytes = contents(file).slice();
          writes.push(() => record.addFile(student.id, id, file.path, bytes));
          changed.add('files');
        }
        break;
      }
      case LAB_MESSAGE.EXIT:
      case LAB_MESSAGE.ABORT:
        writes.push(...closeOpenFiles(run, false), () => record.endRun(id, message.type === LAB_MESSAGE.EXIT ? `exit ${message.status}` : `abort: ${message.what}`));
        runs[program] = null;
        break;
    }
    const out = programMessage(program, wire(message));
    later(() => { for (const w of writes) w(); }, () => {
      toAll(out);
      for (const what of changed) toAll({ type: SOCKET_MESSAGE.CHANGED, what });
    });
  }

  // The files a run still has open, closed as the page closes them when its program ends (interrupted: the
  // run was cut short); returns the record's writes.
  function closeOpenFiles(run, interrupted) {
    const writes = [];
    for (const file of files.values()) {
      if (!file.open) continue;
      closeFile(files, file.path, Date.now());
      if (interrupted) file.interrupted = true;
      const bytes = contents(file).slice();
      writes.push(() => record.addFile(student.id, run.id, file.path, bytes, interrupted));
    }
    return writes;
  }

  function start(program) {
    const run = { program, id: 0, waiting: false, instance: null, shots: program === 'beamshot' ? new ShotLog(() => {}) : null,
      decoder: new TextDecoder() };
    record.inTransaction(() => { run.id = record.startRun(student.id, program); });
    runs[program] = run;
    run.instance = host.startProgram(program, args[program], (message) => fromProgram(run, message));
    return run;
  }

  // Ends a run that is going (the student stopped it, or started another): kept as ended so.
  function stop(program, ending) {
    const run = runs[program];
    if (!run) return;
    runs[program] = null;
    run.instance.stop();
    const writes = [...closeOpenFiles(run, ending === 'interrupted'), () => record.endRun(run.id, ending)];
    later(() => { for (const w of writes) w(); }, () => toAll({ type: SOCKET_MESSAGE.CHANGED, what: 'files' }));
  }

  // The run so far, from the record, to a page that joins it: its output in order, the lines typed as
  // echoes, the file it is writing, and READ last when the program waits for a line. The files it has closed
  // are on the page's list already, and the page reads the shots and files again once it has joined (the
  // output it was sent again tells it of shots it has).
  function replay(socket, run) {
    const events = record.events(run.id);
    const writing = new Set();
    for (const e of events) {
      if (e.kind === LAB_MESSAGE.FILE_OPEN) writing.add(e.path);
      else if (e.kind === LAB_MESSAGE.FILE_CLOSE) writing.delete(e.path);
    }
    for (const e of events) {
      if (e.kind === LAB_MESSAGE.READ) continue;
      if (e.path !== null && !writing.has(e.path)) continue;
      const message = e.kind === INPUT ? { type: ECHO, bytes: e.bytes }
        : { type: e.kind, fd: e.fd ?? undefined, path: e.path ?? undefined, position: e.position ?? undefined, bytes: e.bytes ?? undefined };
      send(socket, programMessage(run.program, wire(message)));
    }
    if (run.waiting) send(socket, programMessage(run.program, { type: LAB_MESSAGE.READ }));
    for (const what of ['shots', 'files']) send(socket, { type: SOCKET_MESSAGE.CHANGED, what });
  }

  const ops = {
    files: () => record.files(student.id).map(fileForPage),
    file: (path) => {
      const f = record.files(student.id).find((x) => x.path === path);
      return f ? fileForPage(f) : null;
    },
    shots: () => record.shots(student.id),
    answers: () => record.answers(student.id),
    yourName: () => student.name,
    putAnswer: (quantity, text) => {
      if (typeof quantity !== 'string' || typeof text !== 'string' || quantity.length > 100 || text.length > 1000) throw new Error('not an answer');
      record.inTransaction(() => record.putAnswer(student.id, quantity, text));
      return 'answers';
    },
    removeFile: (path) => {
      const file = files.get(path);
      if (!file || file.open) return null;
      files.delete(path);
      record.inTransaction(() => record.removeFile(student.id, path));
      return 'files';
    },
    removeShots: () => {
      record.inTransaction(() => record.removeShots(student.id));
      return 'shots';
    },
  };

  // A page's message, refused when it is not one a page sends.
  function fromPage(socket, message) {
    const program = message.program;
    switch (message.type) {
      case SOCKET_MESSAGE.START: {
        if (!PROGRAMS.includes(program)) throw new Error('no such program');
        const run = runs[program];
        if (run && !message.fresh) {
          // Written out first, so that the record holds all that was sent before.
          flushNow();
          replay(socket, run);
        } else {
          if (run) stop(program, 'started again');
          flushNow();
          start(program);
        }
        return;
      }
      case SOCKET_MESSAGE.LINE: {
        const run = runs[program];
        if (!run || !run.waiting) return; // the run has ended meanwhile: the line goes nowhere, as in the file
        let bytes = null;
        if (message.bytes !== null) {
          if (typeof message.bytes !== 'string' || message.bytes.length > (MAX_LINE / 3) * 4 + 4) throw new Error('a line too long');
          bytes = fromBase64(message.bytes);
        }
        run.waiting = false;
        later(() => record.addEvent(run.id, { kind: INPUT, bytes }),
          () => toAll(programMessage(program, wire({ type: ECHO, bytes: bytes ?? new Uint8Array(0) })), socket));
        run.instance.line(bytes);
        return;
      }
      case SOCKET_MESSAGE.STOP:
        if (!PROGRAMS.includes(program)) throw new Error('no such program');
        if (runs[program]) {
          stop(program, 'stopped');
          toAll(programMessage(program, { type: LAB_MESSAGE.ABORT, what: 'ended with Ctrl-C' }), socket);
        }
        return;
      case SOCKET_MESSAGE.CALL:
        call(socket, message);
        return;
      default:
        throw new Error('not a message of the lab');
    }
  }

  // A page's CALL of one of the record's operations, answered with a REPLY.
  function call(socket, message) {
    if (!RECORD_OPS.includes(message.op) || !Array.isArray(message.args)) throw new Error('no such call');
    let reply;
    try {
      flushNow();
      const result = ops[message.op](...message.args);
      const changed = ['putAnswer', 'removeFile', 'removeShots'].includes(message.op) ? result : null;
      reply = { type: SOCKET_MESSAGE.REPLY, id: message.id, result: changed ? null : result };
      if (changed) toAll({ type: SOCKET_MESSAGE.CHANGED, what: changed }, socket);
    } catch (error) {
      reply = { type: SOCKET_MESSAGE.REPLY, id: message.id, error: String(error.message) };
    }
    send(socket, reply);
  }

  function join(socket) {
    sockets.add(socket);
    let tokens = BURST;
    let last = Date.now();
    let refused = 0;
    socket.on('message', (data, isBinary) => {
      const t = Date.now();
      tokens = Math.min(BURST, tokens + ((t - last) / 1000) * PER_SECOND);
      last = t;
      const refuse = (text) => {
        send(socket, { type: SOCKET_MESSAGE.ERROR, text });
        if (++refused >= CLOSE_AFTER_REFUSED) socket.close(1008, 'too many refused messages');
      };
      if (tokens < 1) {
        refuse('Too many messages at once: the last was not taken. Wait a moment and type it again.');
        return;
      }
      tokens -= 1;
      let message;
      try {
        if (isBinary) throw new Error('binary');
        message = JSON.parse(String(data));
        if (message === null || typeof message !== 'object') throw new Error('not an object');
      } catch {
        refuse('The server could not read a message from this page. Reload the page.');
        return;
      }
      try {
        fromPage(socket, message);
      } catch {
        refuse('The server did not take a message from this page. Reload the page.');
      }
    });
    socket.on('close', () => {
      sockets.delete(socket);
      if (sockets.size === 0 && !runs.beamshot && !runs.springbox) gone();
    });
  }

  return {
    join,
    student,
    sockets,
    runs,
    close() {
      for (const program of PROGRAMS) stop(program, 'interrupted');
      flushNow();
    },
  };
}
