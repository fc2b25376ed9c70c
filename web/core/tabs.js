// What a page shows brought in line with the storage that every tab of the same lab file shares: the shots
// and the results files as the storage has them, after another tab added, renamed or removed some.

// The shot list from the storage's records ([{ key, shot }], oldest first). A shot already shown (known by
// its key in keyOf, a WeakMap) stays the same object; keyOf learns the keys of the others.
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
export function storedFiles(files, records, inMemory) {
  const found = new Set();
  const open = [];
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
