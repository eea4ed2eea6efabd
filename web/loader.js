// Starts the browser build: shows the loading bar while the data package downloads, installs
// the font, decodes every picture (the game rasterises them synchronously later), opens the
// persistent folder, then calls the game's main.
//
// Query parameters, for tests and measurements (all addresses must be on this page's origin):
//   arg=A (repeated)        the command line instead of the page's own
//   file=URL|/path          fetched into the game's file system before start (repeated)
//   cwd=/path               the game's working folder (created), for files a script names
//   collect=/path           a file, or every file of a folder, posted to `report` after a
//                           scripted run returns (repeated)
//   report=URL              where results go: POST URL?name=FILE per file, then URL?done=CODE
//   persist=/path           a scripted run keeps this folder in the browser's storage (as the
//                           page keeps /persistent), to test what survives a reload
//   then=URL                after reporting, the page goes on to this address (a reload)
//   measure=S               after the first frame, count frames for S seconds and report them
(function () {
  'use strict';
  var params = new URLSearchParams(window.location.search);
  var bar = document.getElementById('bar');
  var statusLine = document.getElementById('status');
  var loading = document.getElementById('loading');
  var logLines = [];
  var downloadShare = 0.6;  // of the bar; pictures take the rest

  function progress(fraction, text) {
    bar.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text !== undefined) statusLine.textContent = text;
  }

  function sameOrigin(url) {
    try {
      return new URL(url, window.location.href).origin === window.location.origin;
    } catch (e) {
      return false;
    }
  }

  function log(line) {
    logLines.push(line);
    console.log(line);
  }

  function fail(message) {
    log('loader: ' + message);
    progress(1, message);
    report('done', '1', logLines.join('\n'));
  }

  var reportUrl = params.get('report');
  if (reportUrl && !sameOrigin(reportUrl)) reportUrl = null;

  function report(kind, value, body) {
    if (!reportUrl) return Promise.resolve();
    var sep = reportUrl.indexOf('?') < 0 ? '?' : '&';
    return fetch(reportUrl + sep + kind + '=' + encodeURIComponent(value),
                 {method: 'POST', body: body}).catch(function () {});
  }

  function walk(dir, out) {
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name;
      if (FS.isDir(FS.stat(path).mode)) walk(path, out);
      else if (/\.(svg|png)$/i.test(name)) out.push(path);
    });
    return out;
  }

  function bytesOf(path) {
    var b = FS.readFile(path);
    return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
  }

  function loadFont() {
    var faces = [
      new FontFace('WobbleSans', bytesOf('/fonts/sans.ttf'), {weight: '400'}),
      new FontFace('WobbleSans', bytesOf('/fonts/sans-bold.ttf'), {weight: '700'})
    ];
    return Promise.all(faces.map(function (f) { return f.load(); })).then(function (loaded) {
      loaded.forEach(function (f) { document.fonts.add(f); });
      Module.wmFontReady = true;
    });
  }

  function decodePictures() {
    var files = walk('/data', []);
    var done = 0;
    return Promise.all(files.map(function (path) {
      var type = /\.svg$/i.test(path) ? 'image/svg+xml' : 'image/png';
      var url = URL.createObjectURL(new Blob([bytesOf(path)], {type: type}));
      var img = new Image();
      img.src = url;
      return img.decode().then(function () {
        Module.wmPictures[path] = img;
      }, function () {
        log('loader: cannot decode picture ' + path);
      }).then(function () {
        done += 1;
        progress(downloadShare + (1 - downloadShare) * done / files.length, 'Pictures…');
      });
    }));
  }

  function fetchFiles() {
    return Promise.all(params.getAll('file').map(function (spec) {
      var bar = spec.lastIndexOf('|');
      var url = spec.slice(0, bar), path = spec.slice(bar + 1);
      if (bar < 0 || !sameOrigin(url) || path.charAt(0) !== '/')
        return Promise.reject('bad file parameter ' + spec);
      return fetch(url).then(function (r) {
        if (!r.ok) throw 'cannot fetch ' + url + ': HTTP ' + r.status;
        return r.arrayBuffer();
      }).then(function (buf) {
        var dir = path.slice(0, path.lastIndexOf('/'));
        if (dir) FS.mkdirTree(dir);
        FS.writeFile(path, new Uint8Array(buf));
      });
    }));
  }

  // The persistent folder lives in IndexedDB; the game syncs it after each file it writes there.
  function openStorage(folder) {
    return new Promise(function (resolve) {
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
      FS.syncfs(true, function (err) {
        if (err) log('loader: stored data could not be read (' + err + '); starting fresh');
        Module.wmPersistent = true;
        resolve();
      });
    });
  }

  function afterFirstFrame() {
    // The game's main loop asked for the first animation frame before this; when this runs,
    // the first frame has been drawn.
    requestAnimationFrame(function () {
      window.wmStats.firstFrameMs = performance.now();
      log('loader: first frame after ' + Math.round(window.wmStats.firstFrameMs) + ' ms');
      var seconds = parseFloat(params.get('measure') || '0');
      if (!(seconds > 0)) return;
      var frames = 0, start = performance.now();
      function count(now) {
        frames += 1;
        if (now - start < seconds * 1000) {
          requestAnimationFrame(count);
          return;
        }
        window.wmStats.fps = frames / ((now - start) / 1000);
        report('name', 'stats.json', JSON.stringify(window.wmStats))
          .then(function () { return report('done', '0', logLines.join('\n')); });
      }
      requestAnimationFrame(count);
    });
  }

  function start() {
    window.wmStats.runtimeMs = performance.now();
    progress(downloadShare, 'Pictures…');
    var args = params.getAll('arg');
    if (args.length === 0) args = ['--data', '/data', '--user-dir', '/persistent'];
    // Scripted runs start from a clean in-memory folder unless told to keep one; the page keeps
    // what the child made.
    var scripted = args.indexOf('--headless') >= 0;
    var kept = scripted ? params.get('persist') : '/persistent';
    if (kept && kept.charAt(0) !== '/') kept = null;
    Promise.all([loadFont(), decodePictures(), fetchFiles(),
                 kept ? openStorage(kept) : Promise.resolve()])
      .then(function () {
        window.wmStats.picturesMs = performance.now();
        progress(1, '');
        loading.classList.add('done');
        window.wmStats.startMs = performance.now();
        params.getAll('collect').forEach(function (path) {
          var dir = path.slice(0, path.lastIndexOf('/'));
          if (dir) FS.mkdirTree(dir);
        });
        var cwd = params.get('cwd');
        if (cwd && cwd.charAt(0) === '/') {
          FS.mkdirTree(cwd);
          FS.chdir(cwd);
        }
        var finished = false;
        Module.wmFinished = function (code) {
          if (finished) return;
          finished = true;
          // What the run wrote to its kept folder reaches the storage before anyone looks.
          var stored = kept && scripted ? new Promise(function (resolve) {
            FS.syncfs(false, function (err) {
              if (err) log('loader: the kept folder could not be stored (' + err + ')');
              resolve();
            });
          }) : Promise.resolve();
          stored.then(function () { collect(code); });
        };
        var code;
        try {
          code = Module.callMain(args);
        } catch (e) {
          log('loader: the game stopped: ' + e);
          code = 1;
        }
        if (!scripted) {
          afterFirstFrame();
          return;
        }
        // A scripted run goes on between the browser's tasks and says when it has ended; one
        // that could not start has returned its code already.
        if (typeof code === 'number' && code !== 0) Module.wmFinished(code);
      }, function (e) {
        fail(String(e));
      });
  }

  function collect(code) {
    var files = [];
    params.getAll('collect').forEach(function (path) {
      var found = FS.analyzePath(path);
      if (!found.exists) log('loader: no file ' + path);
      else if (FS.isDir(found.object.mode))
        FS.readdir(path).forEach(function (name) {
          var full = path + '/' + name;
          if (name !== '.' && name !== '..' && FS.isFile(FS.stat(full).mode)) files.push(full);
        });
      else files.push(path);
    });
    var chain = Promise.resolve();
    files.forEach(function (path) {
      chain = chain.then(function () {
        return report('name', path.slice(path.lastIndexOf('/') + 1), FS.readFile(path));
      });
    });
    chain.then(function () {
      return report('done', String(code), logLines.join('\n'));
    }).then(function () {
      var next = params.get('then');
      if (next && sameOrigin(next)) window.location.href = next;
    });
  }

  // For tests that drive the page through the DevTools protocol: page pixels of a world point,
  // and the game's dump (JSON text) now.
  window.wmWorldToPage = function (x, y) {
    var c = Module.canvas;
    var sx = Module._wm_world_to_screen_x(x, y), sy = Module._wm_world_to_screen_y(x, y);
    return [sx * c.clientWidth / c.width, (c.height - sy) * c.clientHeight / c.height];
  };
  window.wmDump = function () {
    Module.ccall('wm_write_dump', 'number', ['string'], ['/tmp/page-dump.json']);
    return new TextDecoder().decode(FS.readFile('/tmp/page-dump.json'));
  };

  window.wmStats = {};
  window.Module = {
    canvas: document.getElementById('canvas'),
    wmPictures: {},
    wmFontReady: false,
    print: log,
    printErr: log,
    setStatus: function (text) {
      // "Downloading data... (received/total)" while the package downloads.
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) progress(downloadShare * parseFloat(m[1]) / parseFloat(m[2]), 'Downloading…');
    },
    onRuntimeInitialized: start,
    onAbort: function (what) { fail('aborted: ' + what); }
  };
  window.addEventListener('error', function (e) { log('page error: ' + e.message); });
})();
