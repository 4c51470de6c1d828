// Run under flock by writeMacConfig: one read-modify-write of run/mac-config.json; prints the new revision.
import { writeMacConfigUnlocked } from './daemon.mjs';

process.stdout.write(`${writeMacConfigUnlocked(JSON.parse(process.argv[2] ?? '{}'))}\n`);
