// The offline copy across builds: a visit keeps build A whole; a server half way through putting
// up build B (B's worker, A's page) leaves that copy as it was; once B is all there, the next
// visit with the network on replaces A's copy with B's whole, fetching only what changed, and
// an offline reload then starts build B.
//
//   node update_test.mjs --site build-web/site --page web --scripts scripts
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';
import { SiteServer } from './lib/server.mjs';
import { launch, phonePage, checkProblems } from './lib/browser.mjs';
import { argsQuery, waitFor, waitReady } from './lib/game.mjs';

const { values: opt } = parseArgs({
  options: { site: { type: 'string' }, page: { type: 'string' }, scripts: { type: 'string' } },
});
if (!opt.site || !opt.page || !opt.scripts) {
  console.error('usage: node update_test.mjs --site SITE_DIR --page WEB_DIR --scripts SCRIPTS_DIR');
  process.exit(2);
}

let step = 'starting';
const say = (s) => {
  step = s;
  console.log(`-- ${s}`);
};

// Build B: build A's site with a changed page, put together by the site's own script.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'p8-update-'));
const siteA = path.join(tmp, 'a');
const siteB = path.join(tmp, 'b');
const pageB = path.join(tmp, 'page-b');
fs.cpSync(opt.site, siteA, { recursive: true });
fs.cpSync(opt.page, pageB, { recursive: true });
const MARK = '<!-- build B -->';
const indexB = path.join(pageB, 'index.html');
fs.writeFileSync(indexB, fs.readFileSync(indexB, 'utf8').replace('</body>', MARK + '\n</body>'));
execFileSync('bash', [path.join(opt.scripts, 'web-site'), siteA, siteA, pageB, siteB], { stdio: 'inherit' });
const version = (site) => /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
const [A, B] = [version(siteA), version(siteB)];
if (A === B) throw new Error('build B has the same version as build A');

// The server's folder, whose files are swapped as a host's would be during an update.
const live = path.join(tmp, 'live');
function serve(site, files = null) {
  for (const f of files || fs.readdirSync(site))
    fs.cpSync(path.join(site, f), path.join(live, f), { recursive: true });
}

async function offlineCopy(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const key of await caches.keys()) {
      const cache = await caches.open(key);
      const index = await cache.match('./');
      out[key] = { files: (await cache.keys()).length, index: index ? await index.text() : null };
    }
    return out;
  });
}

// Waits until the worker the page asked for has finished installing, one way or the other.
async function settled(page) {
  await waitFor(page, 'the new worker to install or fail', () =>
    page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      return !!reg && !reg.installing && !reg.waiting;
    }), { timeout: 60_000, poll: 200 });
}

async function visit(page, server) {
  page.expectAborts = true;
  await page.goto(server.origin + '/' + argsQuery(['--scene', 'MenuScene', '--store', ':memory:']), { waitUntil: 'load' });
  page.expectAborts = false;
  await waitReady(page, 60_000);
}

async function main() {
  fs.mkdirSync(live);
  serve(siteA);
  const server = await new SiteServer(live).start();
  const browser = await launch();
  try {
    const page = await phonePage(browser, { quiet: true });
    const files = fs.readdirSync(siteA).length;

    say(`build A (${A}): the first visit keeps it whole`);
    await visit(page, server);
    await waitFor(page, 'the offline copy of A', () => page.evaluate(() => window.p8.offlineReady), { timeout: 60_000 });
    let copy = await offlineCopy(page);
    if (Object.keys(copy).join() !== `pocket-eight-${A}`) throw new Error(`the caches are ${Object.keys(copy)}`);

    say('a server half way through an update (B\'s worker, A\'s page): A\'s copy stays');
    serve(siteB, ['sw.js']);
    // B's worker asks for the page twice (revalidated, then past every cache), finds A's both
    // times and gives up.
    const asked = server.sent.get('/index.html')?.requests || 0;
    await visit(page, server);
    await waitFor(page, 'B\'s worker to check the page twice',
      async () => (server.sent.get('/index.html')?.requests || 0) >= asked + 2, { timeout: 30_000 });
    await settled(page);
    copy = await offlineCopy(page);
    if (Object.keys(copy).join() !== `pocket-eight-${A}` || copy[`pocket-eight-${A}`].index.includes(MARK))
      throw new Error(`a half-served build B changed the offline copy: ${JSON.stringify(Object.keys(copy))}`);

    say(`build B (${B}) all there: the next visit replaces A's copy whole`);
    serve(siteB);
    server.resetCounts();
    await visit(page, server);
    await waitFor(page, 'B\'s copy alone', async () => {
      const c = await offlineCopy(page);
      return Object.keys(c).join() === `pocket-eight-${B}` ? c : null;
    }, { timeout: 60_000, poll: 250 });
    copy = await offlineCopy(page);
    const b = copy[`pocket-eight-${B}`];
    if (!b.index.includes(MARK) || b.files !== files)
      throw new Error(`B's copy has ${b.files} of ${files} files, its page ${b.index.includes(MARK) ? 'B' : 'A'}'s`);
    const again = ['pocket-eight.wasm', 'pocket-eight.data'].filter((f) => server.sent.get('/' + f)?.full);
    if (again.length) throw new Error(`the update fetched unchanged files again: ${again.join(', ')}`);

    say('network off: a reload starts build B');
    await server.stop();
    await page.setOfflineMode(true);
    await visit(page, server);
    const html = await page.evaluate(() => document.documentElement.outerHTML);
    if (!html.includes(MARK)) throw new Error('offline, the page is not build B\'s');
    checkProblems(page, 'after the update');
    console.log('update test: passed');
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`update test FAILED at "${step}": ${e.message}`);
  process.exit(1);
});
