// A producer of update feeds and signed update archives for the tests (Node's own crypto).
//   make.mjs build <recipe.json> <out dir>
// Recipe: {"base": "https://host", "archives": {name: archive}, "items": [item], "feedName": "feed.xml"}.
//   archive: {"build", "short", "id" (default app.mirravel.mac), "name" (bundle, default "Mirravel Vond.app"),
//             "program" (the script Contents/MacOS/mirravel-vond runs), "members" (more raw members, as
//             package/make.mjs takes them), "only" (these raw members alone), "exe" (its CFBundleExecutable),
//             "sign": "test" | "other" (another key) | "stale" (the test key, over other bytes of the same length) | "none",
//             "truncate" (bytes served of the archive; the feed keeps the whole length)}
//   item: {"archive", "build", "short", "channel", "minimumSystem", "notes", "info" (an information-only item
//          with that link), "url" (overrides the enclosure address), "length" (overrides it), "signature"
//          (overrides it, "" leaves it out), "raw" (the item's XML, written as given)}
// Writes <out>/<archive>.tar for each archive and <out>/<feedName>; prints {archives: {name: {length, signature}}}.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { tarOf } from '../package/make.mjs';

// The private half of the test-only public key (tests/support/UpdateTestKey.hpp). Never a release key.
export const TEST_ONLY_PRIVATE_SEED = '0LA12kX+ixjGT11dqZoHbUTuiSp5jQoP6zDBfzuWOTA=';

function keyOf(seed) {
  const prefix = Buffer.from('302e020100300506032b657004220420', 'hex');
  return crypto.createPrivateKey({ key: Buffer.concat([prefix, Buffer.from(seed, 'base64')]), format: 'der', type: 'pkcs8' });
}

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

function plist(a) {
  return `<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>` +
    `<key>CFBundleIdentifier</key><string>${a.id ?? 'app.mirravel.mac'}</string>` +
    `<key>CFBundleShortVersionString</key><string>${a.short ?? '1.5'}</string>` +
    `<key>CFBundleVersion</key><string>${a.build ?? '300'}</string>` +
    (a.exe !== undefined ? `<key>CFBundleExecutable</key><string>${esc(a.exe)}</string>` : '') +
    `<key>MVDistribution</key><string>release</string></dict></plist>\n`;
}

function membersOf(a) {
  if (a.only) return a.only;
  const app = a.name ?? 'Mirravel Vond.app';
  return [
    { name: app, type: 'dir' },
    { name: `${app}/Contents`, type: 'dir' },
    { name: `${app}/Contents/MacOS`, type: 'dir' },
    { name: `${app}/Contents/Info.plist`, data: plist(a) },
    { name: `${app}/Contents/MacOS/mirravel-vond`, data: a.program ?? '#!/bin/sh\nexit 0\n', mode: 0o755 },
    ...(a.members ?? []),
  ];
}

export function build(recipe, out) {
  fs.mkdirSync(out, { recursive: true });
  const made = {};
  for (const [name, a] of Object.entries(recipe.archives ?? {})) {
    const bytes = tarOf(membersOf(a));
    let signature = '';
    if (a.sign !== 'none') {
      const seed = a.sign === 'other' ? crypto.randomBytes(32).toString('base64') : TEST_ONLY_PRIVATE_SEED;
      let signed = bytes;
      if (a.sign === 'stale') {
        signed = Buffer.from(bytes);
        signed[signed.length - 1] ^= 1;
      }
      signature = crypto.sign(null, signed, keyOf(seed)).toString('base64');
    }
    const served = a.truncate !== undefined ? bytes.subarray(0, a.truncate) : bytes;
    fs.writeFileSync(path.join(out, `${name}.tar`), served);
    made[name] = { length: bytes.length, signature };
  }
  const items = (recipe.items ?? []).map((it) => {
    if (it.raw !== undefined) return it.raw;
    const a = made[it.archive] ?? { length: 0, signature: '' };
    const lines = [`<title>Mirravel Vond ${esc(it.short ?? '1.5')}</title>`,
      `<mv:version>${esc(it.build ?? '300')}</mv:version>`,
      `<mv:shortVersionString>${esc(it.short ?? '1.5')}</mv:shortVersionString>`];
    if (it.channel) lines.push(`<mv:channel>${esc(it.channel)}</mv:channel>`);
    if (it.minimumSystem) lines.push(`<mv:minimumSystemVersion>${esc(it.minimumSystem)}</mv:minimumSystemVersion>`);
    if (it.notes) lines.push(`<mv:releaseNotesLink>${esc(it.notes)}</mv:releaseNotesLink>`);
    if (it.info !== undefined) {
      lines.push('<mv:informationalUpdate/>', `<link>${esc(it.info)}</link>`);
    } else {
      const url = it.url ?? `${recipe.base}/${it.archive}.tar`;
      const sig = it.signature ?? a.signature;
      lines.push(`<enclosure url="${esc(url)}" length="${esc(it.length ?? a.length)}" type="application/x-tar"` +
        (sig === '' ? '' : ` mv:edSignature="${esc(sig)}"`) + '/>');
    }
    return `<item>${lines.join('')}</item>`;
  });
  const feed = '<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0" xmlns:mv="https://mirravel.app/xml/updates">' +
    `<channel><title>Mirravel Vond</title>${items.join('\n')}</channel></rss>\n`;
  fs.writeFileSync(path.join(out, recipe.feedName ?? 'feed.xml'), feed);
  return { archives: made };
}

const isMain = process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname);
if (isMain) {
  const [verb, recipeFile, out] = process.argv.slice(2);
  if (verb !== 'build' || !recipeFile || !out) {
    process.stderr.write('usage: make.mjs build <recipe.json> <out dir>\n');
    process.exit(2);
  }
  process.stdout.write(`${JSON.stringify(build(JSON.parse(fs.readFileSync(recipeFile, 'utf8')), out))}\n`);
}
