// The page around the program: the canvas and its layout, the events the program gets, the
// speaker on WebAudio, the end and the start again. The program itself is orvantilex.js/.wasm,
// which calls into ORV (src/host/web/).
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const hint = document.getElementById('hint');
  const said = document.getElementById('said');
  const muteButton = document.getElementById('mute');
  const end = document.getElementById('end');
  const again = document.getElementById('again');
  const context2d = canvas.getContext('2d', { alpha: false });
  let programReady = false;  // the layout waits for the program's presenter

  // A line of its own above the others, the picture's stage made smaller for it; when the page
  // is too narrow for all of it, its end is cut and the whole shows on hovering.
  function say(line) {
    said.textContent = line;
    said.title = line;
    said.hidden = false;
    document.body.classList.add('said');
    layout();
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    hint.hidden = true;
    muteButton.hidden = true;
    say('This browser has no WebAssembly, which the clock needs to run.');
    return;
  }

  // ---- Layout: the largest whole factor of device pixels that fits, centred on black; below
  // 640 x 480 device pixels the picture is scaled down in proportion.

  // A device pixel that is also a whole CSS pixel, at or just before at: Chrome puts a canvas
  // at half a CSS pixel a device pixel off, which would split every block of the factor.
  function place(at, ratio) {
    for (let p = at; p >= 0 && p > at - 16; p--) {
      const css = p / ratio;
      if (Math.abs(css - Math.round(css)) < 1e-6) {
        return Math.round(css);
      }
    }
    return at / ratio;
  }

  // Where the picture goes: the presenter's layout (web_fit) for the stage's device pixels.
  function layout() {
    if (!programReady) {
      return;  // laid out once the program is there
    }
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(stage.clientWidth * ratio), height = Math.round(stage.clientHeight * ratio);
    const fit = Module._web_fit(width, height) >> 2;
    const w = HEAP32[fit], h = HEAP32[fit + 1];
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
    canvas.style.left = place(HEAP32[fit + 2], ratio) + 'px';
    canvas.style.top = place(HEAP32[fit + 3], ratio) + 'px';
    canvas.style.visibility = 'visible';
  }
  layout();
  window.addEventListener('resize', layout);
  (function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
      .addEventListener('change', function () { layout(); watchRatio(); }, { once: true });
  })();

  // ---- Events, queued for the program, which takes them between its polls.
  const EVENT_KEY = 1, EVENT_MOVE = 2, EVENT_PRESS = 3, EVENT_RELEASE = 4, EVENT_OVER = 5,
    EVENT_BLUR = 6, EVENT_SHOWN = 7;
  const queue = [];
  let wakeProgram = null, sleepTimer = 0;
  let running = true;

  function wake() {
    if (wakeProgram) {
      const w = wakeProgram;
      wakeProgram = null;
      clearTimeout(sleepTimer);
      if (hiddenPending) {
        hiddenPending = false;
        hiddenTurn++;
        hiddenTimer.postMessage([hiddenTurn, -1]);
      }
      w();
    }
  }

  // A hidden page sleeps on a worker's timer (wake.js), which the browser does not hold back,
  // when the wake must come on time (a chime is near); each sleep has its turn, so a wake already
  // on its way for an earlier one is not taken.
  let hiddenTimer = null, hiddenTurn = 0, hiddenPending = false;
  function sleepFor(ms, onTime) {
    if (onTime && document.visibilityState === 'hidden' && typeof Worker === 'function') {
      if (!hiddenTimer) {
        try {
          hiddenTimer = new Worker('wake.js');
          hiddenTimer.onmessage = function (event) {
            if (event.data === hiddenTurn) {
              hiddenPending = false;
              wake();
            }
          };
        } catch (e) {
          hiddenTimer = null;
        }
      }
      if (hiddenTimer) {
        hiddenTurn++;
        hiddenTimer.postMessage([hiddenTurn, ms]);
        hiddenPending = true;
        return;
      }
    }
    sleepTimer = setTimeout(wake, ms);
  }

  function post(kind, x, y, button, name) {
    if (!running) {
      return;
    }
    const last = queue[queue.length - 1];
    if (kind === EVENT_MOVE && last && last.kind === EVENT_MOVE) {
      queue.pop();  // the program only needs where the pointer is now
    }
    queue.push({ kind: kind, x: x | 0, y: y | 0, button: button | 0, name: name || '' });
    wake();
  }

  let lastPoint = null, pointerOver = false;  // given to the program again when it starts anew

  function screenPoint(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * 640 / box.width);
    const y = Math.floor((event.clientY - box.top) * 480 / box.height);
    lastPoint = [Math.max(0, Math.min(639, x)), Math.max(0, Math.min(479, y))];
    return lastPoint;
  }

  // Every key goes to the program's side, which reads it through the window's key table (the
  // page's own keys, fullscreen and mute, are in it too). Here the browser is only kept from
  // acting on the keys the program or the page uses (scrolling, going back, the find bar); F3 to
  // F10 and F12 still do what the browser does with them.
  const USED = ['Enter', 'Escape', 'Backspace', 'Tab', 'F1', 'F2', 'F11', 'Home', 'ArrowUp', 'PageUp',
    'ArrowLeft', 'ArrowRight', 'End', 'ArrowDown', 'PageDown'];
  const SHIFT = 1, CTRL = 2, LEFT_ALT = 4, RIGHT_ALT = 8, NUM_LOCK = 16, REPEAT = 0x100, KEYPAD = 0x200;

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  document.addEventListener('keydown', function (event) {
    startAudio();
    const key = event.key;
    if (event.metaKey || ((event.target === again || event.target === muteButton) && (key === 'Enter' || key === ' '))) {
      return;  // the system's shortcuts; a button's own keys
    }
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const flags = (event.shiftKey ? SHIFT : 0) | (event.ctrlKey && !altGraph ? CTRL : 0) |
      (event.altKey && !altGraph ? LEFT_ALT : 0) | (altGraph ? RIGHT_ALT : 0) |
      (event.getModifierState && event.getModifierState('NumLock') ? NUM_LOCK : 0) |
      (event.repeat ? REPEAT : 0) | (event.location === 3 ? KEYPAD : 0);
    const printable = [...key].length === 1 && !(flags & (CTRL | LEFT_ALT));
    if (printable || USED.indexOf(key) >= 0 || ((flags & CTRL) && (key === 'm' || key === 'M'))) {
      event.preventDefault();
    }
    post(EVENT_KEY, 0, 0, flags, key);
  });

  canvas.addEventListener('pointerdown', function (event) {
    startAudio();
    if (event.button !== 0 && event.button !== 2) {
      return;
    }
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    const p = screenPoint(event);
    post(EVENT_PRESS, p[0], p[1], event.button === 2 ? 2 : 1);
  });
  canvas.addEventListener('pointerup', function (event) {
    if (event.button !== 0 && event.button !== 2) {
      return;
    }
    const p = screenPoint(event);
    post(EVENT_RELEASE, p[0], p[1], event.button === 2 ? 2 : 1);
  });
  canvas.addEventListener('pointercancel', function () { post(EVENT_BLUR); });
  canvas.addEventListener('pointermove', function (event) {
    const p = screenPoint(event);
    post(EVENT_MOVE, p[0], p[1]);
  });
  // The arrow shows only for a mouse over the canvas: a finger has no pointer to show.
  canvas.addEventListener('pointerover', function (event) {
    if (event.pointerType === 'mouse') {
      pointerOver = true;
      post(EVENT_OVER, 1);
    }
  });
  canvas.addEventListener('pointerleave', function () {
    pointerOver = false;
    post(EVENT_OVER, 0);
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  window.addEventListener('blur', function () { post(EVENT_BLUR); });
  document.addEventListener('pointerdown', startAudio);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') {
      post(EVENT_SHOWN);
    }
  });

  // ---- The speaker: one square wave and a gain. The program's side places each change on the
  // audio clock where it is heard on its moment (audioClock says where the output is); between
  // chimes it asks for the context to be suspended, so that an idle page makes no sound work.
  const LEVEL = 0.12;
  const REACH = 256;  // samples: two render blocks, the nearest a change made now surely lands
  let audio = null, oscillator = null, gain = null;
  let toneAt = 0, lastEnd = 0;
  let muted = false;
  let audioRan = false;  // a gesture has let the context run: resuming it later needs none
  let audioWanted = true;

  function showHint() {
    hint.hidden = audioRan || (!!audio && audio.state === 'running');
  }

  function audioState() {
    if (audio.state === 'running') {
      audioRan = true;
    }
    fitAudio();
    showHint();
  }

  // Running while the program wants it, suspended otherwise, once a gesture has let it run.
  function fitAudio() {
    if (!audio || !audioRan) {
      return;
    }
    if (audioWanted && audio.state === 'suspended') {
      audio.resume().catch(function () {});
    } else if (!audioWanted && audio.state === 'running') {
      audio.suspend().catch(function () {});
    }
  }

  // Where the output is: when its sample 0 is heard on performance.now()'s clock (the output's own
  // timestamp where it gives one, else its stated latencies), and the first sample a change made
  // now can reach.
  function audioClock(out) {
    if (!audio || audio.state !== 'running') {
      return 0;
    }
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    const i = out >> 3;
    if (stamp && stamp.performanceTime > 0) {
      HEAPF64[i] = stamp.performanceTime - stamp.contextTime * 1000;
    } else {
      HEAPF64[i] = performance.now() - (audio.currentTime + (audio.baseLatency || 0) + (audio.outputLatency || 0)) * 1000;
    }
    HEAPF64[i + 1] = Math.ceil(audio.currentTime * audio.sampleRate) + REACH;
    HEAPF64[i + 2] = audio.sampleRate;
    return 1;
  }

  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return;
    }
    if (!audio) {
      audio = new Context();
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      gain = audio.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain);
      gain.connect(audio.destination);
      oscillator.start();
      audio.addEventListener('statechange', audioState);
    }
    if (audio.state === 'suspended' && (audioWanted || !audioRan)) {
      audio.resume().then(showHint, function () {});
    }
    showHint();
  }

  function setMuted(on) {
    muted = on;
    muteButton.textContent = muted ? 'Sound on' : 'Mute';
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    if (muted && gain) {
      gain.gain.cancelScheduledValues(audio.currentTime);
      gain.gain.setValueAtTime(0, audio.currentTime);
    }
  }
  muteButton.addEventListener('click', function () {
    startAudio();
    setMuted(!muted);
    muteButton.blur();
  });

  // ---- What the program calls (src/host/web/).
  let frame = null;
  window.ORV = {
    sleep: function (ms, w, onTime) {
      wakeProgram = w;
      if (queue.length) {
        sleepTimer = setTimeout(wake, 0);
      } else if (ms >= 0) {
        sleepFor(ms, onTime);
      }
    },
    hidden: function () { return document.visibilityState === 'hidden'; },
    put: function (pixels, x, y, w, h) {
      if (!frame || frame.data.buffer !== HEAPU8.buffer) {
        frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
      }
      context2d.putImageData(frame, 0, 0, x, y, w, h);
    },
    now: function () { return Date.now(); },
    audioClock: audioClock,
    audioWanted: function (wanted) {
      audioWanted = !!wanted;
      fitAudio();
    },
    // A tone from the given sample of the audio clock.
    toneAt: function (hz, sounding, sample) {
      const t = sample / audio.sampleRate;
      toneAt = t;
      lastEnd = t;
      oscillator.frequency.setValueAtTime(hz, t);
      gain.gain.setValueAtTime(sounding && !muted ? LEVEL : 0, t);
    },
    // Its end (at once when sample is negative); given again later (the program went on
    // waiting), the later end replaces the earlier one.
    toneEndAt: function (sample) {
      if (!audio) {
        return;
      }
      const t = sample < 0 ? audio.currentTime : sample / audio.sampleRate;
      if (lastEnd > toneAt && lastEnd < t) {
        gain.gain.cancelScheduledValues(lastEnd);
      }
      gain.gain.setValueAtTime(0, t);
      lastEnd = t;
    },
    say: say,
    mute: function () { setMuted(true); },
    toggleMute: function () { setMuted(!muted); },
    toggleFullscreen: toggleFullscreen,
    nextEvent: function (event, name, capacity) {
      const e = queue.shift();
      if (!e) {
        return 0;
      }
      const i = event >> 2;
      HEAP32[i] = e.kind;
      HEAP32[i + 1] = e.x;
      HEAP32[i + 2] = e.y;
      HEAP32[i + 3] = e.button;
      stringToUTF8(e.name, name, capacity);
      return 1;
    },
    ended: function (w) {
      running = false;
      queue.length = 0;
      canvas.classList.add('ended');
      end.hidden = false;
      again.focus();
      again.onclick = function () {
        again.onclick = null;
        end.hidden = true;
        canvas.classList.remove('ended');
        running = true;
        if (lastPoint) {
          post(EVENT_MOVE, lastPoint[0], lastPoint[1]);
        }
        post(EVENT_OVER, pointerOver ? 1 : 0);
        w();
      };
    },
  };

  window.Module = {
    onRuntimeInitialized: function () {
      programReady = true;
      layout();
    },
    onAbort: function (what) {
      hint.hidden = true;
      say('The clock could not start: ' + what);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };
  const program = document.createElement('script');
  program.src = 'orvantilex.js';
  document.body.appendChild(program);

  // Offline once loaded: the worker keeps the page's files (on https or this machine only).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(function () {});
    watchUpdates();
  }

  // A new build's worker takes over an open page once it holds the new files: the next load shows
  // them. Said once, on the page's line; the first worker of a page that had none is no news.
  function watchUpdates() {
    if (!navigator.serviceWorker.controller) {
      return;
    }
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      const news = 'A new version is ready: reload the page to use it.';
      say(said.hidden ? news : said.textContent + ' ' + news);
    }, { once: true });
  }
})();
