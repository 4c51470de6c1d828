// Draws the bundle's simple artwork (agent icons, model logos, characters, Zuli) into resources/.
// Run once: node tools/artwork/draw.mjs ; the PNGs are committed.
import { deflateSync } from "node:zlib";
import { writeFileSync, mkdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const out = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "resources");
mkdirSync(out, { recursive: true });

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
function png(w, h, rgba) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) { raw[y * (w * 4 + 1)] = 0; rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4); }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A canvas of shapes, each an inside(x, y) test in unit coordinates, painted in order with 4x4 supersampling.
function render(w, h, shapes) {
  const px = Buffer.alloc(w * h * 4);
  const S = 4;
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    let r = 0, g = 0, b = 0, a = 0;
    for (let sy = 0; sy < S; sy++) for (let sx = 0; sx < S; sx++) {
      const u = (x + (sx + 0.5) / S) / w, v = (y + (sy + 0.5) / S) / h;
      let cr = 0, cg = 0, cb = 0, ca = 0;
      for (const s of shapes) if (s.inside(u, v)) { [cr, cg, cb] = s.color; ca = 1; }
      r += cr * ca; g += cg * ca; b += cb * ca; a += ca;
    }
    const n = S * S, i = (y * w + x) * 4;
    px[i] = a ? Math.round(r / a) : 0; px[i + 1] = a ? Math.round(g / a) : 0; px[i + 2] = a ? Math.round(b / a) : 0;
    px[i + 3] = Math.round((a / n) * 255);
  }
  return png(w, h, px);
}
const hex = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];
const circle = (cx, cy, r, color, aspect = 1) => ({ color: hex(color), inside: (u, v) => (u - cx) ** 2 + ((v - cy) * aspect) ** 2 <= r * r });
const rect = (x0, y0, x1, y1, color) => ({ color: hex(color), inside: (u, v) => u >= x0 && u <= x1 && v >= y0 && v <= y1 });
const diamond = (cx, cy, r, color) => ({ color: hex(color), inside: (u, v) => Math.abs(u - cx) + Math.abs(v - cy) <= r });
const ring = (cx, cy, r0, r1, color) => ({ color: hex(color), inside: (u, v) => { const d = Math.hypot(u - cx, v - cy); return d >= r0 && d <= r1; } });
const tri = (color) => ({ color: hex(color), inside: (u, v) => v >= 0.2 && v <= 0.8 && Math.abs(u - 0.5) <= (v - 0.2) * 0.55 });

const agents = {
  "claude-code": 0xd97757, codex: 0x10a37f, cursor: 0x1f1f1f, gemini: 0x4b7bec, copilot: 0x6e40c9, windsurf: 0x0fb5ae,
  cline: 0x3b82f6, roo: 0xe4572e, kilo: 0xf2c94c, kiro: 0x7c3aed, trae: 0xff4d4f, qoder: 0x2f855a, codebuddy: 0x1890ff,
  opencode: 0x334155, amp: 0xf43f5e, junie: 0x22c55e, goose: 0x0ea5e9, devin: 0x14b8a6, qwen: 0x6366f1, grok: 0x111827,
  kimi: 0x0f766e, minimax: 0xe11d48, seed: 0x2563eb, deepseek: 0x4d6bfe,
};
const motifs = [
  (c) => [circle(0.5, 0.5, 0.42, c), circle(0.5, 0.5, 0.16, 0xffffff)],
  (c) => [diamond(0.5, 0.5, 0.44, c), diamond(0.5, 0.5, 0.16, 0xffffff)],
  (c) => [ring(0.5, 0.5, 0.26, 0.42, c), circle(0.5, 0.5, 0.1, c)],
  (c) => [tri(c)],
];
let i = 0;
for (const [id, color] of Object.entries(agents)) {
  writeFileSync(join(out, `Agent-${id}.png`), render(64, 64, motifs[i++ % motifs.length](color)));
}

writeFileSync(join(out, "Model-claude.png"), render(64, 64, [
  ...[0, 1, 2, 3, 4, 5].map((k) => ({ color: hex(0xd97757), inside: (u, v) => {
    const a = (k * Math.PI) / 6, x = u - 0.5, y = v - 0.5;
    return Math.abs(x * Math.sin(a) - y * Math.cos(a)) < 0.06 && Math.hypot(x, y) < 0.44; } })),
]));
writeFileSync(join(out, "Model-gpt.png"), render(64, 64, [ring(0.5, 0.5, 0.22, 0.42, 0x10a37f), circle(0.5, 0.5, 0.1, 0x10a37f)]));
writeFileSync(join(out, "Model-deepseek.png"), render(64, 64, [circle(0.5, 0.52, 0.38, 0x4d6bfe, 1.4), circle(0.36, 0.46, 0.06, 0xffffff)]));

// Characters: 64 x 80, a head in the upper part that rises above the tile, a body below. The cap and the head
// stay inside the picture's top edge, so their round tops are drawn whole wherever the face is shown.
function character(color, state) {
  const eye = state === "stopped" ? 0x7a7a7a : 0x1a1a1a;
  const shapes = [
    rect(0.12, 0.72, 0.88, 1.0, color),
    circle(0.5, 0.45, 0.34, 0xf6d7b8, 0.8),
    circle(0.5, 0.21, 0.3, color, 1.6),
    circle(0.38, 0.44, 0.045, eye, 0.8), circle(0.62, 0.44, 0.045, eye, 0.8),
  ];
  if (state === "working") shapes.push(rect(0.3, 0.56, 0.7, 0.6, 0x1a1a1a));
  else if (state === "waiting") shapes.push(circle(0.5, 0.58, 0.05, 0x1a1a1a, 0.8), circle(0.84, 0.16, 0.08, 0xf5a623));
  else if (state === "stopped") shapes.push(rect(0.36, 0.58, 0.64, 0.61, 0x7a7a7a));
  else shapes.push(rect(0.4, 0.57, 0.6, 0.6, 0x1a1a1a));
  return render(64, 80, shapes);
}
for (const [id, color] of Object.entries(agents)) writeFileSync(join(out, `char-${id}-idle.png`), character(color, "idle"));
for (const id of ["claude-code", "codex", "gemini", "cursor"])
  for (const st of ["working", "waiting", "stopped"]) writeFileSync(join(out, `char-${id}-${st}.png`), character(agents[id], st));

const zuli = { build: 0xf08a24, wild: 0xd6336c, sleep: 0x5c7cfa };
for (const [mode, color] of Object.entries(zuli)) writeFileSync(join(out, `char-zuli-${mode}.png`), character(color, mode === "sleep" ? "stopped" : "idle"));
const pose = (color, wide) => render(wide ? 160 : 96, 96, [
  circle(0.5, 0.8, wide ? 0.42 : 0.3, color, wide ? 0.9 : 1.4),
  circle(0.5, 0.42, wide ? 0.16 : 0.24, 0xf6d7b8, wide ? 1.67 : 1),
  circle(0.5, 0.24, wide ? 0.15 : 0.22, color, wide ? 3 : 1.8),
]);
writeFileSync(join(out, "zuli-pose-rest-build.png"), pose(zuli.build, false));
writeFileSync(join(out, "zuli-pose-rest-wild.png"), pose(zuli.wild, false));
writeFileSync(join(out, "zuli-pose-work-sleep.png"), pose(zuli.sleep, false));
writeFileSync(join(out, "zuli-pose-doze-sleep.png"), pose(zuli.sleep, true));

// The application's icon (Info.plist's CFBundleIconFile): the brand mark, crescent and open ring, in light inks
// on a deep rounded square, as the workspace shows the bundle and the screen cover shows it as a badge.
{
  const mark = (u, v) => [512 + ((u - 0.5) * 1024) / 0.92, 512 + ((v - 0.5) * 1024) / 0.92];
  const tile = { color: hex(0x23305a), inside: (u, v) => Math.abs(2 * u - 1) ** 5 + Math.abs(2 * v - 1) ** 5 <= 0.96 };
  const crescent = { color: hex(0xffffff), inside: (u, v) => {
    const [x, y] = mark(u, v);
    return Math.hypot(x - 550.6, y - 512) <= 376.7 && Math.hypot(x - 700.1, y - 512) > 400 && x < 525;
  } };
  const openRing = { color: hex(0xb9c6f2), inside: (u, v) => {
    const [x, y] = mark(u, v);
    const d = Math.hypot(x - 600, y - 512), a = Math.abs(Math.atan2(y - 512, x - 600));
    const tip = (cy) => Math.hypot(x - 461.97, y - cy) <= 55.2;
    return (d >= 140 && d <= 250.4 && a <= (3 * Math.PI) / 4) || tip(373.97) || tip(650.03);
  } };
  writeFileSync(join(out, "AppIcon.png"), render(256, 256, [tile, crescent, openRing]));
}
