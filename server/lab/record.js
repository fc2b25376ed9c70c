// The record of each student's work on the class server: every run of a program, every line typed and every
// piece of output with the server's time, each results file as the program wrote it, the shots read from
// beamshot's output, and the answers as typed. Nothing is ever deleted: what a student removes from their
// list is only marked removed.

import { nameOf, contents, openFile, writeFile, closeFile } from '../../web/core/files.js';
import { toBase64 } from '../../web/core/base64.js';

// The record's tables, made by one of the store's migrations.
export const RECORD_TABLES = `
  CREATE TABLE runs (
    id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES students (id), program TEXT NOT NULL,
    started_at TEXT NOT NULL, ended_at TEXT, ending TEXT);
  CREATE INDEX runs_of_student ON runs (student_id, program);
  CREATE TABLE events (
    id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES runs (id), at TEXT NOT NULL, kind TEXT NOT NULL,
    fd INTEGER, path TEXT, position INTEGER, bytes BLOB, status INTEGER);
  CREATE INDEX events_of_run ON events (run_id, id);
  CREATE TABLE files (
    id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES students (id), run_id INTEGER REFERENCES runs (id),
    path TEXT NOT NULL, bytes BLOB NOT NULL, saved_at TEXT NOT NULL, interrupted INTEGER NOT NULL DEFAULT 0,
    removed_at TEXT);
  CREATE INDEX files_of_student ON files (student_id);
  CREATE TABLE shots (
    id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES students (id), run_id INTEGER NOT NULL REFERENCES runs (id),
    voltage TEXT NOT NULL, aim_x TEXT NOT NULL, aim_y TEXT NOT NULL, hit_x TEXT NOT NULL, hit_y TEXT NOT NULL,
    at TEXT NOT NULL, removed_at TEXT);
  CREATE INDEX shots_of_student ON shots (student_id);
  CREATE TABLE answers (
    id INTEGER PRIMARY KEY, student_id INTEGER NOT NULL REFERENCES students (id), quantity TEXT NOT NULL,
    text TEXT NOT NULL, at TEXT NOT NULL);
  CREATE INDEX answers_of_student ON answers (student_id, quantity, id);`;

// The kinds of event a run's record holds: the program's own messages, and the lines typed.
export const INPUT = 'input';

const now = () => new Date().toISOString();
const bytesOf = (value) => (value === null || value === undefined ? null : new Uint8Array(value));

/**
 * A shot as the page keeps it: each field as the program printed it ('' for a miss's hit).
 * @typedef {{voltage: string, aimX: string, aimY: string, hitX: string, hitY: string}} Shot
 */

// The record's operations on the store's database (db: node-sqlite3-wasm's Database); inTransaction(work)
// runs work in one transaction.
export function recordOf(db, inTransaction) {
  return {
    inTransaction,
    // A run begun: its id.
    startRun(studentId, program) {
      return Number(db.run('INSERT INTO runs (student_id, program, started_at) VALUES (?, ?, ?)', [studentId, program, now()]).lastInsertRowid);
    },
    endRun(runId, ending) {
      db.run('UPDATE runs SET ended_at = ?, ending = ? WHERE id = ? AND ended_at IS NULL', [now(), ending, runId]);
    },
    // The runs a stop of the server left unended, ended as interrupted; returns them ({id, studentId, program}).
    interruptedRuns() {
      const open = db.all('SELECT id, student_id, program FROM runs WHERE ended_at IS NULL ORDER BY id')
        .map((r) => ({ id: r.id, studentId: r.student_id, program: r.program }));
      for (const run of open) this.endRun(run.id, 'interrupted');
      return open;
    },
    // One event of a run: {kind, fd, path, position, bytes, status}, at the server's time.
    addEvent(runId, { kind, fd = null, path = null, position = null, bytes = null, status = null }) {
      db.run('INSERT INTO events (run_id, at, kind, fd, path, position, bytes, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
        [runId, now(), kind, fd, path, position, bytes, status]);
    },
    // A run's events in order, as addEvent took them, with their time.
    events(runId) {
      return db.all('SELECT at, kind, fd, path, position, bytes, status FROM events WHERE run_id = ? ORDER BY id', [runId])
        .map((e) => ({ at: e.at, kind: e.kind, fd: e.fd, path: e.path, position: e.position, bytes: bytesOf(e.bytes), status: e.status }));
    },
    // The student's runs, oldest first.
    runs(studentId) {
      return db.all('SELECT id, program, started_at, ended_at, ending FROM runs WHERE student_id = ? ORDER BY id', [studentId])
        .map((r) => ({ id: r.id, program: r.program, startedAt: r.started_at, endedAt: r.ended_at, ending: r.ending }));
    },
    // A results file as the program left it (interrupted: its run ended before the program closed it).
    addFile(studentId, runId, path, bytes, interrupted = false) {
      db.run('INSERT INTO files (student_id, run_id, path, bytes, saved_at, interrupted) VALUES (?, ?, ?, ?, ?, ?)',
        [studentId, runId, path, bytes, now(), interrupted ? 1 : 0]);
    },
    // A kept file renamed, as the page renames one a run writes again.
    moveFile(studentId, from, to) {
      db.run('UPDATE files SET path = ? WHERE student_id = ? AND path = ? AND removed_at IS NULL', [to, studentId, from]);
    },
    removeFile(studentId, path) {
      db.run('UPDATE files SET removed_at = ? WHERE student_id = ? AND path = ? AND removed_at IS NULL', [now(), studentId, path]);
    },
    // The student's files on their list, as the page's storage keeps them: {path, bytes, time, interrupted}.
    files(studentId, { removed = false } = {}) {
      return db.all(`SELECT path, bytes, saved_at, interrupted, removed_at FROM files WHERE student_id = ?${removed ? '' : ' AND removed_at IS NULL'} ORDER BY id`, [studentId])
        .map((f) => ({ path: f.path, bytes: bytesOf(f.bytes), time: Date.parse(f.saved_at), interrupted: Boolean(f.interrupted), removed: f.removed_at !== null }));
    },
    addShot(studentId, runId, shot) {
      db.run('INSERT INTO shots (student_id, run_id, voltage, aim_x, aim_y, hit_x, hit_y, at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
        [studentId, runId, shot.voltage, shot.aimX, shot.aimY, shot.hitX, shot.hitY, now()]);
    },
    // The student's shots on their list, oldest first: [{key, shot}] as the page's storage gives them.
    shots(studentId, { removed = false } = {}) {
      return db.all(`SELECT id, voltage, aim_x, aim_y, hit_x, hit_y FROM shots WHERE student_id = ?${removed ? '' : ' AND removed_at IS NULL'} ORDER BY id`, [studentId])
        .map((s) => ({ key: s.id, shot: { voltage: s.voltage, aimX: s.aim_x, aimY: s.aim_y, hitX: s.hit_x, hitY: s.hit_y } }));
    },
    // Takes the shots on the list off it (the student removed them all).
    removeShots(studentId) {
      db.run('UPDATE shots SET removed_at = ? WHERE student_id = ? AND removed_at IS NULL', [now(), studentId]);
    },
    putAnswer(studentId, quantity, text) {
      db.run('INSERT INTO answers (student_id, quantity, text, at) VALUES (?, ?, ?, ?)', [studentId, quantity, text, now()]);
    },
    // The answers as last typed: {quantity: text}.
    answers(studentId) {
      const rows = db.all('SELECT quantity, text FROM answers WHERE student_id = ? ORDER BY id', [studentId]);
      return Object.fromEntries(rows.map((r) => [r.quantity, r.text]));
    },
    // A summary per student of a class, for the teacher's live view: {studentId: {shots, runs, lastActive}}.
    activity(classId) {
      const rows = db.all(`SELECT s.id AS id,
          (SELECT COUNT(*) FROM shots WHERE student_id = s.id) AS shots,
          (SELECT COUNT(*) FROM runs WHERE student_id = s.id AND program = 'springbox') AS runs,
          (SELECT COUNT(*) FROM files WHERE student_id = s.id) AS files,
          (SELECT MAX(e.at) FROM events e JOIN runs r ON r.id = e.run_id WHERE r.student_id = s.id) AS last_event,
          (SELECT MAX(at) FROM answers WHERE student_id = s.id) AS last_answer
        FROM students s WHERE s.class_id = ? ORDER BY s.position`, [classId]);
      return Object.fromEntries(rows.map((r) => [r.id, {
        shots: r.shots, runs: r.runs, files: r.files,
        lastActive: [r.last_event, r.last_answer].filter(Boolean).sort().pop() ?? null,
      }]));
    },
  };
}

// The results files of a run as its events wrote them, played through the page's own file keeping
// (core/files.js), so that the record names and cuts them as the page does. Returns the files map.
export function filesOfEvents(events) {
  const files = new Map();
  for (const e of events) {
    if (e.kind === 'file-open') openFile(files, e.path, e.bytes ?? new Uint8Array(0));
    else if (e.kind === 'file-write') writeFile(files, e.path, e.position, e.bytes);
    else if (e.kind === 'file-close') closeFile(files, e.path, Date.parse(e.at));
  }
  return files;
}

// A file as a CALL's reply carries it.
export const fileForPage = (f) => ({ path: f.path, bytes: toBase64(f.bytes), time: f.time, interrupted: f.interrupted });

export { nameOf, contents };
