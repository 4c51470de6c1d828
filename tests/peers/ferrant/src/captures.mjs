// Captures and the files made on this Mac, as the sync service answers them, when the scenario has a "captures"
// member (without one these methods fall through to the echo; a scenario rule for the method answers instead: a
// refusal, a reply without the id, one that never comes):
//   createSubtask, createIdea  the created item; the id follows from operation_id, so a repeat of an operation
//                              gets the item the first call made, as the service recognises it
//   updateSubtask              the step, moved
//   localDeliverables          {items: captures.files}; without "files" a reply without "items"
//   localDeliverable           the listed file of that id with its version and its "open_path"; a
//                              file not listed is refused with "not_found"
export const captureMethods = new Set(['createSubtask', 'createIdea', 'updateSubtask', 'localDeliverables',
  'localDeliverable']);

const ok = (data) => ({ json: { status: 'ok', data } });

export function captureCall(captures, method, params) {
  switch (method) {
    case 'createSubtask':
      return ok({ subtask: { subtask_id: `st-${params.operation_id}`, title: params.title, owner: params.owner,
        ...(params.ask_id ? { ask_id: params.ask_id } : {}) } });
    case 'createIdea': {
      const idea = { entry_id: `idea-${params.operation_id}`, kind: 'idea', text: params.text, met_at: params.met_at };
      if (params.ask_id) idea.about = { kind: 'ask', id: params.ask_id };
      return ok({ idea });
    }
    case 'updateSubtask':
      return ok({ subtask: { subtask_id: params.subtask_id, when: params.when, later: params.later } });
    case 'localDeliverables':
      return ok(captures.files === undefined ? {} : { items: captures.files });
    case 'localDeliverable': {
      const f = (captures.files ?? []).find((x) => x && x.id === params.id);
      if (!f) return { json: { status: 'error', error: { code: 'not_found' } }, exit: 1 };
      return ok({ item: { id: f.id, version: f.version }, ...(f.open_path !== undefined ? { open_path: f.open_path } : {}) });
    }
    default:
      return null;
  }
}
