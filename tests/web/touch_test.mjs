// The browser build played as on a phone, by touch only: the splash and the menu draw without
// a touch, a fresh store's Play starts the tutorial, the tutorial is won by dragging to aim
// and pulling the power cue, Next goes back to the menu; a reload keeps the progress, and with
// the network off a reload still starts the game and plays a level.
//
//   node touch_test.mjs --site build-web/site --shots build-web/shots --data data
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { SiteServer, siteFiles } from './lib/server.mjs';
import { launch, phonePage, checkProblems, shotsDir } from './lib/browser.mjs';
import { decodePng, pictureStats, differingShare } from './lib/png.mjs';
import { planShot } from './lib/planner.mjs';
import {
  Finger, aim, dump, frameBox, frames, logMark, pull, shotEnded, sleep, waitFor, waitLog, waitReady,
} from './lib/game.mjs';

const { values: opt } = parseArgs({
  options: { site: { type: 'string' }, shots: { type: 'string' }, data: { type: 'string' } },
});
if (!opt.site || !opt.data) {
  console.error('usage: node touch_test.mjs --site SITE_DIR --data DATA_DIR [--shots DIR]');
  process.exit(2);
}
const shots = opt.shots || shotsDir(path.dirname(path.resolve(opt.site)));
fs.mkdirSync(shots, { recursive: true });

// Design-frame points of what a player taps (src/scenes/*.cpp lay them out).
const AT = {
  menuPlay: [640, 275],        // the main page's round play button
  mapLevel1: [190, 324],       // level 1 on the map
  playWindowPlay: [640, 174],  // PLAY in the level's play window
  tutorialOk: [833, 210],      // the tutorial popup's button
  adClose: [1192, 634],        // the close button of the game's own full-screen card
  winNext: [800, 164],         // Next on the win window
};

const tutorialPockets = JSON.parse(
  fs.readFileSync(path.join(opt.data, 'tables', 'layout09.json'), 'utf8')).pockets;

let step = 'starting';
const say = (s) => {
  step = s;
  console.log(`-- ${s}`);
};

// A screenshot that must show a drawn game frame: many colours, much of it away from the
// background colour, not black.
async function screenshot(page, name, { minColours = 40, minDrawn = 0.15 } = {}) {
  const file = path.join(shots, `${name}.png`);
  const buf = await page.screenshot({ path: file });
  const img = decodePng(buf);
  const s = pictureStats(img);
  console.log(`   ${file}: ${img.width}x${img.height}, ${s.colours} colours, ` +
    `${(s.drawnShare * 100).toFixed(0)}% away from the background, brightness ${s.meanBrightness.toFixed(0)}`);
  if (s.colours < minColours || s.drawnShare < minDrawn || s.meanBrightness < 8)
    throw new Error(`${name}: the screenshot looks blank (${s.colours} colours, ` +
      `${(s.drawnShare * 100).toFixed(1)}% drawn, brightness ${s.meanBrightness.toFixed(1)}): ${file}`);
  return img;
}

async function waitMenu(page, pageName = 'Menu', timeout = 30_000) {
  return waitFor(page, `the menu's "${pageName}" page`, async () => {
    const d = await dump(page);
    return d.menu && d.menu.page === pageName ? d : null;
  }, { timeout, poll: 100 });
}

async function tapUntil(page, finger, at, what, test, { tries = 3, wait = 3000 } = {}) {
  for (let i = 0; i < tries; i++) {
    await finger.tap(at);
    const end = Date.now() + wait;
    while (Date.now() < end) {
      const d = await dump(page);
      if (test(d)) return d;
      await sleep(100);
    }
  }
  throw new Error(`a tap at design point (${at}) did not ${what}`);
}

async function main() {
  const server = await new SiteServer(opt.site).start();
  const browser = await launch();
  try {
    const page = await phonePage(browser);
    const url = `${server.origin}/`;

    say(`open ${url} on a fresh store`);
    await page.goto(url, { waitUntil: 'load' });
    await waitReady(page);
    await sleep(1500);
    const splash = await screenshot(page, 'splash');
    if ((await dump(page)).menu) throw new Error('the menu was up before the splash had shown');

    say('the splash gives way to the menu, with no touch');
    await waitMenu(page);
    await sleep(5500);  // the title slides in, then the play button grows
    const menu = await screenshot(page, 'menu');
    const changed = differingShare(splash, menu);
    if (changed < 0.2) throw new Error(`the menu looks like the splash (${(changed * 100).toFixed(0)}% differs)`);
    const fresh = await dump(page);
    if (fresh.store.firstGameRun) throw new Error('the store is not fresh: "firstGameRun" is already set');

    const box = await frameBox(page);
    console.log(`   the design frame: ${box.width.toFixed(1)}x${box.height.toFixed(1)} at ` +
      `(${box.left.toFixed(1)}, ${box.top.toFixed(1)}), ${box.scale.toFixed(4)} page pixels a point`);
    const finger = new Finger(page, box);

    say('tap Play: the first run goes to the tutorial');
    await tapUntil(page, finger, AT.menuPlay, 'start the tutorial', (d) => d.tutorial, { wait: 8000 });

    say('the aiming popup opens and pauses play; its button closes it');
    await waitFor(page, 'the aiming popup', async () => (await dump(page)).tutorial?.windowOpen, { timeout: 10_000 });
    await sleep(800);
    await screenshot(page, 'tutorial-popup');
    await tapUntil(page, finger, AT.tutorialOk, 'close the aiming popup',
      (d) => !d.tutorial.windowOpen && !d.gamePaused);

    say('drag to aim: near 47 degrees the power popup opens');
    await aim(page, finger, 47);
    await waitFor(page, 'the power popup', async () => (await dump(page)).tutorial?.showsPower, { timeout: 5_000 });
    await sleep(800);
    await tapUntil(page, finger, AT.tutorialOk, 'close the power popup', (d) => !d.tutorial.windowOpen && !d.gamePaused);

    say('pot the balls, the eight ball last');
    let d = await dump(page);
    for (let shot = 1; !d.gameOver; shot++) {
      if (shot > 15) throw new Error(`the tutorial is not won after ${shot - 1} shots`);
      const plan = planShot(d, tutorialPockets);
      if (!plan) throw new Error(`no ball to play: ${JSON.stringify(d.balls)}`);
      const angle = await aim(page, finger, plan.degrees);
      if (shot === 1) await screenshot(page, 'tutorial-aimed');
      await pull(page, finger, plan.power);
      d = await shotEnded(page);
      console.log(`   shot ${shot}: ball ${plan.ball} to ${plan.pocket === null ? "no pocket (a safety)" : `pocket ${plan.pocket}`} at ${angle.toFixed(3)} ` +
        `degrees, power ${plan.power} (cut ${plan.cut.toFixed(1)}): ${d.potedBalls}/${d.totalBalls} potted, ` +
        `${d.remainingLives} lives`);
      if (d.cue.steps !== plan.power)
        throw new Error(`the pull set power ${d.cue.steps}, not ${plan.power}`);
      // The cue comes back (or the result window opens) a moment after the balls rest.
      if (d.potedBalls === d.totalBalls || d.remainingLives <= 0)
        d = await waitFor(page, 'the end of the level', async () => {
          const x = await dump(page);
          return x.gameOver ? x : null;
        }, { timeout: 10_000 });
      await sleep(600);
      d = await dump(page);
    }
    if (d.potedBalls !== d.totalBalls || !d.EightBallPoted || d.levelFailed)
      throw new Error(`the tutorial ended without a win: ${d.potedBalls}/${d.totalBalls} potted, ` +
        `eight ball ${d.EightBallPoted}, failed ${d.levelFailed}`);
    await waitFor(page, 'the win window', async () => (await dump(page)).openWindows.includes('WinWindow'));

    say('the win: the game\'s own card shows and is closed, then Next');
    await sleep(2500);
    await screenshot(page, 'tutorial-won-card');
    const adMark = await logMark(page);
    await finger.tap(AT.adClose);
    await waitLog(page, /interstitial closed/, adMark, 5_000);
    await sleep(2500);  // the window's buttons grow in
    await screenshot(page, 'tutorial-won');
    const won = await dump(page);
    await tapUntil(page, finger, AT.winNext, 'leave for the menu', (x) => x.menu, { wait: 6000 });
    const after = await waitFor(page, 'the menu after the win', async () => {
      const x = await dump(page);
      return x.menu && x.menu.page ? x : null;
    });
    await sleep(4000);  // the wipe opens
    await screenshot(page, 'after-next');
    console.log(`   coins ${after.coins}, menu page ${after.menu.page}, store ${JSON.stringify(after.store)}`);
    if (!(after.coins > 0) || after.coins !== won.coins)
      throw new Error(`the win paid ${won.coins} coins, the menu holds ${after.coins}`);

    say('the first visit brought each file of the site once, the offline copy included');
    await waitFor(page, 'the offline copy (p8.offlineReady)', () => page.evaluate(() => window.p8.offlineReady),
      { timeout: 60_000 });
    const again = siteFiles(opt.site).map((f) => [f, server.sent.get('/' + f)?.full || 0]).filter(([, n]) => n !== 1);
    if (again.length)
      throw new Error(`the first visit did not fetch every file once: ${again.map(([f, n]) => `${f} ${n} times`).join(', ')}`);
    const t = server.totals();
    console.log(`   ${t.full} files sent, ${t.notModified} answered "not modified", ${(t.bytes / 1048576).toFixed(2)} MB`);

    say('reload: the progress is kept');
    await waitFor(page, 'the store written to IndexedDB', () => page.evaluate(() => window.p8.storeIdle));
    const kept = await dump(page);
    page.expectAborts = true;
    await page.reload({ waitUntil: 'load' });
    page.expectAborts = false;
    await waitReady(page);
    const back = await waitMenu(page);
    if (!back.store.firstGameRun) throw new Error('after a reload the first run is not marked done');
    if (back.coins !== kept.coins)
      throw new Error(`after a reload the coins are ${back.coins}, before it ${kept.coins}`);
    for (const [k, v] of Object.entries(kept.store))
      if (JSON.stringify(back.store[k]) !== JSON.stringify(v))
        throw new Error(`after a reload "${k}" is ${JSON.stringify(back.store[k])}, before it ${JSON.stringify(v)}`);
    console.log(`   kept: coins ${back.coins}, ${Object.keys(back.store).length} stored keys`);

    say('network off: a reload still starts the game');
    await waitFor(page, 'the service worker to control the page',
      () => page.evaluate(() => !!navigator.serviceWorker?.controller), { timeout: 30_000 });
    await server.stop();
    await page.setOfflineMode(true);
    page.expectAborts = true;
    await page.reload({ waitUntil: 'load' });
    page.expectAborts = false;
    await waitReady(page);
    await waitMenu(page);
    await sleep(5500);
    await screenshot(page, 'offline-menu');

    say('offline: Play opens the map, level 1 starts and a shot plays');
    const box2 = await frameBox(page);
    const f2 = new Finger(page, box2);
    await tapUntil(page, f2, AT.menuPlay, 'open the map', (x) => x.menu?.page === 'Map', { wait: 4000 });
    await sleep(1500);
    await tapUntil(page, f2, AT.mapLevel1, 'open level 1\'s play window', (x) => x.menu?.playWindowOpen);
    await sleep(1000);
    await tapUntil(page, f2, AT.playWindowPlay, 'start level 1', (x) => x.level === 1 && x.cue && !x.menu, { wait: 8000 });
    await sleep(1500);
    const l1 = await dump(page);
    const plan = planShot(l1, JSON.parse(fs.readFileSync(
      path.join(opt.data, 'tables', `layout${String(levelLayout(opt.data, 1)).padStart(2, '0')}.json`), 'utf8')).pockets);
    await aim(page, f2, plan ? plan.degrees : 0);
    await screenshot(page, 'offline-level1');
    await pull(page, f2, plan ? plan.power : 10);
    const played = await shotEnded(page);
    console.log(`   offline shot: ${played.potedBalls}/${played.totalBalls} potted, ${played.remainingLives} lives`);
    checkProblems(page, 'offline');
    console.log('touch test: passed');
  } finally {
    await browser.close();
    await server.stop();
  }
}

function levelLayout(dataDir, n) {
  return JSON.parse(fs.readFileSync(path.join(dataDir, 'Levels', `Level${n}.json`), 'utf8')).tableMeshNumb;
}

main().catch((e) => {
  console.error(`touch test FAILED at "${step}": ${e.message}`);
  process.exit(1);
});
