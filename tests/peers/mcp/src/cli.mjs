// Stand-in for the setup script `mirravel-mcp`: `cli.mjs install <plan|apply|verify|uninstall> --host H …`,
// each followed by `--helper-command <runtime> --helper-arg <script>`. Every call is logged (../../lib/peer.mjs);
// an apply also logs what its plan file held (verb "plan-file": path, mode, content or null when missing).
//
// Scenario (MIRRAVEL_MCP_SCENARIO), besides the shared "rules" (which win):
//   "plans":   { "<host>" | "<host>:<piece>": plan object }   answer of `install plan` (default: a plan below)
//   "planExit": exit code of `install plan` (default 0)
//   "apply":   { "<host>" | "<host>:<piece>": answer }         answer of `install apply` (default installed)
//   "verify":  { "<host>": answer }                            answer of `install verify` (default all ok)
//   "uninstall": { "<host>" | "<host>:<piece>": answer }       answer of `install uninstall`
//   "ignoreTerm": true                                         SIGTERM is ignored (only SIGKILL ends a hang)
import fs from 'node:fs';
import { loadScenario, logCall, findRule, reply } from '../../lib/peer.mjs';

const args = process.argv.slice(2);
const scenario = loadScenario('mcp');
if (scenario.ignoreTerm) process.on('SIGTERM', () => {});
const entry = logCall('mcp', args);

function option(name) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : undefined;
}

const host = option('--host');
const only = option('--only');
const key = only ? `${host}:${only}` : host;

function defaultPlan() {
  const changes = [
    { id: 'mcp_server', path: `/home/x/.${host}/config.json`, action: 'merge', summary: 'register', preview: '{"mirravel":{}}', marker: 'mcpServers.mirravel' },
    { id: 'skill', path: '/home/x/.agents/skills/mirravel/SKILL.md', action: 'create', summary: 'skill', preview: '# Mirravel', marker: '' },
  ];
  return { format: 'mirravel-install-plan-v1', status: 'changes', changes: only ? changes.filter((c) => c.id === only) : changes, conflicts: [], notes: [] };
}

function logPlanFile() {
  const file = option('--plan-file');
  let content = null;
  let mode = null;
  try { content = fs.readFileSync(file, 'utf8'); mode = fs.statSync(file).mode & 0o777; } catch { /* missing */ }
  const log = process.env.MIRRAVEL_MCP_LOG;
  if (log) fs.appendFileSync(log, JSON.stringify({ peer: 'mcp', verb: 'plan-file', path: file, mode, content }) + '\n');
}

const rule = findRule(scenario, entry);
if (args[1] === 'apply') logPlanFile();
if (rule) {
  await reply(rule);
} else if (args[0] !== 'install') {
  await reply({ json: { status: 'failed', message: `unknown command ${args[0]}` }, exit: 2 });
} else {
  switch (args[1]) {
    case 'plan':
      await reply({ json: scenario.plans?.[key] ?? defaultPlan(), exit: scenario.planExit ?? 0 });
      break;
    case 'apply':
      await reply({ json: scenario.apply?.[key] ?? { status: 'installed' } });
      break;
    case 'verify':
      await reply({ json: scenario.verify?.[host] ?? { checks: [{ id: 'config_registered', state: 'ok' }, { id: 'skill_installed', state: 'ok' }] } });
      break;
    case 'uninstall':
      await reply({ json: scenario.uninstall?.[key] ?? { status: 'uninstalled', kept: [] } });
      break;
    default:
      await reply({ json: { status: 'failed', message: `unknown subcommand ${args[1]}` }, exit: 2 });
  }
}
