// Simulated students for the class server's benchmark and crash test: each signs in by their link, opens the
// lab's socket as the page does, and works as a class does: a beamshot shot every few seconds at a random
// aim and voltage, now and then a springbox run. Everything each was shown is kept, to compare with the record.

import WebSocket from 'ws';

import { SOCKET_MESSAGE, SOCKET_PATH } from '../../web/core/lab_socket.js';

const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');
const ROW = /\|\s+(\d+\.\d\d) \|/g;

// The session cookie the server sets for a student's link.
export async function signIn(base, link) {
  const response = await fetch(`${base}${link}`, { redirect: 'manual' });
  const cookie = response.headers.get('set-cookie');
  if (!cookie) throw new Error(`no session for ${link}: ${response.status}`);
  return cookie.split(';')[0];
}

// A student at work. base: http://127.0.0.1:PORT; rand(): a random number in [0, 1) (seeded by the caller);
// figures: where the round trips and row lateness go, with the count of ERROR messages the server sent
// (figures.refused) and of sockets closed before stop() (figures.dropped). Returns { start(), stop(), shown },
// shown being what the student's page was sent: per program, the output bytes in order.
export function student(base, link, { rand, shotEvery, runEvery, runSeconds, figures }) {
  const shown = { beamshot: [], springbox: [] };
  let socket = null;
  let stopped = false;
  const timers = new Set();
  const waiting = { beamshot: false, springbox: false };
  let shotSent = null;
  let runStart = null;
  let runLine = false;

  const later = (ms, work) => {
    const t = setTimeout(() => { timers.delete(t); if (!stopped) work(); }, ms);
    timers.add(t);
  };
  const send = (message) => { if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message)); };
  const line = (program, text) => {
    waiting[program] = false;
    send({ type: SOCKET_MESSAGE.LINE, program, bytes: b64(text) });
  };

  function shoot() {
    if (waiting.beamshot && shotSent === null) {
      const voltage = Math.round(10 + rand() * 4990);
      const x = (rand() * 40 - 20).toFixed(1);
      const y = (rand() * 40 - 20).toFixed(1);
      shotSent = performance.now();
      line('beamshot', `${voltage} ${x} ${y}\n`);
    }
    later(-Math.log(1 - rand()) * shotEvery, shoot);
  }

  function experiment() {
    if (waiting.springbox && runStart === null) {
      runLine = true;
      // Whole two-second cycles, up and back down, so that the box never reaches the ceiling.
      line('springbox', `repeat ${Math.max(1, Math.round(runSeconds / 2))} 0.5 1 1 -1 0.5 1 endrepeat begin\n`);
    }
    later(runEvery * (0.5 + rand()), experiment);
  }

  function fromServer(message) {
    if (message.type === SOCKET_MESSAGE.ERROR) figures.refused = (figures.refused ?? 0) + 1;
    if (message.type !== SOCKET_MESSAGE.PROGRAM) return;
    const { program, message: m } = message;
    if (m.type === 'read') {
      waiting[program] = true;
      if (program === 'springbox' && runLine) {
        runLine = false;
        line('springbox', 'bench\n');
      }
      return;
    }
    if (m.type !== 'output') return;
    const bytes = Buffer.from(m.bytes, 'base64');
    shown[program].push(bytes);
    const text = bytes.toString('latin1');
    const now = performance.now();
    if (program === 'beamshot' && shotSent !== null && /Electron detected|not detected/.test(text)) {
      figures.roundTrips.push(now - shotSent);
      shotSent = null;
    }
    if (program === 'springbox') {
      for (const [, time] of text.matchAll(ROW)) {
        const t = Number(time);
        if (t === 0) runStart = now;
        else if (runStart !== null) figures.rowLateness.push(now - (runStart + t * 1000));
      }
      if (/Experiment ended/.test(text)) runStart = null;
    }
  }

  return {
    shown,
    async start(cookie) {
      const url = `${base.replace(/^http/, 'ws')}${SOCKET_PATH}`;
      socket = new WebSocket(url, { headers: { cookie, origin: base } });
      socket.on('message', (data) => fromServer(JSON.parse(String(data))));
      socket.on('close', () => { if (!stopped) figures.dropped = (figures.dropped ?? 0) + 1; });
      await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
      send({ type: SOCKET_MESSAGE.START, program: 'beamshot', fresh: false });
      send({ type: SOCKET_MESSAGE.START, program: 'springbox', fresh: false });
      later(rand() * shotEvery, shoot);
      later(rand() * runEvery, experiment);
    },
    // Waits until the socket is closed (the server gone), or ms have passed.
    closed: (ms) => new Promise((resolve) => {
      if (!socket || socket.readyState === WebSocket.CLOSED) resolve();
      socket.once('close', resolve);
      setTimeout(resolve, ms);
    }),
    stop() {
      stopped = true;
      for (const t of timers) clearTimeout(t);
      socket?.close();
    },
  };
}

// A small seeded random source in [0, 1), so that a run can be repeated alike.
export function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The p-th percentile (0 to 100) of numbers.
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
