// The page: two tabs, each a terminal running its program, with beamshot's detector and springbox's results
// files beside them. Whatever a program prints or a user types is shown as text only (textContent, canvas),
// never as HTML.

import { ProgramTerminal } from './terminal.js';
import { ShotLog } from './shots.js';
import { DetectorView, fillShotsTable } from './detector.js';
import { describeResults, resultsCsv } from './results.js';
import { drawResults } from './plot.js';
import { nameOf, baseName, contents, openFile, writeFile, closeFile } from './files.js';
import { storageName, downloadName, csvName, SHARED_STORAGE } from './labfile.js';
import { archive } from './archive.js';
import { Store } from './store.js';
import { setUpTeachers, studentOfPage } from './teachers.js';

const $ = (id) => document.getElementById(id);

// Test mode (the page opened with ?test): the page's parts are reachable as window.lab, terminals keep
// their transcripts and every download is also recorded (text as text, a zip in base64). Without it
// nothing is kept for ever.
const TEST = new URLSearchParams(location.search).has('test');
const downloads = [];

// Saves bytes (or text) as a download of the name given.
function save(name, bytes, type) {
  // Text as text; anything else (a zip) as its bytes in base64.
  if (TEST) {
    if (type.startsWith('text/')) downloads.push({ name, type, text: typeof bytes === 'string' ? bytes : new TextDecoder().decode(bytes) });
    else {
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      downloads.push({ name, type, base64: btoa(binary) });
    }
  }
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A student's download: named for the student when "Your name" holds a name.
function download(file, bytes, type) {
  save(downloadName($('your-name').value, file), bytes, type);
}

// Asks before something is removed, in the page's own dialog (modal: the rest of the page waits; Escape or
// "Cancel" keeps everything). Resolves to true when the user confirms. The focus returns to where it was.
function ask(question, action) {
  const dialog = $('confirm');
  const from = document.activeElement;
  $('confirm-text').textContent = question;
  $('confirm-yes').textContent = action;
  dialog.returnValue = '';
  dialog.showModal();
  $('confirm-no').focus();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => {
      if (from && from.isConnected) from.focus();
      resolve(dialog.returnValue === 'yes');
    }, { once: true });
  });
}

// The tab's status line, its "Start again" button, and buttons for Ctrl-D and Ctrl-C (which on-screen
// keyboards lack) while the program runs.
function makeLifecycle(name, terminal) {
  const status = $(`${name}-status`);
  const again = $(`${name}-again`);
  const keys = $(`${name}-keys`);
  terminal.hooks.started = () => { keys.hidden = false; };
  again.addEventListener('click', () => {
    again.hidden = true;
    status.textContent = '';
    terminal.term.reset();
    terminal.start();
    terminal.term.focus();
  });
  for (const button of keys.querySelectorAll('button')) {
    button.addEventListener('click', () => terminal.typed(button.dataset.key));
  }
  return (text) => {
    const focusLost = keys.contains(document.activeElement);
    status.textContent = text;
    keys.hidden = true;
    again.hidden = false;
    // The button pressed goes away with the program: the focus moves on to "Start again".
    if (focusLost) again.focus();
  };
}

// A program's code, carried in the page itself: the worker's script (messages.js, the program's Emscripten
// glue and worker.js) as a Blob URL, and its WebAssembly, decoded from base64 when the program first starts;
// with the arguments that give a student's file its student's apparatus (none in the lab file).
function programCode(name, args) {
  let code = null;
  return () => {
    if (code) return code;
    const script = [$('worker-messages').textContent, $(`${name}-glue`).textContent, $('worker-main').textContent];
    const workerUrl = URL.createObjectURL(new Blob(script, { type: 'text/javascript' }));
    const text = atob($(`${name}-wasm`).textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    code = { workerUrl, wasm: bytes.buffer, args };
    return code;
  };
}

// What is kept only in this page's memory (storage refused, or failed since) and not yet downloaded: leaving
// the page asks first. Keys: 'shots', or a results file's path.
const unsaved = new Set();
const storing = (store) => store && !store.broken;
window.addEventListener('beforeunload', (event) => {
  if (unsaved.size === 0) return;
  event.preventDefault();
  event.returnValue = '';
});

// beamshot: the terminal and the detector.
function setUpBeamshot(store, args) {
  const log = new ShotLog(() => {
    view.draw();
    fillShotsTable($('shots-table').tBodies[0], log.shots);
    $('beamshot-count').textContent = `${log.shots.length} shot${log.shots.length === 1 ? '' : 's'}`;
    $('beamshot-csv').disabled = log.shots.length === 0;
    $('beamshot-remove').disabled = log.shots.length === 0;
    const inMemory = () => { if (log.shots.length > 0) unsaved.add('shots'); else unsaved.delete('shots'); };
    if (storing(store)) store.putShots(log.shots, inMemory);
    else inMemory();
  });
  const view = new DetectorView($('detector'), $('detector-tip'), log);
  const hooks = { output: (text) => log.output(text) };
  const terminal = new ProgramTerminal('beamshot', programCode('beamshot', args), $('beamshot-terminal'), hooks, TEST);
  const ended = makeLifecycle('beamshot', terminal);
  hooks.ended = (text) => { log.restart(); ended(text); };
  $('beamshot-csv').addEventListener('click', () => {
    download('shots.csv', log.csv(), 'text/csv');
    unsaved.delete('shots');
  });
  $('beamshot-remove').addEventListener('click', async () => {
    const n = log.shots.length;
    if (!(await ask(`Remove all ${n} shot${n === 1 ? '' : 's'} from the detector and the list? `
      + 'Download them first if you want to keep them.', 'Remove shots'))) return;
    log.shots = [];
    log.changed();
  });
  return { terminal, log, view };
}

// springbox: the terminal, the list of results files and the plot.
function setUpSpringbox(store, args) {
  const files = new Map(); // path -> a file as files.js keeps it
  const keptAs = new Map(); // path of a file being written -> the new name of the earlier file it would replace
  const list = $('springbox-files');
  const canvas = $('springbox-plot');
  const figure = $('springbox-figure');
  const fileText = $('springbox-plot-text');
  let plotted = null;
  let plottedText = '';
  // The plotted file's text is put on the page only when asked for: a long run's file is large.
  $('springbox-plot-data').addEventListener('toggle', (event) => {
    fileText.textContent = event.target.open ? plottedText : '';
  });

  function plot(file) {
    plotted = file.path;
    canvas.hidden = false;
    figure.hidden = false;
    plottedText = new TextDecoder().decode(contents(file));
    canvas.setAttribute('aria-label', `Plot of ${baseName(file.path)}`);
    $('springbox-plot-summary').textContent = describeResults(baseName(file.path), plottedText);
    if ($('springbox-plot-data').open) fileText.textContent = plottedText;
    drawResults(canvas, baseName(file.path), plottedText);
    for (const li of list.children) {
      const shown = li.dataset.path === file.path;
      li.classList.toggle('plotted', shown);
      li.querySelector('.file-mark').textContent = shown ? 'plotted below' : '';
    }
  }

  function render() {
    list.replaceChildren();
    for (const file of files.values()) {
      if (file.open) continue;
      const li = document.createElement('li');
      li.dataset.path = file.path;
      const label = document.createElement('span');
      label.className = 'file-name';
      label.textContent = nameOf(file.path);
      const size = document.createElement('span');
      size.className = 'file-size';
      size.textContent = `${file.length} bytes`;
      const get = document.createElement('button');
      get.textContent = 'Download';
      get.setAttribute('aria-label', `Download ${nameOf(file.path)}`);
      get.addEventListener('click', () => {
        download(baseName(file.path), contents(file), 'text/plain');
        unsaved.delete(file.path);
      });
      const getCsv = document.createElement('button');
      getCsv.textContent = 'Download CSV';
      getCsv.setAttribute('aria-label', `Download CSV of ${nameOf(file.path)}`);
      getCsv.addEventListener('click', () => {
        download(csvName(baseName(file.path)), resultsCsv(new TextDecoder().decode(contents(file))), 'text/csv');
      });
      const show = document.createElement('button');
      show.textContent = 'Plot';
      show.setAttribute('aria-label', `Plot ${nameOf(file.path)}`);
      show.addEventListener('click', () => plot(file));
      const remove = document.createElement('button');
      remove.textContent = 'Remove';
      remove.setAttribute('aria-label', `Remove ${nameOf(file.path)}`);
      remove.addEventListener('click', async () => {
        if (!(await ask(`Remove the results file ${nameOf(file.path)}? Download it first if you want to keep it.`,
          'Remove file'))) return;
        files.delete(file.path);
        unsaved.delete(file.path);
        if (store) store.removeFile(file.path);
        if (plotted === file.path) {
          plotted = null;
          canvas.hidden = true;
          figure.hidden = true;
        }
        render();
      });
      const mark = document.createElement('span');
      mark.className = 'file-mark';
      mark.textContent = file.path === plotted ? 'plotted below' : '';
      li.append(label, size, get, getCsv, show, remove, mark);
      list.append(li);
    }
    $('springbox-no-files').hidden = list.children.length > 0;
  }

  function closed(path) {
    const file = closeFile(files, path, Date.now());
    if (!file) return;
    const inMemory = () => unsaved.add(file.path);
    if (storing(store)) store.putFile(file.path, contents(file).slice(), file.time, inMemory);
    else inMemory();
    render();
    plot(file);
    const kept = keptAs.has(path) ? ` The earlier ${nameOf(path)} is kept as ${nameOf(keptAs.get(path))}.` : '';
    keptAs.delete(path);
    $('springbox-files-status').textContent = `Results file ${nameOf(file.path)} (${file.length} bytes) is listed under Results files, and plotted.${kept}`;
  }

  // The files kept from earlier visits, listed first.
  async function restore() {
    if (!store) return;
    for (const { path, bytes, time } of await store.files()) {
      if (!files.has(path)) files.set(path, { path, bytes, length: bytes.length, open: false, time: time ?? null, restored: true });
    }
    render();
  }

  const hooks = {
    fileOpen(path, bytes) {
      // A kept file of the same name is renamed with its time and stays listed; the new one goes last.
      const moved = openFile(files, path, bytes);
      if (!moved) return;
      const earlier = files.get(moved.to);
      const inMemory = () => unsaved.add(moved.to);
      if (unsaved.delete(moved.from)) inMemory();
      if (storing(store)) store.moveFile(moved.from, moved.to, contents(earlier).slice(), earlier.time, inMemory);
      render();
      if (plotted === moved.from) plot(earlier);
      keptAs.set(moved.from, moved.to);
    },
    fileWrite: (path, position, bytes) => writeFile(files, path, position, bytes),
    fileClose: closed,
  };
  const terminal = new ProgramTerminal('springbox', programCode('springbox', args), $('springbox-terminal'), hooks, TEST);
  const ended = makeLifecycle('springbox', terminal);
  // springbox's help, said once in full and then, while it stays the same, in a sentence: this says it again.
  $('springbox-help').addEventListener('click', () => terminal.announceHelp());
  // A program that ends during a run leaves its file as far as it was written.
  // The tab reaches its end state (status line, "Start again") whatever happens to the files.
  hooks.ended = (text) => {
    try {
      for (const file of files.values()) if (file.open) closed(file.path);
    } finally {
      ended(text);
    }
  };
  return { terminal, files, plotted: () => plotted, restore };
}

// Shows a tab's panel, starting its program the first time. The focus goes to its terminal, or stays on the
// tab when the tab was chosen with the arrow keys.
function selectTab(tabs, name, focusTab = false) {
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    const selected = tab.dataset.tab === name;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    $(`${tab.dataset.tab}-panel`).hidden = !selected;
    if (selected && focusTab) tab.focus();
  }
  const lab = tabs[name];
  lab.terminal.fit();
  if (!lab.started) {
    lab.started = true;
    lab.terminal.start();
  }
  if (!focusTab) lab.terminal.focus();
}

// The tabs' keys: Left and Right go to the neighbouring tab (round the ends), Home and End to the first
// and last.
function tabKeys(tabs, event) {
  const order = [...document.querySelectorAll('[role="tab"]')];
  const at = order.indexOf(event.target);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: order.length - 1 }[event.key];
  if (at < 0 || to === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  selectTab(tabs, order[(to + order.length) % order.length].dataset.tab, true);
}

// Download all: the shots, every results file and a CSV of each, as one zip; nothing is then left unsaved.
function setUpDownloadAll(tabs) {
  $('download-all').addEventListener('click', () => {
    download('bench-experiments.zip', archive(tabs.beamshot.log.shots, tabs.springbox.files.values(), Date.now()),
      'application/zip');
    unsaved.clear();
  });
}

// Printing gives the worksheet (the print styles): both experiments' briefs open, with room for answers and
// the name filled in. The briefs close again afterwards as they were.
function setUpWorksheet() {
  let wasOpen = null;
  window.addEventListener('beforeprint', () => {
    const abouts = [...document.querySelectorAll('details.about')];
    wasOpen = abouts.map((d) => d.open);
    for (const d of abouts) d.open = true;
    $('worksheet-name').textContent = $('your-name').value;
  });
  window.addEventListener('afterprint', () => {
    if (!wasOpen) return;
    document.querySelectorAll('details.about').forEach((d, i) => { d.open = wasOpen[i]; });
    wasOpen = null;
  });
  $('print-worksheet').addEventListener('click', () => window.print());
}

// The third-party notices, shown from the page's own copy.
function setUpLicences() {
  $('licences-link').addEventListener('click', (event) => {
    event.preventDefault();
    const shown = $('licences');
    if (!shown.firstChild) shown.textContent = $('third-party-notices').textContent;
    shown.hidden = !shown.hidden;
    if (!shown.hidden) shown.scrollIntoView();
  });
}

async function main() {
  // The lab file as it opened, before the page changes anything: the class kit makes students' files from it.
  const pristine = document.documentElement.cloneNode(true);
  setUpLicences();
  setUpWorksheet();
  let student;
  try {
    student = studentOfPage();
  } catch {
    // A damaged student's file must not quietly run the built-in apparatus.
    $('kit-damaged').hidden = false;
    return;
  }
  // The teacher's files keep their own names.
  setUpTeachers(pristine, student, save);
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    $('no-webassembly').hidden = false;
    return;
  }
  // The tab shown takes the focus at once, until its terminal takes it when its program first waits
  // (selectTab()): a screen reader that finds nothing focused when the page has loaded reads the whole page
  // aloud (Orca's Say All on load), and at the first key puts the focus where it was reading, out of the
  // terminal.
  const firstTab = location.hash === '#springbox' ? 'springbox' : 'beamshot';
  document.querySelector(`[role="tab"][data-tab="${firstTab}"]`).focus();
  // Each lab file keeps its work apart: a class file by its student, any file by its place on disk or host.
  const store = await Store.open(storageName(student, location.pathname), student ? null : SHARED_STORAGE);
  if (store) {
    // Storage that fails later: from then on, what is not downloaded is kept in memory only.
    store.onfailure = () => { $('storage-note').hidden = false; };
  } else {
    $('storage-note').hidden = false;
  }
  // Both tabs are laid out before their terminals open, so that xterm.js can measure its characters.
  const tabs = {
    beamshot: setUpBeamshot(store, student ? student.args.beamshot : []),
    springbox: setUpSpringbox(store, student ? student.args.springbox : []),
  };
  if (TEST) window.lab = { ...tabs, downloads, student };
  setUpDownloadAll(tabs);
  const yourName = $('your-name');
  if (student) yourName.value = student.name;
  if (store) {
    try {
      const kept = await store.yourName();
      if (kept !== null) yourName.value = kept;
      const shots = await store.shots();
      if (shots.length) {
        tabs.beamshot.log.shots = shots;
        tabs.beamshot.view.draw();
        tabs.beamshot.log.changed();
      }
      await tabs.springbox.restore();
    } catch {
      $('storage-note').hidden = false;
    }
  }
  yourName.addEventListener('change', () => { if (storing(store)) store.putYourName(yourName.value); });
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    tab.addEventListener('click', () => selectTab(tabs, tab.dataset.tab));
  }
  document.querySelector('[role="tablist"]').addEventListener('keydown', (event) => tabKeys(tabs, event));
  selectTab(tabs, firstTab);
}

main();
