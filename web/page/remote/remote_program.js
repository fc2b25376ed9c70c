// A program that runs on the class server, as its terminal starts it: in place of the lab file's worker, an
// object with the worker's postMessage(), terminate() and onmessage, whose messages go over the page's
// connection. The first start in a page joins the run the server has going (so a reload or a second device
// carries on where the student was); "Start again" starts another.

/* global LAB_MESSAGE */

import { fromBase64, toBase64 } from '../../core/base64.js';
import { SOCKET_MESSAGE } from '../../core/lab_socket.js';

// The program's code for its terminal (terminal.js's code()), and deliver(message), for the messages that
// the connection brings for this program.
export function remoteProgram(name, connection) {
  let current = null;
  // Whether the next start begins a new run ("Start again") rather than joining the server's.
  let fresh = false;
  const code = () => ({
    makeWorker() {
      const worker = {
        onmessage: null,
        onerror: null,
        postMessage(message) {
          if (message.type === LAB_MESSAGE.START) {
            connection.send({ type: SOCKET_MESSAGE.START, program: name, fresh });
            fresh = true;
          } else if (message.type === LAB_MESSAGE.LINE) {
            connection.send({ type: SOCKET_MESSAGE.LINE, program: name, bytes: message.bytes === null ? null : toBase64(message.bytes) });
          }
        },
        // The student ended the program (Ctrl-C): the run ends on the server too.
        terminate() {
          if (current === worker) current = null;
          if (!worker.leaving) connection.send({ type: SOCKET_MESSAGE.STOP, program: name });
        },
        // The page is going: the run goes on on the server, for the next page to join.
        detach() {
          worker.leaving = true;
          if (current === worker) current = null;
        },
      };
      current = worker;
      return worker;
    },
  });
  return {
    code,
    release() {},
    deliver(message) {
      if (!current || !current.onmessage) return;
      const data = { ...message };
      if (typeof data.bytes === 'string') data.bytes = fromBase64(data.bytes);
      current.onmessage({ data });
    },
    // After a lost connection: the run on the screen let go of, and the terminal's next start joins the
    // server's run again. Returns whether there was one.
    rejoin() {
      if (!current) return false;
      current.detach();
      fresh = false;
      return true;
    },
  };
}
