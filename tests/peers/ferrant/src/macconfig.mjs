// Test verb `mac-config-writes <count> <maxPauseMs> <tag>`: the sync service rewriting run/mac-config.json
// again and again, as a busy second writer would. Each rewrite is a read-modify-write (writeMacConfig) that
// sets `ferrant_tag` to "<tag>-<n>" (n counts from 1), after a random pause of up to maxPauseMs; the tag
// comes from this process's own count, so the last one must be on disk at the end unless another writer
// overwrote it. Answers {"status":"ok","last":"<tag>-<count>"}.
import { writeMacConfig } from './daemon.mjs';

function pause(ms) {
  if (ms > 0) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

export function macConfigWrites([count, maxPauseMs, tag]) {
  const n = Math.max(0, Number.parseInt(count ?? '1', 10) || 0);
  const most = Math.max(0, Number(maxPauseMs) || 0);
  const name = tag ?? 'w';
  for (let i = 1; i <= n; ++i) {
    pause(Math.random() * most);
    writeMacConfig({ ferrant_tag: `${name}-${i}` });
  }
  return { status: 'ok', last: `${name}-${n}` };
}
