// "The class at a glance" and "Grades for course platforms" in the check's result: the overview of the class
// built with the DOM from classOverview (each plot an SVG made element by element, with a table of the same
// answers), the overview saved as an HTML file, and the scores saved as each platform's grade-import CSV.
// Every name and number goes in as text.

import {
  classOverview, errorRows, errorsCaption, farthestCaption, farthestRows, introSentences, overviewHtml, plotCaption, plotName,
  quantityPlot, quantitySentences,
} from '../../core/check/overview.js';
import { DEFAULT_ASSIGNMENT, PLATFORMS, missingSentence } from '../../core/check/platforms.js';

const $ = (id) => document.getElementById(id);
const SVG = 'http://www.w3.org/2000/svg';

// An element with its text.
function element(tag, text) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  return e;
}

// A plot (overview_plot.js's shapes) as an SVG element, named for assistive technology.
function plotElement(plot, name) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', `0 0 ${plot.width} ${plot.height}`);
  svg.setAttribute('width', String(plot.width));
  svg.setAttribute('height', String(plot.height));
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', name);
  svg.classList.add('overview-plot');
  for (const { tag, attrs, text } of plot.shapes) {
    const shape = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(attrs)) shape.setAttribute(key, String(value));
    if (text !== undefined) shape.textContent = text;
    svg.append(shape);
  }
  return svg;
}

// A table in a box that scrolls and takes the keyboard's focus: its caption, column headers and rows, the
// first cell of each row the row's header.
function tableBox(caption, head, rows) {
  const box = element('div');
  box.className = 'table-box';
  box.tabIndex = 0;
  box.setAttribute('role', 'region');
  box.setAttribute('aria-label', caption);
  const table = element('table');
  table.createCaption().textContent = caption;
  const headRow = table.createTHead().insertRow();
  for (const text of head) {
    const th = element('th', text);
    th.scope = 'col';
    headRow.append(th);
  }
  const body = table.createTBody();
  for (const [first, ...rest] of rows) {
    const tr = body.insertRow();
    const th = element('th', first);
    th.scope = 'row';
    tr.append(th, ...rest.map((text) => element('td', text)));
  }
  box.append(table);
  return box;
}

// A quantity's part: its heading, its sentences, its plot in a figure with its caption and the table of the
// same answers, then the answers farthest off.
function quantitySection(q, overview) {
  const section = element('section');
  section.className = 'overview-quantity';
  section.append(element('h4', `${q.label} (${q.unit})`), ...quantitySentences(q, overview).map((s) => element('p', s)));
  const plot = quantityPlot(q);
  if (plot) {
    const figure = element('figure');
    figure.append(plotElement(plot, plotName(q)), element('figcaption', plotCaption(q)),
      tableBox(errorsCaption(q), ['Student', q.relative ? 'Relative error' : 'Error', 'Within tolerance'], errorRows(q)));
    section.append(figure, tableBox(farthestCaption(q), ['Student', 'Answer', q.relative ? 'Relative error' : 'Error'], farthestRows(q)));
  }
  return section;
}

// Shows the class at a glance for a check's result and sets the buttons that save the overview and the
// platforms' files. tolerances: those the class was graded with; download(name, data, type) saves a file.
export function showOverview(result, tolerances, download) {
  const overview = classOverview(result, tolerances);
  const flags = element('section');
  flags.append(element('h4', 'Flags'), tableBox('How many students carry each flag', ['Flag', 'Students', 'What it means'],
    overview.flags.map(({ flag, students, sentence }) => [flag, String(students), sentence])));
  $('overview-body').replaceChildren(...introSentences(overview).map((s) => element('p', s)),
    ...overview.quantities.map((q) => quantitySection(q, overview)), flags);
  $('overview-download').onclick = () => download('class-overview.html', overviewHtml(result, tolerances), 'text/html');

  const status = $('platform-status');
  status.textContent = '';
  for (const [key, { name, file, grades }] of Object.entries(PLATFORMS)) {
    $(`platform-${key}`).onclick = () => {
      const written = grades(result, $('platform-assignment').value.trim() || DEFAULT_ASSIGNMENT);
      download(file, written.csv, 'text/csv');
      const kept = result.rows.length - written.missing.length;
      status.textContent = `Saved ${file}: the grades of ${kept} student${kept === 1 ? '' : 's'} for ${name}. ${missingSentence(file, written)}`.trim();
    };
  }
}
