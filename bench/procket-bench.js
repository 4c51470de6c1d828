#!/usr/bin/env node
// Times `procket scan` against `ps -e -o pid=,ppid=,args=` on this machine, in one run, with a few hundred of the
// user's processes of which some are matching tool processes.
//
//   node bench/procket-bench.js [path/to/procket] [--idle 300] [--tools 12] [--runs 60]
//
// Use a build without sanitizers (for example the "dev" preset) for figures worth quoting.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const argv = process.argv.slice(2);
const opt = { idle: 300, tools: 12, runs: 60 };
let procket = path.join(__dirname, '..', 'build', 'Mirravel Vond.app', 'Contents', 'Helpers', 'procket');
for (let i = 0; i < argv.length; i++) {
  const m = /^--(idle|tools|runs)$/.exec(argv[i]);
  if (m) opt[m[1]] = Number(argv[++i]);
  else procket = argv[i];
}
if (!fs.existsSync(procket)) {
  console.error(`procket not found at ${procket}; build it first or pass its path`);
  process.exit(2);
}

const node = process.execPath;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'procket-bench-'));
const script = path.join(dir, 'tool.js');
fs.writeFileSync(script, "setInterval(() => {}, 1000); require('fs').writeSync(2, 'ready\\n');\n");

const children = [];
function cleanUp() {
  for (const c of children) { try { c.kill('SIGKILL'); } catch (_) {} }
  fs.rmSync(dir, { recursive: true, force: true });
}
process.on('exit', cleanUp);
process.on('SIGINT', () => process.exit(130));

async function start() {
  for (let i = 0; i < opt.idle; i++)
    children.push(spawn('/bin/sleep', ['3600'], { stdio: 'ignore' }));
  const ready = [];
  for (let i = 0; i < opt.tools; i++) {
    const host = ['codex', 'claude-code', 'cursor'][i % 3];
    const c = spawn(node, [script, 'stdio', '--host', host], { stdio: ['pipe', 'pipe', 'pipe'] });
    children.push(c);
    c.stdin.write('queued');
    ready.push(new Promise((resolve) => c.stderr.once('data', resolve)));
  }
  // Near-misses: the same executable and script with a sixth argument, so the scan reads them in depth.
  for (let i = 0; i < Math.ceil(opt.tools / 3); i++)
    children.push(spawn(node, [script, 'stdio', '--host', 'codex', 'extra'], { stdio: 'ignore' }));
  await Promise.all(ready);
}

function timeOnce(cmd, args) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error(`${cmd} exited with ${r.status}: ${r.stderr}`);
  return { ms, out: r.stdout };
}

// The children's user and system time of a shell loop over the command, per run (ms); the shell's `times`.
function cpuPerRun(cmd, args) {
  const quoted = [cmd, ...args].map((a) => `'${a.replace(/'/g, `'\\''`)}'`).join(' ');
  const r = spawnSync('/bin/bash', ['-c', `for i in $(seq ${opt.runs}); do ${quoted} >/dev/null; done; times`],
                      { encoding: 'utf8' });
  const line = r.stdout.trim().split('\n').pop();
  const secs = [...line.matchAll(/(\d+)m([\d.]+)s/g)].map((m) => Number(m[1]) * 60 + Number(m[2]));
  return ((secs[0] + secs[1]) * 1000) / opt.runs;
}

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p95: at(0.95), min: s[0] };
}

(async () => {
  await start();
  const scanArgs = ['scan', node, script];
  const psArgs = ['-e', '-o', 'pid=,ppid=,args='];

  // Parity: the pids procket lists are the ones a ps-based filter on the same rule finds.
  const listed = JSON.parse(timeOnce(procket, scanArgs).out).map((e) => e.pid).sort((a, b) => a - b);
  const rule = new RegExp(`^\\s*(\\d+)\\s+\\d+\\s+${node.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')} ` +
                          `${script.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')} stdio --host (cursor|claude-code|codex)$`);
  const psOut = timeOnce('ps', psArgs).out.split('\n');
  const viaPs = psOut.map((l) => rule.exec(l)).filter(Boolean).map((m) => Number(m[1])).sort((a, b) => a - b);
  const total = psOut.filter((l) => l.trim()).length;

  const scan = [], ps = [], bare = [];
  for (let i = 0; i < opt.runs; i++) { // interleaved, so that load on the machine hits both alike
    scan.push(timeOnce(procket, scanArgs).ms);
    ps.push(timeOnce('ps', psArgs).ms);
    bare.push(timeOnce('/bin/true', []).ms);
  }
  const a = stats(scan), b = stats(ps), c = stats(bare);
  const cpu = { scan: cpuPerRun(procket, scanArgs), ps: cpuPerRun('ps', psArgs), bare: cpuPerRun('/bin/true', []) };
  const f = (x) => x.toFixed(2).padStart(8);
  console.log(`processes on the machine: ${total} (started here: ${children.length}, matching: ${opt.tools})`);
  console.log(`parity: procket listed ${listed.length}, ps filter found ${viaPs.length}, ` +
              `${JSON.stringify(listed) === JSON.stringify(viaPs) ? 'same pids' : 'DIFFERENT pids'}`);
  console.log(`runs: ${opt.runs} each; wall clock includes starting the process; CPU is user + system of the child`);
  console.log(`                         median      p95      min   CPU/run`);
  console.log(`procket scan           ${f(a.median)} ${f(a.p95)} ${f(a.min)}  ${f(cpu.scan)}`);
  console.log(`ps -e -o pid,ppid,args ${f(b.median)} ${f(b.p95)} ${f(b.min)}  ${f(cpu.ps)}`);
  console.log(`/bin/true (start only) ${f(c.median)} ${f(c.p95)} ${f(c.min)}  ${f(cpu.bare)}`);
  console.log(`ratio procket/ps, wall median:              ${(a.median / b.median).toFixed(3)}`);
  console.log(`ratio procket/ps, CPU per run:              ${(cpu.scan / cpu.ps).toFixed(3)}`);
  console.log(`ratio procket/ps, CPU beyond /bin/true:     ${((cpu.scan - cpu.bare) / (cpu.ps - cpu.bare)).toFixed(3)}`);
  process.exit(0);
})().catch((e) => { console.error(e.message); process.exit(1); });
