// The messages between a program's worker and the page, named once for both sides. This file goes into the
// worker (before worker.js) and into the page's script.
//
// Page to worker: START {wasm, args, test} once (args: the program's arguments, a class kit's apparatus as
// text, or none), then LINE {bytes} (a Uint8Array, or null for the end of input) each time the worker has
// asked with READ.
// Worker to page: READ, OUTPUT {fd, bytes, sent}, FILE_OPEN {path, bytes}, FILE_WRITE {path, position,
// bytes}, FILE_CLOSE {path}, EXIT {status}, ABORT {what}, and in test mode CLOCK {raw, given}.
var LAB_MESSAGE = {
  START: 'start',
  LINE: 'line',
  READ: 'read',
  OUTPUT: 'output',
  FILE_OPEN: 'file-open',
  FILE_WRITE: 'file-write',
  FILE_CLOSE: 'file-close',
  EXIT: 'exit',
  ABORT: 'abort',
  CLOCK: 'clock',
};
