// What the stand-in sync service adds for a run of the application by hand (scripts/run):
//   daemon option statusSteps  [{status members}, ...]: each heartbeat merges the step of the moment over
//                              "status", one step every stepMs (default 5000), round and round, so the
//                              application sees a status that changes while it runs
//   verb diagnostics           writes a diagnostics file under the support directory's diagnostics/ folder
//                              and answers {"file": path}
import fs from 'node:fs';
import path from 'node:path';
import { runDir } from './daemon.mjs';

const startedAt = Date.now();

export function steppedStatus(options) {
  const steps = options.statusSteps;
  if (!Array.isArray(steps) || steps.length === 0) return {};
  const stepMs = options.stepMs ?? 5000;
  const step = steps[Math.floor((Date.now() - startedAt) / stepMs) % steps.length];
  return step && typeof step === 'object' ? step : {};
}

export function writeDiagnostics() {
  const dir = path.join(path.dirname(runDir()), 'diagnostics');
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const file = path.join(dir, `vond-diagnostics-${new Date().toISOString().replace(/[:.]/g, '-')}.json`);
  let status = null;
  try { status = JSON.parse(fs.readFileSync(path.join(runDir(), 'status.json'), 'utf8')); } catch { /* none */ }
  fs.writeFileSync(file, JSON.stringify({ versions: { ferrant: 'stand-in' }, status }, null, 2) + '\n', { mode: 0o600 });
  return file;
}
