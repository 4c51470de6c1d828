// The task board of the stand-in sync service, driven by the scenario's "board" member:
//   snapshot     the board snapshot, written whole to run/asks.json when the daemon starts and by the test verb
//                `board-write [name]` (which writes snapshots[name] instead when a name is given)
//   snapshots    named snapshots for `board-write`
//   rewrites     [{afterMs, snapshot | name}]: the daemon rewrites run/asks.json later, as the service would
//   refreshMs    the daemon rewrites the snapshot this often with its "at" (and that of its needs-you summary)
//                set to the time of writing, so a board of a run by hand stays current
//   needsYouFromQuestions  true: the needs-you summary counts the daemon's open questions, rewritten with
//                each list of them, so a run by hand shows the same number on the board as in its questions
//   replies      per command name, one reply or a list taken by call number (the last one repeats):
//                  {"error": "code"}         refused with that code (exit 1)
//                  {"hang": true}            never answers (until it is killed)
//                  {"revision": "r"}         answers under another account revision than the board's
//                  {"rewriteRevision": "r"}  rewrites run/asks.json under revision r first, and answers under it
//                  {"ask": {...}}            the task record to hand back as data.ask
//                  {"status": "..."}         another status word; {"raw": "text"}: prints text instead of JSON
//                  {"sleepMs": n}            answers after n ms
//   subtasks     per view of listSubtasks, its pages: [{subtasks: [...], next_cursor?, cursor?}, ...]; without an
//                explicit next_cursor a page that is not the last one points at the next ("<view>:<n>"); a page
//                with a "cursor" is the one that cursor fetches
//   subtasksFail {view, page}: that page of listSubtasks fails with "no_route"
//   subtasksEndless  a view whose pages never end: every page is empty and points at a new one
// Commands without a reply of their own do what the service does: dismissRequest takes the request off the
// needs-you list (and keeps it for undo), undoDismissRequest puts it back, ask hands back the task as the
// board has it; other methods fall through to the default echo. Every board action is logged (peer
// "ferrant-board", next to the call log) after the call itself.
import fs from 'node:fs';
import path from 'node:path';
import { readLog } from '../../lib/peer.mjs';
import { runDir, writeWhole as writeWholeInRun } from './daemon.mjs';
import { onQuestionsWritten } from './questions.mjs';

export const boardCommands = new Set(['dismissRequest', 'undoDismissRequest', 'ask', 'completeSubtask',
  'resolveFinding', 'resolveIdea', 'listSubtasks']);

function boardFile() { return path.join(runDir(), 'asks.json'); }
function keptFile() { return path.join(runDir(), '.ferrant-board-dismissed.json'); }

// Whole, through a temporary name in the same folder, readable by the application (0644).
function writeWhole(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  writeWholeInRun(file, text, 0o644);
}

function readJson(file, fallback) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch { return fallback; }
}

export function logBoard(action, details = {}) {
  const file = process.env.MIRRAVEL_FERRANT_LOG;
  if (!file) return;
  const boardLog = path.join(path.dirname(file), 'ferrant-board.log');
  fs.appendFileSync(boardLog, JSON.stringify({ peer: 'ferrant-board', action, pid: process.pid, ...details,
    at: new Date().toISOString() }) + '\n');
}

export function writeBoard(snapshot, why) {
  writeWhole(boardFile(), JSON.stringify(snapshot));
  logBoard('wrote', { why, account_revision: snapshot?.account_revision ?? null,
    asks: snapshot?.asks?.asks?.length ?? null });
}

function stamped(snapshot) {
  if (!snapshot || typeof snapshot !== 'object') return snapshot;
  const now = Date.now();
  const out = { ...snapshot, at: now };
  if (snapshot.needs_you && typeof snapshot.needs_you === 'object') out.needs_you = { ...snapshot.needs_you, at: now };
  return out;
}

// The daemon's part: the first snapshot at start, then the scheduled rewrites.
export function startBoard(board) {
  if (board.needsYouFromQuestions && board.snapshot !== undefined) {
    onQuestionsWritten((questions) => {
      const snapshot = readJson(boardFile(), board.snapshot);
      const total = questions.length;
      snapshot.needs_you = { ...(snapshot.needs_you ?? {}), total, by_ask: [], requests: [], at: Date.now() };
      writeBoard(stamped(snapshot), 'questions');
    });
  }
  const fresh = (snapshot) => (board.refreshMs ? stamped(snapshot) : snapshot);
  if (board.snapshot !== undefined) writeBoard(fresh(board.snapshot), 'start');
  if (board.refreshMs && board.snapshot !== undefined) {
    setInterval(() => writeBoard(stamped(readJson(boardFile(), board.snapshot)), 'refresh'), board.refreshMs);
  }
  for (const change of board.rewrites ?? []) {
    setTimeout(() => writeBoard(change.snapshot ?? board.snapshots?.[change.name], 'rewrite'), change.afterMs ?? 0);
  }
}

// `board-write [name]`.
export function boardWrite(board, name) {
  const snapshot = name ? board.snapshots?.[name] : board.snapshot;
  if (snapshot === undefined) return { status: 'error', error: { code: 'no_snapshot' } };
  writeBoard(snapshot, name ? `board-write ${name}` : 'board-write');
  return { status: 'ok' };
}

function pickReply(board, method) {
  const r = board.replies?.[method];
  if (r === undefined) return undefined;
  if (!Array.isArray(r)) return r;
  const n = readLog('ferrant').filter((c) => c.verb === 'vond-call' && c.method === method).length;
  return r[Math.min(Math.max(n, 1), r.length) - 1];
}

function removeRequest(snapshot, requestId) {
  const summary = snapshot?.needs_you;
  const found = summary?.requests?.find((q) => q.request_id === requestId);
  if (!found || found.can_dismiss === false) return null;
  summary.requests = summary.requests.filter((q) => q !== found);
  summary.total = Math.max(0, (summary.total ?? 1) - 1);
  for (const b of summary.by_ask ?? []) if (b.ask_id === found.ask_id) b.total = Math.max(0, b.total - 1);
  for (const t of snapshot.asks?.asks ?? []) t.needs_you = (t.needs_you ?? []).filter((q) => q.request_id !== requestId);
  return found;
}

function restoreRequest(snapshot, request) {
  const summary = snapshot.needs_you ?? (snapshot.needs_you = { total: 0, by_ask: [], requests: [] });
  summary.requests.push(request);
  summary.total = (summary.total ?? 0) + 1;
  const b = summary.by_ask.find((x) => x.ask_id === request.ask_id);
  if (b) b.total += 1;
  for (const t of snapshot.asks?.asks ?? []) if (t.ask_id === request.ask_id) (t.needs_you ??= []).push(request);
}

function subtaskPage(board, params) {
  const view = params.view;
  const pages = board.subtasks?.[view] ?? [];
  let index = 0;
  if (typeof params.cursor === 'string') {
    index = pages.findIndex((p) => p.cursor === params.cursor);
    if (index < 0) {
      const m = /^(.*):(\d+)$/.exec(params.cursor);
      index = m && m[1] === view ? Number(m[2]) : -1;
    }
  }
  if (board.subtasksEndless === view) return { data: { subtasks: [], next_cursor: `${view}:${index + 1}` } };
  const fail = board.subtasksFail;
  if (fail && fail.view === view && (fail.page ?? 0) === index) return { error: 'no_route' };
  if (index < 0 || (index >= pages.length && index > 0)) return { error: 'invalid_cursor' };
  const page = pages[index] ?? { subtasks: [] };
  const data = { subtasks: page.subtasks ?? [] };
  if (page.next_cursor !== undefined) {
    if (page.next_cursor !== null) data.next_cursor = page.next_cursor;
  } else if (index + 1 < pages.length) {
    data.next_cursor = `${view}:${index + 1}`;
  }
  return { data };
}

// One board command; resolves to the reply rule for peer.mjs's reply(), or to null for "not a board matter".
export async function boardCall(board, method, params) {
  const override = pickReply(board, method);
  let snapshot = readJson(boardFile(), null);
  let revision = snapshot?.account_revision;
  const answer = (data = {}) => ({ json: { status: 'ok', data, ...(revision !== undefined ? { account_revision: revision } : {}) } });

  if (override?.hang) {
    logBoard('hang', { method });
    await new Promise(() => setInterval(() => {}, 1 << 30));
  }
  if (override?.sleepMs) await new Promise((r) => setTimeout(r, override.sleepMs));
  if (override?.rewriteRevision !== undefined && snapshot) {
    snapshot.account_revision = override.rewriteRevision;
    writeBoard(snapshot, `${method} under another account`);
    revision = override.rewriteRevision;
  }
  if (override?.revision !== undefined) revision = override.revision;
  if (override?.raw !== undefined) {
    logBoard('raw', { method });
    return { stdout: override.raw };
  }
  if (override?.error) {
    logBoard('refused', { method, code: override.error });
    return { json: { status: 'error', error: { code: override.error },
      ...(revision !== undefined ? { account_revision: revision } : {}) }, exit: 1 };
  }
  if (override?.status !== undefined && override.status !== 'ok') {
    logBoard('status', { method, status: override.status });
    return { json: { status: override.status } };
  }

  switch (method) {
    case 'dismissRequest': {
      const found = removeRequest(snapshot, params.request_id);
      if (!found) {
        logBoard('refused', { method, code: 'request_not_found', request_id: params.request_id });
        return { json: { status: 'error', error: { code: 'request_not_found' } }, exit: 1 };
      }
      const kept = readJson(keptFile(), {});
      kept[params.request_id] = found;
      writeWhole(keptFile(), JSON.stringify(kept));
      writeBoard(snapshot, `dismissed ${params.request_id}`);
      logBoard('dismissed', { request_id: params.request_id });
      return answer(override?.ask ? { ask: override.ask } : {});
    }
    case 'undoDismissRequest': {
      const kept = readJson(keptFile(), {});
      const request = kept[params.request_id];
      if (!request || !snapshot) {
        logBoard('refused', { method, code: 'request_dismiss_final', request_id: params.request_id });
        return { json: { status: 'error', error: { code: 'request_dismiss_final' } }, exit: 1 };
      }
      delete kept[params.request_id];
      writeWhole(keptFile(), JSON.stringify(kept));
      restoreRequest(snapshot, request);
      writeBoard(snapshot, `restored ${params.request_id}`);
      logBoard('restored', { request_id: params.request_id });
      return answer();
    }
    case 'ask': {
      const task = override?.ask ?? snapshot?.asks?.asks?.find((t) => t.ask_id === params.ask_id);
      logBoard('ask', { ask_id: params.ask_id, found: Boolean(task) });
      return answer(task ? { ask: task } : {});
    }
    case 'listSubtasks': {
      const page = subtaskPage(board, params);
      if (page.error) {
        logBoard('refused', { method, code: page.error, view: params.view, cursor: params.cursor ?? null });
        return { json: { status: 'error', error: { code: page.error } }, exit: 1 };
      }
      logBoard('subtasks', { view: params.view, cursor: params.cursor ?? null, count: page.data.subtasks.length });
      return answer(page.data);
    }
    default:
      logBoard('done', { method });
      return answer(override?.ask ? { ask: override.ask } : {});
  }
}
