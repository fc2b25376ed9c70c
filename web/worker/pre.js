// Joins a program compiled with Emscripten to the page. It runs inside the program's worker (worker.js), or
// on the class server in its program host (server/programs/host.js).
//
// Standard input, output and error are the terminal device /dev/tty of Emscripten's file system. Its read
// and write operations are replaced here:
// - write hands the bytes to the page unchanged (no line buffering, no conversion), so a live row made of
//   backspaces and text reaches the terminal exactly as the program wrote it;
// - read returns the line the page sent, the way a terminal in canonical mode does: one read returns at
//   most one line, and a read of 0 bytes is the end of input. When no line is waiting, the read sleeps
//   until the page sends one (io_library.js).
// Results files are ordinary files in the in-memory file system; every open and write of one is copied to
// the page, which keeps the files (for Download and the plot) even after the program has ended.
//
// Everything goes through this program's Module object, so that several programs can run in one JavaScript
// realm (the class server): Module.labPost(message, transfer) is given by whoever starts the program and
// takes each message to the page; Module.labLine(bytes) is set here and hands over a line from the page.

/* global Module, FS, TTY, LAB_MESSAGE */

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  labTerminalDevice(Module.labPost);
  labCopyResultsFiles(Module.labPost);
});

// The terminal device's reads and writes, with the page at the other end: the lines the page sends are read
// (Module.labInputWaits and labAwaitInput let io_library.js sleep until one comes, Module.labLine hands one
// over), and what is written goes to the page.
function labTerminalDevice(post) {
  var pending = new Uint8Array(0); // bytes of the current line not yet read by the program
  var endOfInput = false;          // Ctrl-D: the next read returns 0 bytes
  var resume = null;               // the sleeping read, woken by the next line

  Module.labInputWaits = function (stream) {
    return stream.tty !== undefined && pending.length === 0 && !endOfInput;
  };
  Module.labAwaitInput = function (done) {
    resume = done;
    post({ type: LAB_MESSAGE.READ });
  };
  Module.labLine = function (bytes) {
    if (bytes === null) endOfInput = true;
    else pending = bytes;
    var wake = resume;
    resume = null;
    if (wake) wake();
  };
  if (Module.labTest) {
    Module.labClockRead = function (raw, given) { post({ type: LAB_MESSAGE.CLOCK, raw: raw, given: given }); };
  }

  TTY.stream_ops.read = function (stream, buffer, offset, length) {
    if (length === 0) return 0;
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
    post({ type: LAB_MESSAGE.OUTPUT, fd: stream.fd, bytes: bytes, sent: performance.timeOrigin + performance.now() },
      [bytes.buffer]);
    return length;
  };
  TTY.stream_ops.flush = function () {};
  TTY.stream_ops.close = function () {};
}

// Files opened for writing (the results files), copied to the page as they are opened, written and closed;
// a name too long for a disk's file system is refused.
function labCopyResultsFiles(post) {
  var O_ACCMODE = 3; // the access mode bits of open's flags: O_RDONLY 0, O_WRONLY 1, O_RDWR 2
  var O_RDONLY = 0;
  var isWrittenResultsFile = function (stream) {
    return stream && stream.node && FS.isFile(stream.node.mode) && (stream.flags & O_ACCMODE) !== O_RDONLY;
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
    if (isWrittenResultsFile(stream)) {
      // Opened for writing: the page gets the whole file as it is now (empty after truncation).
      var now = FS.readFile(stream.path);
      post({ type: LAB_MESSAGE.FILE_OPEN, path: stream.path, bytes: now }, [now.buffer]);
    }
    return stream;
  };
  var write = FS.write;
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    var written = write.apply(this, arguments);
    if (isWrittenResultsFile(stream) && written > 0) {
      var at = typeof position === 'number' ? position : stream.position - written;
      var bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, written).slice();
      post({ type: LAB_MESSAGE.FILE_WRITE, path: stream.path, position: at, bytes: bytes }, [bytes.buffer]);
    }
    return written;
  };
  var close = FS.close;
  FS.close = function (stream) {
    var result = close.apply(this, arguments);
    if (isWrittenResultsFile(stream)) post({ type: LAB_MESSAGE.FILE_CLOSE, path: stream.path });
    return result;
  };
}

Module.onExit = function (status) {
  Module.labPost({ type: LAB_MESSAGE.EXIT, status: status });
};
Module.onAbort = function (what) {
  Module.labPost({ type: LAB_MESSAGE.ABORT, what: String(what) });
};
