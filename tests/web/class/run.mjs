// Runs one of the class's browser tests under `node --test`, or skips it (exit 77, which ctest
// counts as skipped) on a machine without Chromium or without tests/web's packages installed
// (`cd tests/web && npm ci --ignore-scripts`).
//
//   node tests/web/class/run.mjs TEST_FILE [ARGS...]

import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const kSkip = 77;
const chromium = process.env.QUILLON_CHROMIUM ?? '/usr/bin/chromium';
if (!existsSync(chromium)) {
    console.log(`skipped: no Chromium at ${chromium}`);
    process.exit(kSkip);
}
try {
    createRequire(join(here, '..', 'package.json')).resolve('puppeteer-core');
} catch {
    console.log('skipped: puppeteer-core is not installed (cd tests/web && npm ci --ignore-scripts)');
    process.exit(kSkip);
}
const [file, ...args] = process.argv.slice(2);
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', join(here, file), ...args], { stdio: 'inherit' });
process.exit(run.status ?? 1);
