// The browser build's figures beside the desktop build's, from one run on this machine:
// what a first visit transfers and of what; navigation to the first drawn menu and level
// frames; a level's frame times in the page against the desktop window under Xvfb; the
// page's memory in a level; the same level with the CPU slowed four times; and the strong
// bot's tutorial played in both builds, shot for shot.
//
//   node bench/web/bench.mjs --site build-web/site --desktop build/pocket-eight --data data
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync, spawnSync } from 'node:child_process';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsWeb = path.resolve(here, '../../tests/web');
execFileSync(process.execPath, [path.join(testsWeb, 'setup.mjs')], { stdio: 'inherit' });
const { SiteServer, siteFiles } = await import(path.join(testsWeb, 'lib/server.mjs'));
const { launch, PHONE } = await import(path.join(testsWeb, 'lib/browser.mjs'));
const { argsQuery, sleep, waitFor } = await import(path.join(testsWeb, 'lib/game.mjs'));

const { values: opt } = parseArgs({
  options: {
    site: { type: 'string' },
    desktop: { type: 'string' },
    data: { type: 'string' },
    out: { type: 'string' },
    seconds: { type: 'string', default: '12' },
  },
});
if (!opt.site || !opt.desktop || !opt.data) {
  console.error('usage: node bench.mjs --site SITE_DIR --desktop GAME_BINARY --data DATA_DIR [--out FILE]');
  process.exit(2);
}
const levelSeconds = Number(opt.seconds);
const out = opt.out || path.join(path.dirname(path.resolve(opt.site)), 'bench', 'web-bench.json');
const figures = {};
const MB = 1024 * 1024;
const mb = (b) => (b / MB).toFixed(2);
const ms = (v) => (v === null || v === undefined ? '-' : Number(v).toFixed(2));

function percentile(values, p) {
  if (!values.length) return null;
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(p * s.length) - 1))];
}

// ---------------------------------------------------------------- the site's bytes
function sitePart(rel) {
  const ext = path.extname(rel).toLowerCase();
  if (ext === '.wasm') return 'game code (.wasm)';
  if (ext === '.data' || rel.startsWith('data/')) return 'game data';
  if (ext === '.js' && !/(^|\/)(sw|service-?worker)[^/]*\.js$/.test(rel)) return 'loader (.js)';
  if (/\.(png|ico|svg|webmanifest)$/.test(rel) || rel.endsWith('manifest.json')) return 'manifest and icons';
  return 'page and service worker';
}

function siteSize() {
  const parts = {};
  let raw = 0, gz = 0;
  for (const rel of siteFiles(opt.site)) {
    const body = fs.readFileSync(path.join(opt.site, rel));
    const z = zlib.gzipSync(body, { level: 6 }).length;
    const p = (parts[sitePart(rel)] ||= { files: 0, bytes: 0, gzip6: 0 });
    p.files++;
    p.bytes += body.length;
    p.gzip6 += z;
    raw += body.length;
    gz += z;
  }
  return { files: siteFiles(opt.site).length, bytes: raw, gzip6: gz, parts };
}

// ---------------------------------------------------------------- the desktop build
function desktop(args, { window = false } = {}) {
  const env = { ...process.env, SDL_AUDIODRIVER: 'dummy', P8_STORE: ':memory:' };
  const cmd = window ? 'xvfb-run' : opt.desktop;
  const full = window ? ['-a', '-s', '-screen 0 1280x720x24', opt.desktop, ...args] : args;
  const r = spawnSync(cmd, full, { env, encoding: 'utf8', maxBuffer: 64 * MB, timeout: 600_000 });
  if (r.error) throw new Error(`${cmd}: ${r.error.message}`);
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

function desktopStats(stdout) {
  const m = /median ([\d.]+) ms, 99th percentile ([\d.]+) ms/.exec(stdout);
  const mem = /peak memory: ([\d.]+) MiB/.exec(stdout);
  const fr = /frames: (\d+)/.exec(stdout);
  return m ? { frames: Number(fr?.[1]), p50_ms: Number(m[1]), p99_ms: Number(m[2]), peakMiB: mem ? Number(mem[1]) : null } : null;
}

function botLine(text) {
  const line = text.split('\n').find((l) => l.startsWith('bot: '));
  return line ? JSON.parse(line.slice(5)) : null;
}

// ---------------------------------------------------------------- the browser build
const server = await new SiteServer(opt.site).start();
const browser = await launch();

// Records every animation frame's time from the page's first script on.
const FRAME_CLOCK = `(() => {
  window.__frameTimes = [];
  const tick = (t) => { window.__frameTimes.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
})();`;

async function freshPage({ throttle = 1, dpr = PHONE.viewport.deviceScaleFactor } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ ...PHONE, viewport: { ...PHONE.viewport, deviceScaleFactor: dpr } });
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(String(e.message || e)));
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  if (throttle !== 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.evaluateOnNewDocument(FRAME_CLOCK);
  page.cdp = cdp;
  page.done = () => context.close();
  return page;
}

// Milliseconds from navigation to the first animation frame at which the test holds.
async function timeTo(page, test, timeout = 60_000) {
  const h = await page.waitForFunction(
    new Function(`if (!window.p8 || !window.p8.ready) return false;
      let d; try { d = JSON.parse(window.p8.dumpState()); } catch (e) { return false; }
      return (${test})(d) ? performance.now() : false;`),
    { polling: 'raf', timeout });
  return h.jsonValue();
}

async function exited(page, timeout) {
  return waitFor(page, 'the game to exit', async () => {
    const c = await page.evaluate(() => (window.p8 ? window.p8.exitCode : null));
    return c === null || c === undefined ? null : { code: c };
  }, { timeout, poll: 200 });
}

// The renderer's and the GPU process's own memory (private pages, as the task manager's
// footprint counts them), from /proc.
async function processMemory() {
  const cdp = await browser.target().createCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const byType = {};
  for (const p of processInfo) {
    let kb = 0;
    try {
      const roll = fs.readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8');
      for (const k of ['Private_Clean', 'Private_Dirty', 'Swap'])
        kb += Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(roll)?.[1] || 0);
    } catch {
      continue;  // gone, or not ours to read
    }
    const type = p.type.toLowerCase();
    byType[type] = Math.max(byType[type] || 0, kb * 1024);
  }
  return byType;
}

// A level played in the page for a while: the game's frame work (p8.stats) and the page's
// frame intervals after the first second, the longest of them with when they came, and the
// memory at the end.
async function levelRun({ throttle = 1, dpr, seconds = levelSeconds } = {}) {
  const page = await freshPage({ throttle, dpr });
  await page.goto(server.origin + '/' + argsQuery(['--level', '1', '--store', ':memory:']));
  await waitFor(page, 'the level', () => page.evaluate(() => window.p8 && window.p8.ready), { timeout: 120_000 });
  const begin = await page.evaluate(() => performance.now());
  await sleep(1000);
  const from = await page.evaluate(() => window.p8.frames);
  await sleep((seconds - 1) * 1000);
  // The game's frame work after the level's first second, and over every frame.
  const [stats, statsAll] = await page.evaluate((f) => [window.p8.stats(f), window.p8.stats()], from);
  const metrics = Object.fromEntries((await page.cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const wasm = await page.evaluate(() => {
    const m = window.Module;
    const heap = m && (m.HEAPU8 || m.HEAP8);
    return heap ? heap.length : null;
  });
  const proc = await processMemory();
  const times = (await page.evaluate(() => window.__frameTimes)).filter((t) => t >= begin);
  const intervals = [];
  for (let i = 1; i < times.length; i++)
    if (times[i - 1] - begin >= 1000) intervals.push({ at: times[i - 1] - begin, ms: times[i] - times[i - 1] });
  const ms = intervals.map((v) => v.ms);
  await page.done();
  return {
    stats,
    statsAll,
    intervals: { count: ms.length, p50_ms: percentile(ms, 0.5), p99_ms: percentile(ms, 0.99),
      over16_7: ms.filter((v) => v > 16.7).length, fps: ms.length / (ms.reduce((a, b) => a + b, 0) / 1000 || 1),
      longest: [...intervals].sort((x, y) => y.ms - x.ms).slice(0, 5) },
    memory: { jsHeapUsed: metrics.JSHeapUsedSize, jsHeapTotal: metrics.JSHeapTotalSize, wasmHeap: wasm,
      renderer: proc.renderer, gpu: proc.gpu },
  };
}

// The strong bot's tutorial in the page; its line and the state at its end.
async function botRun({ window = false, throttle = 1 } = {}) {
  const page = await freshPage({ throttle });
  const args = [...(window ? [] : ['--headless']), '--store', ':memory:', '--level-file', tutorialInSite,
    '--bot', 'strong', '--seed', '1', '--dump-state', '/tmp/bot-state.json'];
  await page.goto(server.origin + '/' + argsQuery(args));
  const { code } = await exited(page, 600_000);
  // --dump-state wrote into the page's own file system (emscripten's FS).
  const text = await page.evaluate(() => {
    try {
      return window.FS.readFile('/tmp/bot-state.json', { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  });
  const bot = botLine(page.lines.join('\n'));
  await page.done();
  return { code, bot, state: text ? JSON.parse(text) : {} };
}

// The tutorial's level file in the site's file system (the data tree is packed at /data).
const tutorialInSite = '/data/Levels/Tutorial.json';

function compareBots(a, b) {
  if (!a.bot || !b.bot) return { comparable: false };
  const shots = [];
  const n = Math.max(a.bot.shotLog.length, b.bot.shotLog.length);
  let same = a.bot.shotLog.length === b.bot.shotLog.length;
  for (let i = 0; i < n; i++) {
    const x = a.bot.shotLog[i], y = b.bot.shotLog[i];
    if (!x || !y) {
      same = false;
      continue;
    }
    const s = { ball: [x.ball, y.ball], pocket: [x.pocket, y.pocket], power: [x.power, y.power],
      angleDiff: Math.abs(x.cueAngleStruck - y.cueAngleStruck), potted: [x.potted, y.potted] };
    if (x.ball !== y.ball || x.pocket !== y.pocket || x.power !== y.power || x.potted !== y.potted) same = false;
    shots.push(s);
  }
  let maxBallApart = 0;
  for (const ba of a.state.balls || []) {
    const bb = (b.state.balls || []).find((q) => q.name === ba.name);
    if (!bb) continue;
    maxBallApart = Math.max(maxBallApart, Math.hypot(ba.position[0] - bb.position[0], ba.position[1] - bb.position[1]));
  }
  const bitForBit = JSON.stringify(a.bot.shotLog.map((s) => [s.cueAngleStruck, s.power, s.potted])) ===
    JSON.stringify(b.bot.shotLog.map((s) => [s.cueAngleStruck, s.power, s.potted])) &&
    JSON.stringify(a.state.balls) === JSON.stringify(b.state.balls);
  return {
    comparable: true, sameShots: same, sameEnd: a.bot.result === b.bot.result && a.state.potedBalls === b.state.potedBalls &&
      a.state.remainingLives === b.state.remainingLives,
    bitForBit, maxAngleDiffDeg: Math.max(0, ...shots.map((s) => s.angleDiff)), maxBallApart, shots,
    results: [a.bot.result, b.bot.result], lives: [a.state.remainingLives, b.state.remainingLives],
  };
}

try {
  // 1. What the site weighs, and what a first visit fetches.
  figures.site = siteSize();
  {
    const page = await freshPage();
    server.resetCounts();
    const t0 = Date.now();
    await page.goto(server.origin + '/');
    figures.firstVisit = {
      firstFrameMs: await timeTo(page, '() => true'),
      menuThroughSplashMs: await timeTo(page, '(d) => d.menu && d.menu.page === "Menu"'),
    };
    // The service worker fills its cache behind the page: wait until the server is quiet.
    let last = -1;
    for (let quiet = 0; quiet < 3 && Date.now() - t0 < 120_000; await sleep(1000)) {
      const n = server.totals().requests;
      quiet = n === last ? quiet + 1 : 0;
      last = n;
    }
    figures.firstVisit.transfer = server.totals();
    figures.firstVisit.byPath = Object.fromEntries(
      [...server.sent.entries()].map(([k, v]) => [k, { ...v }]).sort((a, b) => b[1].bytes - a[1].bytes));
    // When the game's code and data had arrived (resource timing, from navigation).
    figures.firstVisit.fetched = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('resource')
      .filter((e) => /\.(wasm|data|js)$/.test(new URL(e.name).pathname))
      .map((e) => [new URL(e.name).pathname, Math.round(e.responseEnd)])));
    figures.firstVisit.serviceWorker = await page.evaluate(() => !!navigator.serviceWorker?.controller);
    await page.done();
  }

  // 2. Navigation to the first menu frame without the splash, and to the first level frame.
  for (const [key, args, test] of [
    ['menuMs', ['--scene', 'MenuScene', '--store', ':memory:'], '(d) => !!d.menu'],
    ['levelMs', ['--level', '1', '--store', ':memory:'], '(d) => !!d.cue'],
  ]) {
    const page = await freshPage();
    await page.goto(server.origin + '/' + argsQuery(args));
    figures.firstVisit[key] = await timeTo(page, test);
    await page.done();
  }

  // 3. A level: the page's frames and memory, and the desktop window's under Xvfb.
  figures.level = await levelRun();
  const d = desktop(['--level', '1', '--seconds', String(levelSeconds), '--stats'], { window: true });
  figures.desktopLevel = desktopStats(d.stdout) || { error: (d.stderr || '').slice(-400) };

  // 4. The same level with the CPU slowed four times; and at one device pixel a point, to
  // tell the software rasteriser's share (SwiftShader draws every pixel on the CPU).
  figures.throttled = await levelRun({ throttle: 4 });
  figures.levelDpr1 = await levelRun({ dpr: 1 });
  figures.load = os.loadavg();

  // 5. The strong bot's tutorial: headless in both builds (the virtual clock: exact), and in
  // the page at four times slower CPU on the real clock against the desktop window.
  const tutorial = path.join(opt.data, 'Levels', 'Tutorial.json');
  const botArgs = ['--store', ':memory:', '--level-file', tutorial, '--bot', 'strong', '--seed', '1'];
  const dump = path.join(os.tmpdir(), `p8-bench-${process.pid}.json`);
  const dh = desktop(['--headless', ...botArgs, '--dump-state', dump]);
  const desktopHeadless = { code: dh.code, bot: botLine(dh.stdout), state: JSON.parse(fs.readFileSync(dump, 'utf8')) };
  const dw = desktop([...botArgs, '--dump-state', dump], { window: true });
  const desktopWindow = { code: dw.code, bot: botLine(dw.stdout), state: JSON.parse(fs.readFileSync(dump, 'utf8')) };
  fs.rmSync(dump, { force: true });
  const webHeadless = await botRun({ throttle: 4 });
  const webWindow = await botRun({ window: true, throttle: 4 });
  figures.bot = {
    headless: compareBots(desktopHeadless, webHeadless),
    window4x: compareBots(desktopWindow, webWindow),
    codes: { desktopHeadless: dh.code, desktopWindow: dw.code, webHeadless: webHeadless.code, webWindow: webWindow.code },
  };
} finally {
  await browser.close();
  await server.stop();
}

// ---------------------------------------------------------------- the report
fs.mkdirSync(path.dirname(out), { recursive: true });
fs.writeFileSync(out, JSON.stringify(figures, null, 2) + '\n');
const f = figures, goal = (ok) => (ok ? 'met' : 'MISSED');
const rows = [];
const row = (what, web, desk, g = '') => rows.push([what, String(web), String(desk), g]);
row('site, gzip -6 of its files', `${mb(f.site.gzip6)} MB (${mb(f.site.bytes)} MB plain, ${f.site.files} files)`, '-',
  `<= 8 MB: ${goal(f.site.gzip6 <= 8 * MB)}`);
for (const [k, v] of Object.entries(f.site.parts))
  row(`  ${k}`, `${mb(v.gzip6)} MB (${mb(v.bytes)} plain, ${v.files} files)`, '-');
row('first visit transfers (page and offline copy)', `${mb(f.firstVisit.transfer.bytes)} MB in ${f.firstVisit.transfer.requests} requests ` +
  `(${f.firstVisit.transfer.full} with a body, ${f.firstVisit.transfer.notModified} not modified)`, '-');
row('  code and data arrived', Object.entries(f.firstVisit.fetched || {}).map(([k, v]) => `${k} ${v} ms`).join(', '), '-');
row('navigation to first frame (splash)', `${ms(f.firstVisit.firstFrameMs)} ms`, '-');
row('navigation to menu, through the splash', `${ms(f.firstVisit.menuThroughSplashMs)} ms`, '-');
row('navigation to first menu frame (--scene MenuScene)', `${ms(f.firstVisit.menuMs)} ms`, '-', `<= 3000 ms: ${goal(f.firstVisit.menuMs <= 3000)}`);
row('navigation to first level frame (--level 1)', `${ms(f.firstVisit.levelMs)} ms`, '-');
row('level frame work p50 / p99 (browser after 1 s)', `${ms(f.level.stats?.p50_ms)} / ${ms(f.level.stats?.p99_ms)} ms`,
  `${ms(f.desktopLevel.p50_ms)} / ${ms(f.desktopLevel.p99_ms)} ms`,
  `p50 within 2x: ${goal(f.level.stats?.p50_ms <= 2 * f.desktopLevel.p50_ms)}`);
row('level frame interval p50 / p99 (after 1 s)', `${ms(f.level.intervals.p50_ms)} / ${ms(f.level.intervals.p99_ms)} ms, ${f.level.intervals.fps.toFixed(1)} fps`, '-');
row('  the same at 1 device pixel a point', `${ms(f.levelDpr1.intervals.p50_ms)} / ${ms(f.levelDpr1.intervals.p99_ms)} ms, ${f.levelDpr1.intervals.fps.toFixed(1)} fps; work ${ms(f.levelDpr1.stats?.p50_ms)} / ${ms(f.levelDpr1.stats?.p99_ms)} ms`, '-');
row('page memory in a level (renderer own pages)', `${mb(f.level.memory.renderer || 0)} MB`,
  f.desktopLevel.peakMiB ? `${f.desktopLevel.peakMiB} MiB peak RSS` : '-', `< 150 MB: ${goal((f.level.memory.renderer || 0) < 150 * MB)}`);
row('  wasm heap / JS heap used / GPU process', `${mb(f.level.memory.wasmHeap || 0)} / ${mb(f.level.memory.jsHeapUsed || 0)} / ${mb(f.level.memory.gpu || 0)} MB`, '-');
row('4x throttle: frame work p50 / p99 after 1 s', `${ms(f.throttled.stats?.p50_ms)} / ${ms(f.throttled.stats?.p99_ms)} ms ` +
  `(every frame: ${ms(f.throttled.statsAll?.p50_ms)} / ${ms(f.throttled.statsAll?.p99_ms)} ms)`, '-',
  `work < 16.7 ms: ${goal(f.throttled.stats?.p99_ms < 16.7)}`);
row('4x throttle: frame interval p99 after 1 s', `${ms(f.throttled.intervals.p99_ms)} ms (${f.throttled.intervals.over16_7} of ${f.throttled.intervals.count} over 16.7, ${f.throttled.intervals.fps.toFixed(1)} fps)`, '-',
  `< 16.7 ms: ${goal(f.throttled.intervals.p99_ms < 16.7)}`);
for (const [k, c] of [['headless, 4x', f.bot.headless], ['window, 4x', f.bot.window4x]]) {
  if (!c.comparable) {
    row(`bot's tutorial (${k})`, 'no bot line', '-');
    continue;
  }
  row(`bot's tutorial (${k}): result, lives`, `${c.results[1]}, ${c.lives[1]}`, `${c.results[0]}, ${c.lives[0]}`,
    `same shots ${c.sameShots}, same end ${c.sameEnd}, bit for bit ${c.bitForBit}`);
  row(`  apart: cue angle / ball at rest`, `${c.maxAngleDiffDeg.toExponential(2)} deg / ${c.maxBallApart.toExponential(2)} units`, '-');
}
const w = [0, 1, 2].map((i) => Math.max(...rows.map((r) => r[i].length), ['', 'browser', 'desktop'][i].length));
console.log(`\n${'figure'.padEnd(w[0])} | ${'browser'.padEnd(w[1])} | ${'desktop'.padEnd(w[2])} | goal`);
for (const r of rows) console.log(`${r[0].padEnd(w[0])} | ${r[1].padEnd(w[1])} | ${r[2].padEnd(w[2])} | ${r[3]}`);
console.log(`\nmachine load (1, 5, 15 min): ${f.load.map((v) => v.toFixed(1)).join(', ')} on ${os.cpus().length} cores`);
console.log(`longest level frames (ms after the level's first frame: interval): ` +
  f.level.intervals.longest.map((v) => `${v.at.toFixed(0)}: ${v.ms.toFixed(0)}`).join(', '));
console.log(`\nfirst visit, largest transfers:`);
for (const [p, v] of Object.entries(f.firstVisit.byPath).slice(0, 8))
  console.log(`  ${p}: ${mb(v.bytes)} MB in ${v.requests} request(s), ${v.full} with a body (${mb(v.plain)} MB plain)`);
console.log(`\nfigures written to ${out}`);
