// Stand-in for a download server: HTTPS on 127.0.0.1 with a CA made for the run.
// `server.mjs <dir> [host…]`: makes <dir>/ca.pem and a server certificate for the hosts (openssl, when they are
// not there yet), listens on a free port, prints {"port": N, "ca": path} on one line, and serves until its
// standard input ends. Every request is logged to <dir>/requests.jsonl as {"host", "path"}.
// <dir>/routes.json (read at each request) maps a path to what it answers:
//   {"file": path}                      200 with the file's bytes and their length
//   {"bytes": N, "declare": false}      N bytes, with or without Content-Length (default with)
//   {"declareLength": L, "bytes": N}    Content-Length L, then N bytes, then silence
//   {"status": S, "bytes": N}           status S (206, 304, 404 …) with N bytes
//   {"redirect": url, "status": 302}    a redirect
//   {"chain": N, "then": route}         N redirects through <path>-hop-1 … <path>-hop-N, then the route
//   {"stall": true, "after": N}         the head and N bytes, then nothing ever
//   {"file": path, "drip": ms}          the file with its length, one byte every ms milliseconds (a slow server)
// An unknown path answers 404.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

const [dir, ...hostArgs] = process.argv.slice(2);
const hosts = hostArgs.length > 0 ? hostArgs : ['localhost'];
fs.mkdirSync(dir, { recursive: true });
const file = (n) => path.join(dir, n);

function openssl(args) {
  execFileSync('/usr/bin/openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

if (!fs.existsSync(file('server.pem'))) {
  openssl(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', file('ca.key'), '-out', file('ca.pem'), '-days', '2', '-subj', '/CN=Download Test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  openssl(['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', file('server.key'), '-out', file('server.csr'), '-subj', `/CN=${hosts[0]}`]);
  fs.writeFileSync(file('server.ext'),
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(',')}\nextendedKeyUsage=serverAuth\n`);
  openssl(['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-out', file('server.pem'), '-days', '2', '-extfile', file('server.ext')]);
}

function routes() {
  try {
    return JSON.parse(fs.readFileSync(file('routes.json'), 'utf8'));
  } catch {
    return {};
  }
}

function find(table, p) {
  if (table[p]) return table[p];
  const hop = /^(.*)-hop-(\d+)$/.exec(p);
  if (hop && table[hop[1]]?.chain !== undefined) {
    const base = table[hop[1]];
    return Number(hop[2]) >= base.chain ? base.then ?? { bytes: 1 } : { hop: Number(hop[2]), base: hop[1] };
  }
  return null;
}

const chunk = Buffer.alloc(1 << 16, 0x5a);

function sendBytes(res, n, done) {
  let left = n;
  const more = () => {
    while (left > 0) {
      const piece = left >= chunk.length ? chunk : chunk.subarray(0, left);
      left -= piece.length;
      if (!res.write(piece)) {
        res.once('drain', more);
        return;
      }
    }
    done();
  };
  more();
}

const server = https.createServer({ key: fs.readFileSync(file('server.key')), cert: fs.readFileSync(file('server.pem')) },
  (req, res) => {
    const host = String(req.headers.host ?? '');
    const p = decodeURI(req.url ?? '/');
    fs.appendFileSync(file('requests.jsonl'), `${JSON.stringify({ host, path: req.url })}\n`);
    const r = find(routes(), p);
    if (!r) {
      res.writeHead(404, { 'Content-Length': 0 });
      res.end();
      return;
    }
    if (r.hop !== undefined) {
      res.writeHead(302, { Location: `https://${host}${r.base}-hop-${r.hop + 1}`, 'Content-Length': 0 });
      res.end();
      return;
    }
    if (r.chain !== undefined) {
      res.writeHead(302, { Location: `https://${host}${p}-hop-1`, 'Content-Length': 0 });
      res.end();
      return;
    }
    if (r.redirect) {
      res.writeHead(r.status ?? 302, { Location: r.redirect, 'Content-Length': 0 });
      res.end();
      return;
    }
    if (r.file && r.drip) {
      const data = fs.readFileSync(r.file);
      res.writeHead(200, { 'Content-Length': data.length, 'Content-Type': 'application/octet-stream' });
      let i = 0;
      const timer = setInterval(() => {
        if (i >= data.length) {
          clearInterval(timer);
          res.end();
          return;
        }
        res.write(data.subarray(i, i + 1));
        i += 1;
      }, r.drip);
      res.on('close', () => clearInterval(timer));
      return;
    }
    if (r.file) {
      const size = fs.statSync(r.file).size;
      res.writeHead(r.status ?? 200, { 'Content-Length': size, 'Content-Type': 'application/octet-stream' });
      fs.createReadStream(r.file).pipe(res);
      return;
    }
    if (r.stall) {
      res.writeHead(200, { 'Content-Length': (r.after ?? 0) + 1000 });
      if (r.after) res.write(chunk.subarray(0, r.after));
      return;   // never ends
    }
    const n = r.bytes ?? 0;
    const headers = {};
    if (r.declareLength !== undefined) headers['Content-Length'] = r.declareLength;
    else if (r.declare !== false) headers['Content-Length'] = n;
    res.writeHead(r.status ?? 200, headers);
    sendBytes(res, n, () => {
      if (r.declareLength === undefined) res.end();
    });
  });

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port, ca: file('ca.pem') })}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
process.stdin.resume();
