// The students' side: a student's link signs in, the student's page (/lab, the class page of the web build,
// read from its folder, with the student's name and class put in) with its script and styles, and its
// WebSocket (/lab/socket), handed to whoever runs the programs.

import { readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';

import { SOCKET_PATH } from '../../web/core/lab_socket.js';
import { studentPage as pageForStudent } from '../lab/page.js';
import { refusal } from './access.js';
import { LAB_POLICY } from './security.js';
import { endSession, startSession } from './sessions.js';

// The class page's files besides lab.html, with their types.
const LAB_FILES = { 'lab.js': 'text/javascript; charset=utf-8', 'lab.css': 'text/css; charset=utf-8' };

/**
 * The student's routes.
 * @param {any} app
 * @param {any} context
 */
export function studentRoutes(app, { store, setSession, cookie, studentPage, onStudentSocket }) {
  // The class page's files (studentPage: their folder), read again when one changes (a new build).
  /** @type {Map<string, {key: string, bytes: Buffer}>} */
  const cached = new Map();
  const fileOf = async (/** @type {string} */ name) => {
    const path = join(studentPage, name);
    const info = await stat(path);
    const key = `${info.mtimeMs} ${info.size}`;
    if (cached.get(name)?.key !== key) cached.set(name, { key, bytes: await readFile(path) });
    return /** @type {{key: string, bytes: Buffer}} */ (cached.get(name)).bytes;
  };
  const notBuilt = (/** @type {any} */ reply) => reply.code(503).type('text/plain; charset=utf-8')
    .send('The student\'s page is not on this server yet: ask the teacher to build it.\n');

  app.get('/s/:link', (/** @type {any} */ request, /** @type {any} */ reply) => {
    const student = store.studentByLink(request.params.link);
    if (!student) throw refusal('This link signs no student in: check it, or ask your teacher for yours.', 404);
    endSession(store, request.cookies[cookie]);
    setSession(reply, startSession(store, 'student', student.id), 'student');
    return reply.redirect('/lab', 303);
  });

  app.get('/lab', { config: { access: 'student' } }, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const template = studentPage ? await fileOf('lab.html').catch(() => null) : null;
    if (!template) return notBuilt(reply);
    const student = store.studentById(request.session.studentId);
    const stored = student && store.classes().find((/** @type {any} */ c) => c.id === student.classId);
    if (!stored) throw refusal('This student is no longer on the server.', 404);
    return reply.type('text/html; charset=utf-8').header('content-security-policy', LAB_POLICY)
      .send(pageForStudent(template.toString('utf8'), student, stored));
  });

  for (const [name, type] of Object.entries(LAB_FILES)) {
    app.get(`/lab/${name}`, { config: { access: 'asset' } }, async (/** @type {any} */ request, /** @type {any} */ reply) => {
      const bytes = studentPage ? await fileOf(name).catch(() => null) : null;
      if (!bytes) return notBuilt(reply);
      return reply.type(type).header('cache-control', 'no-cache').send(bytes);
    });
  }

  app.get(SOCKET_PATH, { websocket: true, config: { access: 'student' } }, (/** @type {any} */ socket, /** @type {any} */ request) => {
    const student = store.studentById(request.session.studentId);
    if (!student) return socket.close(1008, 'no such student');
    return onStudentSocket(socket, student, request.session);
  });
}
