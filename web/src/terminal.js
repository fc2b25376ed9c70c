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

/* global Terminal, LAB_MESSAGE */

const encoder = new TextEncoder();

export class ProgramTerminal {
  // program: 'beamshot' or 'springbox'; code: a function giving { workerUrl, wasm } (a Blob URL of the
  // worker's script and the program's WebAssembly); element: where the terminal goes; hooks: optional callbacks output(text),
  // fileOpen(path, bytes), fileWrite(path, position, bytes), fileClose(path), ended(text); test: keep the
  // transcript and the clock readings for the tests.
  constructor(program, code, element, hooks, test) {
    this.program = program;
    this.code = code;
    this.hooks = hooks;
    this.test = test;
    this.term = new Terminal({
      // springbox's help text has lines of up to 113 characters; beamshot's dialogue fits in 80.
      cols: program === 'springbox' ? 116 : 80,
      rows: 32,
      scrollback: 5000,
      fontFamily: 'monospace',
      fontSize: 14,
      convertEol: false,
      cursorBlink: true,
    });
    this.term.open(element);
    this.term.onData((data) => this.typed(data));
    // Ctrl-C with text selected copies it rather than ending the program; Ctrl-V is left to the browser,
    // whose paste xterm.js then hands over as typed text.
    this.term.attachCustomKeyEventHandler((event) => {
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

  start() {
    this.stopWorker();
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
    this.worker.postMessage({ type: LAB_MESSAGE.START, wasm: code.wasm, test: this.test });
    this.running = true;
    this.startedAt = performance.now();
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
    if (this.hooks.ended) this.hooks.ended(text);
  }

  fromProgram(message) {
    switch (message.type) {
      case LAB_MESSAGE.READ:
        this.waiting = true;
        this.deliver();
        break;
      case LAB_MESSAGE.OUTPUT:
        if (this.test) {
          this.transcript.push({ at: performance.now(), sent: message.sent - performance.timeOrigin, fd: message.fd, bytes: message.bytes });
        }
        this.term.write(withCrLf(message.bytes));
        if (this.hooks.output) this.hooks.output(this.decoder.decode(message.bytes, { stream: true }));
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
