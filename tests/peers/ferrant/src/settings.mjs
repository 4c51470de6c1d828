// What Settings asks of the sync service, when the scenario has a "settings" member (without one these verbs and
// methods fall through to the defaults; a scenario rule for a verb or method answers instead: a hang with sleepMs,
// an exit code, another shape):
//   preview --json [--days N] [--apps a,b] [--exclude=KEY | --exclude KEY]...
//        measures settings.sessions ([{repo, label, kind, app, ageDays, lastActiveMs, events, bytes}]) inside the
//        window and the apps: the folders in order of first appearance, totals without the excluded folders, and
//        the saved scope ("scope": the state's scope, else settings.scope, else the defaults). settings.preview
//        replaces the whole answer (a raw shape); settings.previewPad adds that many bytes of padding.
//   set-scope --days N --apps a,b --exclude=KEY...
//        saves: scope.json ({historyDays, apps, excludeRepos}) in the support folder, the state's scope, the answer
//        {"status":"ok","scope":…}. settings.setScope: "refuse" (exit 1, an error line, nothing written),
//        "partial" (scope.json written, then exit 1 without a JSON answer), "text" (exit 0, not JSON).
//   Both read options strictly: --exclude takes the next argument whatever it looks like, --exclude=KEY the rest
//   of its own; "--" ends the options and every argument after it is a folder key to exclude; anything else is
//   refused (exit 2) so a caller's mistake shows.
//   vond-call agentUseConsent | setAgentUseConsent {action, version}
//        settings.consent is the record; a grant of another version is refused with consent_outdated; the state
//        keeps granted across calls. settings.consentFail: ["grant"|"withdraw"|"read", …] refuse those once each
//        (code "server_error").
//   vond-call signalsConsent | setSignalsConsent {share_stats}
//        settings.stats: {share_stats} or "not_joined"; settings.statsAnswer forces the value a write returns;
//        settings.statsFail: ["read"|"write", …] refuse those once each.
// State lives in ferrant-settings.json in the support folder, so that one test's calls see each other.
import fs from 'node:fs';
import path from 'node:path';
import { writeWhole } from './daemon.mjs';

export const settingsMethods = new Set(['agentUseConsent', 'setAgentUseConsent', 'signalsConsent', 'setSignalsConsent']);
export const settingsVerbs = new Set(['preview', 'set-scope']);

const KNOWN_APPS = ['claude', 'codex', 'cursor'];

function supportDir() {
  return process.env.MIRRAVEL_SUPPORT_DIR
    || path.join(process.env.HOME ?? '/', 'Library', 'Application Support', 'Mirravel');
}
const stateFile = () => path.join(supportDir(), 'ferrant-settings.json');

function loadState() {
  try {
    const s = JSON.parse(fs.readFileSync(stateFile(), 'utf8'));
    if (s && typeof s === 'object' && !Array.isArray(s)) return s;
  } catch { /* none yet */ }
  return {};
}
function saveState(state) {
  fs.mkdirSync(supportDir(), { recursive: true });
  writeWhole(stateFile(), JSON.stringify(state));
}
// A failure listed once in the scenario happens once.
function failsOnce(state, list, what) {
  if (!Array.isArray(list)) return false;
  const want = list.filter((x) => x === what).length;
  const used = (state.used ?? []).filter((x) => x === what).length;
  if (used >= want) return false;
  state.used = [...(state.used ?? []), what];
  return true;
}

function usage(why) {
  return { stderr: `Error: ${why}\n`, exit: 2 };
}

// The draft arguments, strictly.
function parseScopeArgs(args) {
  const out = { days: undefined, apps: undefined, exclude: [], json: false };
  for (let i = 0; i < args.length; ++i) {
    const a = args[i];
    if (a === '--') { out.exclude.push(...args.slice(i + 1)); break; }
    if (a === '--json') { out.json = true; continue; }
    if (a === '--days') {
      const v = args[++i];
      if (v === undefined || !/^[0-9]+$/.test(v)) return { error: `--days needs a whole number, got ${JSON.stringify(v)}` };
      out.days = Number(v);
      continue;
    }
    if (a === '--apps') {
      const v = args[++i];
      if (v === undefined) return { error: '--apps needs a value' };
      out.apps = v === '' ? [] : v.split(',');
      continue;
    }
    if (a === '--exclude') {
      const v = args[++i];
      if (v === undefined) return { error: '--exclude needs a value' };
      if (v !== '') out.exclude.push(v);
      continue;
    }
    if (a.startsWith('--exclude=')) {
      const v = a.slice('--exclude='.length);
      if (v !== '') out.exclude.push(v);
      continue;
    }
    return { error: `unknown option ${JSON.stringify(a)}` };
  }
  return out;
}

function savedScope(settings, state) {
  return state.scope ?? settings.scope ?? { historyDays: 7, apps: [...KNOWN_APPS], excludeRepos: [] };
}

function preview(settings, state, opts) {
  if (settings.preview !== undefined) return { json: settings.preview };
  const scope = savedScope(settings, state);
  const days = opts.days ?? (Number.isInteger(scope.historyDays) ? scope.historyDays : 7);
  const apps = new Set(opts.apps ?? (Array.isArray(scope.apps) ? scope.apps : KNOWN_APPS));
  const excluded = new Set(opts.apps === undefined && opts.days === undefined && opts.exclude.length === 0
    ? (Array.isArray(scope.excludeRepos) ? scope.excludeRepos : []) : opts.exclude);
  const repos = new Map();
  const totals = { sessions: 0, byApp: {}, events: 0, encryptedBytes: 0 };
  for (const s of settings.sessions ?? []) {
    if ((s.ageDays ?? 0) > days || !apps.has(s.app)) continue;
    let r = repos.get(s.repo);
    if (!r) {
      r = { repo: s.repo, label: s.label ?? path.basename(String(s.repo)), kind: s.kind ?? 'repo', sessions: 0, apps: [] };
      repos.set(s.repo, r);
    }
    r.sessions += 1;
    if (!r.apps.includes(s.app)) r.apps.push(s.app);
    if (s.lastActiveMs !== undefined) r.lastActiveMs = Math.max(r.lastActiveMs ?? 0, s.lastActiveMs);
    if (excluded.has(s.repo)) continue;
    totals.sessions += 1;
    totals.byApp[s.app] = (totals.byApp[s.app] ?? 0) + 1;
    totals.events += s.events ?? 0;
    totals.encryptedBytes += s.bytes ?? 0;
  }
  const answer = { scope, repos: [...repos.values()], ...totals };
  if (settings.previewPad) answer.pad = 'x'.repeat(Number(settings.previewPad));
  return { json: answer };
}

function setScope(settings, state, opts) {
  const scope = { historyDays: opts.days ?? 7, apps: opts.apps ?? [...KNOWN_APPS], excludeRepos: [...opts.exclude].sort() };
  if (settings.setScope === 'refuse') return { stderr: 'Error: scope_refused: the service would not save it\n', exit: 1 };
  fs.mkdirSync(supportDir(), { recursive: true });
  writeWhole(path.join(supportDir(), 'scope.json'), JSON.stringify(scope));
  state.scope = scope;
  saveState(state);
  if (settings.setScope === 'partial') return { stderr: 'Error: mirror_failed: saved, but the mirror did not restart\n', exit: 1 };
  if (settings.setScope === 'text') return { stdout: 'saved\n' };
  return { json: { status: 'ok', scope } };
}

export function settingsVerb(scenario, verb, args) {
  const settings = scenario.settings;
  if (!settings) return null;
  const opts = parseScopeArgs(args);
  if (opts.error) return usage(opts.error);
  const state = loadState();
  if (verb === 'preview') {
    if (!opts.json) return usage('preview needs --json here');
    return preview(settings, state, opts);
  }
  return setScope(settings, state, opts);
}

const ok = (data) => ({ json: { status: 'ok', data } });
const refuse = (code) => ({ json: { status: 'error', error: { code } }, stderr: `Error: ${code}\n`, exit: 1 });

export function settingsCall(scenario, method, params) {
  const settings = scenario.settings;
  if (!settings) return null;
  const state = loadState();
  const done = (r) => { saveState(state); return r; };
  if (method === 'agentUseConsent' || method === 'setAgentUseConsent') {
    if (settings.consent === undefined) return done(refuse('not_found'));
    const record = { ...settings.consent, ...(state.consent ?? {}) };
    if (method === 'agentUseConsent') {
      if (failsOnce(state, settings.consentFail, 'read')) return done(refuse('server_error'));
      return done(ok(record));
    }
    const action = params.action;
    if (action === 'grant') {
      if (failsOnce(state, settings.consentFail, 'grant')) return done(refuse('server_error'));
      if (params.version !== record.version) {
        // The wording moved on: the next read gives the new version (settings.nextVersion), once.
        if (settings.nextVersion) state.consent = { ...(state.consent ?? {}), version: settings.nextVersion };
        return done(refuse('consent_outdated'));
      }
      state.consent = { ...(state.consent ?? {}), granted: true, last: { action: 'grant', version: params.version } };
    } else if (action === 'withdraw') {
      if (failsOnce(state, settings.consentFail, 'withdraw')) return done(refuse('server_error'));
      state.consent = { ...(state.consent ?? {}), granted: false, last: { action: 'withdraw' } };
    } else {
      return done(refuse('invalid_input'));
    }
    return done(ok({ ...settings.consent, ...state.consent }));
  }
  // signalsConsent, setSignalsConsent
  const stats = state.stats ?? settings.stats;
  if (stats === 'not_joined' || stats === undefined) return done(refuse('not_joined'));
  if (method === 'signalsConsent') {
    if (failsOnce(state, settings.statsFail, 'read')) return done(refuse('server_error'));
    return done(ok(settings.statsReadAnswer ?? { share_stats: stats.share_stats }));
  }
  if (failsOnce(state, settings.statsFail, 'write')) return done(refuse('server_error'));
  if (typeof params.share_stats !== 'boolean') return done(refuse('invalid_input'));
  const now = settings.statsAnswer ?? params.share_stats;
  state.stats = { share_stats: now };
  return done(ok({ share_stats: now }));
}
