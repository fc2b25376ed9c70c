// Runs one program (beamshot or springbox) in its own thread, so that its blocking reads of standard input
// and springbox's real-time pacing loop never hold up the page.
//
// Blocking input: the program's read of standard input must wait until the user has typed a line. The two
// ways to do that with Emscripten are Asyncify, which rewrites the compiled code so that it can unwind to the
// event loop and resume, and a SharedArrayBuffer on which the worker sleeps with Atomics.wait until the
// page writes a line into it. This edition uses the second: the programs run unchanged at full speed (Asyncify
// makes every function that may be on the stack during a read bigger and slower, and here that is the whole
// iostream machinery), and a worker that sleeps is exactly a process blocked in read(). Its price is that the
// page must be cross-origin isolated (COOP/COEP headers: the project's server sends them; on a static host
// coi-serviceworker.min.js adds them).
//
// The channel, shared with the page (terminal.js): control is an Int32Array of 2, data a Uint8Array.
//   The worker posts {type: 'read'} and waits while control[0] is 0.
//   The page puts a line into data, its length into control[1] (or -1 for the end of input), then sets
//   control[0] to 1 and notifies. The worker takes the bytes and sets control[0] back to 0.
// Everything else goes from the worker to the page as messages (see pre.js): output, file-open,
// file-write, file-close, exit, abort.

/* global importScripts */

self.onmessage = function (event) {
  var start = event.data;
  self.labChannel = {
    control: new Int32Array(start.buffer, 0, 2),
    data: new Uint8Array(start.buffer, 8),
  };
  importScripts(start.program + '.js');
};
