// The class server's web side, the teacher signing in: the one-time link (once, within an hour, only the
// newest), the password set and signed in with, wrong passwords, the limits on attempts; the headers of
// every response and the session cookie's settings, over HTTP and over TLS.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { SIGN_IN_LIMIT } from '../http/app.js';
import { CONTENT_SECURITY_POLICY } from '../http/security.js';
import { oneTimeLinks } from '../http/sign_in.js';
import { addClass } from '../classes.js';
import { passwordMatches } from '../secrets.js';
import { call, startServer } from './http_client.mjs';

const PASSWORD = 'a long teacher password';
const LINK = /(https?:\/\/127\.0\.0\.1:\d+)\/t\/([0-9a-hjkmnp-tv-z]{26})$/;
const linkOf = (/** @type {string[]} */ logs) => LINK.exec(logs.find((line) => LINK.test(line)) ?? '');

test('the one-time link signs the teacher in once, to set the password; then the password signs in', async () => {
  const s = await startServer();
  try {
    const [, base, token] = linkOf(s.logs) ?? [];
    assert.equal(base, s.base);
    assert.match((await call(s.base, '/')).body, /The teacher has no password yet/);
    const first = await call(s.base, `/t/${token}`);
    assert.deepEqual([first.status, first.headers.location], [303, '/teacher/password']);
    assert.match(first.token ?? '', /^[A-Za-z0-9_-]{43}$/, '32 random bytes');
    assert.equal((await call(s.base, `/t/${token}`)).status, 403, 'a second use is refused');
    assert.equal((await call(s.base, `/t/${'0'.repeat(26)}`)).status, 403);

    // Too short and two that differ are refused; a good one is kept as a hash only.
    const cookie = first.token;
    const setting = (/** @type {string} */ password, /** @type {string} */ again) => call(s.base, '/teacher/password', { cookie, form: { password, again } });
    const short = await setting('eleven char', 'eleven char');
    assert.deepEqual([short.status, /at least 12 characters/.test(short.body)], [400, true]);
    assert.equal((await setting(PASSWORD, `${PASSWORD}!`)).status, 400);
    assert.equal(s.store.setting('teacher_password'), null);
    assert.equal((await setting(PASSWORD, PASSWORD)).status, 303);
    assert.ok(await passwordMatches(PASSWORD, s.store.setting('teacher_password')));
    // Changing it asks for the current one.
    const change = await call(s.base, '/teacher/password', { cookie, form: { current: 'not it at all', password: 'another long one', again: 'another long one' } });
    assert.deepEqual([change.status, /current password is not right/.test(change.body)], [400, true]);

    const wrong = await call(s.base, '/sign-in', { form: { password: `${PASSWORD}.` } });
    assert.deepEqual([wrong.status, wrong.token, /not the teacher&#39;s/.test(wrong.body)], [401, undefined, true]);
    const right = await call(s.base, '/sign-in', { form: { password: PASSWORD } });
    assert.deepEqual([right.status, right.headers.location], [303, '/teacher']);
    assert.equal((await call(s.base, '/teacher', { cookie: right.token })).status, 200);
    assert.equal((await call(s.base, '/', { cookie: right.token })).headers.location, '/teacher');
  } finally {
    await s.stop();
  }
});

test('each start without a password prints a link of its own; a start with one prints none', async () => {
  const servers = [await startServer(), await startServer(), await startServer({ password: PASSWORD })];
  try {
    const [first, second, none] = servers.map((s) => linkOf(s.logs));
    assert.ok(first && second);
    assert.notEqual(first[2], second[2]);
    assert.equal(none, null);
    assert.deepEqual(servers[2].logs, [`serving ${servers[2].base}/`]);
    // A link of another start signs nobody in.
    assert.equal((await call(servers[1].base, `/t/${first[2]}`)).status, 403);
  } finally {
    for (const s of servers) await s.stop();
  }
});

test('a one-time link lasts an hour, and only the newest one counts', () => {
  let now = 0;
  const links = oneTimeLinks(() => now);
  const old = links.issue();
  const token = links.issue();
  now = 59 * 60 * 1000;
  assert.equal(links.take(old), false);
  assert.equal(links.take(token), true);
  assert.equal(links.take(token), false);
  const late = links.issue();
  now += 60 * 60 * 1000;
  assert.equal(links.take(late), false);
});

test('sign-in attempts: 429 after 10 a minute from one address, and after 100 in all', async () => {
  const s = await startServer({ password: PASSWORD });
  try {
    for (let i = 0; i < SIGN_IN_LIMIT.perAddress; i++) {
      const [path, form] = i % 2 ? ['/sign-in', { password: 'wrong password!' }] : ['/code', { code: '0000-0000' }];
      assert.equal((await call(s.base, path, { form })).status, 401, `attempt ${i + 1}`);
    }
    const refused = await call(s.base, '/sign-in', { form: { password: PASSWORD } });
    assert.equal(refused.status, 429);
    assert.match(refused.body, /Too many sign-in attempts: wait \d+ seconds, then try again\./);
    assert.ok(Number(refused.headers['retry-after']) > 0);
    assert.equal(refused.token, undefined);
    assert.equal((await call(s.base, '/code', { form: { code: '0000-0000' } })).status, 429);
    assert.equal((await call(s.base, '/')).status, 200, 'other pages are not limited');
    // Other addresses of the loopback network, 10 each, up to 100 attempts in all (10 counted above).
    const statuses = [];
    for (let i = 0; i < SIGN_IN_LIMIT.overall - SIGN_IN_LIMIT.perAddress; i++) {
      const localAddress = `127.0.0.${2 + Math.floor(i / SIGN_IN_LIMIT.perAddress)}`;
      statuses.push((await call(s.base, '/code', { form: { code: '0000-0000' }, localAddress })).status);
    }
    assert.deepEqual(new Set(statuses), new Set([401]), 'under the overall limit');
    assert.equal((await call(s.base, '/code', { form: { code: '0000-0000' }, localAddress: '127.0.0.99' })).status, 429);
  } finally {
    await s.stop();
  }
});

// The headers that every response carries, whatever its status.
function assertSafeHeaders(/** @type {any} */ response, /** @type {string} */ what) {
  assert.equal(response.headers['content-security-policy'], CONTENT_SECURITY_POLICY, what);
  assert.equal(response.headers['x-content-type-options'], 'nosniff', what);
  assert.equal(response.headers['referrer-policy'], 'same-origin', what);
  assert.equal(response.headers['x-frame-options'], 'DENY', what);
}

test('headers: the policy and the others on every response; no storing but of static files; cookies HttpOnly, SameSite=Strict', async () => {
  const s = await startServer({ password: PASSWORD });
  try {
    assert.match(CONTENT_SECURITY_POLICY, /^default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; form-action 'self'; frame-ancestors 'none'/);
    const { students: [student] } = await addClass(s.store, { name: '7b', key: 'Physics 7b, spring term', roster: 'Anna\n', level: 3 });
    const teacher = await call(s.base, '/sign-in', { form: { password: PASSWORD } });
    const link = await call(s.base, `/s/${student.link}`);
    const responses = {
      'sign-in page': await call(s.base, '/'),
      'sign-in': teacher,
      'wrong code': await call(s.base, '/code', { form: { code: 'nothing' } }),
      'not signed in': await call(s.base, '/teacher'),
      'no such page': await call(s.base, '/nowhere'),
      'a foreign form': await call(s.base, '/teacher/sign-out', { cookie: teacher.token, form: {}, origin: 'http://elsewhere.example' }),
      'a form without origin': await call(s.base, '/teacher/sign-out', { cookie: teacher.token, form: {}, origin: null }),
      'classes': await call(s.base, '/teacher', { cookie: teacher.token }),
      'live rows': await call(s.base, '/teacher/classes/1/live.json', { cookie: teacher.token }),
      'student link': link,
      'no student page': await call(s.base, '/lab', { cookie: link.token }),
      'style sheet': await call(s.base, '/static/style.css'),
    };
    for (const [what, response] of Object.entries(responses)) {
      assertSafeHeaders(response, what);
      assert.equal(response.headers['cache-control'], what === 'style sheet' ? 'no-cache' : 'no-store', what);
    }
    assert.deepEqual(Object.values(responses).map((r) => r.status), [200, 303, 401, 303, 404, 403, 403, 200, 200, 303, 503, 200]);
    assert.match(responses['no student page'].headers['content-type'] ?? '', /^text\/plain/);
    assert.match(teacher.headers['set-cookie']?.[0] ?? '', /^session=[\w-]{43}; Max-Age=43200; Path=\/; HttpOnly; SameSite=Strict$/);
    assert.match(link.headers['set-cookie']?.[0] ?? '', /^session=[\w-]{43}; Max-Age=2592000; Path=\/; HttpOnly; SameSite=Strict$/);
    // The refused forms did not sign the teacher out; a form whose Referer is this server's is taken.
    const out = await call(s.base, '/teacher/sign-out', { cookie: teacher.token, form: {}, origin: null, headers: { referer: `${s.base}/teacher` } });
    assert.deepEqual([out.status, out.headers.location], [303, '/']);
    assert.match(out.headers['set-cookie']?.[0] ?? '', /^session=; Max-Age=0; Path=\/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; SameSite=Strict$/);
  } finally {
    await s.stop();
  }
});

test('over TLS: the __Host- cookie, Secure; HTTPS only from then on', async (t) => {
  const s0 = await startServer();
  const dir = s0.dir;
  const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
    '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem')], { encoding: 'utf8' });
  if (made.status !== 0) {
    await s0.stop();
    t.skip('openssl made no certificate');
    return;
  }
  const s = await startServer({ https: { key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) } });
  try {
    const [, base, token] = linkOf(s.logs) ?? [];
    assert.match(base, /^https:/);
    const first = await call(s.base, `/t/${token}`, { cookieName: '__Host-session' });
    assert.equal(first.status, 303);
    assert.match(first.headers['set-cookie']?.[0] ?? '', /^__Host-session=[\w-]{43}; Max-Age=43200; Path=\/; HttpOnly; Secure; SameSite=Strict$/);
    assert.equal(first.headers['strict-transport-security'], 'max-age=31536000');
    assertSafeHeaders(first, 'over TLS');
    assert.equal((await call(s.base, '/teacher', { cookie: first.token, cookieName: '__Host-session' })).status, 200);
    assert.equal((await call(s.base, '/teacher', { cookie: first.token })).status, 303, 'not under the plain name');
  } finally {
    await s.stop();
    await s0.stop();
  }
});
