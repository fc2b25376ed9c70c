// Runs one program (beamshot or springbox) in its own worker, so that its reads of standard input and
// springbox's real-time pacing loop never hold up the page. The page makes the worker from a Blob of
// messages.js, the program's Emscripten glue (with pre.js inside) and this file, and hands it the program's
// WebAssembly in the START message: the worker fetches nothing.
//
// Blocking input: a read of standard input with no line waiting unwinds the program's stack with
// Emscripten's Asyncify (io_library.js), asks the page with READ and returns to the event loop; the LINE
// that answers rewinds the stack and the read returns the line. Only the functions that can be on the stack
// during a read are instrumented for it (see CMakeLists.txt).

/* global LAB_MESSAGE, labProgram */

var program = null; // the program's Module object, once started

self.onmessage = function (event) {
  var message = event.data;
  if (message.type === LAB_MESSAGE.START) {
    program = {
      wasmBinary: message.wasm,
      labTest: message.test,
      arguments: message.args || [],
      labPost: function (out, transfer) { self.postMessage(out, transfer || []); },
    };
    labProgram(program);
  } else if (message.type === LAB_MESSAGE.LINE) {
    program.labLine(message.bytes);
  }
};
