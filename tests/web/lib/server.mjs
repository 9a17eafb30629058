// A static server for the built site on 127.0.0.1, as a web host would serve it: every file
// gzip-compressed (level 6) when the browser accepts it, the right types (the .wasm must be
// application/wasm to stream), validators on every file (a content hash and the time it was
// written) with no-cache, so the browser keeps a copy and asks each time whether it is still
// good, and a 304 when it is. It counts what it sends, per path, and can go down and come back to
// stand in for the network going off.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
  '.data': 'application/octet-stream',
};

// Every file under dir, as paths relative to it with '/' separators.
export function siteFiles(dir) {
  const out = [];
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile()) out.push(path.relative(dir, p).split(path.sep).join('/'));
    }
  };
  walk(dir);
  return out.sort();
}

export class SiteServer {
  constructor(root) {
    this.root = path.resolve(root);
    // path -> {requests, full (answered with the file), notModified (304), bytes (on the wire),
    // plain (before compression)}
    this.sent = new Map();
    this.failures = [];     // requests for files that are not there
    this.gz = new Map();
    this.tags = new Map();
    this.sockets = new Set();
    this.server = null;
    this.port = 0;
  }

  get origin() { return `http://127.0.0.1:${this.port}`; }

  async start() {
    this.server = http.createServer((req, res) => this.handle(req, res));
    this.server.on('connection', (s) => {
      this.sockets.add(s);
      s.on('close', () => this.sockets.delete(s));
    });
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  // Down: the port refuses connections and open ones are cut, as with the network off.
  async stop() {
    if (!this.server) return;
    const s = this.server;
    this.server = null;
    for (const sock of this.sockets) sock.destroy();
    await new Promise((resolve) => s.close(resolve));
  }

  resetCounts() {
    this.sent.clear();
    this.failures = [];
  }

  totals() {
    let requests = 0, full = 0, notModified = 0, bytes = 0, plain = 0;
    for (const v of this.sent.values()) {
      requests += v.requests;
      full += v.full;
      notModified += v.notModified;
      bytes += v.bytes;
      plain += v.plain;
    }
    return { requests, full, notModified, bytes, plain };
  }

  handle(req, res) {
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    if (rel === '' || rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(this.root, rel);
    if (!file.startsWith(this.root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      this.failures.push(`${req.method} ${url.pathname}`);
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    const stat = fs.statSync(file);
    const key = `${file}:${stat.size}:${stat.mtimeMs}`;
    if (!this.tags.has(key)) {
      const body = fs.readFileSync(file);
      this.tags.set(key, `"${crypto.createHash('sha256').update(body).digest('hex').slice(0, 32)}"`);
    }
    const headers = {
      'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': this.tags.get(key),
      'Last-Modified': stat.mtime.toUTCString(),
    };
    const k = '/' + rel;
    const v = this.sent.get(k) || { requests: 0, full: 0, notModified: 0, bytes: 0, plain: 0 };
    this.sent.set(k, v);
    v.requests++;
    const tags = (req.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
    if (tags.includes(headers.ETag)) {
      v.notModified++;
      res.writeHead(304, headers);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    let out = body;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!this.gz.has(key)) this.gz.set(key, zlib.gzipSync(body, { level: 6 }));
      out = this.gz.get(key);
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    }
    headers['Content-Length'] = out.length;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    res.end(out);
    v.full++;
    v.bytes += out.length;
    v.plain += body.length;
  }
}
