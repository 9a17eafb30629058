// Reads the 8-bit, non-interlaced PNGs a browser screenshot gives (RGB or RGBA), enough to
// look at what the page drew: how many colours it holds and how much of it is not background.
import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function decodePng(buf) {
  if (buf.length < 8 || !buf.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at + 8 <= buf.length;) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8], colour = data[9], interlace = data[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6))
        throw new Error(`PNG kind not read here (depth ${depth}, colour ${colour}, interlace ${interlace})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + len;
  }
  if (!width || !height) throw new Error('PNG without a header');
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('PNG data cut short');
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = px.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? px.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up ? up[i] : 0;
      const c = up && i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG filter ${filter} unknown`);
      out[i] = v & 0xff;
    }
  }
  return { width, height, channels, px };
}

// What a picture holds, within a rectangle of it (the whole picture by default): the number of
// distinct colours (quantised to 5 bits a channel), the share of pixels that differ from the
// most common colour by more than a little, and the mean brightness.
export function pictureStats(img, rect = null) {
  const { width, height, channels, px } = img;
  const x0 = rect ? Math.max(0, Math.floor(rect.x)) : 0;
  const y0 = rect ? Math.max(0, Math.floor(rect.y)) : 0;
  const x1 = rect ? Math.min(width, Math.ceil(rect.x + rect.width)) : width;
  const y1 = rect ? Math.min(height, Math.ceil(rect.y + rect.height)) : height;
  const counts = new Map();
  let sum = 0, n = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * width + x) * channels;
      const key = ((px[i] >> 3) << 10) | ((px[i + 1] >> 3) << 5) | (px[i + 2] >> 3);
      counts.set(key, (counts.get(key) || 0) + 1);
      sum += px[i] + px[i + 1] + px[i + 2];
      n++;
    }
  let common = 0, commonCount = -1;
  for (const [k, c] of counts) if (c > commonCount) (common = k), (commonCount = c);
  const cr = (common >> 10) << 3, cg = ((common >> 5) & 31) << 3, cb = (common & 31) << 3;
  let away = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * width + x) * channels;
      if (Math.abs(px[i] - cr) + Math.abs(px[i + 1] - cg) + Math.abs(px[i + 2] - cb) > 48) away++;
    }
  return { colours: counts.size, drawnShare: n ? away / n : 0, meanBrightness: n ? sum / (3 * n) : 0 };
}

// The share of pixels at which two pictures of one size differ by more than a little.
export function differingShare(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let diff = 0;
  for (let i = 0, p = 0; p < a.width * a.height; p++, i++) {
    const ia = p * a.channels, ib = p * b.channels;
    if (Math.abs(a.px[ia] - b.px[ib]) + Math.abs(a.px[ia + 1] - b.px[ib + 1]) +
        Math.abs(a.px[ia + 2] - b.px[ib + 2]) > 48)
      diff++;
  }
  return diff / (a.width * a.height);
}
