// The class server's record: an SQLite database in the server's data folder (classes.sqlite3), its tables made
// and brought up to date by numbered migrations, each applied once and noted in the database itself.

import { chmodSync, mkdirSync } from 'node:fs';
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

// Opens (or makes) the record in the data folder, readable by its owner only, and applies the migrations it
// lacks. Returns the store's operations; close() ends it.
export function openStore(dataDir) {
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  chmodSync(dataDir, 0o700);
  const db = new sqlite.Database(join(dataDir, FILE));
  chmodSync(join(dataDir, FILE), 0o600);
  try {
    migrate(db);
  } catch (error) {
    db.close();
    throw error;
  }
  return storeOf(db);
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

/** @type {(row: any) => StoredStudent} */
const studentOf = (row) => ({
  id: row.id, classId: row.class_id, name: row.name, rosterId: row.roster_id, fileName: row.file_name, seed: row.seed, link: row.link, code: row.code,
});

// The operations on an open database.
function storeOf(db) {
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
    // Whether a link or a code is taken already (by any class).
    taken: (link, code) => Boolean(db.get('SELECT 1 AS taken FROM students WHERE link = ? OR code = ?', [link, code])),
    /** @returns {StoredStudent | null} */
    student: (id) => {
      const row = db.get('SELECT * FROM students WHERE id = ?', [id]);
      return row ? studentOf(row) : null;
    },
    // The record of the students' work (lab/record.js).
    record: recordOf(db, (work) => inTransaction(db, work)),
    close: () => db.close(),
  };
}
