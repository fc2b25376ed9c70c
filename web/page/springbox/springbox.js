// springbox's tab: the terminal, the list of results files and the plot. The program's files reach the list
// as it opens, writes and closes them.

import { ProgramTerminal } from '../terminal/terminal.js';
import { nameOf, contents, openFile, writeFile, closeFile } from '../../core/files.js';
import { makeLifecycle } from '../program.js';
import { unsaved, storing } from '../unsaved.js';
import { setUpPlotView } from './plot_view.js';
import { setUpResultsList } from './results_list.js';
import { saveOpenFilesWhileWritten } from './open_files.js';

/* global LAB_TEST_HOOKS */

const $ = (id) => document.getElementById(id);

// The program's file hooks (fileOpen, fileWrite, fileClose) for the list of results files: a kept file of
// the same name as one opened is renamed with its time and stays listed, the new one goes last once closed.
function fileHooks(store, tell, results, view) {
  const { files } = results;
  const keptAs = new Map(); // path of a file being written -> the new name of the earlier file it would replace
  const saver = saveOpenFilesWhileWritten(store, files);
  return {
    saver,
    fileOpen(path, bytes) {
      const moved = openFile(files, path, bytes);
      if (!moved) return;
      const earlier = files.get(moved.to);
      const inMemory = () => unsaved.add(moved.to);
      if (unsaved.delete(moved.from)) inMemory();
      const extra = earlier.interrupted ? { interrupted: true } : {};
      if (storing(store)) store.moveFile(moved.from, moved.to, contents(earlier).slice(), earlier.time, inMemory, () => tell('files'), extra);
      results.render();
      if (view.plotted() === moved.from) view.plot(earlier);
      keptAs.set(moved.from, moved.to);
    },
    fileWrite(path, position, bytes) {
      writeFile(files, path, position, bytes);
      saver.wrote();
    },
    fileClose(path) {
      const file = closeFile(files, path, Date.now());
      if (!file) return;
      results.keep(file);
      results.render();
      view.plot(file);
      const kept = keptAs.has(path) ? ` The earlier ${nameOf(path)} is kept as ${nameOf(keptAs.get(path))}.` : '';
      keptAs.delete(path);
      $('springbox-files-status').textContent = `Results file ${nameOf(file.path)} (${file.length} bytes) is listed under Results files, and plotted.${kept}`;
    },
  };
}

// The tab, its program run from program (program.js or remote/remote_program.js); tell('files') has the
// other tabs with this file open read the storage again. Returns its
// terminal, files, plotted(), reread(), bringBack(incoming), sound and dispose() (for the page's end).
export function setUpSpringbox(store, program, tell) {
  const view = setUpPlotView();
  const results = setUpResultsList(store, tell, view);
  const { saver, ...hooks } = fileHooks(store, tell, results, view);
  const terminal = new ProgramTerminal('springbox', program.code, $('springbox-terminal'), hooks, LAB_TEST_HOOKS);
  const ended = makeLifecycle('springbox', terminal);
  // springbox's help, said once in full and then, while it stays the same, in a sentence: this says it again.
  $('springbox-help').addEventListener('click', () => terminal.announceHelp());
  // A program that ends during a run leaves its file as far as it was written.
  // The tab reaches its end state (status line, "Start again") whatever happens to the files.
  hooks.ended = (text) => {
    try {
      for (const file of results.files.values()) if (file.open) hooks.fileClose(file.path);
    } finally {
      ended(text);
    }
  };
  const dispose = () => {
    terminal.dispose();
    saver.dispose();
    view.sound.dispose();
    program.release();
  };
  const { files, reread, bringBack } = results;
  return { terminal, files, plotted: view.plotted, reread, bringBack, sound: view.sound, dispose };
}
