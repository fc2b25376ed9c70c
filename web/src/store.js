// The page's own storage (IndexedDB): springbox's results files and beamshot's shot list outlive a reload
// and a closed tab until the user removes them. Where the browser refuses storage (some private windows,
// some browsers for pages opened from disk), open() resolves to null and the page keeps everything in
// memory only.

const NAME = 'bench-experiments';
const FILES = 'files'; // one record per results file: { path, bytes }
const SHOTS = 'shots'; // one record, key 'list': the shots as ShotLog keeps them

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export class Store {
  constructor(db) {
    this.db = db;
  }

  static async open() {
    try {
      if (typeof indexedDB === 'undefined' || indexedDB === null) return null;
      const r = indexedDB.open(NAME, 1);
      r.onupgradeneeded = () => {
        r.result.createObjectStore(FILES, { keyPath: 'path' });
        r.result.createObjectStore(SHOTS);
      };
      return new Store(await request(r));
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

  putFile(path, bytes, lost) { this.write(FILES, (s) => s.put({ path, bytes }), lost); }

  removeFile(path) { this.write(FILES, (s) => s.delete(path)); }

  async shots() {
    return (await request(this.db.transaction(SHOTS).objectStore(SHOTS).get('list'))) || [];
  }

  putShots(shots, lost) { this.write(SHOTS, (s) => s.put(shots, 'list'), lost); }
}
