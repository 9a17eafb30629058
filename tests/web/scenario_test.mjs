// One scenario of tests/scenarios/ played in the browser build through the game's own
// scenario runner, as make test plays it on the desktop: headless (virtual clock, no
// drawing) or in the page's canvas on the real clock, with a fresh in-memory store. Passes
// when the game exits 0 and the page had no error, uncaught exception or failed request.
//
//   node scenario_test.mjs --site build-web/site --name win_level [--window]
import { parseArgs } from 'node:util';
import { SiteServer } from './lib/server.mjs';
import { launch, phonePage, checkProblems } from './lib/browser.mjs';
import { argsQuery, p8, waitFor } from './lib/game.mjs';

const { values: opt } = parseArgs({
  options: {
    site: { type: 'string' },
    name: { type: 'string' },
    window: { type: 'boolean', default: false },
    timeout: { type: 'string', default: '240' },
  },
});
if (!opt.site || !opt.name || !/^[A-Za-z0-9_-]+$/.test(opt.name)) {
  console.error('usage: node scenario_test.mjs --site SITE_DIR --name SCENARIO [--window]');
  process.exit(2);
}

const args = [...(opt.window ? [] : ['--headless']), '--store', ':memory:',
  '--scenario', `scenarios/${opt.name}.json`];
const server = await new SiteServer(opt.site).start();
const browser = await launch();
let code = 1;
let page = null;
try {
  page = await phonePage(browser, { quiet: true });
  const url = `${server.origin}/${argsQuery(args)}`;
  console.log(`-- ${url}`);
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  const s = await waitFor(page, 'the scenario to end (p8.exitCode)', async () => {
    const v = await p8(page);
    return v && v.exitCode !== null && v.exitCode !== undefined ? v : null;
  }, { timeout: Number(opt.timeout) * 1000, poll: 200 });
  console.log(`-- exit ${s.exitCode} after ${s.frames} frames, ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  checkProblems(page, `while playing ${opt.name}`);
  if (s.exitCode !== 0) throw new Error(`the scenario ${opt.name} exited with ${s.exitCode}`);
  code = 0;
} catch (e) {
  console.error(`scenario ${opt.name}${opt.window ? ' (window)' : ''} FAILED: ${e.message}`);
} finally {
  for (const l of page?.consoleLines || []) console.log(`  [page ${l}]`);
  await browser.close();
  await server.stop();
}
process.exit(code);
