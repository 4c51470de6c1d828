// Shared machinery of the outside programs' stand-ins: the scenario a test wrote, the call log a test
// reads, and the replies a rule asks for.
//
// Environment (a child of the application only sees MIRRAVEL_ and TOVASK_ variables):
//   MIRRAVEL_<PEER>_SCENARIO  path of a JSON scenario file (unset or no file: defaults only)
//   MIRRAVEL_<PEER>_LOG       path of the call log: one JSON object per call, appended
//
// Scenario: { "rules": [ { "when": {...}, ...reply } ], "logDelayMs": n } — the first rule whose "when" matches
// decides; logDelayMs slows the logging of each call (see logDelayMs).
//   when:  "verb" (first argument), "method" (second argument of vond-call), "args" (exact argument list),
//          "call" (this is the n-th logged call with the same verb and method, 1-based)
//   reply: "stdout" (raw text), "json" (a value, printed as JSON and a line feed), "lines" (values printed one
//          per line), "stderr" (raw text), "throw" ({ "type": "TypeError", "message": "…", "code": "…" }:
//          an uncaught error, so the runtime prints its own banner and stack), "sleepMs" (before replying),
//          "exit" (code, default 0), "signal" ("SIGKILL", sent to itself after the reply),
//          "holdPipesMs" (first starts a grandchild that keeps standard output and error open that long),
//          "padBytes" (the reply is {"status":"ok","pad":"xxx…"} of at least that many bytes, written in pieces)
import { spawn } from 'node:child_process';
import fs from 'node:fs';

export function loadScenario(peer) {
  const file = process.env[`MIRRAVEL_${peer.toUpperCase()}_SCENARIO`];
  if (!file) return { rules: [] };
  if (!fs.existsSync(file)) return { rules: [] };
  try {
    const parsed = JSON.parse(fs.readFileSync(file, 'utf8'));
    return { rules: [], ...parsed };
  } catch (e) {
    process.stderr.write(`Error: unreadable scenario ${file}: ${e.message}\n`);
    process.exit(70);
  }
}

function logPath(peer) {
  return process.env[`MIRRAVEL_${peer.toUpperCase()}_LOG`];
}

export function readLog(peer) {
  const file = logPath(peer);
  if (!file) return [];
  let text = '';
  try { text = fs.readFileSync(file, 'utf8'); } catch { return []; }
  return text.split('\n').filter((l) => l.trim() !== '').map((l) => { try { return JSON.parse(l); } catch { return null; } })
    .filter(Boolean);
}

// The descriptors this process holds, by number, with what they lead to ("pipe:[1234]", a path).
function openDescriptors() {
  const out = {};
  try {
    for (const fd of fs.readdirSync('/proc/self/fd')) {
      try { out[fd] = fs.readlinkSync(`/proc/self/fd/${fd}`); } catch { /* closed meanwhile */ }
    }
  } catch { /* no /proc */ }
  return out;
}

// What standard input holds now, never waiting for more: a file or the null device is read whole; of a pipe
// only what is already there (a caller may keep it open while it waits for the reply). None for anything else.
function readStdin() {
  let st;
  try { st = fs.fstatSync(0); } catch { return null; }
  try {
    if (st.isFile()) return fs.readFileSync(0, 'utf8');
    if (st.isCharacterDevice()) return st.rdev === fs.statSync('/dev/null').rdev ? '' : null;
    if (!st.isFIFO()) return null;
  } catch { return null; }
  let fd;
  try { fd = fs.openSync('/proc/self/fd/0', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK); } catch { return null; }
  const chunks = [];
  const buf = Buffer.alloc(65536);
  try {
    for (;;) {
      const n = fs.readSync(fd, buf, 0, buf.length, null);
      if (n === 0) break;
      chunks.push(Buffer.from(buf.subarray(0, n)));
    }
  } catch { /* EAGAIN: nothing more yet */ }
  fs.closeSync(fd);
  return Buffer.concat(chunks).toString('utf8');
}

// The scenario's "logDelayMs": time taken between counting the earlier calls and logging this one, as on a
// loaded machine, so that tests can make calls overlap there. Read quietly: loadScenario reports a bad file.
function logDelayMs(peer) {
  const file = process.env[`MIRRAVEL_${peer.toUpperCase()}_SCENARIO`];
  try { return Number(JSON.parse(fs.readFileSync(file, 'utf8')).logDelayMs) || 0; } catch { return 0; }
}

// Holds a lock folder beside the log while `fn` runs, so that overlapping calls count and append one at a time.
// A lock older than a few seconds was left by a stand-in that died holding it.
function withLogLock(file, fn) {
  const lock = `${file}.lock`;
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (let tries = 0; ; ++tries) {
    try { fs.mkdirSync(lock); break; } catch (e) {
      if (e.code !== 'EEXIST') return fn();
      try { if (Date.now() - fs.statSync(lock).mtimeMs > 5000) fs.rmdirSync(lock); } catch { /* just gone */ }
      if (tries > 2000) return fn();
      Atomics.wait(pause, 0, 0, 5);
    }
  }
  try { return fn(); } finally { try { fs.rmdirSync(lock); } catch { /* gone */ } }
}

// Appends this call to the log and returns it (with its place among calls of the same verb and method).
export function logCall(peer, args) {
  const verb = args[0] ?? null;
  const method = verb === 'vond-call' ? (args[1] ?? null) : null;
  const entry = {
    peer, verb, method, args, call: 1,
    cwd: process.cwd(), pid: process.pid, env: { ...process.env }, fds: openDescriptors(), stdin: readStdin(),
    at: new Date().toISOString(),
  };
  const file = logPath(peer);
  if (!file) return entry;
  const delayMs = logDelayMs(peer);
  return withLogLock(file, () => {
    entry.call = readLog(peer).filter((c) => c.verb === verb && c.method === method).length + 1;
    if (delayMs > 0) Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, delayMs);
    entry.at = new Date().toISOString();
    fs.appendFileSync(file, JSON.stringify(entry) + '\n');
    return entry;
  });
}

// Appends one event of a running call (a line it read, a step it took) to the call log.
export function logEvent(peer, event) {
  const file = logPath(peer);
  if (!file) return;
  withLogLock(file, () => fs.appendFileSync(file, JSON.stringify({ peer, pid: process.pid, ...event,
    at: new Date().toISOString() }) + '\n'));
}

export function findRule(scenario, entry) {
  for (const rule of scenario.rules ?? []) {
    const w = rule.when ?? {};
    if (w.verb !== undefined && w.verb !== entry.verb) continue;
    if (w.method !== undefined && w.method !== entry.method) continue;
    if (w.args !== undefined && JSON.stringify(w.args) !== JSON.stringify(entry.args)) continue;
    if (w.call !== undefined && w.call !== entry.call) continue;
    return rule;
  }
  return null;
}

function write(stream, text) {
  return new Promise((resolve) => { if (text === '') resolve(); else stream.write(text, resolve); });
}

// Carries out a reply and ends the process.
export async function reply(rule) {
  if (rule.holdPipesMs) {
    // Its own process group's member, as a script's helper would be; it ends with the world that started us.
    const owner = process.env.MIRRAVEL_PEER_OWNER_PID ?? '0';
    spawn(process.execPath, ['-e', `const o=Number(${JSON.stringify(owner)});setInterval(()=>{try{if(o>0)process.kill(o,0)}catch{process.exit(0)}},250);setTimeout(()=>process.exit(0),${Number(rule.holdPipesMs)})`],
      { stdio: ['ignore', 'inherit', 'inherit'] }).unref();
  }
  if (rule.padBytes) {
    await write(process.stdout, '{"status":"ok","pad":"');
    const piece = 'x'.repeat(1 << 20);
    for (let left = Number(rule.padBytes); left > 0; left -= piece.length) await write(process.stdout, piece);
    await write(process.stdout, '"}\n');
  }
  if (rule.sleepMs) {
    endWithTheWorld();   // a hang outlives no test program
    await new Promise((r) => setTimeout(r, rule.sleepMs));
  }
  if (rule.stdout !== undefined) await write(process.stdout, rule.stdout);
  if (rule.json !== undefined) await write(process.stdout, JSON.stringify(rule.json) + '\n');
  for (const line of rule.lines ?? []) await write(process.stdout, JSON.stringify(line) + '\n');
  if (rule.stderr !== undefined) await write(process.stderr, rule.stderr);
  if (rule.throw) {
    const Type = globalThis[rule.throw.type ?? 'Error'] ?? Error;
    const error = new Type(rule.throw.message ?? '');
    if (rule.throw.code) error.code = rule.throw.code;
    if (rule.throw.cause) error.cause = new Error(rule.throw.cause);
    throw error;
  }
  if (rule.signal) process.kill(process.pid, rule.signal);
  process.exit(rule.exit ?? 0);
}

// A stand-in that runs until stopped, or hangs on purpose, ends by itself with the test world that started it:
// once the program named by MIRRAVEL_PEER_OWNER_PID has gone (ended, crashed or killed), or the support folder
// it serves (when it names one) has been removed (it would otherwise make that folder again). Without an owner
// it runs on, as the real program does.
export function endWithTheWorld(supportDir) {
  const owner = Number(process.env.MIRRAVEL_PEER_OWNER_PID);
  if (!Number.isInteger(owner) || owner <= 0) return;
  const gone = () => {
    try { process.kill(owner, 0); } catch (e) { if (e.code === 'ESRCH') return true; }
    return supportDir !== undefined && !fs.existsSync(supportDir);
  };
  if (gone()) process.exit(0);
  setInterval(() => { if (gone()) process.exit(0); }, 250);
}
