// Stand-in for the operation kernel's command line. Its presence makes this folder a kernel package;
// when run, it logs the call and answers from the scenario (see ../../lib/peer.mjs).
//
// Run on a task (the inbox runner's claim <id>.running.json as its one argument), it works as the kernel does:
// it keeps a run folder <runs>/<run id>/ (runs = TK_RUNS_DIR, else runs/ in this package; run id = the task's
// origin.id, else the claim's id) with status.json (replaced whole, runnerPid = its own pid) and trace.jsonl
// (one line an event), prints progress lines, and ends its output with the outcome object: by default
// {"status":"done","kind":…} for a readable task and {"status":"failed","error":"unreadable task"} (exit 2)
// otherwise. A rule may match the task with "when": {"task": {...}}: every member given must equal the task's
// own (a subset match, compared as JSON). Besides the shared reply keys such a rule may hold:
//   "trace": [objects]        trace lines written in turn ("t" filled in when missing), "stepMs" apart
//   "partialTrace": "text"    written after them without a line feed
//   "status": {...}           members merged into every status.json written
//   "end": "done"             the final status's end (default "done"; null leaves it unfinished)
//   "noOutcome": true         no outcome object at the end of the output
//   "ignoreSigint": true      SIGINT is ignored ("ignoreSigterm" likewise); each one is logged as a call
//                             with verb "signal" and args ["SIGINT"]
//   "onSigint": {rule}        SIGINT is handled: that reply (for example {"json": {...}, "exit": 3}) ends it
//   "hang": true              after the trace it waits until a signal ends it (the world's end included)
// The call is logged once the signal handlers are in place, so a test that waits for it may signal at once.
import fs from 'node:fs';
import path from 'node:path';
import { loadScenario, logCall, findRule, reply, endWithTheWorld } from '../../lib/peer.mjs';

const args = process.argv.slice(2);
const scenario = loadScenario('tovask');

function readTask(p) {
  if (args.length !== 1 || !p || !p.endsWith('.running.json')) return undefined;
  try { return JSON.parse(fs.readFileSync(p, 'utf8')); } catch { return null; }
}

function subset(want, have) {
  if (want === null || typeof want !== 'object' || Array.isArray(want)) return JSON.stringify(want) === JSON.stringify(have);
  if (have === null || typeof have !== 'object') return false;
  return Object.entries(want).every(([k, v]) => subset(v, have[k]));
}

const task = readTask(args[0]);
if (task === undefined) {
  const entry = logCall('tovask', args);
  await reply(findRule(scenario, entry) ?? { json: { ok: true, args } });
} else {
  const rule = (scenario.rules ?? []).find((r) => r.when?.task !== undefined && task && subset(r.when.task, task)) ?? {};
  const kind = task && typeof task.kind === 'string' ? task.kind : 'unknown';
  const claimId = path.basename(args[0]).slice(0, -'.running.json'.length);
  const runId = typeof task?.origin?.id === 'string' && task.origin.id !== '' ? task.origin.id : claimId;
  const runsDir = process.env.TK_RUNS_DIR || path.join(process.cwd(), 'runs');
  const runDir = path.join(runsDir, runId);

  const status = { kind, runnerPid: process.pid, phase: 'opening', ...(rule.status ?? {}) };
  const writeStatus = (extra) => {
    Object.assign(status, extra, { heartbeat_at: new Date().toISOString() });
    fs.mkdirSync(runDir, { recursive: true });
    const tmp = path.join(runDir, `.status.${process.pid}.tmp`);
    fs.writeFileSync(tmp, JSON.stringify(status));
    fs.renameSync(tmp, path.join(runDir, 'status.json'));
  };
  const trace = (line) => {
    fs.mkdirSync(runDir, { recursive: true });
    fs.appendFileSync(path.join(runDir, 'trace.jsonl'), JSON.stringify({ t: new Date().toISOString(), ...line }) + '\n');
  };

  if (rule.ignoreSigint) process.on('SIGINT', () => logCall('tovask', ['signal', 'SIGINT']));
  if (rule.ignoreSigterm) process.on('SIGTERM', () => logCall('tovask', ['signal', 'SIGTERM']));
  if (rule.onSigint) {
    process.on('SIGINT', async () => {
      writeStatus({ end: 'aborted', phase_at: new Date().toISOString() });
      await reply(rule.onSigint);
    });
  }
  logCall('tovask', args);

  writeStatus({ phase_at: new Date().toISOString() });
  trace({ event: 'start', task: { kind, name: task?.name, app: task?.target?.kind } });
  // Progress goes before the outcome, as the kernel's steps do.
  process.stdout.write(`tovask: ${kind} ${task?.origin?.id ?? ''}\n`);
  for (const line of rule.trace ?? []) {
    if (rule.stepMs) await new Promise((r) => setTimeout(r, rule.stepMs));
    if (line.t !== undefined) fs.appendFileSync(path.join(runDir, 'trace.jsonl'), JSON.stringify(line) + '\n');
    else trace(line);
    process.stdout.write(`tovask: ${line.event ?? 'step'}\n`);
    writeStatus({});
  }
  if (rule.partialTrace !== undefined) fs.appendFileSync(path.join(runDir, 'trace.jsonl'), rule.partialTrace);
  if (rule.hang) {
    endWithTheWorld();
    setInterval(() => writeStatus({}), 1000);
    await new Promise(() => {});
  }
  const end = rule.end === undefined ? (task && typeof task === 'object' ? 'done' : 'error') : rule.end;
  if (end !== null) writeStatus({ end, phase_at: new Date().toISOString() });
  const outcome = rule.noOutcome ? {} : (task && typeof task === 'object'
    ? { json: { status: 'done', kind } }
    : { json: { status: 'failed', error: 'unreadable task' }, exit: 2 });
  const { trace: _t, partialTrace: _p, status: _s, end: _e, noOutcome: _n, ignoreSigint: _i, ignoreSigterm: _it,
    onSigint: _o, hang: _h, stepMs: _sm, when: _w, ...own } = rule;
  await reply({ ...outcome, ...own });
}
