// Sitreps as the sync service answers them, when the scenario has a "sitreps" member (a scenario rule for the
// method answers instead):
//   items          the account's stored sitreps, newest first: "sitreps" serves them in pages of `limit` (at
//                  most 20) after the cursor `before` ("p<n>": the page starts at item n); "sitrep" serves one
//                  by `id`, refused with "not_found" when none has it
//   latest         the id that "returnBriefing" names for the latest return, once synced
//   syncedAfter    how many "returnBriefing" calls answer the live window before `latest` is named (default 0)
//   window         the live window: "briefing" and an unsynced "returnBriefing" answer it with `since` and
//                  `until` (the params', else now); without it the window has no counts
//   staleSitrepCalls  the first n "sitrep" calls answer the sitrep with its window ending an hour early (the
//                  report of an earlier return, as a service that has not stored this one yet)
//   loopCursor     every page names the same next cursor, for ever
//   delayMs        {method: ms} before the reply, so that a test can change the account meanwhile
//   never          [methods] whose reply never comes
export const sitrepMethods = new Set(['returnBriefing', 'briefing', 'sitrep', 'sitreps']);

const ok = (data) => ({ json: { status: 'ok', data } });
const refuse = (code) => ({ json: { status: 'error', error: { code } }, exit: 1 });

function earlier(iso, seconds) {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? iso : new Date(t - seconds * 1000).toISOString();
}

function windowReply(s, params) {
  const now = new Date().toISOString();
  return { since: params.since ?? now, until: params.until ?? now, ...(s.window ?? {}) };
}

function answer(s, method, params, call) {
  const items = Array.isArray(s.items) ? s.items : [];
  switch (method) {
    case 'returnBriefing':
      if (s.latest !== undefined && call > (s.syncedAfter ?? 0)) return ok({ sitrep_id: s.latest });
      return ok(windowReply(s, params));
    case 'briefing':
      return ok(windowReply(s, params));
    case 'sitrep': {
      const found = items.find((x) => x && x.id === params.id);
      if (!found) return refuse('not_found');
      if (call <= (s.staleSitrepCalls ?? 0) && found.window) {
        return ok({ ...found, window: { ...found.window, to: earlier(found.window.to, 3600) } });
      }
      return ok(found);
    }
    case 'sitreps': {
      const limit = Math.max(1, Math.min(20, Number(params.limit) || 20));
      const m = /^p(\d+)$/.exec(params.before ?? '');
      const start = m ? Number(m[1]) : 0;
      const page = items.slice(start, start + limit);
      const data = { items: page };
      if (s.loopCursor) data.next_before = 'p0';
      else if (start + limit < items.length) data.next_before = `p${start + limit}`;
      return ok(data);
    }
    default:
      return null;
  }
}

export async function sitrepCall(s, method, params, entry) {
  if ((s.never ?? []).includes(method)) return { sleepMs: 3600 * 1000, json: { status: 'ok', data: {} } };
  const delay = (s.delayMs ?? {})[method];
  const r = answer(s, method, params, entry.call);
  return delay ? { sleepMs: delay, ...r } : r;
}
