// bench/outside/stall-stacks.js: what the main thread ran in each long stretch, from `perf script` on stdin.
//   perf script -F tid,time,ip,sym,dso | node stall-stacks.js FROM,TO [FROM,TO ...]
// For each stretch (monotonic seconds): its samples, and the call paths most of them were on, each told by the
// application's own frames nearest the loop (what the loop called) and nearest the leaf (what it was doing).
'use strict';
const ranges = process.argv.slice(2).map(r => r.split(',').map(Number));
const text = require('fs').readFileSync(0, 'utf8');
// Frames that say nothing of whose work it is: the view tree's recursion, the standard library's plumbing.
const plumbing = /^(std::|platform::ui::detail::(Painter|Node|AttrNode)::|platform::loop::(RunLoop|Queue|Timer)|main$|__libc|_start)/;
const counts = ranges.map(() => new Map());
const totals = ranges.map(() => 0);
for (const sample of text.split(/\n\s*\n/)) {
  const lines = sample.split('\n').filter(l => l.trim());
  if (!lines.length) continue;
  const head = lines[0].match(/^\s*\d+\s+([\d.]+):/);
  if (!head) continue;
  const t = Number(head[1]);
  const i = ranges.findIndex(([a, b]) => t >= a && t <= b);
  if (i < 0) continue;
  totals[i]++;
  const frames = lines.slice(1).map(l => l.trim().match(/^[0-9a-f]+ (.*) \((.*)\)$/)).filter(Boolean)
    .map(([, sym, dso]) => ({ sym: sym.replace(/\(.*$/, ''), app: !dso.includes('/lib') && !dso.includes('kernel') }));
  const own = frames.filter(f => f.app && f.sym !== '[unknown]' && !plumbing.test(f.sym));
  const leaf = frames.length ? frames[0].sym : '?';
  const outer = own.slice(-3).reverse().map(f => f.sym).join(' > ');
  const inner = own.slice(0, 2).map(f => f.sym).join(' < ');
  const key = `${outer}  ...  ${inner}  [leaf ${leaf}]`;
  counts[i].set(key, (counts[i].get(key) || 0) + 1);
}
ranges.forEach(([a, b], i) => {
  console.log(`stretch ${a.toFixed(3)}-${b.toFixed(3)} (${((b - a) * 1000).toFixed(1)} ms): ${totals[i]} samples`);
  [...counts[i]].sort((x, y) => y[1] - x[1]).slice(0, 8).forEach(([k, n]) => console.log(`  ${String(n).padStart(4)}  ${k}`));
});
