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

  // Writes are not waited for: a failure loses only the stored copy, and the page says so once.
  write(store, change) {
    try {
      const t = this.db.transaction(store, 'readwrite');
      change(t.objectStore(store));
      t.onerror = () => this.failed();
    } catch {
      this.failed();
    }
  }

  failed() {
    if (this.onfailure) this.onfailure();
  }

  async files() {
    return request(this.db.transaction(FILES).objectStore(FILES).getAll());
  }

  putFile(path, bytes) { this.write(FILES, (s) => s.put({ path, bytes })); }

  removeFile(path) { this.write(FILES, (s) => s.delete(path)); }

  async shots() {
    return (await request(this.db.transaction(SHOTS).objectStore(SHOTS).get('list'))) || [];
  }

  putShots(shots) { this.write(SHOTS, (s) => s.put(shots, 'list')); }
}
