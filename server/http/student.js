// The students' side: a student's link signs in, the student's page (/lab, built by the web edition and
// read from a file) and its WebSocket (/lab/socket), handed to whoever runs the programs.

import { readFile, stat } from 'node:fs/promises';

import { SOCKET_PATH } from '../../web/core/lab_socket.js';
import { refusal } from './access.js';
import { policyOfPage } from './security.js';
import { endSession, startSession } from './sessions.js';

/**
 * The student's routes.
 * @param {any} app
 * @param {any} context
 */
export function studentRoutes(app, { store, setSession, cookie, studentPage, onStudentSocket }) {
  // The student's page's text and policy, read again when the file changes (a new build).
  /** @type {{key: string, text: string, policy: string} | null} */
  let cached = null;
  const studentPageOf = async (/** @type {string} */ path) => {
    const info = await stat(path);
    const key = `${info.mtimeMs} ${info.size}`;
    if (cached?.key !== key) {
      const text = await readFile(path, 'utf8');
      cached = { key, text, policy: policyOfPage(text) };
    }
    return cached;
  };

  app.get('/s/:link', (/** @type {any} */ request, /** @type {any} */ reply) => {
    const student = store.studentByLink(request.params.link);
    if (!student) throw refusal('This link signs no student in: check it, or ask your teacher for yours.', 404);
    endSession(store, request.cookies[cookie]);
    setSession(reply, startSession(store, 'student', student.id), 'student');
    return reply.redirect('/lab', 303);
  });

  app.get('/lab', { config: { access: 'student' } }, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const lab = studentPage ? await studentPageOf(studentPage).catch(() => null) : null;
    if (!lab) return reply.code(503).type('text/plain; charset=utf-8').send('The student\'s page is not on this server yet: ask the teacher to build it.\n');
    return reply.type('text/html; charset=utf-8').header('content-security-policy', lab.policy).send(lab.text);
  });

  app.get(SOCKET_PATH, { websocket: true, config: { access: 'student' } }, (/** @type {any} */ socket, /** @type {any} */ request) => {
    const student = store.studentById(request.session.studentId);
    if (!student) return socket.close(1008, 'no such student');
    return onStudentSocket(socket, student, request.session);
  });
}
