// The page's storage when the class server keeps the student's work: the same operations as the lab file's
// own storage (store.js), answered from the server's record. The record is written by the server from the
// programs it runs, so what the page would write of the programs' results (files, shots) is not sent: only
// what the student does to their lists (a file or the shots removed) and their answers.

import { fromBase64 } from '../../core/base64.js';

const fileOf = (f) => ({ path: f.path, bytes: fromBase64(f.bytes), time: f.time, interrupted: f.interrupted });

export class RemoteStore {
  // connection: connect()'s { call }.
  constructor(connection) {
    this.connection = connection;
    this.broken = false;
    this.onfailure = null;
  }

  // A change asked of the record: kept() once it is on it, lost() if it was refused.
  change(op, args, lost = () => {}, kept = () => {}) {
    this.connection.call(op, ...args).then(kept, () => {
      this.broken = true;
      lost();
      if (this.onfailure) this.onfailure();
    });
  }

  close() {}

  async files() {
    return (await this.connection.call('files')).map(fileOf);
  }

  async file(path) {
    const f = await this.connection.call('file', path);
    return f ? fileOf(f) : null;
  }

  // The program's results files are on the record as the server's program wrote them.
  putFile(path, bytes, time, lost, kept) { if (kept) kept(); }

  moveFile(from, to, bytes, time, lost, kept) { if (kept) kept(); }

  removeFile(path, kept) { this.change('removeFile', [path], undefined, kept); }

  async shots() {
    return this.connection.call('shots');
  }

  // Shots come to the record from the program's output; a removal takes every shot on the list off it (the
  // page removes them all at once).
  changeShots(added, removed, lost, kept) {
    if (removed.length > 0) this.change('removeShots', [], lost, kept);
    else if (kept) kept();
  }

  async yourName() {
    return this.connection.call('yourName');
  }

  // The name is the roster's.
  putYourName(name, kept) { if (kept) kept(); }

  async answers() {
    return this.connection.call('answers');
  }

  putAnswer(id, text, lost, kept) { this.change('putAnswer', [id, text], lost, kept); }
}
