// The page's own storage (IndexedDB): springbox's results files, beamshot's shot list and the student's name
// outlive a reload and a closed tab until the user removes them. Each lab file keeps its own (labfile.js
// names it). Where the browser refuses storage (some private windows, some browsers for pages opened from
// disk), open() resolves to null and the page keeps everything in memory only.

const FILES = 'files'; // one record per results file: { path, bytes, time }
const SHOTS = 'shots'; // one record, key 'list': the shots as ShotLog keeps them
const SETTINGS = 'settings'; // key 'name': the name typed in "Your name"

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function done(t) {
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve();
    t.onerror = () => reject(t.error);
    t.onabort = () => reject(t.error);
  });
}

// Moves what an older version of the page kept in the one storage all its files shared into this new
// storage, then deletes the old one: the first default file opened after the update takes it over.
async function adopt(db, oldName) {
  if (typeof indexedDB.databases !== 'function') return;
  if (!(await indexedDB.databases()).some((d) => d.name === oldName)) return;
  const old = await request(indexedDB.open(oldName));
  try {
    const stores = [...old.objectStoreNames];
    if (!stores.includes(FILES) || !stores.includes(SHOTS)) return;
    const t = old.transaction([FILES, SHOTS]);
    const files = await request(t.objectStore(FILES).getAll());
    const shots = await request(t.objectStore(SHOTS).get('list'));
    const w = db.transaction([FILES, SHOTS], 'readwrite');
    for (const file of files) w.objectStore(FILES).put({ time: null, ...file });
    if (shots) w.objectStore(SHOTS).put(shots, 'list');
    await done(w);
  } finally {
    old.close();
  }
  indexedDB.deleteDatabase(oldName);
}

export class Store {
  constructor(db) {
    this.db = db;
  }

  // The storage of the given name; a new one takes over the old shared storage when adoptFrom names it.
  static async open(name, adoptFrom = null) {
    try {
      if (typeof indexedDB === 'undefined' || indexedDB === null) return null;
      const r = indexedDB.open(name, 1);
      let created = false;
      r.onupgradeneeded = () => {
        created = true;
        r.result.createObjectStore(FILES, { keyPath: 'path' });
        r.result.createObjectStore(SHOTS);
        r.result.createObjectStore(SETTINGS);
      };
      const db = await request(r);
      if (created && adoptFrom) {
        try {
          await adopt(db, adoptFrom);
        } catch {
          // The old storage stays as it was; this file starts empty.
        }
      }
      return new Store(db);
    } catch {
      return null;
    }
  }

  // Writes are not waited for. When one fails, lost() is told (what it was to keep is now in memory only),
  // the store counts as broken from then on, and the page says so.
  write(store, change, lost = () => {}) {
    const failed = () => {
      this.broken = true;
      lost();
      if (this.onfailure) this.onfailure();
    };
    try {
      const t = this.db.transaction(store, 'readwrite');
      change(t.objectStore(store));
      t.onerror = failed;
    } catch {
      failed();
    }
  }

  async files() {
    return request(this.db.transaction(FILES).objectStore(FILES).getAll());
  }

  putFile(path, bytes, time, lost) { this.write(FILES, (s) => s.put({ path, bytes, time }), lost); }

  removeFile(path) { this.write(FILES, (s) => s.delete(path)); }

  // A kept file renamed: the same record under its new path, in one transaction.
  moveFile(from, to, bytes, time, lost) {
    this.write(FILES, (s) => { s.delete(from); s.put({ path: to, bytes, time }); }, lost);
  }

  async shots() {
    return (await request(this.db.transaction(SHOTS).objectStore(SHOTS).get('list'))) || [];
  }

  putShots(shots, lost) { this.write(SHOTS, (s) => s.put(shots, 'list'), lost); }

  async yourName() {
    return (await request(this.db.transaction(SETTINGS).objectStore(SETTINGS).get('name'))) ?? null;
  }

  putYourName(name) { this.write(SETTINGS, (s) => s.put(name, 'name')); }
}
