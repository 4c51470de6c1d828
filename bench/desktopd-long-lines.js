#!/usr/bin/env node
// desktopd's peak memory while many clients each send one long request line (millions of small values), and how
// long it takes to end after SIGTERM once every client has its answers. The long lines are parsed and let go
// beside the loop: what was parsed is let go before the next line is read, so at most two parsed lines are held
// whatever the number of clients, and nothing is left to let go at the end.
//   cmake --preset dev && cmake --build build --target desktopd
//   node bench/desktopd-long-lines.js [build-dir] [--clients N] [--mb M]     (defaults 8 clients, 8 MB each)
// Compare the two peaks: the many clients' one holds their lines, and never more than two parsed ones.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const args = process.argv.slice(2);
let build = path.join(__dirname, '..', 'build');
let clients = 8;
let mb = 8;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--clients') clients = Number(args[++i]);
  else if (args[i] === '--mb') mb = Number(args[++i]);
  else build = args[i];
}
const desktopd = path.join(build, 'desktopd');
if (!fs.existsSync(desktopd)) {
  console.error(`bench/desktopd-long-lines: ${desktopd} is missing; build the dev preset first`);
  process.exit(2);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mv-long-lines-'));
const world = {
  screens: [{ id: 1, frame: { x: 0, y: 0, width: 800, height: 600 }, visibleFrame: { x: 0, y: 25, width: 800, height: 575 }, scale: 1 }],
  apps: [],
  windows: [],
};
fs.writeFileSync(path.join(dir, 'world.json'), JSON.stringify(world));
const socket = path.join(dir, 'desktop.sock');
const line = Buffer.from('{"op":"nosuch","args":{"a":[' + new Array((mb << 20) / 2).fill('0').join(',') + ']}}\n');

function peakKb(pid) {
  const m = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) : NaN;
}

function ask(count) {
  return new Promise((resolve, reject) => {
    const c = net.createConnection(socket);
    let got = 0;
    c.on('data', (d) => {
      for (const b of d) if (b === 10) got++;
      if (got >= count) {
        c.end();
        resolve();
      }
    });
    c.on('error', reject);
    c.on('connect', () => {
      for (let i = 0; i < count; i++) c.write(line);
    });
  });
}

async function run(n) {
  const d = spawn(desktopd, ['--world', path.join(dir, 'world.json'), '--socket', socket], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve) => d.stdout.once('data', resolve));
  const started = Date.now();
  await Promise.all(Array.from({ length: n }, () => ask(1)));
  const answered = Date.now() - started;
  const peak = peakKb(d.pid);
  const stopAt = Date.now();
  const ended = new Promise((resolve) => d.on('exit', resolve));
  d.kill('SIGTERM');
  await ended;
  return { peak, answered, end: Date.now() - stopAt };
}

(async () => {
  const one = await run(1);
  const many = await run(clients);
  console.log(`${mb} MB lines   one client: peak ${(one.peak / 1024).toFixed(0)} MB, answered in ${one.answered} ms, ended ${one.end} ms after SIGTERM`);
  console.log(`${mb} MB lines   ${clients} clients: peak ${(many.peak / 1024).toFixed(0)} MB, answered in ${many.answered} ms, ended ${many.end} ms after SIGTERM`);
  fs.rmSync(dir, { recursive: true, force: true });
})();
