// The long-running sync service of the stand-in (`cli.mjs daemon`), driven by the scenario's "daemon"
// options (or those of the first matching rule that carries "daemon"):
//   heartbeatMs   rewrite run/status.json this often (default 1000; 0: never, not even at start)
//   status        members merged over {pid, relay:"off", paired:0, mirroring:false, covered:false};
//                 a member set to null is left out ("pid": null writes no pid)
//   mtimeAheadMs  stamp status.json this far in the future after each write
//   lock          true (default): run/daemon.lock names this process; false: none; a text: written as is
//   owner         {bundle, version}: write run/daemon-owner.json for this process, as an older build would have
//   exitAfterMs   end after this long, with exitCode (default 1) or exitSignal ("SIGTERM", "SIGKILL", …)
//   ignoreTerm    true: SIGTERM is ignored; otherwise it removes the lock and exits with termExitCode (0)
//   lockOnTerm    a text written to run/daemon.lock when SIGTERM arrives (the lock passed to another process)
//   macConfig     [{afterMs, set}]: rewrite run/mac-config.json as another writer would (see writeMacConfig)
//   questions     the question road: lists written, answers taken, receipts (see questions.mjs)
//   statusSteps, stepMs: a status that changes as time goes on (see live.mjs)
//   needsYouFromQuestions  true: the status's needs_you is the number of open questions of the question road
// In a test world it ends with that world (endWithTheWorld in ../../lib/peer.mjs).
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { endWithTheWorld } from '../../lib/peer.mjs';
import { steppedStatus } from './live.mjs';

import { logStep, openQuestionCount, runQuestions } from './questions.mjs';

export function runDir() {
  const support = process.env.MIRRAVEL_SUPPORT_DIR
    || path.join(process.env.HOME ?? '/', 'Library', 'Application Support', 'Mirravel');
  return path.join(support, 'run');
}

export function writeWhole(file, text, mode = 0o644) {
  const tmp = path.join(path.dirname(file), `.${path.basename(file)}.ferrant.${crypto.randomUUID()}.tmp`);
  fs.writeFileSync(tmp, text, { mode });
  fs.chmodSync(tmp, mode);
  fs.renameSync(tmp, file);
}

// Read-modify-write of the shared Mac settings, keeping members it does not set, under the lock file beside it
// (flock on run/.mac-config.lock, as the application takes it), so neither writer loses the other's change.
export function writeMacConfig(set) {
  fs.mkdirSync(runDir(), { recursive: true });
  // A writer of an older kind, that does not take the lock (tests of the application's own guard).
  if (process.env.MIRRAVEL_MACCONFIG_UNLOCKED === '1') return writeMacConfigUnlocked(set);
  // flock locks the open file our descriptor shares with it, so the lock stays ours once it exits, until we close
  // the file: a writer costs one short flock run rather than a second Node process under it.
  const fd = fs.openSync(path.join(runDir(), '.mac-config.lock'), fs.constants.O_RDWR | fs.constants.O_CREAT, 0o644);
  try {
    execFileSync('/usr/bin/flock', ['-w', '10', '3'], { stdio: ['ignore', 'ignore', 'inherit', fd] });
    return writeMacConfigUnlocked(set);
  } finally {
    fs.closeSync(fd);
  }
}

export function writeMacConfigUnlocked(set) {
  const file = path.join(runDir(), 'mac-config.json');
  let current = {};
  try {
    const parsed = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) current = parsed;
  } catch { /* absent or unreadable: start afresh */ }
  const revision = Number.isInteger(current.revision) && current.revision > 0 ? current.revision : 0;
  const next = { version: 1, ...current, ...set, revision: revision + 1, updated_at: new Date().toISOString(),
    updated_by: 'ferrant' };
  fs.mkdirSync(runDir(), { recursive: true });
  writeWhole(file, JSON.stringify(next, null, 2) + '\n', 0o600);
  return next.revision;
}

export async function runDaemon(options = {}) {
  const run = runDir();
  endWithTheWorld(path.dirname(run));
  fs.mkdirSync(run, { recursive: true });
  const lockFile = path.join(run, 'daemon.lock');
  const statusFile = path.join(run, 'status.json');
  const heartbeatMs = options.heartbeatMs ?? 1000;

  const lock = options.lock ?? true;
  if (lock === true) fs.writeFileSync(lockFile, `${process.pid}\n`);
  else if (typeof lock === 'string') fs.writeFileSync(lockFile, lock);
  if (options.owner) {
    writeWhole(path.join(run, 'daemon-owner.json'),
      JSON.stringify({ pid: process.pid, bundle: options.owner.bundle, version: options.owner.version }));
  }

  const releaseLock = () => {
    try { if (fs.readFileSync(lockFile, 'utf8').trim() === String(process.pid)) fs.unlinkSync(lockFile); } catch { /* gone */ }
  };

  const beat = () => {
    const status = { pid: process.pid, relay: 'off', paired: 0, mirroring: false, covered: false, ...(options.status ?? {}),
      ...steppedStatus(options) };
    if (options.needsYouFromQuestions) status.needs_you = openQuestionCount();
    for (const [k, v] of Object.entries(status)) if (v === null) delete status[k];
    writeWhole(statusFile, JSON.stringify(status));
    if (options.mtimeAheadMs) {
      const t = (Date.now() + options.mtimeAheadMs) / 1000;
      fs.utimesSync(statusFile, t, t);
    }
  };
  if (heartbeatMs > 0) {
    beat();
    setInterval(beat, heartbeatMs);
  } else {
    setInterval(() => {}, 1 << 30);
  }

  process.on('SIGTERM', () => {
    if (options.lockOnTerm !== undefined) fs.writeFileSync(lockFile, options.lockOnTerm);
    logStep('daemon.term', { ignored: Boolean(options.ignoreTerm) });
    if (options.ignoreTerm) return;
    releaseLock();
    process.exit(options.termExitCode ?? 0);
  });

  if (options.questions) runQuestions(options.questions);

  for (const change of options.macConfig ?? []) {
    setTimeout(() => writeMacConfig(change.set ?? {}), change.afterMs ?? 0);
  }

  if (options.exitAfterMs !== undefined) {
    setTimeout(() => {
      if (options.exitSignal) {
        if (options.exitSignal !== 'SIGKILL') releaseLock();
        process.removeAllListeners('SIGTERM');
        process.kill(process.pid, options.exitSignal);
        return;
      }
      releaseLock();
      process.exit(options.exitCode ?? 1);
    }, options.exitAfterMs);
  }
}
