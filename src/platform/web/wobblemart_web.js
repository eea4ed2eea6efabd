// The browser side of the web backend: pictures and text rasterised by the browser into the
// bound WebGL texture, Web Audio voices, the opener, and syncing the persistent folder.
// The page's loader (web/loader.js) decodes every picture before the game starts and keeps
// them in Module.wmPictures by file path.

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
        WM.MasterBus(WM.audio);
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
    // Every voice goes into one bus, and the bus through the engine's master limiter (the same
    // code the desktop's mixers run) on its way out, so no pile-up of sounds clips.
    bus: null,
    MasterBus: function (ctx) {
      WM.bus = ctx.createGain();
      var size = 1024;
      var limiter = ctx.createScriptProcessor ? ctx.createScriptProcessor(size, 2, 2) : null;
      if (!limiter || !Module['_wm_audio_limit']) {
        WM.bus.connect(ctx.destination);
        return;
      }
      limiter.onaudioprocess = function (e) {
        var input = e.inputBuffer, output = e.outputBuffer;
        var frames = input.length, channels = Math.min(input.numberOfChannels, 2);
        var at = Module['_wm_audio_limit_buffer'](frames * channels) >> 2;
        var c, f;
        for (c = 0; c < channels; ++c) {
          var from = input.getChannelData(c);
          for (f = 0; f < frames; ++f) HEAPF32[at + f * channels + c] = from[f];
        }
        Module['_wm_audio_limit'](frames, channels, ctx.sampleRate);
        for (c = 0; c < output.numberOfChannels; ++c) {
          var to = output.getChannelData(c), k = Math.min(c, channels - 1);
          for (f = 0; f < frames; ++f) to[f] = HEAPF32[at + f * channels + k];
        }
      };
      WM.bus.connect(limiter);
      limiter.connect(ctx.destination);
      WM.limiter = limiter;  // kept, or it may be collected while it sounds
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
    var img = (Module.wmPictures || {})[UTF8ToString(pathPtr)];
    if (!img) return 0;
    var ctx = WM.Canvas(width, height);
    ctx.drawImage(img, 0, 0, width, height);
    WM.Upload(WM.scratch);
    return 1;
  },

  wm_picture_size__deps: ['$WM'],
  wm_picture_size: function (pathPtr, wPtr, hPtr) {
    var img = (Module.wmPictures || {})[UTF8ToString(pathPtr)];
    if (!img || !img.naturalWidth || !img.naturalHeight) return 0;
    HEAP32[wPtr >> 2] = img.naturalWidth;
    HEAP32[hPtr >> 2] = img.naturalHeight;
    return 1;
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
    v.gain.connect(WM.bus || ctx.destination);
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
  wm_open_url: function (urlPtr) {
    var w = window.open(UTF8ToString(urlPtr), '_blank');
    if (!w) return 0;
    try { w.opener = null; } catch (e) {}
    return 1;
  },

  wm_storage_sync__deps: ['$WM'],
  wm_storage_sync: function () {
    if (Module.wmPersistent) WM.Sync();
  }
});
