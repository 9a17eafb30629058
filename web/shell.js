// Inside the game's module (emcc --pre-js): what src/platform/web.cpp calls, and the store's
// folder kept in IndexedDB. A change counts as saved once its copy to IndexedDB has finished
// (window.p8.storeIdle is true again).
var P8Page = (function () {
  var host = (typeof window !== 'undefined' && window.P8PageHost) || {
    frameDone: function () {},
    exit: function () {},
    setStoreIdle: function () {},
  };
  var persistent = !!Module['persistentStore'];
  var refused = false;
  var syncing = false;
  var again = false;

  function refuse(why) {
    if (refused) return;
    refused = true;
    (Module['print'] || console.log)('p8: the browser keeps no store (' + why + '); progress lasts for this visit only');
    if (Module['_p8_storage_refused']) Module['_p8_storage_refused']();
    else Module['p8StorageRefusedEarly'] = true;
  }

  // Copies the store's folder to IndexedDB; a change made while a copy runs starts another.
  function save() {
    if (!persistent || refused) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    host.setStoreIdle(false);
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) refuse(err && err.message ? err.message : String(err));
      if (again && !refused) {
        again = false;
        save();
      } else {
        again = false;
        host.setStoreIdle(true);
      }
    });
  }

  if (persistent) {
    Module['preRun'] = Module['preRun'] || [];
    Module['preRun'].push(function () {
      try {
        FS.mkdir('/store');
        FS.mount(IDBFS, {}, '/store');
      } catch (e) {
        refuse(String(e));
        return;
      }
      addRunDependency('p8-store');
      // The store's last saved copy, read before the game starts.
      FS.syncfs(true, function (err) {
        if (err) refuse(err && err.message ? err.message : String(err));
        removeRunDependency('p8-store');
      });
    });
    // Leaving or hiding the page saves too (a phone may end a hidden tab without a word).
    if (typeof document !== 'undefined') {
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') save();
      });
      window.addEventListener('pagehide', save);
    }
  }
  Module['onRuntimeInitialized'] = function () {
    if (Module['p8StorageRefusedEarly']) Module['_p8_storage_refused']();
  };

  return {
    frameDone: function (frames) { host.frameDone(frames); },
    exit: function (code) { host.exit(code); },
    storeCommitted: save,
    storePersistent: function () { return persistent; },
  };
})();
