// "Your answers" kept: each answer in storage as it is typed (or in memory where there is none), and the
// other tabs with this file open told ('answers').

import { setUpAnswerFields } from '../answer_fields.js';
import { unsaved, storing } from '../unsaved.js';

// The fields of this file's level. Returns them (answer_fields.js) with reread(), which fills them from
// storage.
export function setUpAnswers(store, level, tell) {
  const answers = setUpAnswerFields(level, (id, text, kept) => {
    if (!storing(store)) {
      unsaved.add('answers');
      kept(false);
      return;
    }
    store.putAnswer(id, text, () => { unsaved.add('answers'); kept(false); }, () => { tell('answers'); kept(true); });
  });
  answers.reread = async () => { if (storing(store)) answers.fill(await store.answers()); };
  return answers;
}
