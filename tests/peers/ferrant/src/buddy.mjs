// The stand-in's pose-package descriptor: vond-call `buddyPackage` answers the scenario's "buddyPackage":
//   {"descriptor": {version, url, sha256, key}}   as given (any shape, for the bad-descriptor cases)
//   {"descriptorFile": path}                      read at each call (written by tests/peers/package/make.mjs)
//   {"code": "…"}                                 a refusal with that code
// Without the member it refuses with "no_buddy_package", as a service without a package does.
import fs from 'node:fs';

export const buddyMethods = new Set(['buddyPackage']);

export function buddyCall(scenario) {
  const b = scenario.buddyPackage;
  if (!b || b.code) {
    return { json: { status: 'error', error: { code: b?.code ?? 'no_buddy_package' } }, exit: 1 };
  }
  if (b.descriptorFile) {
    try {
      return { json: { status: 'ok', data: JSON.parse(fs.readFileSync(b.descriptorFile, 'utf8')) } };
    } catch {
      return { json: { status: 'error', error: { code: 'no_buddy_package' } }, exit: 1 };
    }
  }
  return { json: { status: 'ok', data: b.descriptor } };
}
