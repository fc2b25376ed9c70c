// Joins a program compiled with Emscripten to the page. It runs inside the program's worker (worker.js),
// which sets self.labChannel before loading the program.
//
// Standard input, output and error are the terminal device /dev/tty of Emscripten's file system. Its read
// and write operations are replaced here:
// - write hands the bytes to the page unchanged (no line buffering, no conversion), so a live row made of
//   backspaces and text reaches the terminal exactly as the program wrote it;
// - read blocks the worker until the page's terminal has a line for the program, the way a terminal in
//   canonical mode does: one read returns at most one line, and a read of 0 bytes is the end of input.
// Results files are ordinary files in the in-memory file system; every open and write of one is copied to
// the page, which keeps the files (for Download and the plot) even after the program has ended.

/* global Module, FS, TTY */

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var channel = self.labChannel;
  var post = function (message, transfer) { self.postMessage(message, transfer || []); };

  var pending = new Uint8Array(0); // bytes of the current line not yet read by the program
  var endOfInput = false;          // Ctrl-D: the next read returns 0 bytes

  TTY.stream_ops.read = function (stream, buffer, offset, length) {
    if (length === 0) return 0;
    if (pending.length === 0 && !endOfInput) {
      // Ask the page for input and sleep until it answers (see the header of worker.js for the channel).
      post({ type: 'read' });
      Atomics.wait(channel.control, 0, 0);
      var count = channel.control[1];
      if (count < 0) {
        endOfInput = true;
      } else {
        pending = channel.data.slice(0, count);
      }
      Atomics.store(channel.control, 0, 0);
    }
    if (pending.length === 0) {
      endOfInput = false;
      return 0;
    }
    var n = Math.min(length, pending.length);
    buffer.set(pending.subarray(0, n), offset);
    pending = pending.subarray(n);
    return n;
  };

  TTY.stream_ops.write = function (stream, buffer, offset, length) {
    var bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice();
    post({ type: 'output', fd: stream.fd, bytes: bytes, sent: performance.timeOrigin + performance.now() }, [bytes.buffer]);
    return length;
  };
  TTY.stream_ops.flush = function () {};
  TTY.stream_ops.close = function () {};

  var isResultsFile = function (stream) {
    return stream && stream.node && FS.isFile(stream.node.mode);
  };

  // A name longer than a file name may be (255 bytes per path component) is refused as a disk's file
  // system refuses it; the in-memory file system has no such limit of its own.
  var NAME_MAX = 255;
  var ENAMETOOLONG = 37;
  var open = FS.open;
  FS.open = function (path, flags, mode, fd_start, fd_end) {
    if (typeof path === 'string') {
      var parts = path.split('/');
      for (var i = 0; i < parts.length; i++) {
        if (new TextEncoder().encode(parts[i]).length > NAME_MAX) throw new FS.ErrnoError(ENAMETOOLONG);
      }
    }
    var stream = open.apply(this, arguments);
    if (isResultsFile(stream) && (stream.flags & 3) !== 0) {
      // Opened for writing: the page gets the whole file as it is now (empty after truncation).
      var now = FS.readFile(stream.path);
      post({ type: 'file-open', path: stream.path, bytes: now }, [now.buffer]);
    }
    return stream;
  };
  var write = FS.write;
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    var written = write.apply(this, arguments);
    if (isResultsFile(stream) && written > 0) {
      var at = typeof position === 'number' ? position : stream.position - written;
      var bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, written).slice();
      post({ type: 'file-write', path: stream.path, position: at, bytes: bytes }, [bytes.buffer]);
    }
    return written;
  };
  var close = FS.close;
  FS.close = function (stream) {
    var result = close.apply(this, arguments);
    if (isResultsFile(stream) && (stream.flags & 3) !== 0) post({ type: 'file-close', path: stream.path });
    return result;
  };
});

Module.onExit = function (status) {
  self.postMessage({ type: 'exit', status: status });
};
Module.onAbort = function (what) {
  self.postMessage({ type: 'abort', what: String(what) });
};
