// The stand-in's sessions: the session list file, recall, frontier-focus, new tasks and the local live page.
// Scenario member "sessions":
//   list        the session list written to run/frontier.json: an object as the file holds it, or
//               {"many": N} (N generated sessions, most recent first), with "staleMs" (the list's "at" lies
//               that far in the past) and "extra" (more sessions appended)
//   recall      {"matches": [...]} answered to every recall, or omitted: matches from the list's titles
//   focus       [{ok, raised}, ...]: the replies of frontier-focus, one per call, the last repeated
//   livePage    {service, portDelta, status, delayMs, body}: how /healthz answers (defaults: a healthy page)
// Verbs: `frontier-write` writes the list once; `frontier-focus -- <id>`; `live-page` serves the page until
// killed, after writing run/status.json with livePage {state: "ready", host, port}; vond-call `recall` (new tasks
// go to the inbox, not through this service). The page logs each request as {"verb": "http", "args": [path]}
// in the call log.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { runDir, writeWhole } from './daemon.mjs';
import { endWithTheWorld, logCall } from '../../lib/peer.mjs';

export const sessionVerbs = new Set(['frontier-write', 'frontier-focus', 'live-page']);
export const sessionMethods = new Set(['recall']);

function manySessions(n, at) {
  const agents = ['codex', 'claude', 'cursor', 'claude-code'];
  const states = ['running', 'waiting', 'stopped', 'ended'];
  const out = [];
  for (let i = 0; i < n; i += 1) {
    const agent = agents[i % agents.length];
    out.push({
      id: `${agent}:s${i}`, nativeId: `s${i}`, agent, surface: i % 3 === 0 ? 'cli' : 'desktop',
      title: `Session ${i} ${['refactor parser', 'fix login', 'write docs', 'tune cache'][i % 4]}`,
      cwd: `/work/project-${i % 37}`, state: states[i % states.length], current_step: `step ${i}`,
      lastActiveMs: at - i * 1000, since: at - i * 2000, revision: `r${i}`, children: [],
    });
  }
  return out;
}

export function frontierList(scenario) {
  const s = scenario.sessions ?? {};
  const list = s.list ?? {};
  const at = Date.now() - (list.staleMs ?? 0);
  if (list.many !== undefined) {
    return { at, contentStatus: 'ok', sourceErrors: [], sessions: [...manySessions(list.many, at), ...(list.extra ?? [])], tasks: [] };
  }
  return { at, contentStatus: 'ok', sourceErrors: [], sessions: [], tasks: [], ...list, ...(list.at === undefined ? { at } : {}) };
}

export function writeFrontier(scenario) {
  fs.mkdirSync(runDir(), { recursive: true });
  const list = frontierList(scenario);
  writeWhole(path.join(runDir(), 'frontier.json'), JSON.stringify(list));
  return { status: 'ok', sessions: list.sessions.length };
}

export function recall(scenario, params) {
  const s = scenario.sessions ?? {};
  if (s.recall) return { status: 'ok', data: s.recall };
  const q = String(params.q ?? '').toLowerCase();
  const matches = frontierList(scenario).sessions
    .filter((x) => x.title.toLowerCase().includes(q)).slice(0, params.limit ?? 20)
    .map((x) => ({ kind: 'ask', hit: x.title, ask: { ask_id: `ask-${x.nativeId}`, title: x.title } }));
  return { status: 'ok', data: { matches } };
}

export function focusReply(scenario, entry) {
  const replies = scenario.sessions?.focus ?? [{ ok: true, raised: true }];
  return replies[Math.min(entry.call - 1, replies.length - 1)];
}

export async function servePage(scenario) {
  const opts = scenario.sessions?.livePage ?? {};
  let port = 0;
  const server = http.createServer((req, res) => {
    logCall('ferrant', ['http', req.url]);
    const send = () => {
      if (req.url === '/healthz') {
        const body = opts.body ?? { ok: true, service: opts.service ?? 'mirravel-live-page', port: port + (opts.portDelta ?? 0) };
        res.writeHead(opts.status ?? 200, { 'content-type': 'application/json' });
        res.end(JSON.stringify(body));
      } else if (req.url.startsWith('/s/')) {
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end('<!doctype html><title>live</title>');
      } else {
        res.writeHead(404);
        res.end();
      }
    };
    if (opts.delayMs) setTimeout(send, opts.delayMs); else send();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
  endWithTheWorld(path.dirname(runDir()));
  fs.mkdirSync(runDir(), { recursive: true });
  const file = path.join(runDir(), 'status.json');
  const write = () => writeWhole(file, JSON.stringify({ pid: process.pid, livePage: { state: 'ready', host: '127.0.0.1', port } }));
  write();
  // Heartbeat: the page counts only while the status is fresh.
  setInterval(write, 1000);
  process.on('SIGTERM', () => process.exit(0));
}
