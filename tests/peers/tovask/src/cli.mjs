// Stand-in for the operation kernel's command line. Its presence makes this folder a kernel package;
// when run, it logs the call and answers from the scenario (see ../../lib/peer.mjs).
//
// Run on a task (the inbox runner's claim <id>.running.json as its one argument), it reads the task and ends
// its output with the outcome object, as the kernel does: by default {"status":"done"} for a readable task
// and {"status":"failed","error":"unreadable task"} (exit 2) otherwise. A rule may match the task with
// "when": {"task": {...}}: every member given must equal the task's own (a subset match, compared as JSON).
import fs from 'node:fs';
import { loadScenario, logCall, findRule, reply } from '../../lib/peer.mjs';

const args = process.argv.slice(2);
const entry = logCall('tovask', args);
const scenario = loadScenario('tovask');

function readTask(path) {
  if (args.length !== 1 || !path || !path.endsWith('.running.json')) return undefined;
  try { return JSON.parse(fs.readFileSync(path, 'utf8')); } catch { return null; }
}

function subset(want, have) {
  if (want === null || typeof want !== 'object' || Array.isArray(want)) return JSON.stringify(want) === JSON.stringify(have);
  if (have === null || typeof have !== 'object') return false;
  return Object.entries(want).every(([k, v]) => subset(v, have[k]));
}

const task = readTask(args[0]);
if (task === undefined) {
  await reply(findRule(scenario, entry) ?? { json: { ok: true, args } });
} else {
  const rule = (scenario.rules ?? []).find((r) => r.when?.task !== undefined && task && subset(r.when.task, task));
  const kind = task && typeof task.kind === 'string' ? task.kind : 'unknown';
  // Progress goes before the outcome, as the kernel's steps do.
  process.stdout.write(`tovask: ${kind} ${task?.origin?.id ?? ''}\n`);
  await reply(rule ?? (task && typeof task === 'object'
    ? { json: { status: 'done', kind } }
    : { json: { status: 'failed', error: 'unreadable task' }, exit: 2 }));
}
