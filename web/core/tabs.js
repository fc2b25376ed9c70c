// What a page shows brought in line with the storage that every tab of the same lab file shares: the shots
// and the results files as the storage has them, after another tab added, renamed or removed some.

/** @typedef {import('./shots.js').Shot} Shot */
/** @typedef {import('./files.js').KeptFile} KeptFile */

/**
 * A shot as the storage keeps it: the shot under its key, which this code only compares.
 * @typedef {{ key: unknown, shot: Shot }} StoredShot
 */

/**
 * A results file as the storage keeps it: open while a page still writes it; time is missing in the records
 * of older versions of the page.
 * @typedef {object} StoredFile
 * @property {string} path
 * @property {Uint8Array} bytes
 * @property {number | null} [time]
 * @property {boolean} [open]
 * @property {boolean} [interrupted]
 */

// The shot list from the storage's records ([{ key, shot }], oldest first). A shot already shown (known by
// its key in keyOf, a WeakMap) stays the same object; keyOf learns the keys of the others.
/**
 * @param {StoredShot[]} records
 * @param {Shot[]} shown
 * @param {WeakMap<Shot, unknown>} keyOf
 * @returns {Shot[]}
 */
export function storedShots(records, shown, keyOf) {
  const known = new Map(shown.filter((s) => keyOf.has(s)).map((s) => [JSON.stringify(keyOf.get(s)), s]));
  return records.map(({ key, shot }) => {
    const s = known.get(JSON.stringify(key)) ?? shot;
    keyOf.set(s, key);
    return s;
  });
}

// The results files (path -> file, as files.js keeps them) brought in line with the storage's records: a
// file added or changed elsewhere is listed (marked restored), one gone from storage is taken away, except
// files being written here and files kept in this page's memory only (inMemory(path)). Records of files
// still being written are left out. Returns { open: those records, changed: the paths added, changed or
// taken away }.
/**
 * @param {Map<string, KeptFile>} files
 * @param {StoredFile[]} records
 * @param {(path: string) => boolean} inMemory
 * @returns {{ open: StoredFile[], changed: string[] }}
 */
export function storedFiles(files, records, inMemory) {
  /** @type {Set<string>} */
  const found = new Set();
  /** @type {StoredFile[]} */
  const open = [];
  /** @type {string[]} */
  const changed = [];
  for (const record of records) {
    if (record.open) {
      open.push(record);
      continue;
    }
    const { path, bytes } = record;
    const time = record.time ?? null;
    const interrupted = Boolean(record.interrupted);
    found.add(path);
    const here = files.get(path);
    if (here && (here.open || (here.time === time && here.length === bytes.length && Boolean(here.interrupted) === interrupted))) continue;
    files.set(path, { path, bytes, length: bytes.length, open: false, time, interrupted, restored: true });
    changed.push(path);
  }
  for (const file of [...files.values()]) {
    if (file.open || found.has(file.path) || inMemory(file.path)) continue;
    files.delete(file.path);
    changed.push(file.path);
  }
  return { open, changed };
}
