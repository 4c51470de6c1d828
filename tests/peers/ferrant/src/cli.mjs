// Stand-in for the sync service's command line: `cli.mjs <verb> <arguments…>`.
// One-shot verbs print one JSON document on standard output, failures as English error lines on standard
// error, and end with an exit code. What each call says comes from the scenario (see ../../lib/peer.mjs).
import { loadScenario, logCall, findRule, reply } from '../../lib/peer.mjs';
import { runDaemon, writeMacConfig } from './daemon.mjs';
import { boardCommands, boardCall, boardWrite, startBoard } from './board.mjs';
import { captureMethods, captureCall } from './captures.mjs';
import { writeDiagnostics } from './live.mjs';
import { macConfigWrites } from './macconfig.mjs';
import { inboxSend, inboxResult } from './inbox.mjs';
import { runPair } from './pair.mjs';
import { runModes } from './modes.mjs';
import { writeFrontier, recall, focusReply, servePage, sessionMethods } from './sessions.mjs';
import { settingsVerbs, settingsMethods, settingsVerb, settingsCall } from './settings.mjs';
import { buddyMethods, buddyCall } from './buddy.mjs';
import { sitrepMethods, sitrepCall } from './sitreps.mjs';

const args = process.argv.slice(2);
const entry = logCall('ferrant', args);
const scenario = loadScenario('ferrant');
const rule = findRule(scenario, entry);

if (entry.verb === 'daemon' && (!rule || rule.daemon)) {
  // The long-running service: heartbeat, lock and owner files (see daemon.mjs), and the board (board.mjs).
  if (scenario.board) startBoard(scenario.board);
  await runDaemon(rule?.daemon ?? scenario.daemon ?? {});
} else if (entry.verb === 'pair' && (!rule || rule.pair)) {
  // The pairing command: JSON lines out, the verdict in (see pair.mjs).
  await runPair(rule?.pair ?? scenario.pair ?? {});
} else if (entry.verb === 'modes' && (!rule || rule.modes)) {
  await runModes(rule?.modes ?? scenario.modes ?? {}, args.slice(1));
} else if (rule) {
  await reply(rule);
} else if (settingsVerbs.has(entry.verb) && scenario.settings) {
  await reply(settingsVerb(scenario, entry.verb, args.slice(1)));
} else {
  switch (entry.verb) {
    case 'vond-call':
      await vondCall(args.slice(1));
      break;
    case 'board-write':
      // Test verb: writes the scenario's board snapshot (or a named one) to run/asks.json, then exits.
      await reply({ json: boardWrite(scenario.board ?? {}, args[1]) });
      break;
    case 'mac-config-write':
      // Test verb: one read-modify-write of run/mac-config.json by another process, done before it exits.
      await reply({ json: { status: 'ok', revision: writeMacConfig(JSON.parse(args[1] ?? '{}')) } });
      break;
    case 'mac-config-writes':
      await reply({ json: macConfigWrites(args.slice(1)) });
      break;
    case 'frontier-write':
      await reply({ json: writeFrontier(scenario) });
      break;
    case 'frontier-focus':
      await reply({ json: focusReply(scenario, entry) });
      break;
    case 'live-page':
      await servePage(scenario);
      break;
    case 'inbox-send':
      await reply({ json: inboxSend(args.slice(1)) });
      break;
    case 'inbox-result':
      await reply(await inboxResult(args.slice(1)));
      break;
    case 'devices':
      // The account's devices as the relay lists them: the scenario's "devices", else none.
      await reply({ json: { relayDevices: scenario.devices ?? [] } });
      break;
    case 'diagnostics':
      await reply({ json: { file: writeDiagnostics() } });
      break;
    default:
      await reply({ json: { status: 'ok', verb: entry.verb, args: args.slice(1) } });
  }
}

// `vond-call <method> <JSON object>`: answers `{"status":"ok","data":…}` or `{"error":{"code":…}}`.
async function vondCall([method, params, ...extra]) {
  let parsed;
  try { parsed = JSON.parse(params ?? ''); } catch { parsed = undefined; }
  if (!method || extra.length > 0 || parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
    // As the service fails a command: the JSON verdict on stdout, an English error line on stderr.
    const why = !method ? 'a method name is missing' : extra.length > 0 ? 'too many arguments'
      : 'the parameters are not one JSON object';
    await reply({ json: { error: { code: 'invalid_input' } }, stderr: `Error: vond-call: ${why}\n`, exit: 1 });
    return;
  }
  if (sessionMethods.has(method)) {
    await reply({ json: recall(scenario, parsed) });
    return;
  }
  if (scenario.board && boardCommands.has(method)) {
    await reply(await boardCall(scenario.board, method, parsed));
    return;
  }
  if (scenario.settings && settingsMethods.has(method)) {
    await reply(settingsCall(scenario, method, parsed));
    return;
  }
  if (buddyMethods.has(method)) return void await reply(buddyCall(scenario));
  if (scenario.sitreps && sitrepMethods.has(method)) return void await reply(await sitrepCall(scenario.sitreps, method, parsed, entry));
  if (scenario.captures && captureMethods.has(method)) {
    await reply(captureCall(scenario.captures, method, parsed));
    return;
  }
  await reply({ json: { status: 'ok', data: { method, params: parsed } } });
}
