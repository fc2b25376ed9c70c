// The page's one WebSocket to the class server, kept open: a lost connection is tried again after a pause
// that grows to ten seconds, and the page is told when it is back so that its programs join their runs
// again. Messages sent while it is down wait and go once it is back, in order.

import { SOCKET_MESSAGE, SOCKET_PATH } from '../../core/lab_socket.js';

const FIRST_PAUSE_MS = 500;
const LONGEST_PAUSE_MS = 10000;

// handlers: program(program, message), changed(what), refused(text), state('open' | 'lost' | 'closed'),
// reopened() (after a lost connection is back). Returns { send(message), call(op, ...args) }; call's promise
// gives the record's answer, or fails with its error.
export function connect(handlers) {
  const url = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}${SOCKET_PATH}`;
  const waiting = [];
  const calls = new Map();
  let nextCall = 1;
  let socket = null;
  let pause = FIRST_PAUSE_MS;
  let opened = false;

  function open() {
    socket = new WebSocket(url);
    socket.onopen = () => {
      pause = FIRST_PAUSE_MS;
      handlers.state('open');
      if (opened) handlers.reopened();
      opened = true;
      while (waiting.length > 0 && socket.readyState === WebSocket.OPEN) socket.send(waiting.shift());
    };
    socket.onmessage = (event) => {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      switch (message.type) {
        case SOCKET_MESSAGE.PROGRAM: handlers.program(message.program, message.message); break;
        case SOCKET_MESSAGE.CHANGED: handlers.changed(message.what); break;
        case SOCKET_MESSAGE.ERROR: handlers.refused(String(message.text)); break;
        case SOCKET_MESSAGE.REPLY: {
          const call = calls.get(message.id);
          calls.delete(message.id);
          if (!call) break;
          if ('error' in message) call.reject(new Error(message.error));
          else call.resolve(message.result);
          break;
        }
      }
    };
    socket.onclose = (event) => {
      // The server refuses a page without a session (signed out, or the link's session ended): no retry.
      if (event.code === 1008 || event.code === 4401) {
        handlers.state('closed');
        return;
      }
      handlers.state('lost');
      setTimeout(open, pause);
      pause = Math.min(LONGEST_PAUSE_MS, pause * 2);
    };
  }

  function send(message) {
    const text = JSON.stringify(message);
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
    else waiting.push(text);
  }

  open();
  return {
    send,
    call(op, ...args) {
      const id = nextCall++;
      return new Promise((resolve, reject) => {
        calls.set(id, { resolve, reject });
        send({ type: SOCKET_MESSAGE.CALL, id, op, args });
      });
    },
  };
}
