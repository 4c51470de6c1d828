// A producer of archives and sealed packages for the tests (no packages, Node's own crypto).
//   make.mjs tar <members.json> <out.tar>
//       members: [{"name", "type": "file"|"dir"|"symlink"|"hardlink"|"chardev"|"fifo"|"sparse", "data"
//       (text), "size" (zero bytes), "link", "realSize" (sparse), "declaredSize" (a header that lies, the
//       archive then ends), "mode" (a file's permission bits, default 0644)}] or {"many": N, "name", "gzip"} (N
//       empty files m/000000 …, or N headers of that one name; gzip: compressed, so a fixture of 100,000 members
//       stays small). Names are written as given, "../x" and "/etc/x" included; long names go in a pax header.
//   make.mjs seal <key base64> <aad text> <in> <out>
//       AES-256-GCM, combined form: nonce(12) ‖ ciphertext ‖ tag(16).
//   make.mjs pose <recipe.json> <out dir>
//       A pose package: manifest.json (clips, hubs, cell, files with their SHA-256), the clip and image files,
//       as a tar sealed under the package prefix and the version; writes <out>/<version>.pack and
//       <out>/descriptor.json ({version, url, sha256, key}). Recipe members: version, key (base64; default a
//       fresh one), url, manifest (merged over the default), extraMembers, omit (files listed but left out),
//       tamperDigest (a listed digest made wrong), flipLast (the tag's last byte
//       altered), aadVersion (seal under another version), truncate (bytes
//       kept of the sealed file), padBytes (a file of that many random bytes, for size), gzip (the archive
//       compressed before it is sealed).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const packagePrefix = 'mirravel-zuli-pose/';   // 19 bytes, then the version

function octal(n, width) {
  return `${n.toString(8).padStart(width - 1, '0')}\0`;
}

function header({ name, size = 0, type = '0', link = '', mode = 0o644 }) {
  const h = Buffer.alloc(512, 0);
  h.write(name.slice(0, 100), 0, 'utf8');
  h.write(octal(mode, 8), 100);
  h.write(octal(0, 8), 108);
  h.write(octal(0, 8), 116);
  if (size > 0o77777777777) {
    // base-256 for sizes past the octal field
    h[124] = 0x80;
    let v = BigInt(size);
    for (let i = 135; i > 124; i -= 1) { h[i] = Number(v & 0xffn); v >>= 8n; }
  } else {
    h.write(octal(size, 12), 124);
  }
  h.write(octal(0, 12), 136);
  h.write('        ', 148);
  h.write(type, 156);
  h.write(link.slice(0, 100), 157);
  h.write('ustar\0', 257);
  h.write('00', 263);
  let sum = 0;
  for (const b of h) sum += b;
  h.write(`${sum.toString(8).padStart(6, '0')}\0 `, 148);
  return h;
}

function pad(buf) {
  const rest = buf.length % 512;
  return rest === 0 ? buf : Buffer.concat([buf, Buffer.alloc(512 - rest, 0)]);
}

function paxRecord(key, value) {
  const body = ` ${key}=${value}\n`;
  let len = body.length + 1;
  while (`${len}${body}`.length !== len) len += 1;
  return `${len}${body}`;
}

function pax(records) {
  const data = Buffer.from(records.join(''), 'utf8');
  return [header({ name: 'PaxHeader', size: data.length, type: 'x' }), pad(data)];
}

export function tarOf(members) {
  const parts = [];
  if (!Array.isArray(members) && members.many !== undefined) {
    const one = members.name !== undefined ? header({ name: members.name, type: members.name.endsWith('/') ? '5' : '0' }) : null;
    for (let i = 0; i < members.many; i += 1) parts.push(one ?? header({ name: `m/${String(i).padStart(6, '0')}` }));
    parts.push(Buffer.alloc(1024, 0));
    const tar = Buffer.concat(parts);
    return members.gzip ? zlib.gzipSync(tar) : tar;
  }
  for (const m of members) {
    const type = m.type ?? 'file';
    const name = m.name;
    if (Buffer.byteLength(name) > 100 && type !== 'sparse') parts.push(...pax([paxRecord('path', name)]));
    if (type === 'many') {
      for (let i = 0; i < m.count; i += 1) parts.push(header({ name: `${name}/${String(i).padStart(6, '0')}` }));
      continue;
    }
    if (type === 'dir') {
      parts.push(header({ name: name.endsWith('/') ? name : `${name}/`, type: '5', mode: 0o755 }));
    } else if (type === 'symlink') {
      parts.push(header({ name, type: '2', link: m.link ?? '/etc' }));
    } else if (type === 'hardlink') {
      parts.push(header({ name, type: '1', link: m.link ?? '/etc/passwd' }));
    } else if (type === 'chardev') {
      parts.push(header({ name, type: '3' }));
    } else if (type === 'fifo') {
      parts.push(header({ name, type: '6' }));
    } else if (type === 'sparse') {
      // GNU sparse 1.0: one byte at the very end of realSize, the rest a hole.
      const real = m.realSize ?? 10 * 1024 * 1024 * 1024;
      const map = pad(Buffer.from(`1\n${real - 1}\n1\n`));
      const data = Buffer.concat([map, pad(Buffer.from('x'))]);
      parts.push(...pax([paxRecord('GNU.sparse.major', '1'), paxRecord('GNU.sparse.minor', '0'),
        paxRecord('GNU.sparse.name', name), paxRecord('GNU.sparse.realsize', String(real))]));
      parts.push(header({ name: `GNUSparseFile.0/${name}`.slice(0, 100), size: map.length + 1 }));
      parts.push(data);
    } else if (m.declaredSize !== undefined) {
      parts.push(header({ name, size: m.declaredSize }));
      return Buffer.concat(parts);   // the archive ends where the body should start
    } else {
      const data = m.data !== undefined ? Buffer.from(m.data, 'utf8') : Buffer.alloc(m.size ?? 0, 0);
      parts.push(header({ name, size: data.length, mode: m.mode ?? 0o644 }));
      parts.push(pad(data));
    }
  }
  parts.push(Buffer.alloc(1024, 0));
  return Buffer.concat(parts);
}

export function seal(key, aad, plain) {
  const nonce = crypto.randomBytes(12);
  const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
  c.setAAD(Buffer.from(aad, 'utf8'));
  const body = Buffer.concat([c.update(plain), c.final()]);
  return Buffer.concat([nonce, body, c.getAuthTag()]);
}

const sha = (b) => crypto.createHash('sha256').update(b).digest('hex');

function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

function merge(a, b) {
  if (!isObject(a) || !isObject(b)) return b;
  const out = { ...a };
  for (const [k, v] of Object.entries(b)) out[k] = v === null ? undefined : merge(a[k], v);
  return out;
}

// A movie stand-in: the clip's name and duration as text, which the logical player reads.
function movie(name, ms) { return `clip ${name} ${ms}\n`; }

function defaultFiles(padBytes) {
  const files = {
    'clips/rest.mov': movie('rest', 2000),
    'clips/work.mov': movie('work', 2000),
    'clips/doze.mov': movie('doze', 3000),
    'clips/rest-work.mov': movie('rest-work', 800),
    'clips/work-rest.mov': movie('work-rest', 800),
    'clips/takeover.mov': movie('takeover', 1500),
    'clips/celebrate.mov': movie('celebrate', 1200),
  };
  if (padBytes) files['clips/extra.bin'] = crypto.randomBytes(padBytes);
  return files;
}

function defaultManifest() {
  return {
    clips: {
      rest: { from: 'rest', to: 'rest', video: { mov: 'clips/rest.mov' }, durationMs: 2000 },
      work: { from: 'work', to: 'work', video: { mov: 'clips/work.mov' }, durationMs: 2000 },
      doze: { from: 'doze', to: 'doze', video: { mov: 'clips/doze.mov' }, durationMs: 3000 },
      'rest-work': { from: 'rest', to: 'work', video: { mov: 'clips/rest-work.mov' }, durationMs: 800, kind: 'transition' },
      'work-rest': { from: 'work', to: 'rest', video: { mov: 'clips/work-rest.mov' }, durationMs: 800, kind: 'transition' },
      takeover: { from: 'rest', to: 'work', video: { mov: 'clips/takeover.mov' }, durationMs: 1500 },
      celebrate: { from: 'work', to: 'work', video: { mov: 'clips/celebrate.mov' }, durationMs: 1200 },
    },
    semantics: {
      hub: { rest: 'rest', work: 'work', doze: 'doze' },
      between: { 'rest>work': 'rest-work', 'work>rest': 'work-rest' },
      takeover: 'takeover', done: 'celebrate',
      figure: [40, 20, 280, 250],
    },
    cell: { width: 321, height: 250, render: 2 },
  };
}

export function pose(recipe, outDir) {
  const version = recipe.version ?? '1.0.0';
  const key = recipe.key ? Buffer.from(recipe.key, 'base64') : crypto.randomBytes(32);
  const files = { ...defaultFiles(recipe.padBytes) };
  for (const [name, data] of Object.entries(recipe.files ?? {})) {
    if (data === null) delete files[name]; else files[name] = data;
  }
  const listed = {};
  for (const [name, data] of Object.entries(files)) listed[name] = sha(Buffer.from(data));
  for (const name of recipe.tamperDigest ?? []) listed[name] = sha(Buffer.from('other'));
  for (const [name, digest] of Object.entries(recipe.listExtra ?? {})) listed[name] = digest;
  const manifest = merge(merge(defaultManifest(), { files: listed }), recipe.manifest ?? {});
  const manifestText = recipe.manifestText ?? JSON.stringify(manifest, null, 1);
  const members = [{ name: 'manifest.json', data: manifestText }];
  for (const [name, data] of Object.entries(files)) {
    if ((recipe.omit ?? []).includes(name)) continue;
    members.push(typeof data === 'string' ? { name, data } : { name, size: 0, raw: data });
  }
  members.push(...(recipe.extraMembers ?? []));
  let tar;
  if (members.some((m) => m.raw)) {
    // binary padding file: write its bytes directly
    const parts = [];
    for (const m of members) {
      if (m.raw) {
        parts.push(header({ name: m.name, size: m.raw.length }), pad(m.raw));
      } else {
        parts.push(tarOf([m]).subarray(0, -1024));
      }
    }
    parts.push(Buffer.alloc(1024, 0));
    tar = Buffer.concat(parts);
  } else {
    tar = tarOf(members);
  }
  if (recipe.gzip) tar = zlib.gzipSync(tar);
  let sealed = seal(key, packagePrefix + (recipe.aadVersion ?? version), tar);
  if (recipe.truncate !== undefined) sealed = sealed.subarray(0, recipe.truncate);
  if (recipe.flipLast) sealed[sealed.length - 1] ^= 1;
  fs.mkdirSync(outDir, { recursive: true });
  const packPath = path.join(outDir, `${version.replaceAll('/', '_')}.pack`);
  fs.writeFileSync(packPath, sealed);
  const descriptor = {
    version,
    url: recipe.url ?? `https://packages.mirravel.test/buddy/zuli-${version}.pack`,
    sha256: sha(sealed),
    key: key.toString('base64'),
  };
  fs.writeFileSync(path.join(outDir, 'descriptor.json'), JSON.stringify(descriptor));
  return { packPath, descriptor };
}

const isMain = process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname);
if (isMain) {
  const [verb, ...args] = process.argv.slice(2);
  if (verb === 'tar') {
    fs.writeFileSync(args[1], tarOf(JSON.parse(fs.readFileSync(args[0], 'utf8'))));
  } else if (verb === 'seal') {
    fs.writeFileSync(args[3], seal(Buffer.from(args[0], 'base64'), args[1], fs.readFileSync(args[2])));
  } else if (verb === 'pose') {
    const { descriptor } = pose(JSON.parse(fs.readFileSync(args[0], 'utf8')), args[1]);
    process.stdout.write(`${JSON.stringify(descriptor)}\n`);
  } else {
    process.stderr.write('usage: make.mjs tar|seal|pose …\n');
    process.exit(2);
  }
}
