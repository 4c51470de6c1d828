#!/usr/bin/env node
// Median wall time of handrel commands against desktopd, split into process start and the command's own work.
//   cmake --preset dev && cmake --build build --target handrel desktopd
//   node bench/handrel.js [build-dir] [--runs N]
// Process start is measured with `handrel focus-release 901 90` for the application that is already in front:
// it reads which one is in front (one short request) and answers ok, exit 0, through the same path as the
// commands measured; a command's own work is its median less that one.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const args = process.argv.slice(2);
let build = path.join(__dirname, '..', 'build');
let runs = 40;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else build = args[i];
}
const handrel = path.join(build, 'Mirravel Vond.app', 'Contents', 'Helpers', 'handrel');
const desktopd = path.join(build, 'desktopd');
for (const p of [handrel, desktopd]) {
  if (!fs.existsSync(p)) {
    console.error(`bench/handrel: ${p} is missing; build the dev preset first`);
    process.exit(2);
  }
}

// A world whose editor holds a tree of 2,000 elements: 20 groups of 99 buttons under one window (2,001 with the window and groups).
function world() {
  const groups = [];
  for (let g = 0; g < 20; g++) {
    const buttons = [];
    for (let k = 0; k < 99; k++) {
      buttons.push({ role: 'AXButton', title: `Button ${g}.${k}`, frame: { x: k * 10, y: g * 30, width: 9, height: 20 }, actions: ['AXPress'] });
    }
    groups.push({ role: 'AXGroup', title: `Group ${g}`, frame: { x: 0, y: g * 30, width: 1000, height: 30 }, children: buttons });
  }
  return {
    apps: [{ pid: 901, bundleId: 'com.example.bench', name: 'Bench', focusedWindow: 'w',
             windows: [{ id: 'w', role: 'AXWindow', title: 'Bench', window: 90, frame: { x: 0, y: 0, width: 1000, height: 700 }, children: groups }] }],
    windows: [{ number: 90, pid: 901, layer: 0, title: 'Bench', bounds: { x: 0, y: 0, width: 1000, height: 700 } }],
    front: 901,
    screens: [{ id: 1, frame: { x: 0, y: 0, width: 1440, height: 900 }, scale: 2 }],
    session: { CGSSessionScreenIsLocked: false, kCGSSessionOnConsoleKey: true },
  };
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mv-handrel-bench-'));
  const socket = path.join(dir, 'desktop.sock');
  fs.writeFileSync(path.join(dir, 'world.json'), JSON.stringify(world()));
  const d = spawn(desktopd, ['--world', path.join(dir, 'world.json'), '--socket', socket], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    d.stdout.on('data', (b) => { if (b.toString().includes('ready')) resolve(); });
    d.on('exit', () => reject(new Error('desktopd ended before it was ready')));
  });
  const env = { ...process.env, MIRRAVEL_DESKTOP: socket };
  const commands = { start: ['focus-release', '901', '90'], session: ['session'], windows: ['windows', 'Bench'], 'ax-dump': ['ax-dump', 'Bench'] };
  const times = Object.fromEntries(Object.keys(commands).map((k) => [k, []]));
  let dumped = 0;
  try {
    for (let r = 0; r < runs; r++) {
      for (const [name, argv] of Object.entries(commands)) {
        const t0 = process.hrtime.bigint();
        const out = spawnSync(handrel, argv, { env, encoding: 'utf8' });
        const ms = Number(process.hrtime.bigint() - t0) / 1e6;
        if (out.status !== 0) throw new Error(`${name}: ${out.stdout}${out.stderr}`);
        if (name === 'ax-dump') dumped = JSON.parse(out.stdout).elements.length;
        times[name].push(ms);
      }
    }
  } finally {
    // A command that fails ends the measure; the desktop it ran against goes with it.
    d.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const start = median(times.start);
  console.log(`handrel against desktopd, ${runs} runs each, interleaved (${os.cpus().length} CPUs, load ${os.loadavg()[0].toFixed(1)})`);
  // The worst run beside the median; a command's own work is its median less the start's.
  const worst = (xs) => Math.max(...xs);
  console.log('                      median    worst   own work   target   (ms)');
  console.log(`process start        ${start.toFixed(2).padStart(7)}  ${worst(times.start).toFixed(2).padStart(7)}`);
  const targets = { session: 5, windows: 5, 'ax-dump': 30 };
  for (const name of ['session', 'windows', 'ax-dump']) {
    const m = median(times[name]);
    const own = m - start;
    console.log(`${name.padEnd(20)} ${m.toFixed(2).padStart(7)}  ${worst(times[name]).toFixed(2).padStart(7)}   ${own.toFixed(2).padStart(8)}   ${String(targets[name]).padStart(6)}  ${own < targets[name] ? 'met' : 'missed'}`);
  }
  console.log(`ax-dump listed ${dumped} elements`);
}

main().catch((e) => {
  console.error(`bench/handrel: ${e.message}`);
  process.exit(1);
});
