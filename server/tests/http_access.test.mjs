// Who reaches what on the class server: each route for the teacher, a student of the class, a student of
// another class, no session, an expired session and a signed-out one; a student's link and code, a link of
// another class in the same browser; the student's page with its own policy; the student's WebSocket.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import { MAX_SOCKET_MESSAGE } from '../http/app.js';
import { startSession } from '../http/sessions.js';
import { addClass } from '../classes.js';
import { call, openSocket, startServer } from './http_client.mjs';

const KEY = 'Physics 7b, spring term';
const PASSWORD = 'a long teacher password';
const PAGE = {
  'lab.html': '<!doctype html><title>Lab</title><link rel="stylesheet" href="/lab/lab.css"><p>Lab</p><!-- lab-class --><script src="/lab/lab.js"></script>',
  'lab.js': 'document.title = "ran";',
  'lab.css': 'p{color:red}',
};
const DAY = 24 * 60 * 60 * 1000;

/** @type {any} */
const s = {};
before(async () => {
  s.sockets = [];
  s.server = await startServer({
    page: PAGE,
    password: PASSWORD,
    onStudentSocket: (/** @type {any} */ ws, /** @type {any} */ student, /** @type {any} */ session) => {
      s.sockets.push({ student, session });
      ws.send(`hello ${student.name}`);
    },
  });
  s.base = s.server.base;
  s.a = await addClass(s.server.store, { name: '7a', key: KEY, roster: 'Anna\nBo\n', level: 3 });
  s.b = await addClass(s.server.store, { name: '7b', key: KEY, roster: 'Cy\n', level: 2 });
});
after(() => s.server?.stop());

// The sessions of the table: the teacher; Anna of class A by her link, Cy of class B by his code (typed as
// people type); a session expired a day ago; a teacher's session signed out.
async function sessions() {
  const { store } = s.server;
  const teacher = (await call(s.base, '/sign-in', { form: { password: PASSWORD } })).token;
  const own = (await call(s.base, `/s/${s.a.students[0].link}`)).token;
  const byCode = await call(s.base, '/code', { form: { code: ` ${s.b.students[0].code.toUpperCase().replace('-', ' ')} ` } });
  assert.deepEqual([byCode.status, byCode.headers.location], [303, '/lab']);
  const annaId = store.studentByLink(s.a.students[0].link).id;
  const expired = startSession(store, 'student', annaId, Date.now() - 31 * DAY);
  const signedOut = (await call(s.base, '/sign-in', { form: { password: PASSWORD } })).token;
  assert.equal((await call(s.base, '/teacher/sign-out', { cookie: signedOut, form: {} })).status, 303);
  return { teacher, own, other: byCode.token, none: undefined, expired, signedOut };
}

test('the access table: each route for each kind of visitor', async () => {
  const who = await sessions();
  const A = `/teacher/classes/${s.a.id}`;
  const teacherOnly = [200, 403, 403, 303, 303, 303];
  const teacherForm = [400, 403, 403, 401, 401, 401];
  //          [route, teacher, own student, other student, none, expired, signed out]
  const table = [
    ['GET /', 303, 200, 200, 200, 200, 200],
    ['GET /teacher', ...teacherOnly],
    ['GET /teacher/password', ...teacherOnly],
    [`GET ${A}`, ...teacherOnly],
    [`GET ${A}/slips`, ...teacherOnly],
    [`GET ${A}/live`, ...teacherOnly],
    [`GET ${A}/live.json`, ...teacherOnly],
    ['GET /teacher/classes/99', 404, 403, 403, 303, 303, 303],
    ['POST /teacher/classes', ...teacherForm],
    ['POST /teacher/password', ...teacherForm],
    ['GET /lab', 403, 200, 200, 303, 303, 303],
    ['GET /static/style.css', 200, 200, 200, 200, 200, 200],
    ['GET /static/live.js', 200, 200, 200, 200, 200, 200],
    ['GET /s/00000000000000000000000000', 404, 404, 404, 404, 404, 404],
  ];
  const visitors = Object.keys(who);
  // The expired session is deleted once seen: the table asks it first of each row, through a new one.
  const { store } = s.server;
  const annaId = store.studentByLink(s.a.students[0].link).id;
  for (const [route, ...expected] of table) {
    const [method, path] = String(route).split(' ');
    who.expired = startSession(store, 'student', annaId, Date.now() - 31 * DAY);
    const got = [];
    for (const visitor of visitors) {
      const response = await call(s.base, path, { method, cookie: who[visitor], form: method === 'POST' ? {} : undefined });
      got.push(response.status);
      if (response.status === 303 && visitor !== 'teacher' && route !== 'GET /') assert.equal(response.headers.location, '/', `${route} ${visitor}`);
    }
    assert.deepEqual(got, expected, `${route} for ${visitors.join(', ')}`);
  }
  // An expired session is deleted and its cookie cleared.
  const expired = startSession(store, 'student', annaId, Date.now() - 31 * DAY);
  const cleared = await call(s.base, '/lab', { cookie: expired });
  assert.deepEqual([cleared.status, cleared.token], [303, '']);
  assert.equal(store.session(createHash('sha256').update(expired).digest('hex')), null);
});

test('a student\'s link of another class in the same browser: that student\'s session instead', async () => {
  const anna = (await call(s.base, `/s/${s.a.students[0].link}`)).token;
  const cy = await call(s.base, `/s/${s.b.students[0].link}`, { cookie: anna });
  assert.deepEqual([cy.status, cy.headers.location], [303, '/lab']);
  assert.notEqual(cy.token, anna);
  assert.equal((await call(s.base, '/lab', { cookie: anna })).status, 303, 'the session before ended');
  const opened = await openSocket(s.base, '/lab/socket', { cookie: cy.token });
  assert.equal(opened.first, 'hello Cy');
  opened.socket?.close();
  const page = await call(s.base, '/', { cookie: cy.token });
  assert.match(page.body, /You are signed in as Cy/);
});

test('the student\'s page: the class page with the student\'s name and class put in, nothing of the apparatus; its script and styles from the server', async () => {
  const anna = (await call(s.base, `/s/${s.a.students[0].link}`)).token;
  const page = await call(s.base, '/lab', { cookie: anna });
  const block = /<script id="lab-class" type="application\/json">(.*?)<\/script>/.exec(page.body);
  assert.ok(block, page.body);
  const stored = s.server.store.students(s.a.id)[0];
  const data = JSON.parse(block[1]);
  assert.deepEqual(Object.keys(data).sort(), ['code', 'fingerprint', 'level', 'name', 'version']);
  assert.deepEqual([data.name, data.level], ['Anna', 3]);
  assert.match(data.fingerprint, /^[0-9a-f]{32}$/);
  assert.ok(!page.body.includes(stored.seed) && !page.body.includes(Buffer.from(stored.seed, 'base64').toString('hex')), 'the seed is in the page');
  assert.equal(page.body.replace(block[0], '<!-- lab-class -->'), PAGE['lab.html']);
  const policy = page.headers['content-security-policy'] ?? '';
  assert.match(policy, /^default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; /);
  for (const name of ['lab.js', 'lab.css']) assert.equal((await call(s.base, `/lab/${name}`)).body, PAGE[name]);
  // From another site's link the browser holds the cookie back: a page that goes on to /lab from here.
  const crossSite = await call(s.base, '/lab', { headers: { 'sec-fetch-site': 'cross-site' } });
  assert.equal(crossSite.status, 200);
  assert.match(crossSite.body, /<meta http-equiv="refresh" content="0; url=\/lab">/);
  assert.match(crossSite.body, /<a href="\/lab">Open the lab<\/a>/);
});

test('the WebSocket: a student\'s session and this server\'s origin (or none) needed; onStudentSocket gets that student', async () => {
  const who = await sessions();
  const refused = [
    ['no session', undefined, s.base, 401],
    ['expired', who.expired, s.base, 401],
    ['signed out', who.signedOut, s.base, 401],
    ['the teacher', who.teacher, s.base, 403],
    ['another site\'s page', who.own, 'http://elsewhere.example', 403],
    ['an origin of "null"', who.own, 'null', 403],
  ];
  const before = s.sockets.length;
  for (const [what, cookie, origin, status] of refused) {
    assert.equal((await openSocket(s.base, '/lab/socket', { cookie, origin })).status, status, what);
  }
  assert.equal(s.sockets.length, before, 'none handed on');

  for (const [cookie, origin, name] of [[who.own, s.base, 'Anna'], [who.other, null, 'Cy']]) {
    const opened = await openSocket(s.base, '/lab/socket', { cookie, origin });
    assert.equal(opened.first, `hello ${name}`);
    const { student, session } = s.sockets.at(-1);
    assert.deepEqual([student.name, session.kind, session.studentId], [name, 'student', student.id]);
    // A message over the limit ends the connection (1009: too big).
    const closed = new Promise((resolve) => opened.socket?.on('close', (code) => resolve(code)));
    opened.socket?.send('x'.repeat(MAX_SOCKET_MESSAGE + 1));
    assert.equal(await closed, 1009);
  }
});

test('the record keeps sessions\' hashes only', async () => {
  const token = (await call(s.base, `/s/${s.a.students[1].link}`)).token ?? '';
  const hash = createHash('sha256').update(token).digest('hex');
  const session = s.server.store.session(hash);
  assert.equal(session.kind, 'student');
  assert.equal(s.server.store.session(token), null);
  assert.equal(Date.parse(session.expiresAt) - Date.parse(session.createdAt), 30 * DAY);
});
