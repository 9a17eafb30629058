// Debian's Chromium, headless, with WebGL drawn by SwiftShader through ANGLE, as a phone: a
// landscape 844 x 390 screen at three device pixels a point, touch events, a mobile browser's
// user agent. Every page error, uncaught exception, console error and failed request is
// recorded with the page's own words, so a test can fail saying what went wrong.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

export const PHONE = {
  viewport: {
    width: 844,
    height: 390,
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
    isLandscape: true,
  },
  userAgent:
    'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/156.0.0.0 Mobile Safari/537.36',
};

// The browser: $CHROMIUM when set, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const p = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (p) return p;
    } catch {
      // not on PATH; try the next name
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or set CHROMIUM to a browser)');
}

export async function launch({ extraArgs = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'p8-web-'));
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    '--metrics-recording-only',
    '--password-store=basic',
    ...extraArgs,
  ];
  // Chromium refuses to start as root with its sandbox on; a user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
    protocolTimeout: 600_000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// A page as the phone's browser shows it, with its problems recorded in page.problems.
export async function phonePage(browser, { quiet = false } = {}) {
  const page = await browser.newPage();
  await page.emulate(PHONE);
  page.problems = [];
  page.consoleLines = [];
  page.on('pageerror', (e) => page.problems.push(`uncaught exception: ${e.message || e}`));
  page.on('error', (e) => page.problems.push(`page crashed: ${e.message || e}`));
  page.on('console', (m) => {
    const text = m.text();
    page.consoleLines.push(`${m.type()}: ${text}`);
    if (!quiet) process.stdout.write(`  [page ${m.type()}] ${text}\n`);
    if (m.type() === 'error') page.problems.push(`console error: ${text}`);
  });
  page.on('requestfailed', (r) => {
    // A navigation that the test itself cut short (a reload over a running page) is no fault.
    const why = r.failure()?.errorText || 'failed';
    if (why === 'net::ERR_ABORTED' && page.expectAborts) return;
    page.problems.push(`request failed: ${r.method()} ${r.url()} (${why})`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400) page.problems.push(`request failed: ${r.url()} answered ${r.status()}`);
  });
  return page;
}

// Throws with every problem the page has had so far.
export function checkProblems(page, when) {
  if (page.problems.length)
    throw new Error(`the page went wrong ${when}:\n  ${page.problems.join('\n  ')}`);
}

export function shotsDir(buildWeb) {
  const dir = path.join(buildWeb, 'shots');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}
