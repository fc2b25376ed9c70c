// The page's storage (page/store.js) on an in-memory IndexedDB: a change that throws part way is kept in no
// part and reported once, as lost; an open held back by an older page's connection, given up, closes the
// connection it opens later; a class file's storage under its former name is taken over and deleted.
import 'fake-indexeddb/auto';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Store } from '../../page/store.js';
import { formerStorageName, storageName } from '../../core/labfile.js';
import { hex } from '../../core/text.js';

let databases = 0;
const freshName = () => `store-test-${++databases}`;
const bytes = (text) => new TextEncoder().encode(text);
// A version above the page's own.
const VERSION_AFTER = 10;

// A write's outcomes as they are reported: resolves at the first, with the list that later ones join too.
function outcomes(write) {
  const told = [];
  return new Promise((resolve) => {
    write(() => { told.push('lost'); resolve(told); }, () => { told.push('kept'); resolve(told); });
  });
}

// A request's result, or its error as a rejection.
function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

test('a file is kept and moved to a new name in one write', async () => {
  const store = await Store.open(freshName());
  assert.deepEqual(await outcomes((lost, kept) => store.putFile('/run.txt', bytes('a'), 1, lost, kept)), ['kept']);
  assert.deepEqual(await outcomes((lost, kept) => store.moveFile('/run.txt', '/run-1.txt', bytes('a'), 1, lost, kept)), ['kept']);
  assert.deepEqual((await store.files()).map((f) => f.path), ['/run-1.txt']);
  store.close();
});

test('a move whose new record cannot be stored keeps the file where it was and is reported lost only', async () => {
  const store = await Store.open(freshName());
  await outcomes((lost, kept) => store.putFile('/run.txt', bytes('rows'), 1, lost, kept));
  let failures = 0;
  store.onfailure = () => failures++;
  // A function cannot be stored: the put throws after the delete was asked for.
  const told = await outcomes((lost, kept) => store.moveFile('/run.txt', '/run-1.txt', bytes('rows'), 1, lost, kept,
    { unstorable: () => {} }));
  // A read of the files starts only once the move's transaction has ended, and its outcome was reported.
  const files = await store.files();
  assert.deepEqual(told, ['lost']);
  assert.deepEqual(files, [{ path: '/run.txt', bytes: bytes('rows'), time: 1 }]);
  assert.equal(failures, 1);
  assert.equal(store.broken, true);
  store.close();
});

test('shots changed with a key that cannot be one keep every shot as it was', async () => {
  const store = await Store.open(freshName());
  const shot = { voltage: '100' };
  await outcomes((lost, kept) => store.changeShots([{ key: [1, 'p', 0], shot }], [], lost, kept));
  const told = await outcomes((lost, kept) => store.changeShots([{ key: {}, shot }], [[1, 'p', 0]], lost, kept));
  assert.deepEqual(await store.shots(), [{ key: [1, 'p', 0], shot }]);
  assert.deepEqual(told, ['lost']);
  store.close();
});

// A database as version 1 of the page left it: results files, the settings and the shot list as one record.
async function versionOne(name, shots) {
  const r = indexedDB.open(name, 1);
  r.onupgradeneeded = () => {
    r.result.createObjectStore('files', { keyPath: 'path' });
    r.result.createObjectStore('settings');
    r.result.createObjectStore('shots').put(shots, 'list');
  };
  return request(r);
}

test('an open held back by an older page is given up, and the connection it opens later is closed', async () => {
  const name = freshName();
  const shots = [{ voltage: '100' }, { voltage: '200' }];
  // The older page's connection, which does not close for an upgrade.
  const older = await versionOne(name, shots);
  assert.equal(await Store.open(name), null);
  older.close();
  // Opens wait in turn: this one is answered after the one given up, which upgraded the storage.
  const store = await Store.open(name);
  assert.notEqual(store, null);
  assert.deepEqual((await store.shots()).map((s) => s.shot), shots);
  // An upgrade asked for now is held back by no connection left open: this page's own closes for it.
  const later = indexedDB.open(name, VERSION_AFTER);
  const heldBack = new Promise((resolve) => { later.onblocked = () => resolve('blocked'); });
  const opened = request(later).then((db) => {
    db.close();
    return 'opened';
  });
  assert.equal(await Promise.race([opened, heldBack]), 'opened');
});

// Whether a database of this name was there; an open waits for the deletions asked for before it. One made
// by asking is deleted again.
async function existed(name) {
  let was = true;
  const r = indexedDB.open(name);
  r.onupgradeneeded = (event) => { was = event.oldVersion !== 0; };
  (await request(r)).close();
  if (!was) await request(indexedDB.deleteDatabase(name));
  return was;
}

// A class file's storage as it was kept under its former name, at version 2: results files, a shot each, the
// name and the answers.
async function versionTwo(name) {
  const r = indexedDB.open(name, 2);
  r.onupgradeneeded = () => {
    r.result.createObjectStore('files', { keyPath: 'path' });
    r.result.createObjectStore('settings');
    r.result.createObjectStore('shot');
  };
  const db = await request(r);
  const t = db.transaction(['files', 'settings', 'shot'], 'readwrite');
  t.objectStore('files').put({ path: '/run.txt', bytes: bytes('run\n'), time: 5 });
  t.objectStore('files').put({ path: '/cut.txt', bytes: bytes('cut\n'), time: 6, interrupted: true });
  t.objectStore('shot').put({ voltage: '100' }, [1, 'p', 0]);
  t.objectStore('shot').put({ voltage: '200' }, [2, 'q', 0]);
  t.objectStore('settings').put('Ana Novak', 'name');
  t.objectStore('settings').put('12,5', 'answer:charge_x_cm');
  t.objectStore('settings').put('-8.9e-11', 'answer:charge_C');
  await new Promise((resolve) => { t.oncomplete = resolve; });
  db.close();
}

const student = { name: 'Ana Novak', seed: Uint8Array.from({ length: 32 }, (_, i) => 255 - i) };

test('a class file\'s storage under its former name, which showed the seed, is taken over entirely, then deleted', async () => {
  const path = `/class/${freshName()}.html`;
  const former = formerStorageName(student, path);
  await versionTwo(former);
  const store = await Store.open(storageName(student, path), former);
  assert.deepEqual((await store.files()).sort((a, b) => a.path.localeCompare(b.path)), [
    { path: '/cut.txt', bytes: bytes('cut\n'), time: 6, interrupted: true },
    { path: '/run.txt', bytes: bytes('run\n'), time: 5 },
  ]);
  assert.deepEqual(await store.shots(), [{ key: [1, 'p', 0], shot: { voltage: '100' } }, { key: [2, 'q', 0], shot: { voltage: '200' } }]);
  assert.equal(await store.yourName(), 'Ana Novak');
  assert.deepEqual(await store.answers(), { charge_x_cm: '12,5', charge_C: '-8.9e-11' });
  store.close();
  assert.equal(await existed(former), false, 'the former storage is deleted');
  const names = (await indexedDB.databases()).map((d) => d.name);
  assert.ok(names.includes(storageName(student, path)));
  assert.ok(!names.some((name) => name.includes(hex(student.seed)) || name.includes(student.name)), names.join('; '));
});

test('a former storage of version 1 is taken over too, its shot list a shot each; a storage made already adopts nothing', async () => {
  const path = `/class/${freshName()}.html`;
  const former = formerStorageName(student, path);
  const old = await versionOne(former, [{ voltage: '100' }, { voltage: '300' }]);
  old.close();
  const store = await Store.open(storageName(student, path), former);
  assert.deepEqual((await store.shots()).map((s) => s.shot), [{ voltage: '100' }, { voltage: '300' }]);
  store.close();
  assert.equal(await existed(former), false);
  // Made again under the former name (an older page's tab still open, say): the storage, made already, keeps it.
  (await versionOne(former, [{ voltage: '900' }])).close();
  const again = await Store.open(storageName(student, path), former);
  assert.deepEqual((await again.shots()).map((s) => s.shot), [{ voltage: '100' }, { voltage: '300' }]);
  again.close();
  assert.equal(await existed(former), true);
});
