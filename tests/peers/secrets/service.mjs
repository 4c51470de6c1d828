// Stand-in for the desktop's secret service (org.freedesktop.secrets) on a session bus of its own.
// `service.mjs <dir> [option…]` starts dbus-daemon on <dir>/bus (a configuration of its own: no activation, no
// other services), owns the secret service's name there, prints {"address": …, "pid": …} on one line once it
// answers, and serves until its standard input ends (then it ends the bus too). Items live in memory only.
// Options (each also holds while a file of its name without the dashes is in <dir>, so a test turns it on and off):
//   --dead          no bus: <dir>/bus accepts connections and never says a word
//   --silent        owns the name and never answers a call
//   --locked        the default collection is locked: its items are listed as locked, creating one asks for a prompt
//   --plain-only    offers only the "plain" session algorithm (secrets would cross the bus in the clear)
//   --no-default    no collection under the alias "default"
// Every call is logged to <dir>/calls.jsonl as {"member", "path"} with, where it applies, the session's
// "algorithm", "prompted" for a prompt shown, and "clear": true when a secret's bytes crossed the bus as they are.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { Bus } from './dbus.mjs';

const [dir, ...options] = process.argv.slice(2);
// An option holds from the command line, or while a file of its name (without the dashes) is in <dir>.
const has = (o) => options.includes(o) || fs.existsSync(path.join(dir, o.replace(/^--/, '')));
fs.mkdirSync(dir, { recursive: true });
const socketPath = path.join(dir, 'bus');
const logFile = path.join(dir, 'calls.jsonl');
const log = (entry) => fs.appendFileSync(logFile, JSON.stringify(entry) + '\n');
let daemon = null;

function end() {
  if (daemon) daemon.kill('SIGKILL');
  process.exit(0);
}
process.stdin.on('end', end);
process.stdin.on('error', end);
process.stdin.resume();

if (has('--dead')) {
  fs.rmSync(socketPath, { force: true });
  const held = [];
  net.createServer((s) => held.push(s)).listen(socketPath, () => {
    process.stdout.write(JSON.stringify({ address: `unix:path=${socketPath}`, pid: process.pid }) + '\n');
  });
} else {
  startBus();
}

function startBus() {
  const conf = path.join(dir, 'bus.conf');
  fs.writeFileSync(conf, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socketPath}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  fs.rmSync(socketPath, { force: true });
  daemon = spawn('dbus-daemon', ['--nofork', `--config-file=${conf}`, '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let printed = '';
  daemon.stdout.on('data', (chunk) => {
    printed += chunk.toString();
    if (!printed.includes('\n')) return;
    const address = printed.trim().split('\n')[0];
    serve(address).catch((e) => {
      process.stderr.write(`secret service stand-in: ${e.message}\n`);
      end();
    });
    printed = '\0';   // once
  });
  daemon.on('exit', () => process.exit(1));
}

const SERVICE = '/org/freedesktop/secrets';
const COLLECTION = '/org/freedesktop/secrets/collection/login';
const IFACE = {
  service: 'org.freedesktop.Secret.Service',
  collection: 'org.freedesktop.Secret.Collection',
  item: 'org.freedesktop.Secret.Item',
  session: 'org.freedesktop.Secret.Session',
  prompt: 'org.freedesktop.Secret.Prompt',
  props: 'org.freedesktop.DBus.Properties',
};
const ERR = {
  noSession: 'org.freedesktop.Secret.Error.NoSession',
  noObject: 'org.freedesktop.Secret.Error.NoSuchObject',
  locked: 'org.freedesktop.Secret.Error.IsLocked',
  notSupported: 'org.freedesktop.DBus.Error.NotSupported',
  unknown: 'org.freedesktop.DBus.Error.UnknownMethod',
};
// The second Oakley group (1024 bits), as the "dh-ietf1024-sha256-aes128-cbc-pkcs7" algorithm names it.
const DH_ALGORITHM = 'dh-ietf1024-sha256-aes128-cbc-pkcs7';

const now = () => BigInt(Math.floor(Date.now() / 1000));
const sessions = new Map();   // path -> {algorithm, key}
const items = new Map();      // path -> {label, attributes, secret (Buffer), contentType, created}
let nextId = 1;
const collection = {
  label: 'Login',
  get locked() { return has('--locked'); },
  created: now(),
};

async function serve(address) {
  const bus = await Bus.connect(address);
  const [owned] = await bus.call({
    destination: 'org.freedesktop.DBus', path: '/org/freedesktop/DBus', interface: 'org.freedesktop.DBus',
    member: 'RequestName', signature: 'su', body: ['org.freedesktop.secrets', 4],
  });
  if (owned !== 1) throw new Error(`could not own the name (${owned})`);
  bus.handler = (m) => {
    if (has('--silent')) {
      log({ member: m.member, path: m.path, unanswered: true });
      return;
    }
    try {
      handle(bus, m);
    } catch (e) {
      bus.error(m, 'org.freedesktop.DBus.Error.Failed', e.message);
    }
  };
  process.stdout.write(JSON.stringify({ address, pid: process.pid }) + '\n');
}

function itemProps(p) {
  const it = items.get(p);
  return [
    ['Locked', { sig: 'b', value: collection.locked }],
    ['Attributes', { sig: 'a{ss}', value: Object.entries(it.attributes) }],
    ['Label', { sig: 's', value: it.label }],
    ['Type', { sig: 's', value: it.attributes['xdg:schema'] || '' }],
    ['Created', { sig: 't', value: it.created }],
    ['Modified', { sig: 't', value: it.created }],
  ];
}

function collectionProps() {
  return [
    ['Items', { sig: 'ao', value: [...items.keys()] }],
    ['Label', { sig: 's', value: collection.label }],
    ['Locked', { sig: 'b', value: collection.locked }],
    ['Created', { sig: 't', value: collection.created }],
    ['Modified', { sig: 't', value: collection.created }],
  ];
}

function serviceProps() {
  return [['Collections', { sig: 'ao', value: [COLLECTION] }]];
}

function propsOf(p, iface) {
  if (p === SERVICE && iface === IFACE.service) return serviceProps();
  if (p === COLLECTION && iface === IFACE.collection) return collectionProps();
  if (items.has(p) && iface === IFACE.item) return itemProps(p);
  return null;
}

function matches(it, wanted) {
  return wanted.every(([k, v]) => it.attributes[k] === v);
}

// The secret as it goes out in a session: in the clear for "plain", else AES-128-CBC under the session's key.
function encodeSecret(sessionPath, it) {
  const s = sessions.get(sessionPath);
  if (!s.key) return [sessionPath, Buffer.alloc(0), it.secret, it.contentType];
  const iv = crypto.randomBytes(16);
  const c = crypto.createCipheriv('aes-128-cbc', s.key, iv);
  return [sessionPath, iv, Buffer.concat([c.update(it.secret), c.final()]), it.contentType];
}

function decodeSecret([sessionPath, params, value, contentType]) {
  const s = sessions.get(sessionPath);
  if (!s) return null;
  if (!s.key) return { secret: Buffer.from(value), contentType };
  const d = crypto.createDecipheriv('aes-128-cbc', s.key, params);
  return { secret: Buffer.concat([d.update(value), d.final()]), contentType };
}

function newPrompt() {
  const p = `/org/freedesktop/secrets/prompt/p${nextId++}`;
  prompts.add(p);
  return p;
}
const prompts = new Set();

function handle(bus, m) {
  const entry = { member: m.member, path: m.path };
  const done = (signature, body) => {
    log(entry);
    bus.reply(m, signature, body);
  };
  const fail = (name, text) => {
    entry.error = name;
    log(entry);
    bus.error(m, name, text);
  };

  if (m.interface === IFACE.props || (!m.interface && ['Get', 'GetAll', 'Set'].includes(m.member))) {
    const props = propsOf(m.path, m.body[0]);
    if (!props) return fail(ERR.noObject, `no ${m.body[0]} at ${m.path}`);
    if (m.member === 'GetAll') return done('a{sv}', [props]);
    if (m.member === 'Get') {
      const found = props.find(([k]) => k === m.body[1]);
      if (!found) return fail('org.freedesktop.DBus.Error.InvalidArgs', 'no such property');
      return done('v', [found[1]]);
    }
    return done('', []);
  }
  if (m.interface === 'org.freedesktop.DBus.Peer' && m.member === 'Ping') return done('', []);
  if (m.interface === 'org.freedesktop.DBus.Introspectable') return done('s', ['<node/>']);

  if (m.path === SERVICE) {
    switch (m.member) {
      case 'OpenSession': {
        const [algorithm, input] = m.body;
        entry.algorithm = algorithm;
        const sp = `/org/freedesktop/secrets/session/s${nextId++}`;
        if (algorithm === 'plain') {
          sessions.set(sp, { algorithm });
          return done('vo', [{ sig: 's', value: '' }, sp]);
        }
        if (algorithm !== DH_ALGORITHM || has('--plain-only')) return fail(ERR.notSupported, 'algorithm not supported');
        const dh = crypto.getDiffieHellman('modp2');
        dh.generateKeys();
        const shared = dh.computeSecret(Buffer.from(input.value));
        const key = Buffer.from(crypto.hkdfSync('sha256', shared, Buffer.alloc(0), Buffer.alloc(0), 16));
        sessions.set(sp, { algorithm, key });
        return done('vo', [{ sig: 'ay', value: dh.getPublicKey() }, sp]);
      }
      case 'SearchItems': {
        const wanted = m.body[0];
        const found = [...items.keys()].filter((p) => matches(items.get(p), wanted));
        return collection.locked ? done('aoao', [[], found]) : done('aoao', [found, []]);
      }
      case 'GetSecrets': {
        const [paths, sp] = m.body;
        if (!sessions.has(sp)) return fail(ERR.noSession, 'no such session');
        const out = [];
        for (const p of paths) if (items.has(p) && !collection.locked) out.push([p, encodeSecret(sp, items.get(p))]);
        entry.algorithm = sessions.get(sp).algorithm;
        entry.clear = !sessions.get(sp).key && out.length > 0;
        return done('a{o(oayays)}', [out]);
      }
      case 'ReadAlias':
        return done('o', [m.body[0] === 'default' && !has('--no-default') ? COLLECTION : '/']);
      case 'Unlock':
      case 'Lock': {
        if (!collection.locked || m.member === 'Lock') return done('aoo', [m.body[0], '/']);
        return done('aoo', [[], newPrompt()]);
      }
      default:
        return fail(ERR.unknown, `no ${m.member}`);
    }
  }
  if (m.path === COLLECTION) {
    switch (m.member) {
      case 'SearchItems': {
        const wanted = m.body[0];
        return done('ao', [[...items.keys()].filter((p) => matches(items.get(p), wanted))]);
      }
      case 'CreateItem': {
        const [props, secretStruct, replace] = m.body;
        if (collection.locked) return done('oo', ['/', newPrompt()]);
        const decoded = decodeSecret(secretStruct);
        if (!decoded) return fail(ERR.noSession, 'no such session');
        entry.algorithm = sessions.get(secretStruct[0]).algorithm;
        entry.clear = !sessions.get(secretStruct[0]).key;
        let label = '';
        let attributes = {};
        for (const [k, v] of props) {
          if (k === 'org.freedesktop.Secret.Item.Label') label = v.value;
          if (k === 'org.freedesktop.Secret.Item.Attributes') attributes = Object.fromEntries(v.value);
        }
        let p = null;
        if (replace) for (const [q, it] of items) if (matches(it, Object.entries(attributes))) p = q;
        if (!p) p = `${COLLECTION}/i${nextId++}`;
        items.set(p, { label, attributes, secret: decoded.secret, contentType: decoded.contentType, created: now() });
        entry.attributes = attributes;
        return done('oo', [p, '/']);
      }
      case 'Delete':
        return fail(ERR.notSupported, 'the login collection stays');
      default:
        return fail(ERR.unknown, `no ${m.member}`);
    }
  }
  if (items.has(m.path)) {
    switch (m.member) {
      case 'Delete':
        if (collection.locked) return done('o', [newPrompt()]);
        items.delete(m.path);
        return done('o', ['/']);
      case 'GetSecret':
        if (collection.locked) return fail(ERR.locked, 'locked');
        if (!sessions.has(m.body[0])) return fail(ERR.noSession, 'no such session');
        entry.clear = !sessions.get(m.body[0]).key;
        return done('(oayays)', [encodeSecret(m.body[0], items.get(m.path))]);
      default:
        return fail(ERR.unknown, `no ${m.member}`);
    }
  }
  if (sessions.has(m.path) && m.member === 'Close') {
    sessions.delete(m.path);
    return done('', []);
  }
  if (prompts.has(m.path)) {
    // Nobody may be asked: a prompt shown is logged, and it never completes.
    entry.prompted = m.member === 'Prompt';
    return done('', []);
  }
  return fail(ERR.noObject, `nothing at ${m.path}`);
}
