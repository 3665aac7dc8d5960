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
    tell(line);
    document.body.classList.add('said');
    layout();
  }

  // A screen reader's line: what the page says (a wrong parameter, the end) also said aloud.
  function tell(line) {
    document.getElementById('live').textContent = line;
  }

  // Opened from a folder the browser runs no program of it (no fetch of the wasm from file://).
  if (location.protocol === 'file:') {
    hint.hidden = true;
    muteButton.hidden = true;
    say('Opened as a file the clock cannot run: serve its folder with bash tools/web.sh serve and open the ' +
        'address it prints.');
    return;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    hint.hidden = true;
    muteButton.hidden = true;
    say('This browser has no WebAssembly, which the clock needs to run.');
    return;
  }

  // ---- Layout: the largest whole factor of device pixels that fits, centred on black; below
  // 640 x 480 device pixels the picture is scaled down in proportion.
  //
  // At a whole factor the canvas holds the picture in device pixels, each screen pixel a block
  // of the factor written here, so the browser never scales it: a CSS size of 640 / 3 px cannot
  // land on 640 device pixels, and the browser's own scaling then drops or doubles a column.
  // Scaled down, the canvas holds the 640 x 480 screen and the browser scales it.
  let shown = { factor: 0, w: 640, h: 480, ratio: 1 };
  let blocks = null, blockPixels = null;  // the canvas' device pixels, made anew with its size
  let frame = null, screenPixels = null;  // the program's frame (web_screen.cpp), as ImageData and words

  // The program's frame at pixels in its memory, as ImageData and as words.
  function useFrame(pixels) {
    if (!frame || frame.data.buffer !== HEAPU8.buffer) {
      frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4), 640, 480);
      screenPixels = new Uint32Array(HEAPU8.buffer, pixels, 640 * 480);
    }
  }

  // The frame's box (screen pixels) onto the canvas: each pixel a block of the factor's.
  function blit(x, y, w, h) {
    if (!frame) {
      return;
    }
    const f = shown.factor;
    if (!f) {
      context2d.putImageData(frame, 0, 0, x, y, w, h);
      return;
    }
    const stride = blocks.width;
    for (let row = y; row < y + h; row++) {
      const from = row * 640, to = row * f * stride;
      let at = to + x * f;
      for (let i = from + x; i < from + x + w; i++) {
        const c = screenPixels[i];
        for (let k = 0; k < f; k++) {
          blockPixels[at++] = c;
        }
      }
      for (let k = 1; k < f; k++) {
        blockPixels.copyWithin(to + k * stride + x * f, to + x * f, to + (x + w) * f);
      }
    }
    context2d.putImageData(blocks, 0, 0, x * f, y * f, w * f, h * f);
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
    shown = { factor: w >= 640 ? w / 640 : 0, w: w, h: h, ratio: ratio };
    // A whole factor: the canvas a few device pixels wider and taller than the picture where
    // that is what makes its CSS size exact, the rest black as the stage is.
    const bw = shown.factor ? exactAbove(w, ratio) : 640, bh = shown.factor ? exactAbove(h, ratio) : 480;
    if (canvas.width !== bw || canvas.height !== bh) {
      canvas.width = bw;  // which clears it: drawn again whole below
      canvas.height = bh;
    }
    if (!shown.factor) {
      blocks = blockPixels = null;
    } else if (!blocks || blocks.width !== bw || blocks.height !== bh) {
      blocks = new ImageData(bw, bh);
      blockPixels = new Uint32Array(blocks.data.buffer);
      blockPixels.fill(0xFF000000);  // the black past the picture
    }
    blit(0, 0, 640, 480);
    canvas.style.width = (shown.factor ? bw : w) / ratio + 'px';
    canvas.style.height = (shown.factor ? bh : h) / ratio + 'px';
    canvas.style.left = place(HEAP32[fit + 2], width - bw, ratio) / ratio + 'px';
    canvas.style.top = place(HEAP32[fit + 3], height - bh, ratio) / ratio + 'px';
    canvas.style.visibility = 'visible';
  }

  // A device length the browser lays out exactly: a whole number of CSS pixels. Any other is
  // rounded to the browser's unit (Chromium's 1/64 pixel), and a canvas a hair short of its
  // pixels (640 / 3 px, kept as 639.98 device pixels) is drawn scaled, a column lost and its
  // neighbour doubled; Chromium also puts a canvas at half a CSS pixel a device row off.
  function exact(device, ratio) {
    const css = device / ratio;
    return Math.abs(css - Math.round(css)) < 1e-3;  // a zoom's ratio is a float: 1.100000023841858
  }

  // The least device length from n on that is a whole number of CSS pixels (within 64: any
  // ratio in 64ths).
  function exactAbove(n, ratio) {
    for (let k = n; k < n + 64; k++) {
      if (exact(k, ratio)) {
        return k;
      }
    }
    return n;
  }

  // The device position nearest at, from 0 to most, whose CSS length is exact.
  function place(at, most, ratio) {
    for (let d = 0; d < 64; d++) {
      if (at - d >= 0 && exact(at - d, ratio)) {
        return at - d;
      }
      if (at + d <= most && exact(at + d, ratio)) {
        return at + d;
      }
    }
    return at;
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
    // The picture is the canvas' top-left part (the rest of it black, see layout).
    const scale = shown.factor ? box.width * shown.w / canvas.width : box.width;
    const x = Math.floor((event.clientX - box.left) * 640 / scale);
    const y = Math.floor((event.clientY - box.top) * 640 / scale);
    lastPoint = [Math.max(0, Math.min(639, x)), Math.max(0, Math.min(479, y))];
    return lastPoint;
  }

  // Every key goes to the program's side, which reads it through the window's key table (the
  // page's own keys, fullscreen and mute, are in it too). Here the browser is only kept from
  // acting on the keys the program or the page uses (scrolling, going back, the find bar); F3 to
  // F10 and F12 still do what the browser does with them.
  const USED = ['Enter', 'Escape', 'Backspace', 'F1', 'F2', 'F11', 'Home', 'ArrowUp', 'PageUp',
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
    if (event.metaKey || (event.target.tagName === 'BUTTON' && (key === 'Enter' || key === ' '))) {
      return;  // the system's shortcuts; a button's own keys
    }
    if (key === 'Tab') {
      return;  // the program takes no notice of it: it moves the focus between the page's buttons
    }
    if (event.isTrusted) {
      keyboardUsed();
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
  // A tap's pointerdown is no gesture that lets sound start (only its end is): the audio starts
  // in whichever comes first of these, each a gesture's own handler.
  ['pointerdown', 'pointerup', 'touchend', 'click'].forEach(function (type) {
    document.addEventListener(type, startAudio);
  });
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse') {
      keyboardUsed(false);
    }
  });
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
  // Where no sound can be made the hint says so, and asks for nothing: a browser without audio,
  // or an output that a gesture's resume has not started within a few seconds (no device).
  const SILENT_HINT = 'no sound can play here: the chimes are silent';
  let silentTimer = 0;
  function soundNeverStarts() {
    hint.textContent = SILENT_HINT;
    hint.hidden = false;
  }
  if (!window.AudioContext && !window.webkitAudioContext) {
    hint.textContent = SILENT_HINT;
  } else if (matchMedia('(pointer: coarse)').matches) {
    hint.textContent = 'tap for the chimes';
  }

  function startAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return;
    }
    if (!audio) {
      try {
        audio = new Context();
      } catch (e) {
        soundNeverStarts();
        return;
      }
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
      audio.resume().then(showHint, soundNeverStarts);
      if (!silentTimer && (!navigator.userActivation || navigator.userActivation.isActive)) {
        // A gesture's resume that has not started the output by then never will.
        silentTimer = setTimeout(function () {
          if (audio.state !== 'running') {
            soundNeverStarts();
          }
        }, 3000);
      }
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

  // ---- What the program shows, as the host tells it (view numbers of the program's main loop):
  // the canvas' name, the finger's menu row and keypad, the wake lock follow it.
  const VIEW_CLOCK = 0, VIEW_CALENDAR = 1, VIEW_ABOUT = 2, VIEW_DIALOG = 3, VIEW_ENDED = 4;
  let view = VIEW_CLOCK, year = 0, nameTimer = 0;
  const YEAR_QUESTION = '请输入年份(1-9999):';  // the dialog's own words
  const timeWords = typeof Intl === 'object' ? new Intl.DateTimeFormat('en-GB', { weekday: 'long', day: 'numeric',
    month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: false }) : null;

  // The picture's name for a screen reader: the date and time in the clock view (again at each
  // minute, never more often), the year in the calendar, the dialog's question.
  function nameScreen() {
    clearTimeout(nameTimer);
    let name;
    if (view === VIEW_CLOCK) {
      const now = new Date();
      name = 'Clock: ' + (timeWords ? timeWords.format(now) : now.toString());
      nameTimer = setTimeout(nameScreen, 60000 - now.getTime() % 60000 + 50);
    } else if (view === VIEW_CALENDAR) {
      name = 'Calendar of the year ' + year;
    } else if (view === VIEW_ABOUT) {
      name = 'About box, over the calendar of the year ' + year;
    } else if (view === VIEW_DIALOG) {
      name = 'Year dialog, over the calendar of the year ' + year + ': ' + YEAR_QUESTION;
    } else {
      name = 'The clock has ended';
    }
    canvas.setAttribute('aria-label', name);
  }
  nameScreen();

  function showing(v, y) {
    view = v;
    year = y;
    nameScreen();
    menuRow();
    keypadShown();
    keepAwake();
  }

  // The menu words for a finger (shown on touch screens, see the page's style): each sends the
  // program the very click a mouse gives on the word, at its middle.
  const menuButtons = document.querySelectorAll('#menu button');
  function menuRow() {
    menuButtons.forEach(function (b) { b.setAttribute('aria-disabled', view === VIEW_CALENDAR ? 'false' : 'true'); });
  }
  menuButtons.forEach(function (b) {
    b.addEventListener('click', function () {
      if (view !== VIEW_CALENDAR) {
        return;  // the words are on the calendar only; elsewhere a click means something else
      }
      const x = 424 + 36 * Number(b.dataset.item) + 18, y = 7;
      lastPoint = [x, y];
      post(EVENT_MOVE, x, y);
      post(EVENT_PRESS, x, y, 1);
      post(EVENT_RELEASE, x, y, 1);
    });
  });
  menuRow();

  // The year dialog's keys for a page used without a keyboard: shown while the dialog is open,
  // unless the last thing used was a key of a real keyboard.
  const keypad = document.getElementById('keypad');
  let keyboardInUse = true;
  function keyboardUsed(used) {
    keyboardInUse = used !== false;
    if (keyboardInUse && !keypad.hidden) {
      keypadShown();
    }
  }
  function keypadShown() {
    keypad.hidden = view !== VIEW_DIALOG || keyboardInUse;
  }
  keypad.querySelectorAll('button').forEach(function (b) {
    b.addEventListener('click', function () {
      post(EVENT_KEY, 0, 0, 0, b.dataset.key || b.textContent);
    });
  });

  // ---- The screen kept on while the clock shows and the page is seen (the browser lets a lock
  // go whenever the page is hidden: asked again when it shows). Off with the button or ?awake=off.
  const awakeButton = document.getElementById('awake');
  let awakeWanted = true, lock = null, asking = false;
  function keepAwake() {
    const want = awakeWanted && running && view === VIEW_CLOCK && document.visibilityState === 'visible';
    if (want && !lock && !asking && navigator.wakeLock) {
      asking = true;
      navigator.wakeLock.request('screen').then(function (l) {
        asking = false;
        lock = l;
        l.addEventListener('release', function () {
          if (lock === l) {
            lock = null;
          }
        });
        keepAwake();  // no longer wanted meanwhile: let go
      }, function () { asking = false; });
    } else if (!want && lock) {
      const l = lock;
      lock = null;
      l.release().catch(function () {});
    }
  }
  function setAwake(on) {
    awakeWanted = on;
    awakeButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    keepAwake();
  }
  if (navigator.wakeLock) {
    awakeButton.hidden = false;
    awakeButton.addEventListener('click', function () { setAwake(!awakeWanted); });
  }
  document.addEventListener('visibilitychange', keepAwake);

  // No program to run (orvantilex.js or .wasm missing, damaged, or refused): one plain line.
  function noProgram() {
    hint.hidden = true;
    muteButton.hidden = true;
    awakeButton.hidden = true;
    say('The clock could not start: its program files are missing or damaged. Build the page again with ' +
        'bash tools/web.sh build and serve it with bash tools/web.sh serve.');
  }

  // ---- What the program calls (src/host/web/).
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
      useFrame(pixels);
      blit(x, y, w, h);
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
    shown: showing,
    setAwake: function (on) { setAwake(on); },
    ended: function (w) {
      running = false;
      queue.length = 0;
      canvas.classList.add('ended');
      end.hidden = false;
      tell('The clock has ended.');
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
      console.warn('the program stopped: ' + what);
      noProgram();
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };
  const program = document.createElement('script');
  program.src = 'orvantilex.js';
  program.onerror = noProgram;
  document.body.appendChild(program);

  // Offline once loaded: the worker keeps the page's files (on https or this machine only).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    // Each load asks for the worker's script again: a registration already made is not checked by
    // register(), and the browser's own check after a navigation may come late or not at all.
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      return registration.update();
    }).catch(function () {});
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
