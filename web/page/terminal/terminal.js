// One program in one terminal: an xterm.js terminal, the program's worker, and between them the line
// discipline of a terminal in canonical mode (line_discipline.js) and the announcements of what the program
// writes (announcements.js).
//
// The line discipline is written here rather than taken from a PTY package (xterm-pty was weighed): what the
// programs need is a small part of one (echo, Backspace, Enter, Ctrl-D, Ctrl-C, Ctrl-U), while Ctrl-C has to
// end the worker outright and the results files have to outlive it, which a package's own signal and
// Emscripten glue would stand in the way of; that package also brings its own copy of xterm.js.
//
// Lines typed or pasted ahead wait in order, exactly as lines of a file would; the program's output is
// written byte for byte, "\n" becoming "\r\n" for the terminal.

/* global LAB_MESSAGE */

import { Terminal } from '@xterm/xterm';
import { newLine, editLine, charColumns } from '../../core/terminal/line_discipline.js';
import { newListener, hear, lineEnded, takeBatch, takeShown, helpText } from '../../core/terminal/announcements.js';
import { keyForXterm, listenForInput } from '../../core/terminal/terminal_input.js';
import { ECHO } from '../../core/lab_socket.js';
import { addReaderParts } from './reader_parts.js';
import { resizeAtPrompt } from './resize_at_prompt.js';

const encoder = new TextEncoder();
// The most rows a terminal shows, and the fewest columns and rows it is given on a small screen.
const MAX_ROWS = 32;
const MIN_COLS = 20;
const MIN_ROWS = 10;
// Announcements kept in a terminal's live region, and lines kept in its list of lines.
const KEPT_ANNOUNCEMENTS = 20;
const KEPT_LINES = 2000;
// Complete lines of output are announced at the latest this long (ms) after the first of them, when the
// program computes for a while before it waits again (a slow shot, a springbox run).
const QUIET_ANNOUNCE_MS = 1000;

export class ProgramTerminal {
  // program: 'beamshot' or 'springbox'; code: a function giving { workerUrl, wasm } (a Blob URL of the
  // worker's script and the program's WebAssembly); element: where the terminal goes; hooks: optional
  // callbacks started(), output(text), fileOpen(path, bytes), fileWrite(path, position, bytes),
  // fileClose(path), ended(text); test: keep the transcript and the clock readings for the tests.
  constructor(program, code, element, hooks, test) {
    this.program = program;
    this.code = code;
    this.hooks = hooks;
    this.test = test;
    this.term = openTerminal(program, element);
    const { waitingFor, lines, announcer } = addReaderParts(program, element, this.term.textarea);
    this.waitingFor = waitingFor;
    this.lines = lines;
    this.announcer = announcer;
    this.waitingText = '';
    // The listeners that the terminal adds to its elements, removed by dispose().
    this.listening = new AbortController();
    const { signal } = this.listening;
    this.term.textarea.addEventListener('blur', () => { this.waitingFor.textContent = this.waitingText; }, { signal });
    // What the program said before it first waited, held while the focus was elsewhere (on a tab chosen
    // with the arrow keys): said when the focus comes to the terminal.
    this.held = '';
    this.term.textarea.addEventListener('focus', () => {
      if (this.held) this.announce(this.held);
      this.held = '';
    }, { signal });
    this.lineCount = 0;
    this.listener = newListener();
    this.quietTimer = null;
    // A tap (or click) anywhere on the terminal focuses it, which brings up an on-screen keyboard.
    element.addEventListener('click', () => this.term.focus(), { signal });
    this.resizingAtPrompt = false;
    this.fitAfterResize = false;
    this.heldWrites = [];
    this.fit();
    this.resized = new ResizeObserver(() => this.fit());
    this.resized.observe(element);
    listenForInput(this.term, (data) => this.typed(data));
    this.term.attachCustomKeyEventHandler((event) => keyForXterm(event, this.term));
    this.decoder = new TextDecoder();
    this.worker = null;
    this.running = false;
    // In test mode only: everything the program wrote (standard output and error, in order), when the
    // program wrote it and when it reached the page, both on the page's clock (ms); and the wall-clock
    // readings the program took (the browser's own in microseconds, and the one the program was given).
    this.transcript = [];
    this.clock = [];
    // In test mode only: the lines handed to the program, as text (null for the end of input).
    this.input = [];
  }

  // Columns to fill the terminal's width and rows to fit the window's height; the character cell is measured
  // from what xterm.js drew.
  fit() {
    // One resize at the prompt at a time: another started before its line is written again would read the
    // line as xterm.js's reflow left it, and write the prompt again short of its end. A fit asked for
    // meanwhile is made once that one is done and drawn.
    if (this.resizingAtPrompt) {
      this.fitAfterResize = true;
      return;
    }
    const screen = this.term.element && this.term.element.querySelector('.xterm-screen');
    if (!screen) return;
    const box = screen.getBoundingClientRect();
    const cellWidth = box.width / this.term.cols;
    const cellHeight = box.height / this.term.rows;
    if (!(cellWidth > 0) || !(cellHeight > 0)) return; // not laid out (a hidden tab)
    const style = getComputedStyle(this.term.element.parentElement);
    const inner = this.term.element.parentElement.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // Room for the scroll bar at the right.
    const cols = Math.max(MIN_COLS, Math.floor((inner - 14) / cellWidth));
    const rows = Math.max(MIN_ROWS, Math.min(MAX_ROWS, Math.floor((window.innerHeight * 0.7) / cellHeight)));
    if (cols === this.term.cols && rows === this.term.rows) return;
    if (this.waiting) {
      this.resizingAtPrompt = true;
      resizeAtPrompt(this.term, cols, rows, () => {
        this.resizingAtPrompt = false;
        for (const data of this.heldWrites.splice(0)) this.term.write(data);
        if (this.fitAfterResize) {
          this.fitAfterResize = false;
          requestAnimationFrame(() => this.fit());
        }
      });
    } else {
      this.term.resize(cols, rows);
    }
  }

  // What the program waits for, as the terminal's description (read with its name whenever the focus comes
  // to it). While the terminal has the focus, its live region says each prompt: a description changed under
  // the focus would be read out at once, ahead of the announcement, so it is emptied then (screen readers
  // say nothing for an empty one) and filled again when the focus leaves.
  describe(text) {
    this.waitingText = text;
    this.waitingFor.textContent = document.activeElement === this.term.textarea ? '' : text;
  }

  // Announces the output heard since the last announcement, with waiting the prompt too (last), as one
  // paragraph; with waiting the prompt also becomes the terminal's description.
  announceHeard(waiting) {
    clearTimeout(this.quietTimer);
    this.quietTimer = null;
    this.showLines(takeShown(this.listener, false));
    const { text, prompt } = takeBatch(this.listener, waiting);
    if (waiting) this.describe(prompt);
    if (waiting && this.focusWaiting) {
      // The focus arrives with the question as the description, which is said with the terminal's name;
      // only what came before the question is announced.
      this.focusWaiting = false;
      if (text !== prompt) this.announce(text);
      if (document.activeElement === this.focusFrom) this.term.focus();
      return;
    }
    if (waiting && !this.waitedOnce && document.activeElement !== this.term.textarea) {
      // A program started while the focus is elsewhere (springbox's help is half a minute of speech):
      // nothing is read over what the user is on.
      this.held = text;
      return;
    }
    this.announce(text);
  }

  // Puts the focus in the terminal. A program just started gets it when it first waits, so that the focus
  // arrives with the question as the description (a live region's announcement made while the page loads
  // is not read), unless the focus has moved elsewhere meanwhile.
  focus() {
    if (!this.running || this.waitedOnce) {
      this.term.focus();
      return;
    }
    this.focusWaiting = true;
    this.focusFrom = document.activeElement;
  }

  // Says a text in the terminal's live region (screen readers read it out once, politely). The oldest
  // announcement goes first, so that the new one is the region's last change.
  announce(text) {
    if (!text) return;
    while (this.announcer.childElementCount >= KEPT_ANNOUNCEMENTS) this.announcer.firstElementChild.remove();
    const said = document.createElement('p');
    said.textContent = text;
    this.announcer.append(said);
  }

  // Adds lines to the list of lines, as one paragraph; the oldest go once there are too many lines.
  showLines(lines) {
    if (lines.length === 0) return;
    const batch = document.createElement('p');
    batch.textContent = lines.join('\n');
    this.lines.append(batch);
    this.lineCount += lines.length;
    while (this.lineCount > KEPT_LINES && this.lines.childElementCount > 1) {
      this.lineCount -= this.lines.firstElementChild.textContent.split('\n').length;
      this.lines.firstElementChild.remove();
    }
  }

  // springbox's help, said again on request (and then not again when the focus comes to the terminal).
  announceHelp() {
    this.held = '';
    this.announce(helpText(this.listener));
  }

  // Follows the program's output for the announcements: complete lines are said when the program next
  // waits, or a while after the first of them if it keeps computing.
  listen(text) {
    hear(this.listener, text);
    if (this.listener.lines.length > 0 && this.quietTimer === null) {
      this.quietTimer = setTimeout(() => this.announceHeard(false), QUIET_ANNOUNCE_MS);
    }
  }

  start() {
    this.stopWorker();
    // Backspace at the start of a wrapped row goes back to the end of the row above, so that echo and the
    // live row are erased right at any width.
    this.term.write('\x1b[?45h');
    clearTimeout(this.quietTimer);
    this.quietTimer = null;
    this.listener = newListener();
    this.describe('');
    this.waitedOnce = false;
    this.focusWaiting = false;
    this.held = '';
    this.line = newLine();
    this.queue = []; // Uint8Array lines, or null for the end of input
    this.waiting = false;
    this.decoder = new TextDecoder();
    this.transcript = [];
    this.clock = [];
    this.input = [];
    this.startWorker();
    this.running = true;
    this.startedAt = performance.now();
    if (this.hooks.started) this.hooks.started();
  }

  // The program's worker, started with its WebAssembly and arguments; its messages go to fromProgram().
  startWorker() {
    const code = this.code();
    // A program of the class server's page comes with a worker of its own making (remote/remote_program.js).
    this.worker = code.makeWorker ? code.makeWorker() : new Worker(code.workerUrl);
    this.worker.onmessage = (event) => this.fromProgram(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.finish(`${this.program} stopped: ${event.message}`);
    };
    this.worker.postMessage({ type: LAB_MESSAGE.START, wasm: code.wasm, args: code.args, test: this.test });
  }

  stopWorker() {
    if (this.worker) {
      this.worker.terminate();
      this.worker = null;
    }
    this.running = false;
  }

  // Ends what the terminal started, at the page's end: the program's worker (without the program's ending
  // being reported), the announcement's timer, the resize observer and the listeners. The terminal stays on
  // the screen as it is.
  dispose() {
    // A run on the class server goes on without this page.
    if (this.worker && this.worker.detach) this.worker.detach();
    this.stopWorker();
    clearTimeout(this.quietTimer);
    this.quietTimer = null;
    this.resized.disconnect();
    this.listening.abort();
  }

  finish(text) {
    if (!this.running) return;
    this.stopWorker();
    this.announceHeard(true);
    this.showLines(takeShown(this.listener, true));
    this.describe(text);
    if (this.hooks.ended) this.hooks.ended(text);
  }

  fromProgram(message) {
    switch (message.type) {
      case LAB_MESSAGE.READ:
        if (this.queue.length === 0) this.announceHeard(true);
        this.waitedOnce = true;
        this.waiting = true;
        this.deliver();
        break;
      case LAB_MESSAGE.OUTPUT:
        if (this.test) {
          this.transcript.push({ at: performance.now(), sent: message.sent - performance.timeOrigin, fd: message.fd, bytes: message.bytes });
        }
        this.write(withCrLf(message.bytes));
        {
          const text = this.decoder.decode(message.bytes, { stream: true });
          this.listen(text);
          if (this.hooks.output) this.hooks.output(text);
        }
        break;
      case ECHO: {
        // A line typed earlier on this run, shown as its echo was when a page joins the run.
        const text = new TextDecoder().decode(message.bytes);
        this.write(withCrLf(message.bytes));
        if (text.endsWith('\n')) lineEnded(this.listener, text.slice(0, -1));
        break;
      }
      case LAB_MESSAGE.FILE_OPEN:
        if (this.hooks.fileOpen) this.hooks.fileOpen(message.path, message.bytes);
        break;
      case LAB_MESSAGE.FILE_WRITE:
        if (this.hooks.fileWrite) this.hooks.fileWrite(message.path, message.position, message.bytes);
        break;
      case LAB_MESSAGE.FILE_CLOSE:
        if (this.hooks.fileClose) this.hooks.fileClose(message.path);
        break;
      case LAB_MESSAGE.EXIT:
        this.finish(`${this.program} has ended (exit status ${message.status}).`);
        break;
      case LAB_MESSAGE.ABORT:
        this.finish(`${this.program} stopped: ${message.what}`);
        break;
      case LAB_MESSAGE.CLOCK:
        if (this.test) this.clock.push([message.raw, message.given]);
        break;
    }
  }

  // Writes the program's output or an echo. While the terminal is resized at a prompt, what comes is held until
  // the prompt's line is written again, which would otherwise overwrite it.
  write(data) {
    if (this.resizingAtPrompt) this.heldWrites.push(data);
    else this.term.write(data);
  }

  // Hands the next waiting line to the program, if it is waiting for one.
  deliver() {
    if (!this.waiting || this.queue.length === 0) return;
    this.waiting = false;
    this.worker.postMessage({ type: LAB_MESSAGE.LINE, bytes: this.queue.shift() });
  }

  send(bytes) {
    if (this.test) this.input.push(bytes === null ? null : new TextDecoder().decode(bytes));
    this.queue.push(bytes);
    this.deliver();
  }

  // Keys and text typed or pasted, through the line discipline.
  typed(data) {
    if (!this.running) return;
    // A new line's echo begins where the program's output stands, which sets its tab stops.
    if (this.line.chars.length === 0) {
      this.line.column = Array.from(this.listener.line).reduce((sum, ch) => sum + charColumns(ch), 0);
      this.line.end = this.line.column;
    }
    const { echo, sent, interrupted } = editLine(this.line, data, this.term.cols);
    if (echo) this.write(echo);
    for (const text of sent) {
      if (text !== null && text.endsWith('\n')) lineEnded(this.listener, text.slice(0, -1));
      this.send(text === null ? null : encoder.encode(text));
    }
    if (interrupted) this.finish(`${this.program} was ended with Ctrl-C.`);
  }
}

// The xterm.js terminal of a program, opened in element and named for it.
function openTerminal(program, element) {
  const term = new Terminal({
    // The columns follow the terminal's width (fit()); longer lines wrap, as in a narrow console window.
    cols: 80,
    rows: MAX_ROWS,
    scrollback: 5000,
    fontFamily: 'monospace',
    fontSize: 14,
    convertEol: false,
    cursorBlink: !matchMedia('(prefers-reduced-motion: reduce)').matches,
    // Not xterm.js's own rows list for screen readers: it rewrites every row whenever the screen scrolls,
    // and the flood of events makes a screen reader drop announcements. The page keeps its own list of the
    // output's lines (showLines()).
    screenReaderMode: false,
  });
  term.open(element);
  term.textarea.setAttribute('aria-label', `${program} terminal`);
  return term;
}

// The terminal's output conversion: "\n" becomes "\r\n".
function withCrLf(bytes) {
  let count = 0;
  for (const b of bytes) if (b === 10) count++;
  if (count === 0) return bytes;
  const out = new Uint8Array(bytes.length + count);
  let j = 0;
  for (const b of bytes) {
    if (b === 10) out[j++] = 13;
    out[j++] = b;
  }
  return out;
}
