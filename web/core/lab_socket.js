// The messages between a student's page served by the class server and the server, over the page's one
// WebSocket: JSON text frames, bytes in them as base64. The programs run on the server; the page sends only
// what the student types and asks, and shows what the server sends.
//
// Page to server:
//   START {program, fresh}   runs the program: fresh false (the tab first shown) joins the run the server
//                            has going for this student, if any, else starts one; fresh true ("Start again")
//                            ends that run and starts another.
//   LINE {program, bytes}    a line typed (base64), or null for the end of input; only after a READ.
//   STOP {program}           ends the run (the student stopped the program).
//   CALL {id, op, args}      asks the record (see RECORD_OPS); answered by REPLY with the same id.
// Server to page:
//   PROGRAM {program, message}  what the program's worker would post in the lab file (LAB_MESSAGE: read,
//                            output, file-open, file-write, file-close, exit, abort), with its bytes as base64;
//                            and ECHO {bytes}, a line typed earlier, written to the screen as the terminal
//                            echoed it, when a page joins a run (in order with the program's output).
//   REPLY {id, result} or {id, error}
//   CHANGED {what}           'shots', 'files' or 'answers' changed on the record (another page of the same
//                            student): the page reads them again.
//   ERROR {text}             a message refused (too large, too many, not understood); said to the student.

export const SOCKET_MESSAGE = {
  START: 'start',
  LINE: 'line',
  STOP: 'stop',
  CALL: 'call',
  PROGRAM: 'program',
  REPLY: 'reply',
  CHANGED: 'changed',
  ERROR: 'error',
};

// A line typed earlier, replayed to a page that joins a run (inside PROGRAM, beside LAB_MESSAGE's types).
export const ECHO = 'echo';

// What a page may ask of the record with CALL, each as the lab file's storage (page/store.js) answers it:
//   files()              the student's results files: [{path, bytes (base64), saved, interrupted}]
//   file(path)           one of them, or null
//   shots()              the student's shots, as the lab file keeps them
//   answers()            {id: text} of the answers as typed
//   yourName()           the student's name on the roster
//   putAnswer(id, text)  an answer as typed
//   removeFile(path)     takes a file off the student's list (the record keeps it)
//   removeShots(keys)    takes shots off the student's list (the record keeps them)
export const RECORD_OPS = ['files', 'file', 'shots', 'answers', 'yourName', 'putAnswer', 'removeFile', 'removeShots'];

// The programs a page may start.
export const PROGRAMS = ['beamshot', 'springbox'];

// The path of the page's WebSocket on the server.
export const SOCKET_PATH = '/lab/socket';
