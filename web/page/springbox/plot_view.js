// The plot under springbox's list of results files: a results file drawn, summed up and heard, its text
// shown on request, and the file plotted marked in the list.

import { baseName, contents } from '../../core/files.js';
import { describeResults, parseResults } from '../../core/results.js';
import { setUpRowsSound } from '../sound/listen.js';
import { drawResults } from './plot.js';

const $ = (id) => document.getElementById(id);

// Plots a results file under springbox's list (view: its canvas, figure, list and the element for the file's
// text), with its summary and its sound, and marks it in the list. Returns the file's text.
function plotFile(view, file, sound) {
  const { canvas, figure, fileText, list } = view;
  canvas.hidden = false;
  figure.hidden = false;
  const text = new TextDecoder().decode(contents(file));
  canvas.setAttribute('aria-label', `Plot of ${baseName(file.path)}`);
  $('springbox-plot-summary').textContent = describeResults(baseName(file.path), text);
  if ($('springbox-plot-data').open) fileText.textContent = text;
  drawResults(canvas, baseName(file.path), text);
  sound.show(parseResults(text).rows);
  for (const li of list.children) {
    const shown = li.dataset.path === file.path;
    li.classList.toggle('plotted', shown);
    li.querySelector('.file-mark').textContent = shown ? 'plotted below' : '';
  }
  return text;
}

// The plot and its sound. Returns plot(file), unplot(path) (hides the plot if it is that file's),
// plotted() (the path of the file plotted, or null) and the sound (listen.js).
export function setUpPlotView() {
  const view = {
    list: $('springbox-files'),
    canvas: $('springbox-plot'),
    figure: $('springbox-figure'),
    fileText: $('springbox-plot-text'),
  };
  let plotted = null;
  let plottedText = '';
  const sound = setUpRowsSound();
  // The plotted file's text is put on the page only when asked for: a long run's file is large.
  $('springbox-plot-data').addEventListener('toggle', (event) => {
    view.fileText.textContent = event.target.open ? plottedText : '';
  });
  return {
    sound,
    plotted: () => plotted,
    plot(file) {
      plotted = file.path;
      plottedText = plotFile(view, file, sound);
    },
    unplot(path) {
      if (plotted !== path) return;
      plotted = null;
      sound.stop();
      view.canvas.hidden = true;
      view.figure.hidden = true;
    },
  };
}
