// The pairing command of the stand-in (`cli.mjs pair`): JSON lines on standard output, the person's verdict
// read from standard input. Driven by the scenario's "pair" member (or that of the first rule matching the verb
// `pair` that carries "pair"): a list of steps run in order.
//   {"line": value}          one JSON line on standard output (any value: objects, arrays, numbers…)
//   {"raw": "text"}          text on standard output as it is (broken JSON, no line feed, a 1 MB line…)
//   {"rawBytes": n, "fill": "x", "end": "\n"}   n bytes of fill, then end, on standard output
//   {"stderr": "text"}       text on standard error
//   {"stderrBytes": n}       n bytes of filler lines on standard error, written before going on (a pipe that
//                            is not drained stops the stand-in here, as it would stop the service)
//   {"sleepMs": n}
//   {"log": "name"}          logs that it got here (verb "pair-step"), so a test knows what the stand-in did
//   {"verdict": {"approve": [steps], "reject": [steps], "bad": [steps], "end": [steps]}}
//                            waits for one line on standard input and logs it (verb "pair-verdict"); a line
//                            {"token": <the last confirmation's token>, "approve": true|false} runs approve or
//                            reject, any other line bad, the end of the input end; a missing branch goes on
//   {"hang": true}           never ends by itself (ends with the test world)
//   {"exit": code}           ends now with that code; {"signal": "SIGKILL"} kills itself
// Without steps: a code valid for 10 minutes, a phone that scans it after "scanAfterMs" (default 2000) with the
// match code 4821, then paired on approval and rejected on refusal.
// SIGTERM ends it with status 143 unless "ignoreTerm" is set; the call and each verdict are logged.
import { endWithTheWorld, logEvent } from '../../lib/peer.mjs';

function write(stream, text) {
  return new Promise((resolve) => { if (text === '') resolve(); else stream.write(text, resolve); });
}

function defaultSteps(options) {
  return [
    { line: { qr: 'mirravel://pair?code=stand-in-7f3a', expiresAt: Date.now() + 600000 } },
    { sleepMs: options.scanAfterMs ?? 2000 },
    { line: { confirmation: { token: 'tok-1', name: 'Ada’s iPhone', code: '4821' } } },
    { verdict: {
      approve: [{ sleepMs: 300 }, { line: { paired: { id: 'phone-1' } } }, { exit: 0 }],
      reject: [{ line: { rejected: true } }, { exit: 0 }],
      bad: [{ stderr: 'Error: pair: unreadable verdict\n' }, { exit: 3 }],
      end: [{ exit: 0 }],
    } },
  ];
}

// Lines of standard input, one at a time, as they arrive.
function stdinLines() {
  let buffered = '';
  let ended = false;
  const waiting = [];
  const queue = [];
  const wake = () => {
    while (waiting.length > 0 && (queue.length > 0 || ended)) waiting.shift()(queue.length > 0 ? queue.shift() : null);
  };
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (chunk) => {
    buffered += chunk;
    for (let lf = buffered.indexOf('\n'); lf >= 0; lf = buffered.indexOf('\n')) {
      queue.push(buffered.slice(0, lf));
      buffered = buffered.slice(lf + 1);
    }
    wake();
  });
  process.stdin.on('end', () => { ended = true; wake(); });
  process.stdin.on('error', () => { ended = true; wake(); });
  return () => new Promise((resolve) => { waiting.push(resolve); wake(); });
}

export async function runPair(options = {}) {
  endWithTheWorld();
  if (options.ignoreTerm) process.on('SIGTERM', () => {});
  else process.on('SIGTERM', () => process.exit(143));
  const nextLine = stdinLines();
  let token = null;

  async function run(steps) {
    for (const step of steps ?? []) {
      if (step.line !== undefined) {
        const c = step.line?.confirmation;
        if (c && typeof c === 'object' && typeof c.token === 'string') token = c.token;
        await write(process.stdout, JSON.stringify(step.line) + '\n');
      }
      if (step.raw !== undefined) await write(process.stdout, step.raw);
      if (step.rawBytes !== undefined) {
        await write(process.stdout, (step.fill ?? 'x').repeat(step.rawBytes) + (step.end ?? '\n'));
      }
      if (step.stderr !== undefined) await write(process.stderr, step.stderr);
      if (step.stderrBytes !== undefined) {
        const line = 'warn: relay chatter '.padEnd(79, '.') + '\n';
        await write(process.stderr, line.repeat(Math.ceil(step.stderrBytes / line.length)));
      }
      if (step.sleepMs) await new Promise((r) => setTimeout(r, step.sleepMs));
      if (step.log !== undefined) logEvent('ferrant', { verb: 'pair-step', name: step.log });
      if (step.verdict) {
        const text = await nextLine();
        logEvent('ferrant', { verb: 'pair-verdict', line: text });
        let branch = 'bad';
        if (text === null) branch = 'end';
        else {
          try {
            const v = JSON.parse(text);
            if (v && typeof v === 'object' && v.token === token && typeof v.approve === 'boolean'
              && Object.keys(v).length === 2) branch = v.approve ? 'approve' : 'reject';
          } catch { /* stays bad */ }
        }
        await run(step.verdict[branch]);
      }
      if (step.hang) await new Promise(() => setInterval(() => {}, 60000));
      if (step.signal) process.kill(process.pid, step.signal);
      if (step.exit !== undefined) process.exit(step.exit);
    }
  }

  await run(options.steps ?? defaultSteps(options));
  process.exit(options.exit ?? 0);
}
