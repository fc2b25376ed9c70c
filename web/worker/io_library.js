// Two of the C library's system interfaces, replaced for the browser (linked with --js-library).

mergeInto(LibraryManager.library, {
  // Reading standard input: when no line is waiting, the program sleeps (Asyncify) until the page sends one;
  // every other read is Emscripten's own. pre.js keeps the lines (labInputWaits, labAwaitInput).
  fd_read__deps: ['$SYSCALLS', '$Asyncify', '$labResume'],
  fd_read__sig: 'iiiii',
  fd_read: function (fd, iov, iovcnt, pnum) {
    var read = function () {
      try {
        var stream = SYSCALLS.getStreamFromFD(fd);
        HEAP32[pnum >> 2] = SYSCALLS.doReadv(stream, iov, iovcnt);
        return 0;
      } catch (e) {
        if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
        return e.errno;
      }
    };
    // While the stack is rewound after a sleep, the read was already done: handleSleep returns its result.
    var stream = FS.getStream(fd);
    var waits = stream && Module.labInputWaits && Module.labInputWaits(stream);
    if (Asyncify.state === Asyncify.State.Normal && !waits) return read();
    return Asyncify.handleSleep(function (wakeUp) {
      Module.labAwaitInput(function () { labResume(wakeUp, read()); });
    });
  },

  // Wakes a sleeping import with its result (Asyncify). main may return while being rewound from here: then
  // the program ends as its return from main would have ended it (exit runs the exit handlers, flushes the
  // streams and reports the status).
  $labResume__deps: ['$Asyncify'],
  $labResume: function (wakeUp, result) {
    Asyncify.asyncPromiseHandlers = {
      resolve: function (status) {
        try {
          exit(status);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      },
      reject: function (e) {
        if (!(e instanceof ExitStatus)) throw e;
      },
    };
    wakeUp(result);
  },

  // The wall clock. The browser's Date.now() ticks in whole milliseconds, and the programs seed their noise
  // from the clock's microseconds: two shots within one millisecond would draw the same aiming error. Here the
  // clock reads the page's high-resolution time and never gives the same microsecond twice. (labClockTime
  // is the clock itself, which the class server's springbox also reads: server/programs/clock_library.js.)
  $labClock: { last: 0 },
  clock_gettime__deps: ['$labClockTime'],
  clock_gettime__sig: 'iii',
  clock_gettime: function (clk_id, tp) {
    return labClockTime(clk_id, tp);
  },
  $labClockTime__deps: ['emscripten_get_now', 'emscripten_get_now_is_monotonic', '$setErrNo', '$labClock'],
  $labClockTime: function (clk_id, tp) {
    var micros;
    if (clk_id === {{{ cDefine('CLOCK_REALTIME') }}}) {
      var raw = Math.floor((performance.timeOrigin + performance.now()) * 1000);
      micros = Math.max(raw, labClock.last + 1);
      labClock.last = micros;
      if (Module.labClockRead) Module.labClockRead(Date.now() * 1000, micros);
    } else if ((clk_id === {{{ cDefine('CLOCK_MONOTONIC') }}} || clk_id === {{{ cDefine('CLOCK_MONOTONIC_RAW') }}}) && _emscripten_get_now_is_monotonic) {
      micros = Math.floor(_emscripten_get_now() * 1000);
    } else {
      setErrNo({{{ cDefine('EINVAL') }}});
      return -1;
    }
    {{{ makeSetValue('tp', C_STRUCTS.timespec.tv_sec, 'Math.floor(micros / 1000000)', 'i32') }}};
    {{{ makeSetValue('tp', C_STRUCTS.timespec.tv_nsec, '(micros % 1000000) * 1000', 'i32') }}};
    return 0;
  },
});
