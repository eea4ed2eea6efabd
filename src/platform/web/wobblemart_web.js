// The browser side of the web backend: pictures and text rasterised by the browser into the
// bound WebGL texture, Web Audio voices, the opener, and syncing the persistent folder.
// The page's loader (web/loader.js) decodes the shipped pictures before the game starts and
// keeps them in Module.wmPictures by file path; pictures made or fetched later (photos,
// promotion pictures, downloaded creatives) are decoded from the game's files on first use.

mergeInto(LibraryManager.library, {
  $WM: {
    scratch: null,
    // A 2D canvas to draw into before an upload (one, reused).
    Canvas: function (w, h) {
      if (!WM.scratch) WM.scratch = document.createElement('canvas');
      var c = WM.scratch;
      if (c.width !== w) c.width = w;
      if (c.height !== h) c.height = h;
      var ctx = c.getContext('2d', {willReadFrequently: false});
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, w, h);
      return ctx;
    },
    Upload: function (canvas) {
      GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
      GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, canvas);
      GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    },
    Font: function (bold, px) {
      return (bold ? 'bold ' : '') + px + 'px WobbleSans, sans-serif';
    },
    metrics: {},
    // Ascent and descent of the face at a size, measured once.
    Metrics: function (bold, px) {
      var key = (bold ? 'b' : 'r') + px;
      var m = WM.metrics[key];
      if (m) return m;
      var ctx = WM.Canvas(1, 1);
      ctx.font = WM.Font(bold, px);
      var t = ctx.measureText('Hg');
      m = {ascent: Math.ceil(t.fontBoundingBoxAscent), descent: Math.ceil(t.fontBoundingBoxDescent)};
      WM.metrics[key] = m;
      return m;
    },
    audio: null,
    buffers: {},
    voices: {},
    paused: false,
    Audio: function () {
      if (!WM.audio) {
        var Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return null;
        WM.audio = new Ctx();
        // Browsers start audio only after a gesture: resume on the first touch, click or key.
        var resume = function () {
          if (WM.audio.state === 'suspended' && !WM.paused) WM.audio.resume();
        };
        ['pointerdown', 'touchend', 'keydown'].forEach(function (e) {
          window.addEventListener(e, resume, {capture: true, passive: true});
        });
      }
      return WM.audio;
    },
    // Decodes a clip file once; calls back with the buffer (null when it cannot be decoded).
    Buffer: function (path, done) {
      var entry = WM.buffers[path];
      if (!entry) {
        entry = WM.buffers[path] = {buffer: null, waiting: [], failed: false};
        var ctx = WM.Audio();
        var bytes;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          bytes = null;
        }
        if (!ctx || !bytes) {
          entry.failed = true;
        } else {
          var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
          ctx.decodeAudioData(copy).then(function (b) {
            entry.buffer = b;
            entry.waiting.forEach(function (f) { f(b); });
            entry.waiting = [];
          }, function () {
            entry.failed = true;
            console.warn('audio: cannot decode ' + path);
            entry.waiting.forEach(function (f) { f(null); });
            entry.waiting = [];
          });
        }
      }
      if (!done) return;
      if (entry.buffer || entry.failed) done(entry.buffer);
      else entry.waiting.push(done);
    },
    // Work under way that a scripted run waits for before its next frame.
    busy: 0,
    // Run-time pictures by file path: {state: 'pending' | 'ready' | 'failed'}.
    decodes: {},
    Decode: function (path) {
      var entry = WM.decodes[path];
      if (entry) return entry;
      entry = WM.decodes[path] = {state: 'pending'};
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        entry.state = 'failed';
        return entry;
      }
      var head = String.fromCharCode.apply(null, bytes.subarray(0, 256));
      var svg = /<svg/.test(head) && !/^\x89PNG/.test(head);
      var type = svg ? 'image/svg+xml'
        : /^\x89PNG/.test(head) ? 'image/png'
        : /^\xff\xd8/.test(head) ? 'image/jpeg'
        : /^GIF8/.test(head) ? 'image/gif' : '';
      if (!type) {
        entry.state = 'failed';
        return entry;
      }
      var blob = new Blob([bytes], {type: type});
      WM.busy += 1;
      // SVG needs an image element; the others decode off the main thread.
      var decoded;
      if (svg || typeof createImageBitmap !== 'function') {
        var url = URL.createObjectURL(blob);
        var img = new Image();
        img.src = url;
        decoded = img.decode().then(function () {
          URL.revokeObjectURL(url);
          return img;
        });
      } else {
        decoded = createImageBitmap(blob);
      }
      decoded.then(function (picture) {
        Module.wmPictures[path] = picture;
        entry.state = 'ready';
      }, function () {
        entry.state = 'failed';
      }).then(function () {
        WM.busy -= 1;
      });
      return entry;
    },
    Picture: function (path) {
      return (Module.wmPictures || {})[path];
    },
    // The frame over the canvas for the game's own pages.
    page: null,
    PageParts: function () {
      if (WM.page) return WM.page;
      var box = document.createElement('div');
      box.id = 'wm-page';
      box.style.cssText = 'position:fixed;inset:0;display:none;background:#2b1d3a;z-index:10';
      var frame = document.createElement('iframe');
      // Of the page's origin so its links can be caught; no script of its own ever runs.
      frame.setAttribute('sandbox', 'allow-same-origin');
      frame.setAttribute('title', 'Page');
      frame.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;border:0;background:#fff';
      var close = document.createElement('button');
      close.id = 'wm-page-close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u2715';
      close.style.cssText = 'position:absolute;top:12px;right:12px;width:64px;height:64px;' +
        'border-radius:32px;border:0;background:#ffb84d;color:#2b1d3a;font:bold 30px sans-serif;' +
        'box-shadow:0 2px 8px rgba(0,0,0,.4);touch-action:manipulation';
      close.addEventListener('click', function () { Module._wm_page_on_closed(); });
      box.appendChild(frame);
      box.appendChild(close);
      document.body.appendChild(box);
      WM.page = {box: box, frame: frame, close: close, urls: [], file: '', shown: false};
      return WM.page;
    },
    // A file of the package as an address the frame can load.
    FileUrl: function (path) {
      var bytes = FS.readFile(path);
      var type = /\.svg$/i.test(path) ? 'image/svg+xml' : /\.png$/i.test(path) ? 'image/png'
        : /\.jpe?g$/i.test(path) ? 'image/jpeg' : /\.css$/i.test(path) ? 'text/css'
        : 'application/octet-stream';
      var url = URL.createObjectURL(new Blob([bytes], {type: type}));
      WM.page.urls.push(url);
      return url;
    },
    // "../thumbs/a.png" beside "/data/x/pages/p.html" → "/data/x/thumbs/a.png"; null for an
    // address with a scheme.
    Beside: function (page, ref) {
      if (!ref || /^[a-z][a-z0-9+.-]*:/i.test(ref) || ref.charAt(0) === '#') return null;
      var parts = ref.charAt(0) === '/' ? [] : page.split('/').slice(0, -1);
      ref.split(/[?#]/)[0].split('/').forEach(function (p) {
        if (p === '..') parts.pop();
        else if (p !== '.' && p !== '') parts.push(p);
      });
      return '/' + parts.filter(function (p) { return p; }).join('/');
    },
    CatchLinks: function (doc) {
      var follow = function (e) {
        var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
        if (!a) return;
        e.preventDefault();
        var href = a.getAttribute('data-wm-href') || a.getAttribute('href');
        if (href.charAt(0) === '#') return;
        Module.ccall('wm_page_on_link', null, ['string'], [href]);
      };
      doc.addEventListener('click', follow, true);
      doc.addEventListener('keydown', function (e) {
        if (e.key === 'Escape' || e.key === 'GoBack' || e.key === 'BrowserBack') {
          e.preventDefault();
          Module._wm_page_on_closed();
        }
      }, true);
    },
    videos: {},
    // A WAV file (16-bit) of a decoded sound track, for the game's mixer.
    Wav: function (buffer) {
      var channels = Math.min(2, buffer.numberOfChannels), frames = buffer.length;
      var out = new DataView(new ArrayBuffer(44 + frames * channels * 2));
      var text = function (at, t) {
        for (var i = 0; i < t.length; i++) out.setUint8(at + i, t.charCodeAt(i));
      };
      text(0, 'RIFF');
      out.setUint32(4, 36 + frames * channels * 2, true);
      text(8, 'WAVE');
      text(12, 'fmt ');
      out.setUint32(16, 16, true);
      out.setUint16(20, 1, true);
      out.setUint16(22, channels, true);
      out.setUint32(24, buffer.sampleRate, true);
      out.setUint32(28, buffer.sampleRate * channels * 2, true);
      out.setUint16(32, channels * 2, true);
      out.setUint16(34, 16, true);
      text(36, 'data');
      out.setUint32(40, frames * channels * 2, true);
      var data = [];
      for (var c = 0; c < channels; c++) data.push(buffer.getChannelData(c));
      var at = 44;
      for (var f = 0; f < frames; f++) {
        for (c = 0; c < channels; c++) {
          var x = Math.max(-1, Math.min(1, data[c][f]));
          out.setInt16(at, x < 0 ? x * 0x8000 : x * 0x7fff, true);
          at += 2;
        }
      }
      return new Uint8Array(out.buffer);
    },
    // Ends a stream's preparation (ready or failed) once.
    VideoSettle: function (v, state) {
      if (v.state !== 0) return;
      v.state = state;
      WM.busy -= 1;
    },
    syncing: false,
    syncAgain: false,
    Sync: function () {
      if (WM.syncing) {
        WM.syncAgain = true;
        return;
      }
      WM.syncing = true;
      FS.syncfs(false, function (err) {
        WM.syncing = false;
        if (err) console.error('storage: could not save the persistent folder: ' + err);
        if (WM.syncAgain) {
          WM.syncAgain = false;
          WM.Sync();
        }
      });
    }
  },

  wm_picture_upload__deps: ['$WM'],
  wm_picture_upload: function (pathPtr, width, height) {
    var img = WM.Picture(UTF8ToString(pathPtr));
    if (!img) return 0;
    var ctx = WM.Canvas(width, height);
    ctx.drawImage(img, 0, 0, width, height);
    WM.Upload(WM.scratch);
    return 1;
  },

  wm_picture_size__deps: ['$WM'],
  wm_picture_size: function (pathPtr, wPtr, hPtr) {
    var img = WM.Picture(UTF8ToString(pathPtr));
    if (!img) return 0;
    // An image element has a natural size; a decoded bitmap its own.
    var w = img.naturalWidth || img.width, h = img.naturalHeight || img.height;
    if (!w || !h) return 0;
    HEAP32[wPtr >> 2] = w;
    HEAP32[hPtr >> 2] = h;
    return 1;
  },

  // Starts decoding a picture file of the game's file system (once): 1 while it decodes,
  // 2 once decoded, 0 when the browser cannot decode it.
  wm_picture_decode__deps: ['$WM'],
  wm_picture_decode: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    if (WM.Picture(path)) return 2;
    var state = WM.Decode(path).state;
    return state === 'ready' ? 2 : state === 'pending' ? 1 : 0;
  },

  // Forgets a run-time picture (its file changed or went away).
  wm_picture_forget__deps: ['$WM'],
  wm_picture_forget: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    var img = WM.Picture(path);
    if (img && img.close) img.close();
    delete Module.wmPictures[path];
    delete WM.decodes[path];
  },

  // Straight-alpha RGBA pixels into the bound 2D texture, premultiplied as every texture is.
  wm_pixels_upload: function (pixelsPtr, width, height) {
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    GLctx.pixelStorei(GLctx.UNPACK_ALIGNMENT, 1);
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, width, height, 0, GLctx.RGBA,
                     GLctx.UNSIGNED_BYTE, HEAPU8.subarray(pixelsPtr, pixelsPtr + width * height * 4));
    GLctx.pixelStorei(GLctx.UNPACK_ALIGNMENT, 4);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  },

  wm_busy__deps: ['$WM'],
  wm_busy: function () {
    return WM.busy + (WM.syncing ? 1 : 0);
  },

  // A scripted run has ended: the loader hands its files over.
  wm_run_finished: function (code) {
    if (Module.wmFinished) Module.wmFinished(code);
  },

  wm_font_ready: function () {
    return Module.wmFontReady ? 1 : 0;
  },

  wm_text_width__deps: ['$WM'],
  wm_text_width: function (textPtr, bold, px) {
    var ctx = WM.Canvas(1, 1);
    ctx.font = WM.Font(bold, px);
    return ctx.measureText(UTF8ToString(textPtr)).width;
  },

  wm_font_ascent__deps: ['$WM'],
  wm_font_ascent: function (bold, px) {
    return WM.Metrics(bold, px).ascent;
  },

  wm_font_line_skip__deps: ['$WM'],
  wm_font_line_skip: function (bold, px) {
    var m = WM.Metrics(bold, px);
    return m.ascent + m.descent;
  },

  wm_text_upload__deps: ['$WM'],
  wm_text_upload: function (textPtr, bold, px, wPtr, hPtr) {
    var text = UTF8ToString(textPtr);
    var m = WM.Metrics(bold, px);
    var ctx = WM.Canvas(1, 1);
    ctx.font = WM.Font(bold, px);
    var w = Math.max(1, Math.ceil(ctx.measureText(text).width));
    var h = Math.max(1, m.ascent + m.descent);
    ctx = WM.Canvas(w, h);
    ctx.font = WM.Font(bold, px);
    ctx.fillStyle = '#fff';
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(text, 0, m.ascent);
    WM.Upload(WM.scratch);
    HEAP32[wPtr >> 2] = w;
    HEAP32[hPtr >> 2] = h;
    return 1;
  },

  wm_audio_prepare__deps: ['$WM'],
  wm_audio_prepare: function (pathPtr) {
    WM.Buffer(UTF8ToString(pathPtr), null);
  },

  wm_audio_play__deps: ['$WM'],
  wm_audio_play: function (voice, pathPtr, volume, loop) {
    var ctx = WM.Audio();
    if (!ctx) return;
    var v = {source: null, gain: ctx.createGain(), loop: !!loop, stopped: false};
    v.gain.gain.value = volume;
    v.gain.connect(ctx.destination);
    WM.voices[voice] = v;
    WM.Buffer(UTF8ToString(pathPtr), function (buffer) {
      if (!buffer || v.stopped) return;
      var s = ctx.createBufferSource();
      s.buffer = buffer;
      s.loop = v.loop;
      s.connect(v.gain);
      s.onended = function () {
        if (WM.voices[voice] === v) delete WM.voices[voice];
      };
      v.source = s;
      s.start();
    });
  },

  wm_audio_stop__deps: ['$WM'],
  wm_audio_stop: function (voice) {
    var v = WM.voices[voice];
    if (!v) return;
    v.stopped = true;
    if (v.source) {
      try { v.source.stop(); } catch (e) {}
    }
    v.gain.disconnect();
    delete WM.voices[voice];
  },

  wm_audio_volume__deps: ['$WM'],
  wm_audio_volume: function (voice, volume) {
    var v = WM.voices[voice];
    if (!v) return;
    // Glides over a few milliseconds, as on the desktop: a stepped gain clicks.
    var g = v.gain.gain, now = v.gain.context.currentTime;
    g.cancelScheduledValues(now);
    g.setTargetAtTime(volume, now, 0.005);
  },

  wm_audio_loop__deps: ['$WM'],
  wm_audio_loop: function (voice, loop) {
    var v = WM.voices[voice];
    if (!v) return;
    v.loop = !!loop;
    if (v.source) v.source.loop = v.loop;
  },

  wm_audio_pause__deps: ['$WM'],
  wm_audio_pause: function (paused) {
    WM.paused = !!paused;
    if (!WM.audio) return;
    if (paused) WM.audio.suspend();
    else WM.audio.resume();
  },

  // The address has passed the engine's checks. A new tab without a way back into the game.
  wm_video_open__deps: ['$WM'],
  wm_video_open: function (id, filePtr, loop, maxWidth, maxHeight, soundPtr, stepped) {
    var path = UTF8ToString(filePtr), soundPath = UTF8ToString(soundPtr);
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return 0;
    }
    var webm = bytes[0] === 0x1a && bytes[1] === 0x45 && bytes[2] === 0xdf && bytes[3] === 0xa3;
    var el = document.createElement('video');
    var v = {el: el, state: 0, w: 0, h: 0, sound: false, stepped: !!stepped, number: -1,
             lastTime: -1, seeking: false, target: -1, shown: -1, canvas: null, ctx: null,
             metadata: false, track: false,
             url: URL.createObjectURL(new Blob([bytes], {type: webm ? 'video/webm' : 'video/mp4'}))};
    WM.videos[id] = v;
    WM.busy += 1;
    // Its sound goes through the game's mixer; the element itself never makes a sound.
    el.muted = true;
    el.playsInline = true;
    el.loop = !!loop;
    el.preload = 'auto';
    var ready = function () {
      if (v.metadata && v.track) WM.VideoSettle(v, 1);
    };
    el.addEventListener('loadeddata', function () {
      var w = el.videoWidth, h = el.videoHeight;
      if (!w || !h || w > 4096 || h > 4096) return WM.VideoSettle(v, 2);
      var k = Math.min(1, maxWidth / w, maxHeight / h);
      v.w = Math.max(1, Math.round(w * k));
      v.h = Math.max(1, Math.round(h * k));
      v.canvas = document.createElement('canvas');
      v.canvas.width = v.w;
      v.canvas.height = v.h;
      v.ctx = v.canvas.getContext('2d', {willReadFrequently: true});
      v.metadata = true;
      if (!v.stepped) el.play().catch(function () {});
      ready();
    }, {once: true});
    el.addEventListener('error', function () { WM.VideoSettle(v, 2); });
    el.addEventListener('seeked', function () {
      if (!v.seeking) return;
      v.seeking = false;
      WM.busy -= 1;
    });
    el.src = v.url;
    var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    var decoded = Offline ? new Offline(2, 1, 48000).decodeAudioData(copy)
                          : Promise.reject('no Web Audio');
    decoded.then(function (buffer) {
      if (v.state === 0 && buffer.length > 0) {
        FS.writeFile(soundPath, WM.Wav(buffer));
        v.sound = true;
      }
    }, function () {}).then(function () {
      v.track = true;
      ready();
    });
    return 1;
  },

  wm_video_state__deps: ['$WM'],
  wm_video_state: function (id) {
    var v = WM.videos[id];
    return v ? v.state : 2;
  },

  wm_video_size__deps: ['$WM'],
  wm_video_size: function (id, wPtr, hPtr) {
    var v = WM.videos[id];
    if (!v || v.state !== 1) return 0;
    HEAP32[wPtr >> 2] = v.w;
    HEAP32[hPtr >> 2] = v.h;
    return 1;
  },

  wm_video_has_sound__deps: ['$WM'],
  wm_video_has_sound: function (id) {
    var v = WM.videos[id];
    return v && v.sound ? 1 : 0;
  },

  wm_video_frame__deps: ['$WM'],
  wm_video_frame: function (id, seconds, ptr, width, height) {
    var v = WM.videos[id];
    if (!v || v.state !== 1 || width !== v.w || height !== v.h) return -1;
    var el = v.el;
    if (v.stepped) {
      if (v.seeking || v.target < 0 || v.shown === v.target) return -1;
      v.shown = v.target;
    } else {
      // Only when the element has moved on: an unchanged frame is not copied again.
      if (el.readyState < 2 || el.currentTime === v.lastTime) {
        if (el.paused && !el.ended) el.play().catch(function () {});
        return -1;
      }
      v.lastTime = el.currentTime;
    }
    v.ctx.drawImage(el, 0, 0, v.w, v.h);
    HEAPU8.set(v.ctx.getImageData(0, 0, v.w, v.h).data, ptr);
    v.number += 1;
    return v.number;
  },

  wm_video_seek__deps: ['$WM'],
  wm_video_seek: function (id, seconds) {
    var v = WM.videos[id];
    if (!v || !v.stepped || v.state !== 1 || v.seeking) return;
    // Thirty frames a second of the video, whatever the game's frame rate.
    var t = Math.floor(seconds * 30 + 1e-6) / 30;
    var d = v.el.duration;
    if (isFinite(d) && d > 0) t = v.el.loop ? t % d : Math.min(t, Math.max(0, d - 0.001));
    if (t === v.target) return;
    v.target = t;
    if (Math.abs(v.el.currentTime - t) < 1e-6 && v.el.readyState >= 2) return;
    v.seeking = true;
    WM.busy += 1;
    v.el.currentTime = t;
  },

  wm_video_close__deps: ['$WM'],
  wm_video_close: function (id) {
    var v = WM.videos[id];
    if (!v) return;
    delete WM.videos[id];
    if (v.state === 0) WM.busy -= 1;
    if (v.seeking) WM.busy -= 1;
    v.state = 2;
    v.seeking = false;
    v.el.pause();
    v.el.removeAttribute('src');
    v.el.load();
    URL.revokeObjectURL(v.url);
  },

  wm_open_url: function (urlPtr) {
    var w = window.open(UTF8ToString(urlPtr), '_blank');
    if (!w) return 0;
    try { w.opener = null; } catch (e) {}
    return 1;
  },

  // Loads a page of the package (HTML in the game's file system) into the frame, its pictures
  // and style sheets from the same files; links keep their address for the game to decide.
  wm_page_load__deps: ['$WM'],
  wm_page_load: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    var page = WM.PageParts();
    var text;
    try {
      text = new TextDecoder().decode(FS.readFile(path));
    } catch (e) {
      return 0;
    }
    page.urls.forEach(function (u) { URL.revokeObjectURL(u); });
    page.urls = [];
    var doc = new DOMParser().parseFromString(text, 'text/html');
    doc.querySelectorAll('[src], link[href]').forEach(function (el) {
      var attr = el.hasAttribute('src') ? 'src' : 'href';
      var file = WM.Beside(path, el.getAttribute(attr));
      if (!file) return;
      try {
        el.setAttribute(attr, WM.FileUrl(file));
      } catch (e) {
        el.removeAttribute(attr);
      }
    });
    doc.querySelectorAll('a[href]').forEach(function (a) {
      var file = WM.Beside(path, a.getAttribute('href'));
      if (file) a.setAttribute('data-wm-href', 'file://' + file);
    });
    doc.querySelectorAll('script').forEach(function (el) { el.remove(); });
    WM.busy += 1;
    page.file = path;
    var frame = page.frame;
    frame.onload = function () {
      frame.onload = null;
      WM.busy -= 1;
      if (frame.contentDocument) WM.CatchLinks(frame.contentDocument);
      if (page.shown && frame.contentWindow) frame.contentWindow.focus();
    };
    frame.srcdoc = '<!DOCTYPE html>' + doc.documentElement.outerHTML;
    return 1;
  },

  wm_page_show__deps: ['$WM'],
  wm_page_show: function () {
    var page = WM.PageParts();
    page.shown = true;
    page.box.style.display = 'block';
    if (page.frame.contentWindow) page.frame.contentWindow.focus();
  },

  wm_page_close__deps: ['$WM'],
  wm_page_close: function () {
    if (!WM.page) return;
    var page = WM.page;
    page.shown = false;
    page.box.style.display = 'none';
    page.file = '';
    page.frame.onload = null;
    page.frame.removeAttribute('srcdoc');
    page.urls.forEach(function (u) { URL.revokeObjectURL(u); });
    page.urls = [];
    if (Module.canvas) Module.canvas.focus();
  },

  wm_page_shown__deps: ['$WM'],
  wm_page_shown: function () {
    return WM.page && WM.page.shown ? 1 : 0;
  },

  wm_storage_sync__deps: ['$WM'],
  wm_storage_sync: function () {
    if (Module.wmPersistent) WM.Sync();
  }
});
