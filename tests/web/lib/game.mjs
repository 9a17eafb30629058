// The game in the page, seen and touched as a player would: its window.p8 hooks for what it
// reports, and touches at points of the 1280 x 720 design frame, which the game shows
// letterboxed in the canvas (points from the frame's bottom-left corner, docs/controls.md).
export const DESIGN = { width: 1280, height: 720 };

// The game scene's camera: orthographic, 5.6 units half-height, centred on the origin, so a
// world unit is 720 / 11.2 points and the origin is the frame's middle.
export const POINTS_PER_UNIT = DESIGN.height / 11.2;
export function worldToDesign([x, y]) {
  return [DESIGN.width / 2 + x * POINTS_PER_UNIT, DESIGN.height / 2 + y * POINTS_PER_UNIT];
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The query that runs the game with a command line, as after the binary's name.
export function argsQuery(args) {
  return '?args=' + encodeURIComponent(args.join(' '));
}

export async function waitFor(page, what, fn, { timeout = 30_000, poll = 50 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (page.problems?.length)
      throw new Error(`while waiting for ${what}, the page went wrong:\n  ${page.problems.join('\n  ')}`);
    if (Date.now() > end) throw new Error(`timed out after ${timeout / 1000} s waiting for ${what}`);
    await sleep(poll);
  }
}

export async function p8(page) {
  return page.evaluate(() =>
    window.p8
      ? { ready: !!window.p8.ready, frames: window.p8.frames, exitCode: window.p8.exitCode }
      : null);
}

export async function waitReady(page, timeout = 30_000) {
  return waitFor(page, 'the first drawn frame (p8.ready)', async () => (await p8(page))?.ready, { timeout });
}

// The game's state dump, as --dump-state writes it.
export async function dump(page) {
  const text = await page.evaluate(() => window.p8.dumpState());
  try {
    return JSON.parse(text);
  } catch (e) {
    throw new Error(`p8.dumpState() gave no JSON (${e.message}): ${String(text).slice(0, 200)}`);
  }
}

// Resolves once the game has run n more frames.
export async function frames(page, n = 1, timeout = 10_000) {
  const start = (await p8(page)).frames;
  await waitFor(page, `${n} frame(s)`, async () => (await p8(page)).frames >= start + n, { timeout, poll: 4 });
}

// Where the design frame lies on the page: the canvas's box, letterboxed to 16:9.
export async function frameBox(page) {
  const r = await page.evaluate(() => {
    const c = document.querySelector('canvas');
    if (!c) return null;
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  if (!r || !r.width || !r.height) throw new Error('the page has no canvas with a size');
  const s = Math.min(r.width / DESIGN.width, r.height / DESIGN.height);
  return {
    scale: s,
    left: r.left + (r.width - DESIGN.width * s) / 2,
    top: r.top + (r.height - DESIGN.height * s) / 2,
    width: DESIGN.width * s,
    height: DESIGN.height * s,
    canvas: r,
  };
}

export function toPage(box, [x, y]) {
  return [box.left + x * box.scale, box.top + (DESIGN.height - y) * box.scale];
}

// One finger on the screen, moved by touch events only, at design-frame points. The frame's
// place is read again at every press (the first touch takes the page to full screen).
export class Finger {
  constructor(page, box) {
    this.page = page;
    this.box = box;
    this.down = false;
  }
  async press(pt) {
    this.box = await frameBox(this.page);
    const [x, y] = toPage(this.box, pt);
    await this.page.touchscreen.touchStart(x, y);
    this.down = true;
    this.pressedAt = this.movedAt = Date.now();
  }
  async move(pt) {
    const [x, y] = toPage(this.box, pt);
    await this.page.touchscreen.touchMove(x, y);
    this.movedAt = Date.now();
  }
  // steady: first hold still past the game's lift-off window (the turn or pull of the last
  // 60 ms before a lift is taken back) and past a tap's 0.3 s (a short touch on the cloth aims).
  async lift({ steady = false } = {}) {
    if (!this.down) return;
    if (steady) {
      const until = Math.max(this.movedAt + 200, this.pressedAt + 450);
      if (until > Date.now()) await sleep(until - Date.now());
      await frames(this.page, 1);
    }
    this.down = false;
    await this.page.touchscreen.touchEnd();
  }
  // A tap: down, a few frames, up.
  async tap(pt) {
    await this.press(pt);
    await frames(this.page, 2);
    await this.lift();
    await frames(this.page, 2);
  }
}

function wrapSigned(d) {
  d %= 360;
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// Turns the cue to the angle by dragging a finger sideways in a row below the cue ball (above
// it when the ball is low), as a player drags around the ball; the move each frame shrinks as
// the cue nears the angle. The finger's resolution is one page pixel, about two design points
// here, which turns the cue a hundredth of a degree at the slowest drag.
export async function aim(page, finger, degrees, { tolerance = 0.03, timeout = 60_000 } = {}) {
  const end = Date.now() + timeout;
  let d = await dump(page);
  const ball = worldToDesign(d.cue.cueBall);
  const below = ball[1] - 150 > 60;
  const row = below ? ball[1] - 150 : ball[1] + 150;
  const side = below ? 1 : -1;
  const pointsPerPixel = 1 / finger.box.scale;
  for (let presses = 0; ; presses++) {
    let diff = wrapSigned(degrees - d.cue.angle);
    if (Math.abs(diff) <= tolerance) return d.cue.angle;
    if (presses > 40 || Date.now() > end)
      throw new Error(`the cue did not turn to ${degrees} degrees by touch (it stands at ${d.cue.angle})`);
    const dir = Math.sign(diff) * side;
    let x = dir > 0 ? 170 : 1110;
    await finger.press([x, row]);
    await frames(page, 3);  // the frame a touch lands and the next one turn nothing
    for (;;) {
      d = await dump(page);
      if (d.gamePaused || d.gameOver) break;  // a popup paused play: the drag ends here
      diff = wrapSigned(degrees - d.cue.angle);
      if (Math.abs(diff) <= tolerance || Math.sign(diff) * side !== dir) break;
      // About 3.8 degrees a frame for 40 points, far less for a slow drag: move so as to cover
      // at most half of what is left.
      const step = Math.abs(diff) > 8 ? 40 : Math.abs(diff) > 2 ? 16 : Math.abs(diff) > 0.5 ? 6 : Math.abs(diff) > 0.1 ? 3 : pointsPerPixel;
      x += dir * step;
      if (x < 170 || x > 1110) break;
      await finger.move([x, row]);
      await frames(page, 1);
    }
    await finger.lift({ steady: true });
    await frames(page, 2);
    d = await dump(page);
    if (d.gamePaused || d.gameOver) return d.cue.angle;
  }
}

// The power control on the left of the table (src/scenes/game_scene.cpp): a track 7.3 units
// tall centred at (-8.75, -0.9) whose scale runs from 20/700 of its height below its top to
// as far above its foot; the power cue's tip rests on the scale's top and the whole scale is
// the pull, 50 of power.
const TRACK = { x: -8.75, y: -0.9, height: 7.3 };
const SCALE_TOP = TRACK.y + TRACK.height / 2 - (20 * TRACK.height) / 700;
const SCALE_FOOT = TRACK.y - TRACK.height / 2 + (20 * TRACK.height) / 700;
export const POWER_CUE = worldToDesign([TRACK.x, SCALE_TOP - 6.3 / 2]);
export const FULL_PULL = (SCALE_TOP - SCALE_FOOT) * POINTS_PER_UNIT;

// Presses the power cue, pulls it down for the power (the middle of that step of the scale,
// so the power cannot round down) and lets go.
export async function pull(page, finger, power) {
  const [x, y] = POWER_CUE;
  const to = y - ((power + 0.5) / 50) * FULL_PULL;
  await finger.press([x, y]);
  await frames(page, 2);
  for (let i = 1; i <= 4; i++) {
    await finger.move([x, y + ((to - y) * i) / 4]);
    await frames(page, 1);
  }
  await finger.lift({ steady: true });
}

// Once a struck shot has rolled out: the balls rest and the cue is back, or the level is over.
export async function shotEnded(page, timeout = 90_000) {
  await waitFor(page, 'the balls to start rolling', async () => (await dump(page)).cue?.ballsInMovement, {
    timeout: 5_000,
  });
  return waitFor(page, 'the shot to end', async () => {
    const d = await dump(page);
    return d.gameOver || (d.cue && !d.cue.ballsInMovement && d.canShoot) ? d : null;
  }, { timeout, poll: 100 });
}

// The game's log lines since a mark (an index into p8.log).
export async function logSince(page, mark) {
  return page.evaluate((m) => window.p8.log.slice(m), mark);
}
export async function logMark(page) {
  return page.evaluate(() => window.p8.log.length);
}
export async function waitLog(page, pattern, mark, timeout = 20_000) {
  return waitFor(page, `the game to log ${pattern}`, async () =>
    (await logSince(page, mark)).find((l) => pattern.test(l)), { timeout, poll: 100 });
}
