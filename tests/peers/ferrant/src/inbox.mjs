// The sync service's side of the inbox: it drops the phone's operations into <support>/inbox as the
// application's runner expects them (written whole under a hidden temporary name, then renamed), and waits
// for their answers.
//   inbox-send <id> <JSON object>        writes inbox/<id>.json; prints {"status":"ok","path":…}
//   inbox-result <id> [timeoutMs]        waits (default 10 s) for inbox/<id>.result.json and prints it as
//                                        {"status":"ok","result":…}; {"status":"timeout"} with exit 3 otherwise
import fs from 'node:fs';
import path from 'node:path';
import { runDir } from './daemon.mjs';

function inboxDir() { return path.join(path.dirname(runDir()), 'inbox'); }

export function inboxSend([id, body]) {
  const dir = inboxDir();
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const tmp = path.join(dir, `.${id}.tmp`);
  fs.writeFileSync(tmp, body ?? '{}', { mode: 0o600 });
  const file = path.join(dir, `${id}.json`);
  fs.renameSync(tmp, file);
  return { status: 'ok', path: file };
}

export async function inboxResult([id, timeoutMs]) {
  const file = path.join(inboxDir(), `${id}.result.json`);
  const until = Date.now() + (Number(timeoutMs) || 10000);
  while (Date.now() < until) {
    try {
      const result = JSON.parse(fs.readFileSync(file, 'utf8'));
      if (result && typeof result === 'object' && !Array.isArray(result)) return { json: { status: 'ok', result } };
    } catch { /* not there yet, or half written */ }
    await new Promise((r) => setTimeout(r, 20));
  }
  return { json: { status: 'timeout' }, exit: 3 };
}
