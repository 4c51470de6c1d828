// The sync service's side of the question road, as the stand-in daemon plays it from the scenario's
// "daemon.questions" options. Every step is appended to the call log as {"peer":"ferrant","step":…}.
//
//   write      [{afterMs, questions: [question…], morning: {id: seconds}}]: run/questions.json written whole at
//              that time (and run/question-morning.json when "morning" is given)
//   every      {firstMs, everyMs, count, templates: [question…]}: one more open question each time, made from the
//              templates in turn with a fresh id ("<template id>-<n>"); count (default unlimited) stops it
//   answers    how run/answers/*.json are taken, as the service would:
//     take       false: never taken (the answer stays where it is); default true
//     after      a path under the support directory: answers wait until that file exists
//     reportMs   from seeing a file to reporting it (default 100)
//     deliverMs  from the report to the final record with delivered_at (default 300; null: never delivered)
//     deliverAfter  a path under the support directory: the final record waits, after deliverMs, until that
//                file exists (so a test sees the handed-over stage however slow it runs)
//     state      a final state ("failed", "expired", …) written instead of a delivery
//     by         who answered, as the receipts say (default "mac")
//     remove     true (default): the answered question leaves run/questions.json with its final record
//     pollMs     how often the folder is looked at (default 100)
//   The service acts only on a file still present: it reports first, then removes the file. A file that is
//   not an answer object is logged and removed; an answer to a request no longer listed is logged and removed.
import fs from 'node:fs';
import path from 'node:path';

import { runDir, writeWhole } from './daemon.mjs';

function supportDir() { return path.dirname(runDir()); }

export function logStep(step, details = {}) {
  const file = process.env.MIRRAVEL_FERRANT_LOG;
  const entry = { peer: 'ferrant', step, ...details, at: new Date().toISOString() };
  if (file) fs.appendFileSync(file, JSON.stringify(entry) + '\n');
}

// Told of every list written, in this process (the board and the status that count the open questions).
const listeners = [];
export function onQuestionsWritten(fn) { listeners.push(fn); }
let openCount = 0;
export function openQuestionCount() { return openCount; }

export function writeQuestions(questions) {
  fs.mkdirSync(runDir(), { recursive: true });
  writeWhole(path.join(runDir(), 'questions.json'), JSON.stringify({ questions }));
  logStep('questions.write', { ids: questions.map((q) => q?.id ?? null) });
  openCount = questions.length;
  for (const fn of listeners) fn(questions);
}

export function runQuestions(options = {}) {
  let current = [];
  const mirrorFile = path.join(supportDir(), 'mirror', 'state.json');
  let mirror = { requestFinals: {}, requestReports: {} };
  try {
    const parsed = JSON.parse(fs.readFileSync(mirrorFile, 'utf8'));
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) mirror = { ...mirror, ...parsed };
  } catch { /* none yet */ }
  const saveMirror = () => {
    fs.mkdirSync(path.dirname(mirrorFile), { recursive: true });
    writeWhole(mirrorFile, JSON.stringify(mirror));
  };
  const publish = (list) => { current = list; writeQuestions(current); };

  for (const w of options.write ?? []) {
    setTimeout(() => {
      if (w.morning) {
        fs.mkdirSync(runDir(), { recursive: true });
        writeWhole(path.join(runDir(), 'question-morning.json'), JSON.stringify(w.morning), 0o600);
        logStep('morning.write', { ids: Object.keys(w.morning) });
      }
      if (w.questions) publish(w.questions);
    }, w.afterMs ?? 0);
  }

  const every = options.every;
  if (every && (every.templates ?? []).length > 0) {
    let n = 0;
    const add = () => {
      if (every.count !== undefined && n >= every.count) return;
      const template = every.templates[n % every.templates.length];
      n += 1;
      publish([...current, { ...template, id: `${template.id}-${n}`, at: Date.now() }]);
    };
    setTimeout(() => { add(); setInterval(add, every.everyMs ?? 60000); }, every.firstMs ?? 3000);
  }

  const answers = { take: true, reportMs: 100, deliverMs: 300, by: 'mac', remove: true, pollMs: 100, ...(options.answers ?? {}) };
  const seen = new Set();
  const busy = new Set();
  const dir = path.join(runDir(), 'answers');
  const once = (key, step, details) => { if (!seen.has(key)) { seen.add(key); logStep(step, details); } };

  const take = (name, answer) => {
    busy.add(name);
    const file = path.join(dir, name);
    setTimeout(() => {
      if (!fs.existsSync(file)) { logStep('answer.gone', { file: name, id: answer.id }); busy.delete(name); return; }
      const at = new Date().toISOString();
      mirror.requestReports[answer.id] = { answered: { answer_by: answers.by, answered_at: at } };
      mirror.requestFinals[answer.id] = { answer_by: answers.by, answered_at: at };
      saveMirror();
      logStep('receipt.report', { file: name, id: answer.id, answer: answer.answer, message: answer.message ?? null, answered_at: at });
      fs.rmSync(file, { force: true });
      logStep('answer.removed', { file: name, id: answer.id });
      busy.delete(name);
      if (answers.deliverMs === null && !answers.state) return;
      const deliver = (fn) => {
        if (!answers.deliverAfter) return fn();
        const gate = path.join(supportDir(), answers.deliverAfter);
        const wait = () => (fs.existsSync(gate) ? fn() : setTimeout(wait, answers.pollMs));
        wait();
      };
      setTimeout(() => deliver(() => {
        const final = mirror.requestFinals[answer.id] ?? {};
        if (answers.state) final.state = answers.state;
        else final.delivered_at = new Date().toISOString();
        mirror.requestFinals[answer.id] = final;
        saveMirror();
        logStep('receipt.final', { id: answer.id, ...final });
        if (answers.remove) publish(current.filter((q) => q?.id !== answer.id));
      }), answers.deliverMs ?? 0);
    }, answers.reportMs);
  };

  const look = () => {
    let names = [];
    try { names = fs.readdirSync(dir).filter((n) => n.endsWith('.json')).sort(); } catch { return; }
    for (const name of names) {
      if (busy.has(name)) continue;
      let answer;
      try { answer = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8')); } catch { answer = undefined; }
      if (!answer || typeof answer !== 'object' || typeof answer.id !== 'string' || typeof answer.answer !== 'string') {
        logStep('answer.unreadable', { file: name });
        fs.rmSync(path.join(dir, name), { force: true });
        continue;
      }
      once(`seen:${name}`, 'answer.seen', { file: name, id: answer.id, answer: answer.answer, message: answer.message ?? null });
      if (!answers.take) continue;
      if (answers.after && !fs.existsSync(path.join(supportDir(), answers.after))) {
        once(`wait:${name}`, 'answer.waiting', { file: name, id: answer.id });
        continue;
      }
      if (!current.some((q) => q?.id === answer.id)) {
        logStep('answer.unknown', { file: name, id: answer.id });
        fs.rmSync(path.join(dir, name), { force: true });
        continue;
      }
      take(name, answer);
    }
  };
  setInterval(look, answers.pollMs);
}
