// Stand-in for the operation kernel's command line. Its presence makes this folder a kernel package;
// when run, it logs the call and answers from the scenario (see ../../lib/peer.mjs).
import { loadScenario, logCall, findRule, reply } from '../../lib/peer.mjs';

const args = process.argv.slice(2);
const entry = logCall('tovask', args);
const scenario = loadScenario('tovask');
await reply(findRule(scenario, entry) ?? { json: { ok: true, args } });
