// What the web side's tests share: a real server on 127.0.0.1 (a free port) over a record in a temporary
// folder, plain HTTP requests with the session cookie, a WebSocket's outcome, and a QR code read back.
import { request as httpRequest } from 'node:http';
import { request as httpsRequest } from 'node:https';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import jsQR from 'jsqr';
import WebSocket from 'ws';

import { makeServer } from '../http/app.js';
import { hashPassword } from '../secrets.js';
import { openStore } from '../store.js';

/**
 * A server over a new record; logs holds what it printed. stop() ends it and removes the folder. page: the
 * files of the student's page by name (lab.html, lab.js, lab.css; none: no such folder); password: the
 * teacher's, set before the start.
 * @param {{page?: Record<string, string>, password?: string} & Record<string, any>} [options] and makeServer's options
 */
export async function startServer({ page, password, ...options } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'class-server-http-'));
  const store = openStore(join(dir, 'data'));
  if (password !== undefined) store.setSetting('teacher_password', await hashPassword(password));
  const studentPage = join(dir, 'class-page');
  if (page !== undefined) {
    mkdirSync(studentPage);
    for (const [name, text] of Object.entries(page)) writeFileSync(join(studentPage, name), text);
  }
  /** @type {string[]} */
  const logs = [];
  const server = await makeServer({ store, studentPage, log: (line) => logs.push(line), ...options });
  const base = await server.listen({ port: 0, host: '127.0.0.1' });
  return {
    server, base, store, logs, dir,
    async stop() {
      await server.close();
      store.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * A request: a form (an object) is posted url-encoded with this server's Origin unless origin says other
 * (null: none); cookie is the session's token. Resolves to the status, headers, body, and the session
 * token that a Set-Cookie gave (undefined for none, '' for a cleared one).
 * @param {string} base
 * @param {string} path
 * @param {{method?: string, cookie?: string, form?: Record<string, string>, origin?: string | null,
 *   headers?: Record<string, string>, localAddress?: string, cookieName?: string}} [options]
 * @returns {Promise<{status: number, headers: import('node:http').IncomingHttpHeaders, body: string, token: string | undefined}>}
 */
export function call(base, path, { method, cookie, form, origin, headers = {}, localAddress, cookieName = 'session' } = {}) {
  const body = form ? new URLSearchParams(form).toString() : undefined;
  const all = { ...headers };
  if (cookie !== undefined) all.cookie = `${cookieName}=${cookie}`;
  if (body !== undefined) all['content-type'] = 'application/x-www-form-urlencoded';
  const from = origin === undefined && body !== undefined ? base : origin;
  if (from) all.origin = from;
  const request = base.startsWith('https:') ? httpsRequest : httpRequest;
  return new Promise((resolve, reject) => {
    const req = request(`${base}${path}`, { method: method ?? (body === undefined ? 'GET' : 'POST'), headers: all, localAddress, rejectUnauthorized: false }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => {
        const set = (res.headers['set-cookie'] ?? []).find((c) => c.startsWith(`${cookieName}=`));
        resolve({ status: res.statusCode ?? 0, headers: res.headers, body: text, token: set?.slice(cookieName.length + 1).split(';')[0] });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

/**
 * A WebSocket to the server at path with a session's token and an Origin (null: none): resolves to
 * {status} when refused, or {socket, first} when open, first being the first message's text.
 * @param {string} base
 * @param {string} path
 * @param {{cookie?: string, origin?: string | null}} options
 * @returns {Promise<{status?: number, socket?: WebSocket, first?: string}>}
 */
export function openSocket(base, path, { cookie, origin = base }) {
  /** @type {Record<string, string>} */
  const headers = cookie === undefined ? {} : { cookie: `session=${cookie}` };
  const socket = new WebSocket(`${base.replace(/^http/, 'ws')}${path}`, { headers, ...(origin ? { origin } : {}) });
  return new Promise((resolve, reject) => {
    socket.on('unexpected-response', (req, res) => {
      resolve({ status: res.statusCode });
      req.destroy();
    });
    socket.once('message', (data) => resolve({ socket, first: String(data) }));
    socket.on('error', (error) => { if (!/Unexpected server response/.test(error.message)) reject(error); });
  });
}

/**
 * The text of a QR code drawn by the qrcode package's SVG (a path of horizontal strokes, "M x y", "h n",
 * "m dx dy"), drawn into pixels and read back by a QR reader.
 * @param {string} svg
 */
export function qrText(svg, scale = 4) {
  const size = Number(/viewBox="0 0 (\d+) \d+"/.exec(svg)?.[1]);
  const path = /stroke="#000000" d="([^"]+)"/.exec(svg)?.[1] ?? '';
  const width = size * scale;
  const pixels = new Uint8ClampedArray(width * width * 4).fill(255);
  let [x, y] = [0, 0];
  for (const [, op, a, b] of path.matchAll(/([Mmh])([\d.]+)(?: ([\d.]+))?/g)) {
    if (op === 'M') [x, y] = [Number(a), Number(b)];
    else if (op === 'm') [x, y] = [x + Number(a), y + Number(b)];
    else {
      for (let column = x; column < x + Number(a); column++) {
        for (let dy = 0; dy < scale; dy++) {
          for (let dx = 0; dx < scale; dx++) {
            const at = ((Math.floor(y) * scale + dy) * width + column * scale + dx) * 4;
            pixels.fill(0, at, at + 3);
          }
        }
      }
      x += Number(a);
    }
  }
  return jsQR(pixels, width, width)?.data ?? null;
}
