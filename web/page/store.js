// The page's own storage (IndexedDB): springbox's results files, beamshot's shots, the student's name and
// answers outlive a reload and a closed tab until the user removes them. Each lab file keeps its own (labfile.js
// names it). Where the browser refuses storage (some private windows, some browsers for pages opened from
// disk), open() resolves to null and the page keeps everything in memory only.

const VERSION = 2;
const FILES = 'files'; // one record per results file: { path, bytes, time, open, page } (open: still written)
const SHOT = 'shot'; // one record per shot, keyed [time, page, n] (so two tabs never write one record)
const ANSWER = 'answer:'; // the start of an answer's key in SETTINGS
const OLD_SHOTS = 'shots'; // version 1: one record, key 'list', the whole shot list
const SETTINGS = 'settings'; // key 'name': the name typed in "Your name"; 'answer:ID': an answer as typed

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// A transaction's end: only 'complete' means its writes were kept; an error or an abort (the browser may
// refuse at commit, as when the disk or the quota is full) rejects.
function done(t) {
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve();
    t.onerror = () => reject(t.error);
    t.onabort = () => reject(t.error);
  });
}

// Aborts a transaction that may have ended already.
function abort(t) {
  try {
    t.abort();
  } catch {
    // Finished: there is nothing left to undo.
  }
}

// Shots of an old shot list, with keys that sort before every new shot's, in the list's order.
function putOldShots(shots, list) {
  (list || []).forEach((shot, i) => shots.put(shot, [0, '', i]));
}

// Every record of one of the stores of a transaction as [key, value], none when it has no such store.
async function entries(t, store) {
  if (!t.objectStoreNames.contains(store)) return [];
  const s = t.objectStore(store);
  const [keys, values] = await Promise.all([request(s.getAllKeys()), request(s.getAll())]);
  return keys.map((key, i) => [key, values[i]]);
}

// Moves what an older storage kept into this new one, then deletes the old one: the one storage all files
// shared in an older version of the page (results files and the shot list), which the first default file
// opened after the update takes over, or a class file's own under its former name (every store of either
// version: results files, shots, the name and the answers).
async function adopt(db, oldName) {
  if (typeof indexedDB.databases !== 'function') return;
  if (!(await indexedDB.databases()).some((d) => d.name === oldName)) return;
  const old = await request(indexedDB.open(oldName));
  try {
    const stores = [FILES, OLD_SHOTS, SHOT, SETTINGS].filter((store) => old.objectStoreNames.contains(store));
    if (!stores.includes(FILES)) return;
    const t = old.transaction(stores);
    const [files, list, shots, settings] = await Promise.all([FILES, OLD_SHOTS, SHOT, SETTINGS].map((store) => entries(t, store)));
    const w = db.transaction([FILES, SHOT, SETTINGS], 'readwrite');
    for (const [, file] of files) w.objectStore(FILES).put({ time: null, ...file });
    putOldShots(w.objectStore(SHOT), list.find(([key]) => key === 'list')?.[1]);
    for (const [key, shot] of shots) w.objectStore(SHOT).put(shot, key);
    for (const [key, value] of settings) w.objectStore(SETTINGS).put(value, key);
    await done(w);
  } finally {
    old.close();
  }
  indexedDB.deleteDatabase(oldName);
}

// Creates the stores, or brings those of version 1 up to date: its shot list becomes one record per shot.
function upgrade(db, t, oldVersion) {
  if (oldVersion < 1) {
    db.createObjectStore(FILES, { keyPath: 'path' });
    db.createObjectStore(SETTINGS);
  }
  const shots = db.createObjectStore(SHOT);
  if (oldVersion === 1) {
    const list = t.objectStore(OLD_SHOTS).get('list');
    list.onsuccess = () => {
      putOldShots(shots, list.result);
      db.deleteObjectStore(OLD_SHOTS);
    };
  }
}

export class Store {
  constructor(db) {
    this.db = db;
  }

  // The storage of the given name; a new one takes over an older storage when adoptFrom names it (the old
  // shared storage, or the file's own under its former name).
  static async open(name, adoptFrom = null) {
    try {
      if (typeof indexedDB === 'undefined' || indexedDB === null) return null;
      const r = indexedDB.open(name, VERSION);
      let created = false;
      r.onupgradeneeded = (event) => {
        created = event.oldVersion === 0;
        upgrade(r.result, r.transaction, event.oldVersion);
      };
      // A tab of an older version of the page, still open, holds the upgrade back: this page keeps its work
      // in memory rather than wait. The request itself goes on: once that tab has closed, the upgrade is made
      // and the connection it opens is closed at once, so that it holds back no later upgrade.
      const blocked = new Promise((resolve, reject) => {
        r.onblocked = () => {
          r.onsuccess = () => r.result.close();
          reject(new Error('blocked'));
        };
      });
      const db = await Promise.race([request(r), blocked]);
      if (created && adoptFrom) {
        try {
          await adopt(db, adoptFrom);
        } catch {
          // The old storage stays as it was; this file starts empty.
        }
      }
      // Another tab's newer version of the page wants to upgrade: this one lets it.
      db.onversionchange = () => db.close();
      return new Store(db);
    } catch {
      return null;
    }
  }

  // Writes are not waited for. When one fails (an error, or the browser aborting it, also at commit),
  // lost() is told (what it was to keep is now in memory only), the store counts as broken from then on,
  // and the page says so. kept() is told once the write is complete.
  write(store, change, lost = () => {}, kept = () => {}) {
    const failed = () => {
      if (failed.told) return;
      failed.told = true;
      this.broken = true;
      lost();
      if (this.onfailure) this.onfailure();
    };
    let t = null;
    try {
      t = this.db.transaction(store, 'readwrite');
      done(t).then(kept, failed);
      change(t.objectStore(store));
    } catch {
      // A change that throws part way is kept in no part: its transaction is aborted (which reports it lost,
      // once, like any other failure).
      if (t) abort(t);
      failed();
    }
  }

  // Closes the connection; writes already made are still completed.
  close() {
    this.db.close();
  }

  async files() {
    return request(this.db.transaction(FILES).objectStore(FILES).getAll());
  }

  async file(path) {
    return request(this.db.transaction(FILES).objectStore(FILES).get(path));
  }

  // A results file; extra: { open, page } while the program still writes it (the bytes so far), or
  // { interrupted } for a file whose run was ended by leaving the page.
  putFile(path, bytes, time, lost, kept, extra = {}) {
    this.write(FILES, (s) => s.put({ path, bytes, time, ...extra }), lost, kept);
  }

  removeFile(path, kept) { this.write(FILES, (s) => s.delete(path), undefined, kept); }

  // A kept file renamed: the same record under its new path, in one transaction.
  moveFile(from, to, bytes, time, lost, kept, extra = {}) {
    this.write(FILES, (s) => { s.delete(from); s.put({ path: to, bytes, time, ...extra }); }, lost, kept);
  }

  // The shots, oldest first: [{ key, shot }].
  async shots() {
    const t = this.db.transaction(SHOT);
    const keys = request(t.objectStore(SHOT).getAllKeys());
    const values = request(t.objectStore(SHOT).getAll());
    const [k, v] = await Promise.all([keys, values]);
    return k.map((key, i) => ({ key, shot: v[i] }));
  }

  // Shots added ([{ key, shot }]) and removed (keys), in one transaction.
  changeShots(added, removed, lost, kept) {
    this.write(SHOT, (s) => {
      for (const key of removed) s.delete(key);
      for (const { key, shot } of added) s.put(shot, key);
    }, lost, kept);
  }

  async yourName() {
    return (await request(this.db.transaction(SETTINGS).objectStore(SETTINGS).get('name'))) ?? null;
  }

  putYourName(name, kept) { this.write(SETTINGS, (s) => s.put(name, 'name'), undefined, kept); }

  // The answers as typed: { quantity id: text }. Each is a record of its own, so that two tabs typing
  // different answers never overwrite each other's.
  async answers() {
    const range = IDBKeyRange.bound(ANSWER, `${ANSWER}\uffff`);
    const t = this.db.transaction(SETTINGS);
    const [keys, values] = await Promise.all([request(t.objectStore(SETTINGS).getAllKeys(range)),
      request(t.objectStore(SETTINGS).getAll(range))]);
    return Object.fromEntries(keys.map((key, i) => [key.slice(ANSWER.length), values[i]]));
  }

  putAnswer(id, text, lost, kept) { this.write(SETTINGS, (s) => s.put(text, `${ANSWER}${id}`), lost, kept); }
}
