// A results file's item in springbox's list of results files.

import { nameOf, baseName, contents } from '../../core/files.js';
import { csvName } from '../../core/labfile.js';
import { csvBytes } from '../../core/archive.js';
import { resultsCsv } from '../../core/results.js';
import { download } from '../downloads.js';
import { unsaved } from '../unsaved.js';

// A results file's name as the list says it: with "(interrupted run)" when leaving the page ended its run.
const fileTitle = (file) => `${nameOf(file.path)}${file.interrupted ? ' (interrupted run)' : ''}`;

// A button of the item, named for its file to screen readers.
function button(text, label, click) {
  const b = document.createElement('button');
  b.textContent = text;
  b.setAttribute('aria-label', label);
  b.addEventListener('click', click);
  return b;
}

// The item: the file's name, state and size, its buttons (Download, Download CSV, Plot, Remove: plot() and
// remove() do the last two) and the mark of the file plotted.
export function fileItem(file, isPlotted, plot, remove) {
  const li = document.createElement('li');
  li.dataset.path = file.path;
  const label = document.createElement('span');
  label.className = 'file-name';
  label.textContent = nameOf(file.path);
  const state = document.createElement('span');
  state.className = 'file-state';
  state.textContent = file.interrupted ? 'interrupted run' : '';
  const size = document.createElement('span');
  size.className = 'file-size';
  size.textContent = `${file.length} bytes`;
  const get = button('Download', `Download ${fileTitle(file)}`, () => {
    download(baseName(file.path), contents(file), 'text/plain');
    unsaved.delete(file.path);
  });
  const getCsv = button('Download CSV', `Download CSV of ${fileTitle(file)}`, () => {
    download(csvName(baseName(file.path)), csvBytes(resultsCsv(new TextDecoder().decode(contents(file)))), 'text/csv');
  });
  const show = button('Plot', `Plot ${fileTitle(file)}`, plot);
  const removeButton = button('Remove', `Remove ${fileTitle(file)}`, remove);
  const mark = document.createElement('span');
  mark.className = 'file-mark';
  mark.textContent = isPlotted ? 'plotted below' : '';
  li.append(label, state, size, get, getCsv, show, removeButton, mark);
  return li;
}
