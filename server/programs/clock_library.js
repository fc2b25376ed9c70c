// springbox's monotonic clock on the class server, where every read of it sleeps about a millisecond first
// (linked with --js-library after web/worker/io_library.js, into springbox_server only).
//
// springbox paces its live rows by reading the monotonic clock in a loop until the row is due. In a
// browser that loop has a worker to itself; on the server many programs share one Node.js process, so
// here each read of that clock unwinds the program's stack (Asyncify), lets the event loop run for about
// a millisecond and then returns the clock's real reading, taken after the sleep. The loop then takes a
// read per millisecond instead of a core, and a row is late by about a millisecond at most. The wall clock
// (the noise's seed) is read at once, as in the browser: its callers are not instrumented.
//
// The sleep is Module.labSleep(ms, wake) when the host gives one (server/programs/host.js: it keeps the
// timer, so that stopping the program clears it), else a plain setTimeout.

mergeInto(LibraryManager.library, {
  clock_gettime__deps: ['$Asyncify', '$labClockTime', '$labResume'],
  clock_gettime__sig: 'iii',
  clock_gettime: function (clk_id, tp) {
    if (clk_id !== {{{ cDefine('CLOCK_MONOTONIC') }}} && clk_id !== {{{ cDefine('CLOCK_MONOTONIC_RAW') }}}) {
      return labClockTime(clk_id, tp);
    }
    // While the stack is rewound after the sleep, the reading was already taken: handleSleep returns it.
    return Asyncify.handleSleep(function (wakeUp) {
      var sleep = Module.labSleep || function (ms, wake) { setTimeout(wake, ms); };
      sleep(1, function () { labResume(wakeUp, labClockTime(clk_id, tp)); });
    });
  },
});
