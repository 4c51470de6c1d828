// A small D-Bus peer over a Unix socket: the wire format (little-endian), EXTERNAL authentication, method calls,
// replies, errors and signals. Enough for the secret service stand-in; no packages.
import net from 'node:net';

const align = (n, a) => (n + a - 1) & ~(a - 1);
const alignOf = { y: 1, b: 4, n: 2, q: 2, i: 4, u: 4, x: 8, t: 8, d: 8, s: 4, o: 4, g: 1, a: 4, '(': 8, '{': 8, v: 1, h: 4 };

// Splits a signature into its complete types.
export function splitTypes(sig) {
  const out = [];
  let i = 0;
  while (i < sig.length) {
    const end = typeEnd(sig, i);
    out.push(sig.slice(i, end));
    i = end;
  }
  return out;
}

function typeEnd(sig, i) {
  const c = sig[i];
  if (c === 'a') return typeEnd(sig, i + 1);
  if (c === '(' || c === '{') {
    const close = c === '(' ? ')' : '}';
    let j = i + 1;
    while (sig[j] !== close) {
      if (j >= sig.length) throw new Error(`bad signature ${sig}`);
      j = typeEnd(sig, j);
    }
    return j + 1;
  }
  if (!(c in alignOf)) throw new Error(`bad signature ${sig}`);
  return i + 1;
}

class Writer {
  constructor() {
    this.parts = [];
    this.length = 0;
  }
  bytes(buf) {
    this.parts.push(buf);
    this.length += buf.length;
  }
  pad(a) {
    const n = align(this.length, a) - this.length;
    if (n > 0) this.bytes(Buffer.alloc(n));
  }
  write(type, value) {
    const c = type[0];
    this.pad(alignOf[c]);
    const b = (size, fn) => {
      const buf = Buffer.alloc(size);
      fn(buf);
      this.bytes(buf);
    };
    switch (c) {
      case 'y': return b(1, (x) => x.writeUInt8(value));
      case 'b': return b(4, (x) => x.writeUInt32LE(value ? 1 : 0));
      case 'n': return b(2, (x) => x.writeInt16LE(value));
      case 'q': return b(2, (x) => x.writeUInt16LE(value));
      case 'i': return b(4, (x) => x.writeInt32LE(value));
      case 'u': case 'h': return b(4, (x) => x.writeUInt32LE(value));
      case 'x': return b(8, (x) => x.writeBigInt64LE(BigInt(value)));
      case 't': return b(8, (x) => x.writeBigUInt64LE(BigInt(value)));
      case 'd': return b(8, (x) => x.writeDoubleLE(value));
      case 's': case 'o': {
        const s = Buffer.from(value, 'utf8');
        b(4, (x) => x.writeUInt32LE(s.length));
        this.bytes(Buffer.concat([s, Buffer.alloc(1)]));
        return;
      }
      case 'g': {
        const s = Buffer.from(value, 'ascii');
        b(1, (x) => x.writeUInt8(s.length));
        this.bytes(Buffer.concat([s, Buffer.alloc(1)]));
        return;
      }
      case 'v': {
        this.write('g', value.sig);
        this.write(value.sig, value.value);
        return;
      }
      case 'a': {
        const elem = type.slice(1);
        const lenAt = this.parts.length;
        b(4, () => {});
        this.pad(alignOf[elem[0]]);
        const start = this.length;
        if (elem === 'y') this.bytes(Buffer.from(value));
        else for (const v of value) this.write(elem, v);
        this.parts[lenAt].writeUInt32LE(this.length - start);
        return;
      }
      case '(': case '{': {
        const inner = splitTypes(type.slice(1, -1));
        inner.forEach((t, k) => this.write(t, value[k]));
        return;
      }
      default: throw new Error(`cannot write ${type}`);
    }
  }
  buffer() {
    return Buffer.concat(this.parts);
  }
}

class Reader {
  constructor(buf, offset = 0) {
    this.buf = buf;
    this.at = offset;
  }
  pad(a) {
    this.at = align(this.at, a);
  }
  need(n) {
    if (this.at + n > this.buf.length) throw new Error('truncated message');
  }
  read(type) {
    const c = type[0];
    this.pad(alignOf[c]);
    const take = (n, fn) => {
      this.need(n);
      const v = fn(this.buf, this.at);
      this.at += n;
      return v;
    };
    switch (c) {
      case 'y': return take(1, (x, o) => x.readUInt8(o));
      case 'b': return take(4, (x, o) => x.readUInt32LE(o) !== 0);
      case 'n': return take(2, (x, o) => x.readInt16LE(o));
      case 'q': return take(2, (x, o) => x.readUInt16LE(o));
      case 'i': return take(4, (x, o) => x.readInt32LE(o));
      case 'u': case 'h': return take(4, (x, o) => x.readUInt32LE(o));
      case 'x': return take(8, (x, o) => x.readBigInt64LE(o));
      case 't': return take(8, (x, o) => x.readBigUInt64LE(o));
      case 'd': return take(8, (x, o) => x.readDoubleLE(o));
      case 's': case 'o': {
        const n = take(4, (x, o) => x.readUInt32LE(o));
        const s = take(n + 1, (x, o) => x.toString('utf8', o, o + n));
        return s;
      }
      case 'g': {
        const n = take(1, (x, o) => x.readUInt8(o));
        return take(n + 1, (x, o) => x.toString('ascii', o, o + n));
      }
      case 'v': {
        const sig = this.read('g');
        return { sig, value: this.read(sig) };
      }
      case 'a': {
        const n = take(4, (x, o) => x.readUInt32LE(o));
        const elem = type.slice(1);
        this.pad(alignOf[elem[0]]);
        const end = this.at + n;
        this.need(n);
        if (elem === 'y') {
          const v = Buffer.from(this.buf.subarray(this.at, end));
          this.at = end;
          return v;
        }
        const out = [];
        while (this.at < end) out.push(this.read(elem));
        return out;
      }
      case '(': case '{': {
        this.pad(8);
        return splitTypes(type.slice(1, -1)).map((t) => this.read(t));
      }
      default: throw new Error(`cannot read ${type}`);
    }
  }
}

const FIELD = { path: 1, interface: 2, member: 3, errorName: 4, replySerial: 5, destination: 6, sender: 7, signature: 8 };
const FIELD_TYPE = { 1: 'o', 2: 's', 3: 's', 4: 's', 5: 'u', 6: 's', 7: 's', 8: 'g' };

export function encodeMessage(m, serial) {
  const body = new Writer();
  const types = m.signature ? splitTypes(m.signature) : [];
  types.forEach((t, k) => body.write(t, m.body[k]));
  const bodyBuf = body.buffer();
  const fields = [];
  for (const [name, code] of Object.entries(FIELD)) {
    if (m[name] === undefined || m[name] === '') continue;
    fields.push([code, { sig: FIELD_TYPE[code], value: m[name] }]);
  }
  const head = new Writer();
  head.write('y', 'l'.charCodeAt(0));
  head.write('y', m.type);
  head.write('y', m.flags || 0);
  head.write('y', 1);
  head.write('u', bodyBuf.length);
  head.write('u', serial);
  head.write('a(yv)', fields);
  head.pad(8);
  return Buffer.concat([head.buffer(), bodyBuf]);
}

// One whole message from the front of buf, or null when more bytes are needed.
export function decodeMessage(buf) {
  if (buf.length < 16) return null;
  if (buf[0] !== 'l'.charCodeAt(0)) throw new Error('only little-endian messages');
  const bodyLength = buf.readUInt32LE(4);
  const fieldsLength = buf.readUInt32LE(12);
  const headEnd = align(16 + fieldsLength, 8);
  const total = headEnd + bodyLength;
  if (buf.length < total) return null;
  const r = new Reader(buf.subarray(0, headEnd), 12);
  const fields = r.read('a(yv)');
  const m = { type: buf[1], flags: buf[2], serial: buf.readUInt32LE(8), raw: buf.subarray(0, total) };
  for (const [code, v] of fields) {
    const name = Object.keys(FIELD).find((k) => FIELD[k] === code);
    if (name) m[name] = v.value;
  }
  const bodyReader = new Reader(buf.subarray(headEnd, total), 0);
  m.body = m.signature ? splitTypes(m.signature).map((t) => bodyReader.read(t)) : [];
  return { message: m, length: total };
}

export const TYPE = { call: 1, reply: 2, error: 3, signal: 4 };

// A connection to a bus: connect(address) resolves once Hello has named it.
export class Bus {
  constructor() {
    this.serial = 1;
    this.pending = new Map();
    this.handler = null;   // (message) => void, for incoming calls
    this.buf = Buffer.alloc(0);
  }

  static connect(address) {
    const m = /^unix:(?:.*,)?path=([^,]+)/.exec(address);
    if (!m) return Promise.reject(new Error(`unsupported address ${address}`));
    const bus = new Bus();
    return new Promise((resolve, reject) => {
      const sock = net.createConnection(m[1]);
      bus.sock = sock;
      let authed = false;
      let text = '';
      sock.on('error', reject);
      sock.on('connect', () => {
        const uid = Buffer.from(String(process.getuid())).toString('hex');
        sock.write(Buffer.concat([Buffer.alloc(1), Buffer.from(`AUTH EXTERNAL ${uid}\r\n`)]));
      });
      sock.on('data', (chunk) => {
        if (!authed) {
          text += chunk.toString('latin1');
          if (!text.includes('\r\n')) return;
          if (!text.startsWith('OK ')) return reject(new Error(`authentication refused: ${text.trim()}`));
          authed = true;
          sock.write('BEGIN\r\n');
          bus.call({ destination: 'org.freedesktop.DBus', path: '/org/freedesktop/DBus', interface: 'org.freedesktop.DBus', member: 'Hello' })
            .then((reply) => {
              bus.name = reply[0];
              resolve(bus);
            }, reject);
          return;
        }
        bus.take(chunk);
      });
    });
  }

  take(chunk) {
    this.buf = Buffer.concat([this.buf, chunk]);
    for (;;) {
      const got = decodeMessage(this.buf);
      if (!got) return;
      this.buf = this.buf.subarray(got.length);
      const m = got.message;
      if (m.type === TYPE.reply || m.type === TYPE.error) {
        const p = this.pending.get(m.replySerial);
        if (!p) continue;
        this.pending.delete(m.replySerial);
        if (m.type === TYPE.reply) p.resolve(m.body);
        else p.reject(new Error(`${m.errorName}: ${m.body[0] || ''}`));
      } else if (m.type === TYPE.call && this.handler) {
        this.handler(m);
      }
    }
  }

  send(m) {
    const serial = this.serial++;
    this.sock.write(encodeMessage(m, serial));
    return serial;
  }

  call(m) {
    return new Promise((resolve, reject) => {
      const serial = this.send({ ...m, type: TYPE.call });
      this.pending.set(serial, { resolve, reject });
    });
  }

  reply(call, signature, body) {
    this.send({ type: TYPE.reply, destination: call.sender, replySerial: call.serial, signature, body });
  }

  error(call, name, text) {
    this.send({ type: TYPE.error, destination: call.sender, replySerial: call.serial, errorName: name, signature: 's', body: [text] });
  }

  signal(path, iface, member, signature, body) {
    this.send({ type: TYPE.signal, path, interface: iface, member, signature, body });
  }
}
