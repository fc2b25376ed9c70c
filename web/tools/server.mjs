// A small static file server for the web edition, with no dependencies: serves one folder on 127.0.0.1 (or
// on the address given) and sends each HTML page's Content-Security-Policy (the one in its meta tag) as a
// header too.
//
//   node server.mjs SITE_DIR [--port N] [--host ADDR] [--plain]
//
// --plain sends no headers of its own beyond the content type, as a plain static host would.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { parseArgs } from 'node:util';

const USAGE = 'usage: node server.mjs SITE_DIR [--port N] [--host ADDR] [--plain]';
let parsed;
try {
  parsed = parseArgs({
    options: { port: { type: 'string', default: '8000' }, host: { type: 'string', default: '127.0.0.1' }, plain: { type: 'boolean', default: false } },
    allowPositionals: true,
  });
} catch {
  parsed = { positionals: [] };
}
const port = Number(parsed.values?.port);
if (parsed.positionals.length !== 1 || !Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(USAGE);
  process.exit(2);
}
const root = resolve(parsed.positionals[0]);
const { host, plain } = parsed.values;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// The policy of the page's meta tag, sent as a header as well (a header also covers what a meta tag
// cannot, such as a policy violation before the tag is read).
const POLICY = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/;

const server = createServer(async (request, response) => {
  const headers = plain ? {} : { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, headers).end();
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400, headers).end();
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    response.writeHead(403, headers).end();
    return;
  }
  try {
    if (!(await stat(file)).isFile()) throw new Error('not a file');
    const body = await readFile(file);
    headers['Content-Type'] = TYPES[extname(file)] || 'text/plain; charset=utf-8';
    if (!plain && extname(file) === '.html') {
      const policy = POLICY.exec(body.toString('utf8'));
      if (policy) headers['Content-Security-Policy'] = policy[1];
    }
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } catch {
    headers['Content-Type'] = 'text/plain; charset=utf-8';
    response.writeHead(404, headers).end('Not found\n');
  }
});

server.listen(port, host, () => {
  const shown = host.includes(':') ? `[${host}]` : host;
  console.log(`Serving ${root} at http://${shown}:${server.address().port}/  (Ctrl-C to stop)`);
});
