// The sync service's side of the modes (`cli.mjs modes`): it takes run/mode-request.json, answers in
// run/mode-result.json, publishes the mode (and the person's cover request) in run/status.json, and writes
// run/return-message.json. Driven by the scenario's "modes" options:
//   mode       the mode record at start (default {mode: "build", since: <start>}); written with snake_case keys
//   userMode   {mode: "cover", at: ms} at start, or null
//   status     more status members
//   answers    one verdict per request, in turn (then "ok" for every later one):
//                {verdict: "ok"}                 the mode is switched: a new record (since, wake_at, until,
//                                                next, auto_return, by, by_host from the verdict or the request);
//                                                a mode, wake_at or start_in_minutes it cannot use: invalid_input
//                {verdict: "refused", code}      {"status":"error","error":{"code":code}}
//                {verdict: "late", delayMs}      "ok", but only after delayMs
//                {verdict: "foreign"}            a result for another request id (and nothing for ours)
//                {verdict: "never"}              no result at all
//                {verdict: "raw", text}          these bytes as the result file ("${id}" becomes the request's id)
//   echoLocalSubmit  true: when run/vond.json shows a new localSubmit, write run/return-message.json with its
//                "at" and "host" within echoMs (default 50), as the service does for a message sent here
//   pollMs     how often the files are looked at (default 20)
// Every step goes to the call log as {"peer":"ferrant","step":"modes.…"}.
// `cli.mjs modes return-message <at> <host>` writes run/return-message.json once and exits.
import fs from 'node:fs';
import path from 'node:path';

import { runDir, writeWhole } from './daemon.mjs';
import { logStep } from './questions.mjs';
import { endWithTheWorld, reply } from '../../lib/peer.mjs';

function isoSeconds(ms) { return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z'); }

function writeStatus(options, mode, userMode) {
  const status = { pid: process.pid, relay: 'off', paired: 1, mirroring: false, covered: false, ...(options.status ?? {}) };
  if (mode) status.mode = mode;
  if (userMode) status.userMode = userMode;
  fs.mkdirSync(runDir(), { recursive: true });
  writeWhole(path.join(runDir(), 'status.json'), JSON.stringify(status));
}

function readJson(file) {
  try {
    const st = fs.lstatSync(file);
    if (!st.isFile() || st.size > 1 << 20) return undefined;
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch { return undefined; }
}

function switched(request, verdict, revision) {
  const now = Date.now();
  const mode = { mode: request.mode, since: isoSeconds(now), revision: String(revision) };
  if (request.mode === 'sleep') {
    const start = Number.isInteger(request.start_in_minutes) ? request.start_in_minutes : 0;
    if (start > 0) {
      // A delayed Sleep: the mode stays as it was until then, with the Sleep as the next step.
      return { next: { mode: 'sleep', at: isoSeconds(now + start * 60000), wake_at: request.wake_at } };
    }
    if (typeof request.wake_at === 'string') mode.wake_at = request.wake_at;
    mode.next = { mode: 'build', at: request.wake_at ?? isoSeconds(now + 8 * 3600000) };
    mode.auto_return = { id: `ar-${revision}`, revision: String(revision), previous_mode: 'build' };
  }
  for (const key of ['until', 'by', 'by_host', 'next', 'auto_return']) if (verdict[key] !== undefined) mode[key] = verdict[key];
  return { mode };
}

function usableRequest(request) {
  if (!['build', 'wild', 'sleep'].includes(request.mode)) return false;
  if (request.wake_at !== undefined && (typeof request.wake_at !== 'string' || Number.isNaN(Date.parse(request.wake_at)))) return false;
  const start = request.start_in_minutes;
  if (start !== undefined && !(Number.isInteger(start) && start >= 0 && start <= 24 * 60)) return false;
  return true;
}

export async function runModes(options = {}, args = []) {
  if (args[0] === 'return-message') {
    fs.mkdirSync(runDir(), { recursive: true });
    writeWhole(path.join(runDir(), 'return-message.json'), JSON.stringify({ at: args[1], host: args[2] ?? 'terminal' }));
    await reply({ json: { status: 'ok' } });
    return;
  }
  const run = runDir();
  endWithTheWorld(path.dirname(run));
  fs.mkdirSync(run, { recursive: true });
  const requestFile = path.join(run, 'mode-request.json');
  const resultFile = path.join(run, 'mode-result.json');
  let mode = options.mode ?? { mode: 'build', since: isoSeconds(Date.now()) };
  const userMode = options.userMode ?? null;
  let revision = 1;
  let turn = 0;
  let lastSubmit = null;
  writeStatus(options, mode, userMode);
  logStep('modes.ready', { mode: mode.mode });

  const answer = (request) => {
    const verdict = (options.answers ?? [])[turn] ?? { verdict: 'ok' };
    turn += 1;
    const give = (result) => {
      writeWhole(resultFile, typeof result === 'string' ? result : JSON.stringify(result));
      logStep('modes.result', { id: request.id, verdict: verdict.verdict, mode: mode?.mode ?? null });
    };
    switch (verdict.verdict) {
      case 'refused':
        give({ id: request.id, status: 'error', error: { code: verdict.code ?? 'invalid_input' } });
        break;
      case 'foreign':
        give({ id: `${request.id}-someone-else`, status: 'ok', data: mode });
        break;
      case 'never':
        logStep('modes.result', { id: request.id, verdict: 'never' });
        break;
      case 'raw':
        give((verdict.text ?? '').split('${id}').join(request.id));
        break;
      default: {
        // A mode, wake-up time or delay the service cannot use is refused, never written into the status.
        if (!usableRequest(request)) {
          give({ id: request.id, status: 'error', error: { code: 'invalid_input' } });
          break;
        }
        const apply = () => {
          revision += 1;
          const change = switched(request, verdict, revision);
          if (change.mode) mode = change.mode;
          else mode = { ...mode, next: change.next };
          writeStatus(options, mode, userMode);
          give({ id: request.id, status: 'ok', data: mode });
        };
        if (verdict.verdict === 'late') setTimeout(apply, verdict.delayMs ?? 1000);
        else apply();
      }
    }
  };

  setInterval(() => {
    if (fs.existsSync(requestFile)) {
      const request = readJson(requestFile);
      // Taken: the service consumes the request whatever it holds.
      try { fs.unlinkSync(requestFile); } catch { /* gone meanwhile */ }
      if (request && typeof request === 'object' && typeof request.id === 'string') {
        logStep('modes.request', { request });
        answer(request);
      } else {
        logStep('modes.request', { unreadable: true });
      }
    }
    if (options.echoLocalSubmit) {
      const away = readJson(path.join(run, 'vond.json'));
      const submit = away?.localSubmit;
      if (submit && typeof submit.at === 'string' && submit.at !== lastSubmit) {
        lastSubmit = submit.at;
        setTimeout(() => {
          writeWhole(path.join(run, 'return-message.json'), JSON.stringify({ at: submit.at, host: submit.host }));
          logStep('modes.returnMessage', { at: submit.at, host: submit.host });
        }, options.echoMs ?? 50);
      }
    }
  }, options.pollMs ?? 20);
}
