// Test verb `mac-config-writes <count> <maxPauseMs> <tag>`: the sync service rewriting run/mac-config.json
// again and again, as a busy second writer would. Each rewrite is a read-modify-write that keeps what it
// read and sets `ferrant_tag` to "<tag>-<n>" (n counts from 1), with a random pause of up to maxPauseMs
// before each; the tag comes from this process's own count, so the last one must be on disk at the end
// unless another writer overwrote it. Answers {"status":"ok","last":"<tag>-<count>"}.
import fs from 'node:fs';
import path from 'node:path';
import { runDir, writeWhole } from './daemon.mjs';

function pause(ms) {
  if (ms > 0) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

export function macConfigWrites([count, maxPauseMs, tag]) {
  const file = path.join(runDir(), 'mac-config.json');
  const n = Math.max(0, Number.parseInt(count ?? '1', 10) || 0);
  const most = Math.max(0, Number(maxPauseMs) || 0);
  const name = tag ?? 'w';
  fs.mkdirSync(runDir(), { recursive: true });
  for (let i = 1; i <= n; ++i) {
    pause(Math.random() * most);
    let current = {};
    try {
      const parsed = JSON.parse(fs.readFileSync(file, 'utf8'));
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) current = parsed;
    } catch { /* absent or unreadable: start afresh */ }
    const revision = Number.isInteger(current.revision) && current.revision > 0 ? current.revision : 0;
    const next = { version: 1, ...current, ferrant_tag: `${name}-${i}`, revision: revision + 1,
      updated_at: new Date().toISOString(), updated_by: 'ferrant' };
    writeWhole(file, JSON.stringify(next, null, 2) + '\n', 0o600);
  }
  return { status: 'ok', last: `${name}-${n}` };
}
