// Installs the test's npm packages from the lock file, once: when every package the lock
// names is already in node_modules at its locked version, nothing is fetched (so a machine
// without the network runs the tests as long as they were installed once).
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const lock = JSON.parse(fs.readFileSync(path.join(here, 'package-lock.json'), 'utf8'));

function missing() {
  const out = [];
  for (const [where, info] of Object.entries(lock.packages || {})) {
    if (!where.startsWith('node_modules/') || info.optional || info.dev) continue;
    const pkg = path.join(here, where, 'package.json');
    let version = null;
    try {
      version = JSON.parse(fs.readFileSync(pkg, 'utf8')).version;
    } catch {
      // not installed
    }
    if (version !== info.version) out.push(`${where.slice(13)}@${info.version}`);
  }
  return out;
}

const need = missing();
if (!need.length) {
  console.log(`web test packages: all ${Object.keys(lock.packages).length - 1} installed at their locked versions`);
  process.exit(0);
}
console.log(`web test packages: installing from the lock file (${need.length} missing, e.g. ${need[0]})`);
execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: here, stdio: 'inherit' });
const still = missing();
if (still.length) {
  console.error(`web test packages: still missing after npm ci: ${still.join(', ')}`);
  process.exit(1);
}
console.log('web test packages: installed');
