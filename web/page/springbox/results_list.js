// springbox's list of results files: the files this page has (closed by the program, kept from earlier
// visits, added by another tab, brought back from a zip), each kept in storage or in memory, and listed.

import { nameOf, contents } from '../../core/files.js';
import { storedFiles } from '../../core/tabs.js';
import { newFiles } from '../../core/check/handin.js';
import { ask } from '../dialog.js';
import { unsaved, storing } from '../unsaved.js';
import { fileItem } from './file_item.js';
import { keepWhenGone } from './open_files.js';

const $ = (id) => document.getElementById(id);

// The list, with view the plot under it (plot_view.js); tell('files') has the other tabs with this file open
// read the storage again. Returns the files (path -> a file as files.js keeps it), render(), keep(file),
// reread() and bringBack(incoming).
export function setUpResultsList(store, tell, view) {
  const files = new Map();
  const list = $('springbox-files');

  function render() {
    list.replaceChildren();
    for (const file of files.values()) {
      if (file.open) continue;
      list.append(fileItem(file, file.path === view.plotted(), () => view.plot(file), async () => {
        if (!(await ask(`Remove the results file ${nameOf(file.path)}? Download it first if you want to keep it.`,
          'Remove file'))) return;
        files.delete(file.path);
        unsaved.delete(file.path);
        if (store) store.removeFile(file.path, () => tell('files'));
        view.unplot(file.path);
        render();
      }));
    }
    $('springbox-no-files').hidden = list.children.length > 0;
  }

  // A file not yet in storage (closed by the program, or brought back from a zip) is put there, or kept in
  // memory where it cannot be.
  function keep(file) {
    const inMemory = () => unsaved.add(file.path);
    const extra = file.interrupted ? { interrupted: true } : {};
    if (storing(store)) store.putFile(file.path, contents(file).slice(), file.time, inMemory, () => tell('files'), extra);
    else inMemory();
  }

  // Files other pages were writing, kept as interrupted once those pages are gone (keepWhenGone()).
  const waiting = new Set();
  const whenGone = (record) => keepWhenGone(store, record, waiting, () => { tell('files'); reread(); });

  // The files as the storage has them: those kept from earlier visits or added by another tab are listed
  // (first, on opening), those another tab renamed or removed follow; files being written, and files kept in
  // this page's memory only, stay as they are.
  async function reread() {
    if (!storing(store)) return;
    const { open, changed } = storedFiles(files, await store.files(), (path) => unsaved.has(path));
    for (const record of open) whenGone(record);
    for (const path of changed) view.unplot(path);
    render();
  }

  // Results files brought back from a zip: those not here yet are added. Returns how many.
  function bringBack(incoming) {
    const here = new Map([...files.values()].filter((f) => !f.open).map((f) => [f.path, contents(f)]));
    const added = newFiles(here, incoming);
    for (const { path, bytes, time, interrupted } of added) {
      const file = { path, bytes: bytes.slice(), length: bytes.length, open: false, time, interrupted };
      files.set(path, file);
      keep(file);
    }
    render();
    return added.length;
  }

  return { files, render, keep, reread, bringBack };
}
