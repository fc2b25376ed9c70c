// The teacher's classes on the class server: a class made with the form has the class kit's seeds and a link
// per roster name; its page and slips show every name escaped, each slip's QR code reads back as that
// student's link; a refused form keeps what was typed; the live view's rows.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { makeKit } from '../../web/core/kit/kit.js';
import { toBase64 } from '../../web/core/kit/variant.js';
import { liveView } from '../http/live.js';
import { call, qrText, startServer } from './http_client.mjs';

const KEY = 'Physics 7b, spring term';
const PASSWORD = 'a long teacher password';
const ROSTER = 'Anna Virtanen,20231234\n<b>x</b>&\nZoë "Z" O\'Neil\n';
const NAMES = ['Anna Virtanen', '<b>x</b>&', 'Zoë "Z" O\'Neil'];
const ESCAPED = ['Anna Virtanen', '&lt;b&gt;x&lt;/b&gt;&amp;', 'Zoë &quot;Z&quot; O&#39;Neil'];

/** @type {any} */
const s = {};
before(async () => {
  s.server = await startServer({ password: PASSWORD });
  s.base = s.server.base;
  s.teacher = (await call(s.base, '/sign-in', { form: { password: PASSWORD } })).token;
  const made = await call(s.base, '/teacher/classes', { cookie: s.teacher, form: { name: '7b <i>lab</i>', roster: ROSTER, key: KEY, level: '2' } });
  assert.equal(made.status, 303, made.body);
  s.path = made.headers.location;
  s.id = Number(/^\/teacher\/classes\/(\d+)$/.exec(s.path)?.[1]);
});
after(() => s.server?.stop());

test('a class from the form: the class kit\'s seeds, a link and a code per roster name', async () => {
  const { store } = s.server;
  const [stored] = store.classes();
  assert.deepEqual([stored.id, stored.name, stored.level], [s.id, '7b <i>lab</i>', 2]);
  const students = store.students(s.id);
  const kit = await makeKit(KEY, ROSTER, { level: 2, code: stored.kitCode });
  assert.deepEqual(students.map((x) => [x.name, x.seed]), kit.map((x) => [x.name, toBase64(x.seed)]));
  assert.deepEqual(students.map((x) => x.name), NAMES);
  assert.equal(new Set(students.map((x) => x.link)).size, 3);
});

test('the class page and the slips: each name escaped, each link shown, a QR code per student that reads as the link', async () => {
  const students = s.server.store.students(s.id);
  const page = (await call(s.base, s.path, { cookie: s.teacher })).body;
  const slips = (await call(s.base, `${s.path}/slips`, { cookie: s.teacher })).body;
  for (const body of [page, slips]) {
    assert.ok(body.includes('7b &lt;i&gt;lab&lt;/i&gt;'));
    assert.ok(!body.includes('<b>x') && !body.includes('<i>lab'));
    for (const [i, student] of students.entries()) {
      assert.ok(body.includes(`>${ESCAPED[i]}</`), ESCAPED[i]);
      assert.ok(body.includes(`${s.base}/s/${student.link}`));
      assert.ok(body.includes(student.code));
    }
  }
  const codes = [...slips.matchAll(/<svg class="qr" role="img" aria-label="([^"]*)"[^>]*>[\s\S]*?<\/svg>/g)];
  assert.equal(codes.length, students.length);
  for (const [i, [svg, label]] of codes.entries()) {
    assert.equal(label, `QR code of ${ESCAPED[i].replace(/'/g, '&#39;')}&#39;s link`);
    assert.equal(qrText(svg), `${s.base}/s/${students[i].link}`);
  }
  assert.match(slips, /<h2 id="slip-0">Anna Virtanen<\/h2>/);
});

test('a refused class: a sentence, what was typed kept (escaped), nothing added', async () => {
  const cases = [
    [{ name: 'x', roster: '<b>Bo</b>\n<b>Bo</b>\n', key: KEY, level: '3' }, /names &quot;&lt;b&gt;Bo&lt;\/b&gt;&quot; twice/],
    [{ name: 'x', roster: 'Bo\n', key: 'short', level: '3' }, /The class key must have at least 12 characters/],
    [{ name: 'x', roster: 'Bo\n', key: KEY, level: '4' }, /The level is one of 1, 2, 3\./],
    [{ name: ' ', roster: 'Bo\n', key: KEY, level: '3' }, /Give the class a name\./],
  ];
  for (const [form, message] of cases) {
    const refused = await call(s.base, '/teacher/classes', { cookie: s.teacher, form });
    assert.equal(refused.status, 400);
    assert.match(refused.body, message);
    assert.ok(refused.body.includes(`>${form.roster.replace(/</g, '&lt;').replace(/>/g, '&gt;')}</textarea>`));
    assert.ok(!refused.body.includes(form.key === KEY ? KEY : 'value="short"'), 'the key is not shown again');
  }
  assert.equal(s.server.store.classes().length, 1);
});

test('the live view: who has a valid session and when last seen; the page reads its rows from live.json', async () => {
  const [anna] = s.server.store.students(s.id);
  const before = Date.now();
  assert.equal((await call(s.base, `/s/${anna.link}`)).status, 303);
  const { students } = JSON.parse((await call(s.base, `${s.path}/live.json`, { cookie: s.teacher })).body);
  assert.deepEqual(students.map((/** @type {any} */ x) => [x.name, x.signedIn, x.shots, x.runs, x.answers, x.answered]),
    NAMES.map((name, i) => [name, i === 0, 0, 0, {}, '']));
  assert.ok(Date.parse(students[0].lastActive) >= before - 1000 && Date.parse(students[0].lastActive) <= Date.now());
  assert.deepEqual(students.slice(1).map((/** @type {any} */ x) => x.lastActive), [null, null]);
  // A month on, the session has expired: not signed in, last seen kept.
  const later = liveView(s.server.store, s.id, new Date(Date.now() + 31 * 24 * 60 * 60 * 1000));
  assert.deepEqual([later[0].signedIn, later[0].lastActive], [false, students[0].lastActive]);

  // The answers so far as typed, an uncertainty in the unit or as a percentage; HTML in one shown as text.
  const { record } = s.server.store;
  record.putAnswer(anna.id, 'charge_x_cm', '4.5');
  record.putAnswer(anna.id, 'charge_x_cm_uncertainty', '0.3');
  record.putAnswer(anna.id, 'total_mass_kg', '<b>1.2</b>');
  record.putAnswer(anna.id, 'total_mass_kg_uncertainty', '5%');
  record.putAnswer(anna.id, 'charge_y_cm', ' ');
  const answered = 'x of the charge: 4.5 cm ± 0.3 cm; Total mass (box and both masses): <b>1.2</b> kg ± 5%';
  const again = JSON.parse((await call(s.base, `${s.path}/live.json`, { cookie: s.teacher })).body);
  assert.equal(again.students[0].answered, answered);
  const page = (await call(s.base, `${s.path}/live`, { cookie: s.teacher })).body;
  assert.ok(page.includes('<td>x of the charge: 4.5 cm ± 0.3 cm; Total mass (box and both masses): &lt;b&gt;1.2&lt;/b&gt; kg ± 5%</td>'), page);
  assert.match(page, /<script src="\/static\/live.js" defer><\/script>/);
  assert.match(page, new RegExp(`data-source="/teacher/classes/${s.id}/live.json"`));
  assert.ok(page.includes(`<tr><th scope="row">${ESCAPED[1]}</th><td>no</td>`));
  assert.ok(!/<script>/.test(page), 'no inline script');
});
