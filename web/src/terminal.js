// One program in one terminal: an xterm.js terminal, the program's worker, and between them the line
// discipline of a terminal in canonical mode.
//
// The line discipline is written here rather than taken from a PTY package (xterm-pty was weighed): what the
// programs need is a small part of one (echo, Backspace, Enter, Ctrl-D, Ctrl-C, Ctrl-U), while Ctrl-C has to
// end the worker outright and the results files have to outlive it, which a package's own signal and
// Emscripten glue would stand in the way of; that package also brings its own copy of xterm.js.
//
// Canonical mode, as here:
// - typed characters are echoed and collected into a line; Backspace removes the last one, Ctrl-U the line;
// - Enter (or a line end in pasted text) hands the line with "\n" to the program; lines typed or pasted
//   ahead wait in order, exactly as lines of a file would;
// - Ctrl-D hands over the line without a line end; on an empty line that is the end of input;
// - Ctrl-C ends the program;
// - the program's output is written byte for byte, "\n" becoming "\r\n" for the terminal.

/* global LAB_MESSAGE */

import { Terminal } from '@xterm/xterm';

const encoder = new TextEncoder();
// The most rows a terminal shows, and the fewest columns and rows it is given on a small screen.
const MAX_ROWS = 32;
const MIN_COLS = 20;
const MIN_ROWS = 10;
// Announcements kept in a terminal's live region, and the longest one (a pasted line can be huge).
const KEPT_ANNOUNCEMENTS = 40;
const LONGEST_ANNOUNCEMENT = 400;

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
    this.term = new Terminal({
      // The columns follow the terminal's width (fit()); longer lines wrap, as in a narrow console window.
      cols: 80,
      rows: MAX_ROWS,
      scrollback: 5000,
      fontFamily: 'monospace',
      fontSize: 14,
      convertEol: false,
      cursorBlink: !matchMedia('(prefers-reduced-motion: reduce)').matches,
      // The rows as a list that a screen reader can walk through.
      screenReaderMode: true,
    });
    this.term.open(element);
    this.term.textarea.setAttribute('aria-label', `${program} terminal`);
    this.term.textarea.setAttribute('aria-describedby', 'keys-hint');
    // xterm.js's own live region would read out every character written, the live row twenty times a
    // second; the page's own (announce()) speaks whole lines and prompts instead.
    const theirs = element.querySelector('.xterm-accessibility .live-region');
    if (theirs) {
      theirs.setAttribute('aria-live', 'off');
      theirs.setAttribute('aria-hidden', 'true');
    }
    this.announcer = document.createElement('div');
    this.announcer.className = 'visually-hidden';
    this.announcer.setAttribute('role', 'log');
    this.announcer.setAttribute('aria-label', `${program} output`);
    element.after(this.announcer);
    this.spoken = '';   // the program's current output line, as a terminal would show it
    this.saidUpTo = 0;  // how much of it has been announced
    // A tap (or click) anywhere on the terminal focuses it, which brings up an on-screen keyboard.
    element.addEventListener('click', () => this.term.focus());
    this.fit();
    new ResizeObserver(() => this.fit()).observe(element);
    this.term.onData((data) => this.typed(data));
    // Tab and Shift+Tab are left to the browser, which moves the focus out of the terminal (the programs
    // never read a tab). Ctrl-C with text selected copies it rather than ending the program; Ctrl-V is left
    // to the browser, whose paste xterm.js then hands over as typed text.
    this.term.attachCustomKeyEventHandler((event) => {
      if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return false;
      if (event.type !== 'keydown' || !event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return true;
      const key = event.key.toLowerCase();
      return !((key === 'c' && this.term.hasSelection()) || key === 'v');
    });
    this.decoder = new TextDecoder();
    this.worker = null;
    this.running = false;
    // In test mode only: everything the program wrote (standard output and error, in order), when the
    // program wrote it and when it reached the page, both on the page's clock (ms); and the wall-clock
    // readings the program took (the browser's own in microseconds, and the one the program was given).
    this.transcript = [];
    this.clock = [];
  }

  // Columns to fill the terminal's width and rows to fit the window's height; the character cell is measured
  // from what xterm.js drew.
  fit() {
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
    if (!this.waiting) {
      this.term.resize(cols, rows);
      return;
    }
    // At a prompt, once everything written is on the screen: xterm.js's reflow can leave the cursor short of
    // the prompt's end (a trailing blank, a line that ended exactly at the right edge), where the echo would
    // overwrite the prompt. The line up to the cursor is written again in place after the resize, which
    // leaves the cursor right after it.
    this.term.write('', () => {
      const before = this.term.buffer.active;
      const cursorRow = before.baseY + before.cursorY;
      let start = cursorRow;
      while (start > 0 && before.getLine(start).isWrapped) start--;
      let offset = (cursorRow - start) * this.term.cols + before.cursorX;
      let text = '';
      for (let i = start; i <= cursorRow; i++) text += before.getLine(i).translateToString(false);
      // A cursor waiting to wrap at the right edge stands on the last character written.
      const under = before.getLine(cursorRow).getCell(before.cursorX);
      if (before.cursorX === this.term.cols - 1 && under && under.getChars() !== '') offset++;
      this.term.resize(cols, rows);
      // Only lines of single-width characters, whose text maps one to one onto their cells.
      if (offset === 0 || text.length < offset || /[^\x20-\x7e]/.test(text.slice(0, offset))) return;
      const after = this.term.buffer.active;
      let row = after.baseY + after.cursorY;
      while (row > 0 && after.getLine(row).isWrapped) row--;
      if (row < after.baseY) return;
      this.term.write(`\x1b[${row - after.baseY + 1};1H${text.slice(0, offset)}`);
    });
  }

  // Says a line in the terminal's live region (screen readers read it out once, politely).
  announce(text) {
    text = text.trim();
    // A rule of dashes, or nothing, is not worth saying.
    if (!/[\p{L}\p{N}]/u.test(text)) return;
    if (text.length > LONGEST_ANNOUNCEMENT) text = text.slice(0, LONGEST_ANNOUNCEMENT) + ' …';
    const said = document.createElement('p');
    said.textContent = text;
    this.announcer.append(said);
    while (this.announcer.childElementCount > KEPT_ANNOUNCEMENTS) this.announcer.firstElementChild.remove();
  }

  // Follows the program's output as a terminal shows it (a backspace takes back a character), announcing each
  // line when it is complete: springbox's live row, rewritten in place, is announced once, as it stands at the
  // end of the run.
  listen(text) {
    for (const ch of text) {
      if (ch === '\n') {
        this.announce(this.spoken.slice(this.saidUpTo));
        this.spoken = '';
        this.saidUpTo = 0;
      } else if (ch === '\b') {
        this.spoken = Array.from(this.spoken).slice(0, -1).join('');
        this.saidUpTo = Math.min(this.saidUpTo, this.spoken.length);
      } else if (ch !== '\r') {
        this.spoken += ch;
      }
    }
  }

  // Announces what the current line holds and has not been said yet: the prompt when the program waits.
  announcePartial() {
    this.announce(this.spoken.slice(this.saidUpTo));
    this.saidUpTo = this.spoken.length;
  }

  start() {
    this.stopWorker();
    // Backspace at the start of a wrapped row goes back to the end of the row above, so that echo and the
    // live row are erased right at any width.
    this.term.write('\x1b[?45h');
    this.spoken = '';
    this.saidUpTo = 0;
    this.line = '';
    this.queue = []; // Uint8Array lines, or null for the end of input
    this.waiting = false;
    this.decoder = new TextDecoder();
    this.transcript = [];
    this.clock = [];
    const code = this.code();
    this.worker = new Worker(code.workerUrl);
    this.worker.onmessage = (event) => this.fromProgram(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.finish(`${this.program} stopped: ${event.message}`);
    };
    this.worker.postMessage({ type: LAB_MESSAGE.START, wasm: code.wasm, args: code.args, test: this.test });
    this.running = true;
    this.startedAt = performance.now();
    if (this.hooks.started) this.hooks.started();
  }

  stopWorker() {
    if (this.worker) {
      this.worker.terminate();
      this.worker = null;
    }
    this.running = false;
  }

  finish(text) {
    if (!this.running) return;
    this.stopWorker();
    this.announcePartial();
    if (this.hooks.ended) this.hooks.ended(text);
  }

  fromProgram(message) {
    switch (message.type) {
      case LAB_MESSAGE.READ:
        if (this.queue.length === 0) this.announcePartial();
        this.waiting = true;
        this.deliver();
        break;
      case LAB_MESSAGE.OUTPUT:
        if (this.test) {
          this.transcript.push({ at: performance.now(), sent: message.sent - performance.timeOrigin, fd: message.fd, bytes: message.bytes });
        }
        this.term.write(withCrLf(message.bytes));
        {
          const text = this.decoder.decode(message.bytes, { stream: true });
          this.listen(text);
          if (this.hooks.output) this.hooks.output(text);
        }
        break;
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

  // Hands the next waiting line to the program, if it is waiting for one.
  deliver() {
    if (!this.waiting || this.queue.length === 0) return;
    this.waiting = false;
    this.worker.postMessage({ type: LAB_MESSAGE.LINE, bytes: this.queue.shift() });
  }

  send(bytes) {
    this.queue.push(bytes);
    this.deliver();
  }

  // Keys and pasted text from xterm.js.
  typed(data) {
    if (!this.running) return;
    // Escape sequences (arrow and function keys) have no meaning in this dialogue and are dropped.
    data = data.replace(/\x1b\[[0-9;?]*[ -/]*[@-~]|\x1bO.|\x1b/g, '');
    for (const ch of data) {
      switch (ch) {
        case '\r':
        case '\n':
          this.term.write('\r\n');
          // The line typed ends the terminal's line; what the program writes next begins a new one.
          this.announcePartial();
          this.spoken = '';
          this.saidUpTo = 0;
          this.send(encoder.encode(this.line + '\n'));
          this.line = '';
          break;
        case '\x7f':
        case '\b':
          if (this.line.length > 0) {
            const chars = Array.from(this.line);
            const last = chars.pop();
            this.line = chars.join('');
            this.term.write(erase(last));
          }
          break;
        case '\x15': // Ctrl-U
          for (const c of Array.from(this.line).reverse()) this.term.write(erase(c));
          this.line = '';
          break;
        case '\x04': // Ctrl-D
          this.send(this.line === '' ? null : encoder.encode(this.line));
          this.line = '';
          break;
        case '\x03': // Ctrl-C
          this.term.write('^C\r\n');
          this.line = '';
          this.finish(`${this.program} was ended with Ctrl-C.`);
          return;
        default:
          // A character the terminal would show in no column or in a column count of its own choosing (Tab,
          // combining marks, format characters) is not taken: Backspace could not erase it as shown.
          if (columns(ch) === 0) break;
          this.line += ch;
          this.term.write(isControl(ch) ? '^' + String.fromCharCode(ch.charCodeAt(0) ^ 0x40) : ch);
      }
    }
  }
}

// Control characters other than Tab, echoed as ^X.
function isControl(ch) {
  const code = ch.charCodeAt(0);
  return (code < 0x20 && ch !== '\t') || code === 0x7f;
}

// The columns the terminal gives a typed character: 2 for a control character (^X) and for the wide
// characters of xterm.js's default Unicode tables (East Asian wide and fullwidth forms), 1 for other
// printable characters, 0 for what is not taken (Tab, marks, format and other invisible characters).
const WIDE = [[0x1100, 0x115f], [0x2329, 0x232a], [0x2e80, 0x303e], [0x3041, 0x33ff], [0x3400, 0x4dbf],
  [0x4e00, 0x9fff], [0xa000, 0xa4cf], [0xac00, 0xd7a3], [0xf900, 0xfaff], [0xfe10, 0xfe19], [0xfe30, 0xfe6f],
  [0xff00, 0xff60], [0xffe0, 0xffe6], [0x20000, 0x2fffd], [0x30000, 0x3fffd]];
const INVISIBLE = /^[\t\p{M}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}]$/u;
function columns(ch) {
  if (isControl(ch)) return 2;
  if (INVISIBLE.test(ch)) return 0;
  const code = ch.codePointAt(0);
  return WIDE.some(([lo, hi]) => code >= lo && code <= hi) ? 2 : 1;
}

// What erases a typed character from the screen.
function erase(ch) {
  return columns(ch) === 2 ? '\b\b  \b\b' : '\b \b';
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
