// The page around the game: reads the command line from the address, sets up window.p8 (what
// scripts and tests read of the running game), keeps one tab on the persistent store, and gives
// the game what a phone expects: full screen and landscape on the first touch, the back gesture
// as the game's back key, sound once a touch allows it, and play offline after the first visit.
'use strict';
(function () {
  const query = new URLSearchParams(location.search);

  // "?args=--headless%20--scenario%20x.json": the words after the binary's name on the desktop.
  // Quotes ("..." or '...') keep spaces inside one word.
  function splitArgs(text) {
    const out = [];
    const re = /"([^"]*)"|'([^']*)'|(\S+)/g;
    let m;
    while ((m = re.exec(text))) out.push(m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3]);
    return out;
  }
  let args = query.has('args') ? splitArgs(query.get('args')) : [];
  if (query.has('scenario')) args = args.concat(['--scenario', 'scenarios/' + query.get('scenario') + '.json']);
  // Without --store the game keeps its progress in the browser (IndexedDB).
  const persistent = !args.includes('--store');
  const interactive = !args.includes('--headless') && !args.includes('--offscreen');

  const p8 = (window.p8 = {
    ready: false,
    frames: 0,
    exitCode: null,
    log: [],
    storeIdle: true,
    offlineReady: false,
    args: args,
    dumpState: () => (Module._p8_dump_state ? Module.UTF8ToString(Module._p8_dump_state()) : null),
    // stats(from): the frame times after frame `from` only (e.g. a level's after its first second).
    stats: (from) =>
      Module._p8_stats ? JSON.parse(Module.UTF8ToString(Module._p8_stats(from | 0))) : { frames: 0, p50_ms: 0, p99_ms: 0 },
  });

  function logLine(text) {
    p8.log.push(text);
    console.log(text);
  }
  const status = document.getElementById('status');
  function fail(why) {
    document.getElementById('failed-why').textContent = why;
    document.body.classList.add('failed');
  }

  const Module = (window.Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),
    persistentStore: persistent,
    print: logLine,
    printErr: logLine,
    setStatus: (text) => {
      // "Downloading data... (1234/5678)" while the data arrives; nothing once the game runs.
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      status.textContent = m ? 'Loading ' + Math.round((100 * +m[1]) / Math.max(1, +m[2])) + ' %' : '';
    },
    onExit: (code) => page.exit(code),
    onAbort: (what) => {
      logLine('p8: the game stopped: ' + what);
      fail(String(what));
    },
  });

  // Called from the game (web/shell.js forwards to these).
  const page = (window.P8PageHost = {
    frameDone(frames) {
      p8.frames = frames;
      if (!p8.ready) {
        p8.ready = true;
        status.textContent = '';
        // The canvas follows the page's size from now on (SDL reads it at each resize).
        window.dispatchEvent(new Event('resize'));
        registerServiceWorker();
      }
    },
    exit(code) {
      if (p8.exitCode !== null) return;
      p8.exitCode = code;
      console.log('p8: exit ' + code);
    },
    setStoreIdle(idle) {
      p8.storeIdle = idle;
    },
  });

  // --- One tab on the persistent store --------------------------------------------------------
  // Each tab holds its own copy of the store in memory and writes it back whole, so two tabs on
  // one store would overwrite each other's progress. The first tab holds a lock for as long as it
  // lives; a second one says so and waits for it, then starts with everything the first saved.
  function withStoreLock(start) {
    if (!persistent) return start();
    if (navigator.locks && navigator.locks.request) {
      navigator.locks
        .request('pocket-eight-store', { ifAvailable: true }, (lock) => {
          if (lock) {
            start();
            return new Promise(() => {}); // held until the tab closes
          }
          document.body.classList.add('busy');
          return navigator.locks.request('pocket-eight-store', () => {
            document.body.classList.remove('busy');
            start();
            return new Promise(() => {});
          });
        })
        .catch((e) => {
          logLine('p8: no tab lock (' + e + '); starting anyway');
          start();
        });
      return;
    }
    // No Web Locks (an insecure address): ask the other tabs on a channel; one that answers
    // holds the store.
    if ('BroadcastChannel' in window) {
      const ch = new BroadcastChannel('pocket-eight-store');
      let running = false;
      let held = false;
      ch.onmessage = (e) => {
        if (e.data === 'who' && running) ch.postMessage('here');
        else if (e.data === 'here' && !running) held = true;
        else if (e.data === 'gone' && !running && held) location.reload();
      };
      window.addEventListener('pagehide', () => running && ch.postMessage('gone'));
      ch.postMessage('who');
      setTimeout(() => {
        if (held) document.body.classList.add('busy');
        else {
          running = true;
          start();
        }
      }, 300);
      return;
    }
    start();
  }

  function loadGame() {
    const s = document.createElement('script');
    s.src = 'pocket-eight.js';
    s.onload = () => setTimeout(warmUp, 0);
    s.onerror = () => fail('The game\'s files did not load. Check the connection and reload.');
    document.body.appendChild(s);
  }

  // While the game's code and data arrive, the page has nothing to do: it starts the browser's
  // audio and graphics then, which take a browser a long moment the first time (up to a second
  // each on a slow phone), instead of in the game's start before the first frame. The game's
  // sound takes this audio context (held silent until a touch allows it); the graphics context
  // is a throwaway that only wakes the browser's graphics up.
  function warmUp() {
    if (!interactive) return;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (AC && !(Module.SDL2 && Module.SDL2.audioContext)) {
      try {
        Module.SDL2 = Module.SDL2 || {};
        Module.SDL2.audioContext = new AC();
      } catch (e) {
        logLine('p8: no audio yet (' + e + ')');
      }
    }
    try {
      const gl = document.createElement('canvas').getContext('webgl');
      const lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    } catch (e) {
      // the game's own context says what is wrong, if anything
    }
  }

  // --- A phone's habits ----------------------------------------------------------------------
  // The first touch (or click or key) is the browser's leave for full screen, the landscape
  // lock and sound. Where a browser offers neither (Safari on an iPhone), the page plays as it
  // is, inside the safe area.
  function firstGesture() {
    if (interactive) {
      const root = document.documentElement;
      const full = root.requestFullscreen || root.webkitRequestFullscreen;
      if (full && !document.fullscreenElement && !document.webkitFullscreenElement) {
        Promise.resolve()
          .then(() => full.call(root, { navigationUI: 'hide' }))
          .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
          .catch(() => {});
      }
    }
    unlockAudio();
  }
  function unlockAudio() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(() => {});
  }
  // Every gesture tries the audio again: the game may open it after the first one.
  for (const type of ['touchend', 'pointerup', 'keydown']) {
    window.addEventListener(type, unlockAudio, { passive: true });
  }
  window.addEventListener('pointerdown', firstGesture, { once: true, passive: true });
  window.addEventListener('keydown', firstGesture, { once: true, passive: true });
  // Nothing of the page scrolls, zooms or selects under a finger.
  for (const type of ['touchstart', 'touchmove', 'gesturestart', 'dblclick', 'contextmenu', 'selectstart']) {
    document.addEventListener(type, (e) => { if (e.cancelable) e.preventDefault(); }, { passive: false });
  }

  // The back gesture or button: the game's back key (its Escape rules), never a way out of the
  // page. An entry of our own sits on the history; going back pops it and we put it back.
  if (interactive) {
    history.replaceState({ p8: 'base' }, '');
    history.pushState({ p8: 'game' }, '');
    window.addEventListener('popstate', () => {
      history.pushState({ p8: 'game' }, '');
      if (Module._p8_back) Module._p8_back();
    });
  }

  // --- Offline ---------------------------------------------------------------------------------
  // Registered after the first frame, once every file of this visit has arrived, so that a new
  // build's worker never hands this page a file of another build.
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || query.has('nosw')) return;
    navigator.serviceWorker
      .register('sw.js')
      .then((reg) => navigator.serviceWorker.ready)
      .then((reg) => {
        const ask = () => {
          const worker = reg.active;
          if (!worker) return;
          const ch = new MessageChannel();
          ch.port1.onmessage = (e) => { p8.offlineReady = !!e.data; };
          worker.postMessage('cached?', [ch.port2]);
        };
        ask();
        navigator.serviceWorker.addEventListener('controllerchange', ask);
      })
      .catch((e) => logLine('p8: no offline copy (' + e + ')'));
  }

  withStoreLock(loadGame);
})();
