// The class server's record: an SQLite database in the server's data folder (classes.sqlite3), its tables made
// and brought up to date by numbered migrations, each applied once and noted in the database itself.

import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import sqlite from 'node-sqlite3-wasm';

import { RECORD_TABLES, recordOf } from './lab/record.js';

// The migrations in order: a database at version N has had the first N applied. Append, never edit one that
// has shipped: a data folder of an older server is brought up to date by the ones it lacks.
const MIGRATIONS = [
  `CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
   CREATE TABLE classes (
     id INTEGER PRIMARY KEY, name TEXT NOT NULL, level INTEGER NOT NULL, kit_version INTEGER NOT NULL,
     kit_code TEXT NOT NULL, created_at TEXT NOT NULL);
   CREATE TABLE students (
     id INTEGER PRIMARY KEY, class_id INTEGER NOT NULL REFERENCES classes (id), position INTEGER NOT NULL,
     name TEXT NOT NULL, roster_id TEXT NOT NULL, file_name TEXT NOT NULL, seed TEXT NOT NULL,
     link TEXT NOT NULL UNIQUE, code TEXT NOT NULL UNIQUE, UNIQUE (class_id, name));`,
  // Sign-in sessions: only the SHA-256 of each session's token is kept; times are ISO 8601 texts in UTC.
  `CREATE TABLE sessions (
     token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('teacher', 'student')),
     student_id INTEGER REFERENCES students (id), created_at TEXT NOT NULL, seen_at TEXT NOT NULL,
     expires_at TEXT NOT NULL, CHECK ((kind = 'student') = (student_id IS NOT NULL)));
   CREATE INDEX sessions_of_students ON sessions (student_id);`,
  RECORD_TABLES,
];

const FILE = 'classes.sqlite3';

/**
 * A class as the record keeps it.
 * @typedef {object} StoredClass
 * @property {number} id
 * @property {string} name
 * @property {number} level
 * @property {number} kitVersion
 * @property {string} kitCode
 */

/**
 * A sign-in session as the record keeps it: studentId null for the teacher's.
 * @typedef {object} StoredSession
 * @property {string} tokenHash
 * @property {'teacher' | 'student'} kind
 * @property {number | null} studentId
 * @property {string} createdAt
 * @property {string} seenAt
 * @property {string} expiresAt
 */

/**
 * A student as the record keeps it: the seed in base64; link, the secret of the student's link (/s/LINK), and
 * code, the short code typed on the sign-in page.
 * @typedef {object} StoredStudent
 * @property {number} id
 * @property {number} classId
 * @property {string} name
 * @property {string} rosterId
 * @property {string} fileName
 * @property {string} seed
 * @property {string} link
 * @property {string} code
 */

// The database's lock is a folder beside it (FILE.lock), made for each transaction by the SQLite build used
// here and taken away at its end: a process killed during a transaction leaves it, and the record would stay
// locked for good. The server notes its process in SERVER_FILE while it runs; a server that starts and finds
// the one noted gone takes a lock left beside the database away. A lock older than STALE_LOCK_MS (transactions
// here take milliseconds) is taken away by anyone who opens the record.
const SERVER_FILE = 'server.pid';
const STALE_LOCK_MS = 10000;

// Whether a process of this id runs (one of another user counts as running).
const running = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
};

// The server's claim on the data folder: refused while another server runs on it; a lock left by a server
// that was killed taken away. Returns the function that gives the claim up.
function claimForServer(dataDir, log) {
  const file = join(dataDir, SERVER_FILE);
  let noted = null;
  try {
    noted = Number(readFileSync(file, 'utf8'));
  } catch {
    // none: no server has run here, or it stopped as it should
  }
  if (Number.isInteger(noted) && noted > 0 && noted !== process.pid && running(noted)) {
    throw new Error(`Another class server (process ${noted}) serves this data folder: stop it first, or give this one a data folder of its own.`);
  }
  if (noted !== null && existsSync(join(dataDir, `${FILE}.lock`))) {
    rmSync(join(dataDir, `${FILE}.lock`), { recursive: true, force: true });
    log(`the record's lock, left by a server that was stopped during a write (process ${noted}), was taken away; the record is as its last complete write left it`);
  }
  writeFileSync(file, `${process.pid}\n`, { mode: 0o600 });
  return () => rmSync(file, { force: true });
}

// A lock left long ago (by a process killed during a transaction) taken away.
function clearStaleLock(dataDir) {
  const lock = join(dataDir, `${FILE}.lock`);
  try {
    if (Date.now() - statSync(lock).mtimeMs > STALE_LOCK_MS) rmSync(lock, { recursive: true, force: true });
  } catch {
    // no lock
  }
}

// Opens (or makes) the record in the data folder, readable by its owner only, and applies the migrations it
// lacks. Returns the store's operations; close() ends it. server: the record is opened by the server, which
// claims the data folder while it runs (log(line) tells of a lock taken away).
export function openStore(dataDir, { server = false, log = () => {} } = {}) {
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  chmodSync(dataDir, 0o700);
  const release = server ? claimForServer(dataDir, log) : () => {};
  clearStaleLock(dataDir);
  const db = new sqlite.Database(join(dataDir, FILE));
  chmodSync(join(dataDir, FILE), 0o600);
  try {
    migrate(db);
  } catch (error) {
    db.close();
    release();
    throw error;
  }
  return storeOf(db, release);
}

// The version the database is at, and the migrations after it applied, each in a transaction of its own.
function migrate(db) {
  db.exec('CREATE TABLE IF NOT EXISTS migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)');
  const at = db.get('SELECT MAX(version) AS version FROM migrations')?.version ?? 0;
  if (at > MIGRATIONS.length) {
    throw new Error(`The data folder was written by a newer class server (its record is at version ${at}, this server knows ${MIGRATIONS.length}): run that server.`);
  }
  for (let version = at + 1; version <= MIGRATIONS.length; version++) {
    inTransaction(db, () => {
      db.exec(MIGRATIONS[version - 1]);
      db.run('INSERT INTO migrations (version, applied_at) VALUES (?, ?)', [version, new Date().toISOString()]);
    });
  }
}

// Runs work in one transaction: all of it is kept, or none.
function inTransaction(db, work) {
  db.exec('BEGIN');
  try {
    const result = work();
    db.exec('COMMIT');
    return result;
  } catch (error) {
    db.exec('ROLLBACK');
    throw error;
  }
}

/** @type {(row: any) => StoredSession} */
const sessionOf = (row) => ({
  tokenHash: row.token_hash, kind: row.kind, studentId: row.student_id, createdAt: row.created_at, seenAt: row.seen_at, expiresAt: row.expires_at,
});

/** @type {(row: any) => StoredStudent} */
const studentOf = (row) => ({
  id: row.id, classId: row.class_id, name: row.name, rosterId: row.roster_id, fileName: row.file_name, seed: row.seed, link: row.link, code: row.code,
});

// The operations on an open database.
function storeOf(db, release) {
  return {
    // The version of the record (the number of migrations applied).
    version: () => db.get('SELECT MAX(version) AS version FROM migrations').version,
    setting: (name) => db.get('SELECT value FROM settings WHERE name = ?', [name])?.value ?? null,
    setSetting: (name, value) => db.run('INSERT INTO settings (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = excluded.value', [name, value]),
    // Adds a class and its students in one transaction; returns the class's id.
    addClass({ name, level, kitVersion, kitCode }, students) {
      return inTransaction(db, () => {
        const { lastInsertRowid } = db.run('INSERT INTO classes (name, level, kit_version, kit_code, created_at) VALUES (?, ?, ?, ?, ?)',
          [name, level, kitVersion, kitCode, new Date().toISOString()]);
        const id = Number(lastInsertRowid);
        for (const [position, s] of students.entries()) {
          db.run('INSERT INTO students (class_id, position, name, roster_id, file_name, seed, link, code) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
            [id, position, s.name, s.rosterId, s.fileName, s.seed, s.link, s.code]);
        }
        return id;
      });
    },
    /** @returns {StoredClass[]} */
    classes: () => db.all('SELECT id, name, level, kit_version, kit_code FROM classes ORDER BY id')
      .map((r) => ({ id: r.id, name: r.name, level: r.level, kitVersion: r.kit_version, kitCode: r.kit_code })),
    /** @returns {StoredStudent[]} */
    students: (classId) => db.all('SELECT * FROM students WHERE class_id = ? ORDER BY position', [classId]).map(studentOf),
    /** @returns {StoredStudent | null} */
    studentByLink: (link) => {
      const row = db.get('SELECT * FROM students WHERE link = ?', [link]);
      return row ? studentOf(row) : null;
    },
    /** @returns {StoredStudent | null} */
    studentByCode: (code) => {
      const row = db.get('SELECT * FROM students WHERE code = ?', [code]);
      return row ? studentOf(row) : null;
    },
    /** @returns {StoredStudent | null} */
    studentById: (id) => {
      const row = db.get('SELECT * FROM students WHERE id = ?', [id]);
      return row ? studentOf(row) : null;
    },
    // Whether a link or a code is taken already (by any class).
    taken: (link, code) => Boolean(db.get('SELECT 1 AS taken FROM students WHERE link = ? OR code = ?', [link, code])),
    /** @param {StoredSession} s */
    addSession: (s) => db.run('INSERT INTO sessions (token_hash, kind, student_id, created_at, seen_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
      [s.tokenHash, s.kind, s.studentId, s.createdAt, s.seenAt, s.expiresAt]),
    /** @returns {StoredSession | null} */
    session: (tokenHash) => {
      const row = db.get('SELECT * FROM sessions WHERE token_hash = ?', [tokenHash]);
      return row ? sessionOf(row) : null;
    },
    touchSession: (tokenHash, seenAt, expiresAt) => db.run('UPDATE sessions SET seen_at = ?, expires_at = ? WHERE token_hash = ?', [seenAt, expiresAt, tokenHash]),
    deleteSession: (tokenHash) => db.run('DELETE FROM sessions WHERE token_hash = ?', [tokenHash]),
    // Sessions whose expiry is at or before now (ISO text) deleted.
    deleteExpiredSessions: (now) => db.run('DELETE FROM sessions WHERE expires_at <= ?', [now]),
    // For each student of a class with a session: the last time seen and whether a session is still valid at
    // now (ISO text).
    /** @returns {{studentId: number, lastSeen: string, signedIn: boolean}[]} */
    sessionActivity: (classId, now) => db.all(
      `SELECT student_id, MAX(seen_at) AS last_seen, MAX(expires_at > ?) AS signed_in FROM sessions
       JOIN students ON students.id = sessions.student_id WHERE students.class_id = ? GROUP BY student_id`, [now, classId])
      .map((r) => ({ studentId: r.student_id, lastSeen: r.last_seen, signedIn: r.signed_in === 1 })),
    // The record of the students' work (lab/record.js).
    record: recordOf(db, (work) => inTransaction(db, work)),
    close: () => {
      db.close();
      release();
    },
  };
}
