// The page's side of the browser build (linked in front of brunthe.js).
//
// The query parameters are the runner's flags:
//   ?scene=NAME&seed=N&seconds=S&autoplay=1&input=<URL-encoded JSON actions>&size=WxH&headless=1
//   (&date=YYYY-MM-DD&ads=..&promo=..&boards=URL as on the command line)
// With `seconds` the run ends after that much game time: the frames are paced
// by timers (headless browsers advance those in virtual time), the summary
// goes into <pre id="summary">, the events into <pre id="events"> and the
// console, and the title becomes "brunthe: done". Without it the game runs on
// animation frames until the tab closes.
//
// The data folder is kept in IndexedDB: read before the game starts, written
// after every save.
(function () {
  var q = new URLSearchParams(location.search);
  var args = [];
  var timed = q.has('seconds');
  var valued = ['scene', 'seed', 'seconds', 'size', 'date', 'ads', 'promo', 'boards', 'channel', 'crowd'];
  valued.forEach(function (name) {
    if (q.has(name)) args.push('--' + name, q.get(name));
  });
  if (q.get('autoplay') === '1') args.push('--autoplay');
  // The headless runner in the page (no canvas; the page is busy until the
  // end): the same run as the desktop's, for comparing the two.
  if (q.get('headless') === '1' && timed) args.push('--headless');
  var input = q.get('input');
  if (input !== null) args.push('--input', '/tmp/input.json');
  if (timed) args.push('--summary', '/tmp/summary.json', '--events', '/tmp/events.jsonl');
  Module.arguments = args;

  var DATA = '/home/web_user/.local/share/brunthe';
  Module.frameMs = 1000 / 60;
  // Milliseconds of the game's own work in each frame (from the page giving
  // it the frame to the game handing the page back).
  Module.frameWork = [];
  Module.firstFrameMs = null;
  var frameStart = null;
  Module.bruntheWaitFrame = function (wake) {
    var now = performance.now();
    if (frameStart !== null) Module.frameWork.push(now - frameStart);
    if (Module.firstFrameMs === null) Module.firstFrameMs = now;
    var go = function () {
      frameStart = performance.now();
      wake();
    };
    if (timed) setTimeout(go, Module.frameMs);
    else requestAnimationFrame(go);
  };

  var syncing = false, again = false;
  function sync() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('brunthe: the data folder could not be stored: ' + err);
      if (again) {
        again = false;
        sync();
      }
    });
  }
  // After the save in progress has written its backup too.
  Module.bruntheStoreSaved = function () { setTimeout(sync, 0); };

  // SDL opens the window with game controllers, whose start needs the
  // browser's gamepad list: some browsers give none to a page served over
  // plain http from another machine (a phone on the local network), which
  // would cost the window. Such a page has no game controllers instead.
  if (!navigator.getGamepads && !navigator.webkitGetGamepads) navigator.getGamepads = function () { return []; };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // Only the game's loop hands the page back to the browser: SDL's own
    // waits must not (they would need every caller suspendable).
    ENV.SDL_EMSCRIPTEN_ASYNCIFY = '0';
    FS.mkdirTree(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency('brunthe-data');
    FS.syncfs(true, function (err) {
      if (err) console.warn('brunthe: the stored data folder could not be read: ' + err);
      removeRunDependency('brunthe-data');
    });
    if (input !== null) {
      FS.mkdirTree('/tmp');
      FS.writeFile('/tmp/input.json', input);
    }
  });

  Module.onRuntimeInitialized = function () {
    Module._brunthe_page_start();
    Module.mainStartMs = performance.now();
  };

  function text(path) {
    try {
      return FS.readFile(path, { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  }
  function show(id, value) {
    var el = document.getElementById(id);
    if (el) el.textContent = value;
  }
  function percentile(sorted, p) {
    if (!sorted.length) return 0;
    return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  }
  Module.bruntheRunEnded = function (code) {
    var work = Module.frameWork.slice().sort(function (a, b) { return a - b; });
    var figures = {
      exit: code,
      frames: work.length,
      frameMsP50: percentile(work, 0.5),
      frameMsP99: percentile(work, 0.99),
      frameMsMean: work.length ? work.reduce(function (a, b) { return a + b; }, 0) / work.length : 0,
      bootMs: Module.firstFrameMs,
      mainMs: performance.now() - Module.mainStartMs,
      // each HTTP request's wait, in milliseconds
      httpMs: Module.bruntheHttpMs || []
    };
    var events = text('/tmp/events.jsonl');
    events.split('\n').forEach(function (line) { if (line) console.log(line); });
    show('events', events);
    show('figures', JSON.stringify(figures));
    show('summary', text('/tmp/summary.json'));
    document.title = 'brunthe: done';
  };
  // A phone's first tap: the page fills the screen (where the browser lets a
  // page do so) and turns landscape where it may. Every tap or key resumes
  // the sound, which browsers keep suspended until the player has touched the
  // page (the compiler's own resumer listens for touchstart, which does not
  // count as such in every browser).
  var askedFullscreen = false;
  function fill() {
    if (askedFullscreen) return;
    askedFullscreen = true;
    var root = document.documentElement;
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!ask || document.fullscreenElement) return;
    try {
      var done = ask.call(root, { navigationUI: 'hide' });
      var turn = function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      };
      if (done && done.then) done.then(turn, function () {});
    } catch (e) {
      // a browser without it: the page stays as it is
    }
  }
  function resumeSound() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  ['touchend', 'pointerup', 'keydown', 'click'].forEach(function (name) {
    window.addEventListener(name, resumeSound, true);
  });
  window.addEventListener('touchend', fill, true);

  // The phone's back key is the browser's back: the page keeps one entry of
  // its own in the history, and going back from it is the game's back key
  // (Escape, as a keyboard's), the entry put back for the next time.
  function pressBack(down) {
    var e = new KeyboardEvent(down ? 'keydown' : 'keyup', { key: 'Escape', code: 'Escape', bubbles: true });
    Object.defineProperty(e, 'keyCode', { get: function () { return 27; } });
    Object.defineProperty(e, 'which', { get: function () { return 27; } });
    window.dispatchEvent(e);
  }
  Module.backPresses = 0;
  if (window.history && history.pushState) {
    history.pushState({ brunthe: 'game' }, '');
    window.addEventListener('popstate', function () {
      history.pushState({ brunthe: 'game' }, '');
      Module.backPresses++;
      pressBack(true);
      setTimeout(function () { pressBack(false); }, 100);
    });
  }

  Module.print = function (t) { console.log(t); };
  Module.printErr = function (t) { console.warn(t); };
})();
