// The harness's own eyes, on small pages of its own: each kind of fault a page can have is
// reported in the page's words (so the game's tests fail saying what went wrong), a clean
// page reports none, a blank screenshot is told from a drawn one, and a touch lands where
// the design frame's letterbox puts the point.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SiteServer } from './lib/server.mjs';
import { launch, phonePage } from './lib/browser.mjs';
import { decodePng, pictureStats } from './lib/png.mjs';
import { Finger, frameBox, sleep } from './lib/game.mjs';

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'p8-harness-'));
const page = (body) =>
  '<!doctype html><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">' +
  `<link rel="icon" href="data:,"><body style="margin:0">${body}</body>`;
const cases = [
  { name: 'clean', body: '<p>fine</p><script>console.log("all well")</script>', expect: null },
  { name: 'throws', body: '<script>setTimeout(() => { throw new Error("boom at start") })</script>',
    expect: /uncaught exception: .*boom at start/ },
  { name: 'rejects', body: '<script>Promise.reject(new Error("lost promise"))</script>',
    expect: /uncaught exception: .*lost promise/ },
  { name: 'console-error', body: '<script>console.error("store: cannot open")</script>',
    expect: /console error: store: cannot open/ },
  { name: 'missing-file', body: '<script src="nowhere.js"></script>', expect: /nowhere\.js answered 404/ },
  { name: 'refused', body: '<img src="http://127.0.0.1:9/x.png">', expect: /request failed: GET http:\/\/127\.0\.0\.1:9\/x\.png/ },
];
for (const c of cases) fs.writeFileSync(path.join(dir, `${c.name}.html`), page(c.body));
// A canvas filling the screen that records where touches land, in page pixels.
fs.writeFileSync(path.join(dir, 'touch.html'), page(`
  <canvas style="position:fixed;inset:0;width:100vw;height:100vh;touch-action:none"></canvas>
  <script>
    window.touches = [];
    const c = document.querySelector('canvas');
    c.addEventListener('touchstart', (e) => { e.preventDefault();
      for (const t of e.changedTouches) touches.push([t.clientX, t.clientY]); }, { passive: false });
  </script>`));
fs.writeFileSync(path.join(dir, 'drawn.html'), page(`
  <canvas width="844" height="390" style="width:100vw;height:100vh;display:block"></canvas>
  <script>
    const g = document.querySelector('canvas').getContext('2d');
    for (let i = 0; i < 80; i++) { g.fillStyle = 'hsl(' + i * 4.5 + ',70%,' + (30 + i % 40) + '%)';
      g.fillRect((i % 10) * 84, Math.floor(i / 10) * 48, 84, 48); }
  </script>`));

const server = await new SiteServer(dir).start();
const browser = await launch();
const failures = [];
try {
  for (const c of cases) {
    const p = await phonePage(browser, { quiet: true });
    await p.goto(`${server.origin}/${c.name}.html`, { waitUntil: 'load' });
    await sleep(300);
    const said = p.problems.join('\n');
    if (c.expect ? !c.expect.test(said) : said)
      failures.push(`${c.name}: expected ${c.expect || 'no problem'}, the harness saw: ${said || 'nothing'}`);
    await p.close();
  }

  const blank = await phonePage(browser, { quiet: true });
  await blank.goto(`${server.origin}/clean.html`);
  const b = pictureStats(decodePng(await blank.screenshot()));
  await blank.goto(`${server.origin}/drawn.html`);
  const d = pictureStats(decodePng(await blank.screenshot()));
  if (!(b.colours < 40 && b.drawnShare < 0.15)) failures.push(`a near-blank page was judged drawn: ${JSON.stringify(b)}`);
  if (!(d.colours >= 40 && d.drawnShare >= 0.15)) failures.push(`a drawn page was judged blank: ${JSON.stringify(d)}`);

  // The letterbox: 844 x 390 shows the 1280 x 720 frame 390 pixels tall, centred.
  const t = await phonePage(browser, { quiet: true });
  await t.goto(`${server.origin}/touch.html`);
  const box = await frameBox(t);
  const f = new Finger(t, box);
  const points = [[2, 2], [1278, 718], [640, 360], [77.5, 320.9]];
  for (const pt of points) {
    await f.press(pt);
    await f.lift();
  }
  await sleep(100);
  const got = await t.evaluate(() => window.touches);
  const s = 390 / 720, left = (844 - 1280 * s) / 2;
  points.forEach(([x, y], i) => {
    const want = [left + x * s, 390 - y * s];
    if (!got[i] || Math.abs(got[i][0] - want[0]) > 1 || Math.abs(got[i][1] - want[1]) > 1)
      failures.push(`a touch at design (${x}, ${y}) landed at ${got[i]}, not near ${want.map((v) => v.toFixed(1))}`);
  });
  const served = server.totals();
  if (!served.requests || served.bytes >= served.plain)
    failures.push(`the server did not compress what it sent: ${JSON.stringify(served)}`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`harness FAILED:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`harness: ${cases.length} fault pages told apart, blank and drawn screenshots told apart, touches land in the letterbox`);
