// A player's plan for a straight pot, from the ball positions of the state dump: the object
// ball and pocket with a clear line, the fullest hit and the shortest runs, aimed by the ghost
// ball (the cue ball's centre at contact), and a power that grows with the distances. The
// eight ball is only played when it is the last one on the table. With no pot in reach, a
// soft hit on the nearest ball moves the cue ball somewhere new.
const GHOST = 0.38;  // centre distance of two touching balls (radius 0.19)

const sub = (a, b) => [a[0] - b[0], a[1] - b[1]];
const len = (a) => Math.hypot(a[0], a[1]);
const unit = (a) => {
  const l = len(a);
  return [a[0] / l, a[1] / l];
};

// Distance from p to the segment a-b.
function segmentDistance(p, a, b) {
  const ab = sub(b, a), ap = sub(p, a);
  const t = Math.max(0, Math.min(1, (ap[0] * ab[0] + ap[1] * ab[1]) / (ab[0] ** 2 + ab[1] ** 2 || 1)));
  return len(sub(p, [a[0] + ab[0] * t, a[1] + ab[1] * t]));
}

export function planShot(dump, pockets) {
  const live = dump.balls.filter((b) => b.ballActive && !b.potted && b.activeInScene);
  const cue = live.find((b) => b.name === 'WhiteBall');
  if (!cue) return null;
  const objects = live.filter((b) => b.name !== 'WhiteBall');
  const targets = objects.length === 1 ? objects : objects.filter((b) => b.name !== '8');
  const C = cue.position.slice(0, 2);
  let best = null;
  for (const ball of targets) {
    const B = ball.position.slice(0, 2);
    const others = live.filter((b) => b !== ball && b !== cue).map((b) => b.position.slice(0, 2));
    for (const [index, pocket] of pockets.entries()) {
      const P = pocket.center;
      const u = unit(sub(P, B));
      const ghost = [B[0] - u[0] * GHOST, B[1] - u[1] * GHOST];
      const toGhost = sub(ghost, C);
      const cueRun = len(toGhost), ballRun = len(sub(P, B));
      const d = unit(toGhost);
      const cut = (Math.acos(Math.max(-1, Math.min(1, d[0] * u[0] + d[1] * u[1]))) * 180) / Math.PI;
      if (cut > 80) continue;
      if (others.some((o) => segmentDistance(o, C, ghost) < GHOST + 0.03)) continue;
      if (others.some((o) => segmentDistance(o, B, P) < GHOST + 0.03)) continue;
      const score = cut / 60 + (cueRun + ballRun) / 12;
      if (!best || score < best.score) {
        const power = Math.round(2 + 0.6 * cueRun + (2 * ballRun) / Math.max(Math.cos((cut * Math.PI) / 180), 0.3));
        best = {
          ball: ball.name,
          pocket: index,
          degrees: (Math.atan2(toGhost[1], toGhost[0]) * 180) / Math.PI,
          power: Math.max(4, Math.min(25, power)),
          cut,
          score,
        };
      }
    }
  }
  if (best) return best;
  let near = null;
  for (const ball of targets) {
    const to = sub(ball.position.slice(0, 2), C);
    if (!near || len(to) < len(near.to)) near = { ball, to };
  }
  if (!near) return null;
  return { ball: near.ball.name, pocket: null, degrees: (Math.atan2(near.to[1], near.to[0]) * 180) / Math.PI,
    power: 8, cut: 0, score: Infinity };
}
