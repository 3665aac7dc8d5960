#!/usr/bin/python3
"""The web page in a real headless Chromium against the script runner: the same screens, keys,
clicks and chimes, its layout on a phone, a hidden tab, its address parameters, working offline.

usage: test_page.py CASE PAGE_FOLDER ORVANTILEX_SCRIPT
Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no page built)."""
import base64
import datetime
import os
import shutil
import sys
import tempfile
import time
import zoneinfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import screens  # noqa: E402

ZONE = "Europe/Berlin"  # summer time in June: the page's zone must be the browser's, not UTC
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def note(message):
    print(message, flush=True)


def epoch_ms(local_text):
    """Milliseconds since 1970 of a local time in ZONE, 'YYYY-MM-DD HH:MM:SS.fff'."""
    t = datetime.datetime.strptime(local_text, "%Y-%m-%d %H:%M:%S.%f").replace(tzinfo=zoneinfo.ZoneInfo(ZONE))
    return int(round(t.timestamp() * 1000))


# Date replaced before the page's own script runs: frozen at a moment, or running from it.
FAKE_CLOCK = """(function () {
  const RealDate = Date, perf = performance.now.bind(performance);
  const c = window.__clock = { base: %d, startedAt: perf(), frozen: %s };
  c.now = function () { return c.frozen ? c.base : c.base + (perf() - c.startedAt); };
  c.set = function (ms, frozen) { c.base = ms; c.startedAt = perf(); c.frozen = frozen; };
  function FakeDate(...a) {
    if (!new.target) { return new RealDate(c.now()).toString(); }
    return a.length ? new RealDate(...a) : new RealDate(c.now());
  }
  FakeDate.prototype = RealDate.prototype;
  FakeDate.now = c.now; FakeDate.UTC = RealDate.UTC; FakeDate.parse = RealDate.parse;
  window.Date = FakeDate;
})();"""

# Every putImageData counted, with its box.
COUNT_PUTS = """(function () {
  window.__puts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img, dx, dy, x, y, w, h) {
    window.__puts.push([x, y, w, h, performance.now()]);
    return put.apply(this, arguments);
  };
  document.addEventListener('visibilitychange', function () { window.__shownAt = performance.now(); });
})();"""

# The oscillator's and the gain's scheduled changes, with the page's clock and the audio clock
# at each call, and when the change is heard by the page's clock: the output's own timestamp
# (the sample it is playing now and when), else its stated latencies.
RECORD_AUDIO = """(function () {
  window.__audio = [];
  const Context = window.AudioContext;
  const osc = Context.prototype.createOscillator, gain = Context.prototype.createGain;
  window.__states = [];
  Context.prototype.createOscillator = function () {
    if (window.__context !== this) {
      const a = this;
      a.addEventListener('statechange', function () { window.__states.push([a.state, Date.now()]); });
    }
    window.__context = this;
    const node = osc.call(this); node.frequency.__name = 'frequency'; node.frequency.__context = this; return node;
  };
  Context.prototype.createGain = function () {
    const node = gain.call(this); node.gain.__name = 'gain'; node.gain.__context = this; return node;
  };
  const set = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function (value, when) {
    if (this.__name) {
      const a = this.__context, stamp = a.getOutputTimestamp ? a.getOutputTimestamp() : null;
      const zero = stamp && stamp.performanceTime > 0 ? stamp.performanceTime - stamp.contextTime * 1000
        : performance.now() - (a.currentTime + (a.baseLatency || 0) + (a.outputLatency || 0)) * 1000;
      window.__audio.push({ name: this.__name, value: value, when: when, now: Date.now(), audioNow: a.currentTime,
                            heard: Date.now() + zero + when * 1000 - performance.now() });
    }
    return set.apply(this, arguments);
  };
})();"""

# When the time of day under the clock face changes on the canvas, by the page's clock: at each
# put, the text's box (295, 360, 64 x 16) as a pattern of which pixels share a colour, which the
# colour pulse does not change; each new pattern with the moment it was put.
WATCH_TIME_TEXT = """(function () {
  window.__texts = [];
  let last = '';
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img) {
    const r = put.apply(this, arguments);
    const seen = new Map();
    let key = '';
    const f = Math.max(1, Math.floor(img.width / 640));  // screen pixels as the canvas' blocks
    for (let y = 360; y < 376; y++) {
      for (let x = 295; x < 359; x++) {
        const i = (y * f * img.width + x * f) * 4;
        const c = (img.data[i] << 16) | (img.data[i + 1] << 8) | img.data[i + 2];
        if (!seen.has(c)) { seen.set(c, seen.size); }
        key += String.fromCharCode(65 + seen.get(c));
      }
    }
    if (key !== last) { last = key; window.__texts.push(Date.now()); }
    return r;
  };
})();"""

# The program's screen as the canvas holds it: at a whole factor each pixel is a block of the
# canvas' device pixels (a few black ones to the right and below), read at its top-left corner.
READ_CANVAS = """(function () {
  const c = document.getElementById('screen'), f = Math.max(1, Math.floor(c.width / 640));
  const all = c.getContext('2d').getImageData(0, 0, 640 * f, 480 * f).data, d = new Uint8Array(640 * 480 * 4);
  for (let y = 0; y < 480; y++) {
    for (let x = 0; x < 640; x++) {
      const a = ((y * f) * 640 * f + x * f) * 4, b = (y * 640 + x) * 4;
      d[b] = all[a]; d[b + 1] = all[a + 1]; d[b + 2] = all[a + 2]; d[b + 3] = all[a + 3];
    }
  }
  let s = '';
  for (let i = 0; i < d.length; i += 0x8000) { s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000)); }
  return btoa(s);
})()"""


class Session:
    def __init__(self, folder, clock, frozen=True, query="", extra_args=(), before_load=(), metrics=None,
                 touch=False, grant=()):
        self.server = cdp.Server(folder)
        env = dict(os.environ, TZ=ZONE)
        self.browser = cdp.Browser(list(extra_args), env=env)
        self.page = self.browser.new_page()
        self.page.send("Network.enable")
        if metrics:
            self.page.send("Emulation.setDeviceMetricsOverride", **metrics)
        if touch:
            self.page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        for permission in grant:
            self.page.send("Browser.setPermission", permission=dict(name=permission), setting="granted",
                           origin=self.server.url()[:-1])
        self.page.send("Page.addScriptToEvaluateOnNewDocument",
                       source=FAKE_CLOCK % (epoch_ms(clock), "true" if frozen else "false"))
        for source in before_load:
            self.page.send("Page.addScriptToEvaluateOnNewDocument", source=source)
        self.page.send("Page.navigate", url=self.server.url("index.html" + query))

    def canvas(self):
        return base64.b64decode(self.page.eval(READ_CANVAS))

    def wait_screen(self, shot, what, pulse_free=False, leave_out=None, timeout=10):
        end = time.time() + timeout
        problems = ["never read"]
        while time.time() < end:
            # On a busy machine the first read can come while the navigation is still under way.
            if not self.page.eval("!!document.getElementById('screen')"):
                problems = ["the page has no canvas yet"]
                self.page.pump(0.05)
                continue
            problems = screens.differences(self.canvas(), shot, pulse_free, leave_out)
            if not problems:
                return True
            self.page.pump(0.05)
        return check(False, "%s: %s" % (what, "; ".join(problems)))

    def key(self, key, code, vk, text=None, modifiers=0):
        p = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, modifiers=modifiers)
        if text:
            self.page.send("Input.dispatchKeyEvent", type="keyDown", text=text, unmodifiedText=text, **p)
        else:
            self.page.send("Input.dispatchKeyEvent", type="rawKeyDown", **p)
        self.page.send("Input.dispatchKeyEvent", type="keyUp", **p)

    def canvas_box(self):
        """The picture's box in CSS pixels: at a whole factor the canvas' top-left part (its
        device pixels a few more than the picture's where that makes its CSS size exact)."""
        return self.page.eval("""(function () {
          const c = document.getElementById('screen'), r = c.getBoundingClientRect();
          const f = Math.floor(c.width / 640), k = f >= 1 ? 640 * f / c.width : 1;
          return [r.left, r.top, r.width * k, f >= 1 ? r.height * 480 * f / c.height : r.height]; })()""")

    def page_point(self, x, y):
        left, top, width, height = self.canvas_box()
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480

    def click(self, x, y, button="left"):
        px, py = self.page_point(x, y)
        self.page.send("Input.dispatchMouseEvent", type="mouseMoved", x=px, y=py)
        self.page.send("Input.dispatchMouseEvent", type="mousePressed", x=px, y=py, button=button, clickCount=1)
        self.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=px, y=py, button=button, clickCount=1)

    def errors(self):
        self.page.pump(0.2)
        return self.page.errors

    def close(self, failed_loads=False):
        """failed_loads: the case is about loads that fail, whose errors (logged whenever the browser
        gets to them, later on a slow machine) are not checked."""
        errors = self.errors()
        check(failed_loads or not errors, "console errors or uncaught exceptions: %s" % errors)
        self.page.close()
        self.browser.close()
        self.server.close()


KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r"), "F1": ("F1", "F1", 112, None), "F2": ("F2", "F2", 113, None),
    "Right": ("ArrowRight", "ArrowRight", 39, None), "Left": ("ArrowLeft", "ArrowLeft", 37, None),
    "Backspace": ("Backspace", "Backspace", 8, None), "Esc": ("Escape", "Escape", 27, None),
}
for digit in "0123456789":
    KEYS[digit] = (digit, "Digit" + digit, 48 + int(digit), digit)


def menu_x(item):
    return 424 + 36 * item + 12


# ---- (a), (b): screens, keys, clicks, the end and starting again --------------------------------
START = "2024-06-15 10:00:03"


def case_screens(folder, runner):
    # The page's clock stands still at the first moment; the runner's is put back to it before
    # each shot, so that neither the colour pulse nor the dialog's cursor takes a step in either
    # (both step only once the hundredths have passed ten since the first look).
    steps = [("clock", None), ("y2024", "Enter"), ("y2025", "Right"), ("dialog", "F2"), ("d1", "1"),
             ("d19", "9"), ("d1b", "Backspace"), ("d198", "9"), ("d1984", "8"), ("d19844", "4"),
             ("d1984b", "Backspace"), ("y1984", "Enter"), ("about", "F1"), ("y1984b", "Esc")]
    back = "wait 0.01\nsetclock %s.05\n" % START
    script = "clock %s\nwait 0.05\nshot @clock.png\n" % START
    for name, key in steps[1:]:
        script += "key %s\n%sshot @%s.png\n" % (key, back, name)
    # Menu clicks on the year page.
    clicks = [("m1985", 1), ("m1984", 0), ("mabout", 4)]
    for name, item in clicks:
        script += "mouse %d 7\n%sclick left\n%sshot @%s.png\n" % (menu_x(item), back, back, name)
    script += "key Esc\n%sshot @mafter.png\nmouse %d 7\n%sclick left\n%sshot @mclock.png\n" % (back, menu_x(3), back,
                                                                                               back)
    # The year page with the pointer over the last item, as the page is left from there.
    script += "setclock %s.05\nmouse 320 300\n%skey Enter\n%smouse %d 7\n%sshot @hover5.png\n" % (
        START, back, back, menu_x(5), back)
    refs, _ = screens.run_runner(runner, script, ZONE)
    shot = {n: screens.RunnerShot(os.path.join(refs, n + ".png")) for n in
            [s[0] for s in steps] + [c[0] for c in clicks] + ["mafter", "mclock", "hover5"]}

    # After the page's own listeners: whether it kept the browser from acting on each key, and on
    # the context menu over the canvas.
    watch = """window.__prevented = []; window.__menus = [];
      window.addEventListener('keydown', function (e) { __prevented.push([e.key, e.defaultPrevented]); });
      window.addEventListener('contextmenu', function (e) { __menus.push(e.defaultPrevented); });"""
    s = Session(folder, START + ".050", before_load=[watch])
    try:
        s.page.wait_for("!!window.ORV", what="the page's script")
        s.wait_screen(shot["clock"], "the clock view at %s %s" % (START, ZONE))
        for name, key in steps[1:]:
            s.key(*KEYS[key])
            s.wait_screen(shot[name], "after %s (%s)" % (key, name))
        arrow = lambda x, y: (x, y, x + 11, y + 17)  # noqa: E731
        for name, item in clicks:
            s.click(menu_x(item), 7)
            s.wait_screen(shot[name], "a click on menu item %d (%s)" % (item, name), leave_out=arrow(menu_x(item), 7))
        s.key(*KEYS["Esc"])
        s.wait_screen(shot["mafter"], "Esc in the about box", leave_out=arrow(menu_x(4), 7))
        s.click(menu_x(3), 7)
        s.wait_screen(shot["mclock"], "menu item 3 (the clock)", pulse_free=True, leave_out=arrow(menu_x(3), 7))

        # The three ways out: Esc here, then a right click and the menu's last item after starting
        # again. Each leaves the last screen, dimmed, a line and a button that starts anew.
        def ended(how, last, pulse_free, pointer):
            s.page.wait_for("!document.getElementById('end').hidden", what="the end after " + how)
            check(s.page.eval("document.getElementById('screen').classList.contains('ended') &&"
                              " getComputedStyle(document.getElementById('screen')).filter.includes('brightness')"),
                  "after %s the last screen is not dimmed" % how)
            problems = screens.differences(s.canvas(), last, pulse_free, leave_out=arrow(*pointer))
            check(not problems, "after %s the canvas is not the last screen: %s" % (how, problems))
            check(s.page.eval("document.getElementById('end').innerText.split('\\n').filter(Boolean).length") == 2,
                  "the end shows one line and a button")
            s.page.eval("document.getElementById('again').click()")
            s.page.wait_for("document.getElementById('end').hidden")
            # Powered on anew: the first run's clock view at the same (frozen) moment, pulse and
            # all; the arrow stays where the pointer is.
            s.wait_screen(shot["clock"], "starting again after " + how, leave_out=arrow(*pointer))

        s.key(*KEYS["Esc"])
        ended("Esc", shot["mclock"], True, (menu_x(3), 7))
        let_through = [k for k, prevented in s.page.eval("__prevented") if not prevented]
        check(not let_through, "the browser was left to act on the keys %s" % let_through)
        s.click(320, 300, "right")
        ended("a right click", shot["clock"], False, (320, 300))
        s.key(*KEYS["Enter"])
        s.wait_screen(shot["y2024"], "the calendar after starting again", leave_out=arrow(320, 300))
        s.click(menu_x(5), 7)
        ended("the menu's last item", shot["hover5"], False, (menu_x(5), 7))
        check(s.page.eval("__menus") == [True], "the context menu over the canvas: %s" % s.page.eval("__menus"))
    finally:
        s.close()


# ---- The rest of the key table on the page: paging keys, the keypad, Space ---------------------
def case_keys(folder, runner):
    back = "wait 0.01\nsetclock %s.05\n" % START
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\nkey Enter\n%sshot @y2024.png\n"
                                 "key Left\n%sshot @y2023.png\n" % (START, back, back), ZONE)
    shot = {n: screens.RunnerShot(os.path.join(refs, n + ".png")) for n in ("clock", "y2024", "y2023")}
    # (DOM key, code, virtual key, text, location): what each gives, from the calendar of 2024 on.
    steps = [
        (("Home", "Home", 36, None, 0), "y2023"), (("End", "End", 35, None, 0), "y2024"),
        (("PageUp", "PageUp", 33, None, 0), "y2023"), (("PageDown", "PageDown", 34, None, 0), "y2024"),
        (("ArrowUp", "ArrowUp", 38, None, 0), "y2023"), (("ArrowDown", "ArrowDown", 40, None, 0), "y2024"),
        # The keypad with Num Lock off: its 7 and 1 are Home and End.
        (("Home", "Numpad7", 36, None, 3), "y2023"), (("End", "Numpad1", 35, None, 3), "y2024"),
        # Keys the calendar takes no notice of.
        (("a", "KeyA", 65, "a", 0), "y2024"), (("F12", "F12", 123, None, 0), "y2024"),
        (("Enter", "NumpadEnter", 13, "\r", 3), "clock"), ((" ", "Space", 32, " ", 0), "y2024"),
    ]
    s = Session(folder, START + ".050")
    try:
        s.wait_screen(shot["clock"], "the clock view")
        s.key(*KEYS["Enter"])
        s.wait_screen(shot["y2024"], "the calendar of 2024")
        for (key, code, vk, text, location), want in steps:
            p = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, location=location)
            if text:
                s.page.send("Input.dispatchKeyEvent", type="keyDown", text=text, unmodifiedText=text, **p)
            else:
                s.page.send("Input.dispatchKeyEvent", type="rawKeyDown", **p)
            s.page.send("Input.dispatchKeyEvent", type="keyUp", **p)
            s.page.pump(0.3)  # time for a key that should change nothing to show that it does not
            # Back in the clock view the pulse stands where it stood, not where the first view began.
            s.wait_screen(shot[want], "%s (%s) gives %s" % (key, code, want), pulse_free=want == "clock")
        # Tab, which the program takes no notice of, moves the focus to the page's buttons, with
        # a ring to see it by; Enter there presses the button, not the program's Enter.
        focused = "(function () { const e = document.activeElement; return e && e.tagName === 'BUTTON' ?" \
                  " [e.id, getComputedStyle(e).outlineStyle, getComputedStyle(e).outlineWidth] : null; })()"
        check(s.page.eval(focused) is None, "a button has the focus before Tab: %s" % s.page.eval(focused))
        s.key("Tab", "Tab", 9)
        s.page.pump(0.3)
        on = s.page.eval(focused)
        check(on is not None and on[0] == "mute" and on[1] != "none" and on[2] != "0px",
              "after Tab the focus is on %s, not on a ringed Mute button" % (on,))
        s.wait_screen(shot["y2024"], "Tab leaves the calendar as it is")
        s.key(*KEYS["Enter"])
        s.page.pump(0.3)
        check(s.page.eval("document.getElementById('mute').textContent") == "Sound on",
              "Enter on the focused Mute button does not mute")
        s.wait_screen(shot["y2024"], "Enter on the Mute button leaves the calendar as it is")
    finally:
        s.close()


# ---- (c): the chimes on WebAudio against the runner's tone log --------------------------------
CHIME_START = "2024-06-15 10:59:50"


def audio_tones(events):
    """Tones from the recorded changes: (start, length, hz, audible, when the stop was asked for)
    in ms by the page's clock, as they are heard."""
    frequency_at = {}
    for e in events:
        if e["name"] == "frequency":
            frequency_at[round(e["when"], 6)] = e["value"]
    # A tone's start sets the frequency and the gain at one moment; its end is a gain of 0 alone.
    # A gain of 0 alone with no tone started is the mute switched on: no tone.
    tones, start = [], None
    for e in events:
        if e["name"] != "gain":
            continue
        at = e["heard"]
        hz = frequency_at.get(round(e["when"], 6))
        if hz is not None and start is None:
            start = (at, e["value"] > 0, hz)
        elif hz is None and start is not None and e["value"] == 0:
            tones.append((start[0], at - start[0], start[2], start[1], e["now"]))
            start = None
    return tones


def run_chimes(folder, runner, query, audible, quiet=False):
    """audible(i) says whether the runner's tone i must be heard on the page; quiet, that the
    page may leave them all out with its audio suspended."""
    _, log = screens.run_runner(runner, "clock %s\nwait 13\n" % CHIME_START, ZONE)
    expected = []
    for line in log:
        parts = line.split()
        if len(parts) >= 6 and parts[1] == "tone":
            h, m, sec = parts[0].split(":")
            expected.append((epoch_ms("2024-06-15 %s:%s:%s0" % (h, m, sec)), int(parts[4]), int(parts[2])))
    check(len(expected) == 6, "the runner's log has %d tones, not 6: %s" % (len(expected), log))
    s = Session(folder, CHIME_START + ".000", frozen=False, query=query,
                extra_args=["--autoplay-policy=no-user-gesture-required"], before_load=[RECORD_AUDIO, WATCH_TIME_TEXT])
    try:
        s.page.wait_for("!!window.ORV", what="the page")
        check(s.page.eval("!document.getElementById('hint').hidden"),
              "the line asking for a click is not shown before the first click")
        # The first click (on the line under the canvas, not the program's) starts the audio.
        box = s.page.eval("(function () { const r = document.getElementById('keys').getBoundingClientRect();"
                          " return [r.left + 5, r.top + r.height / 2]; })()")
        s.page.send("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.wait_for("document.getElementById('hint').hidden", what="the audio to start on a click")
        # From the middle of the third pip the page's thread is kept busy for 600 ms, past the
        # pip's end, so the program wakes from that pip late: the pip must keep its length.
        s.page.eval("setTimeout(function () { const a = Date.now(), e = performance.now() + 600;"
                    " while (performance.now() < e); window.__busy = [a, Date.now()]; }, %d)"
                    % (epoch_ms("2024-06-15 10:59:57.300") - s.page.eval("Date.now()")))
        if "mute" in query:
            # Ctrl+M between the third and the fourth pip turns the sound on again.
            delay = epoch_ms("2024-06-15 10:59:57.800") - s.page.eval("Date.now()")
            s.page.pump(max(0, delay / 1000))
            s.key("m", "KeyM", 77, None, modifiers=2)
            check(s.page.eval("document.getElementById('mute').textContent") == "Mute",
                  "Ctrl+M does not turn the sound on")
        left = epoch_ms("2024-06-15 11:00:02.000") - s.page.eval("Date.now()")
        s.page.pump(max(0, left / 1000))
        events = s.page.eval("window.__audio")
        tones = audio_tones(events)
        # The time shown changes on its second, though the program may read its clock ahead of
        # the page's for the sound: each change of the text from the pips to the hour's tone
        # comes within 30 ms after its second, never before it.
        seconds = [epoch_ms("2024-06-15 10:59:%02d.000" % n) for n in range(54, 60)] + [epoch_ms(
            "2024-06-15 11:00:00.000"), epoch_ms("2024-06-15 11:00:01.000")]
        texts = s.page.eval("window.__texts")
        shown = [min([t - sec for t in texts if t >= sec - 500] or [None]) for sec in seconds]
        note("the time text changed (ms after each second, 10:59:54 to 11:00:01): %s" % shown)
        check(all(x is not None and -1 <= x <= 30 for x in shown),
              "the time text did not change within 30 ms after each second: %s" % shown)
        if os.environ.get("ORV_WEB_DEBUG"):
            note("events: %s" % events)
        note("page tones (start offset ms, length ms, hz, audible): %s" %
             [(round(t[0] - expected[0][0], 1), round(t[1], 1), t[2], t[3]) for t in tones])
        if quiet:
            state = s.page.eval("window.__context.state")
            note("quiet hours: %d tones scheduled, the audio %s at the hour's tone" % (len(tones), state))
            check(state == "suspended", "in the quiet hours the audio is %s at the hour's tone" % state)
            check(not any(t[3] for t in tones), "tones heard in the quiet hours: %s" % tones)
            if not tones:
                return
        check(len(tones) == len(expected), "the page scheduled %d tones, the runner logged %d" %
              (len(tones), len(expected)))
        for i, (got, want) in enumerate(zip(tones, expected)):
            check(got[2] == want[2], "tone %d at %s Hz, the runner's at %d" % (i + 1, got[2], want[2]))
            check(abs(got[0] - want[0]) <= 15, "tone %d is heard %.1f ms from its second" % (i + 1, got[0] - want[0]))
            check(abs(got[1] - want[1]) <= 10, "tone %d lasts %.1f ms, the runner's %d" % (i + 1, got[1], want[1]))
            check(got[3] == audible(i), "tone %d is %s" % (i + 1, "heard" if got[3] else "silent"))
        busy = s.page.eval("window.__busy")
        if len(expected) >= 3:
            end = expected[2][0] + expected[2][1]
            note("the thread was busy from %s to %s ms after the third pip's start" %
                 tuple(round(b - expected[2][0]) for b in busy) if busy else "the thread was never busy")
            check(busy and busy[0] < end - 50 and busy[1] > end + 200,
                  "the busy thread did not cover the third pip's end: the check would prove nothing")
    finally:
        s.close()


def case_chimes(folder, runner):
    run_chimes(folder, runner, "", lambda i: True)


def case_chimes_quiet(folder, runner):
    # The pips before 11:00 belong to the chime of 11, so all six are quiet from 11 to 12: none is
    # heard, and the audio stays suspended through them.
    run_chimes(folder, runner, "?quiet=11-12", lambda i: False, quiet=True)


def case_chimes_mute(folder, runner):
    run_chimes(folder, runner, "?mute", lambda i: i >= 3)


# ---- The chimes of a tab hidden long before them ----------------------------------------------------
# Chromium throttles a tab's timers hard once it has been hidden for five minutes (one wake a
# minute). ORV_WEB_HIDDEN_GRACE shortens that wait, to see the same throttling in less time.
HIDDEN_FROM = "2024-06-15 10:53:00"


def case_chimes_hidden(folder, runner):
    _, log = screens.run_runner(runner, "clock %s\nwait 13\n" % CHIME_START, ZONE)
    expected = []
    for line in log:
        parts = line.split()
        if len(parts) >= 6 and parts[1] == "tone":
            h, m, sec = parts[0].split(":")
            expected.append((epoch_ms("2024-06-15 %s:%s:%s0" % (h, m, sec)), int(parts[4]), int(parts[2])))
    check(len(expected) == 6, "the runner's log has %d tones, not 6: %s" % (len(expected), log))
    grace = os.environ.get("ORV_WEB_HIDDEN_GRACE")
    moment = HIDDEN_FROM
    args = ["--autoplay-policy=no-user-gesture-required"]
    if grace:
        # Hidden as long before the pips as the throttling needs, and a minute more.
        moment = datetime.datetime.fromtimestamp(expected[0][0] / 1000 - int(grace) - 75, zoneinfo.ZoneInfo(ZONE)) \
            .strftime("%Y-%m-%d %H:%M:%S")
        args.append("--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/%s" % grace)
    s = Session(folder, moment + ".000", frozen=False, extra_args=args, before_load=[RECORD_AUDIO])
    try:
        s.page.wait_for("!!window.ORV", what="the page")
        box = s.page.eval("(function () { const r = document.getElementById('keys').getBoundingClientRect();"
                          " return [r.left + 5, r.top + r.height / 2]; })()")
        s.page.send("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.wait_for("document.getElementById('hint').hidden", what="the audio to start on a click")
        other = s.browser.new_page_of(s.page.send("Target.createTarget", url="about:blank")["targetId"])
        s.page.wait_for("document.visibilityState === 'hidden'", what="the tab to be hidden")
        hidden_at = s.page.eval("Date.now()")
        note("hidden from %s" % datetime.datetime.fromtimestamp(hidden_at / 1000, zoneinfo.ZoneInfo(ZONE)).time())
        left = epoch_ms("2024-06-15 11:00:02.000") - hidden_at
        s.page.pump(max(0, left / 1000))
        check(s.page.eval("document.visibilityState") == "hidden", "the tab was shown before the chime")
        tones = audio_tones(s.page.eval("window.__audio"))
        note("the audio's states, by the page's clock: %s" % [
            (st, str(datetime.datetime.fromtimestamp(t / 1000, zoneinfo.ZoneInfo(ZONE)).time()))
            for st, t in s.page.eval("window.__states")])
        if os.environ.get("ORV_WEB_DEBUG"):
            for e in s.page.events:
                if e.get("method") == "Runtime.consoleAPICalled":
                    note("console: %s" % [a.get("value") for a in e["params"]["args"]])
        note("hidden page tones (start offset ms, length ms, hz, audible): %s" %
             [(round(t[0] - expected[0][0], 1), round(t[1], 1), t[2], t[3]) for t in tones])
        check(len(tones) == len(expected), "the hidden page scheduled %d tones, the runner logged %d" %
              (len(tones), len(expected)))
        for i, (got, want) in enumerate(zip(tones, expected)):
            check(got[2] == want[2], "tone %d at %s Hz, the runner's at %d" % (i + 1, got[2], want[2]))
            check(abs(got[0] - want[0]) <= 15, "tone %d is heard %.1f ms from its second" % (i + 1, got[0] - want[0]))
            check(abs(got[1] - want[1]) <= 10, "tone %d lasts %.1f ms, the runner's %d" % (i + 1, got[1], want[1]))
            check(got[3], "tone %d is silent" % (i + 1))
        other.close()
    finally:
        s.close()


# ---- (d): a hidden tab draws nothing, and the right time at once when shown again ----------------
def case_hidden(folder, runner):
    later = "2024-06-15 10:00:41"
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @first.png\nsetclock %s\nwait 0.05\nshot @later.png\n"
                                 % (START, later), ZONE)
    first = screens.RunnerShot(os.path.join(refs, "first.png"))
    shown = screens.RunnerShot(os.path.join(refs, "later.png"))
    s = Session(folder, START + ".050", before_load=[COUNT_PUTS])
    try:
        s.wait_screen(first, "the clock view before hiding")
        s.page.eval("__clock.set(Date.now(), false)")  # the clock runs on from here
        other = s.page.send("Target.createTarget", url="about:blank")
        s.page.wait_for("document.visibilityState === 'hidden'", what="the tab to be hidden")
        count = s.page.eval("window.__puts.length")
        s.page.pump(3.5)  # three seconds and more of clock: nothing may be drawn
        drawn = s.page.eval("window.__puts.length") - count
        check(drawn == 0, "the hidden tab drew %d boxes in 3.5 s" % drawn)
        # While hidden the clock jumps on; shown again, the page must show the new time at once.
        s.page.eval("__clock.set(%d, true)" % epoch_ms(later + ".050"))
        s.page.pump(1.2)
        s.page.send("Target.activateTarget", targetId=s.page.target_id)
        s.page.wait_for("document.visibilityState === 'visible'")
        s.wait_screen(shown, "the clock view when shown again", pulse_free=True, timeout=5)
        # At once: one present, of the whole screen, right after the tab shows, and nothing after
        # it (the clock stands still), so that first present already showed the new time.
        after = s.page.eval("window.__puts.slice(%d).map(function (b) { return [b[2], b[3], b[4] - __shownAt]; })"
                            % count)
        note("presents after showing again (w, h, ms after shown): %s" % [(b[0], b[1], round(b[2])) for b in after])
        check(len(after) == 1 and after[0][:2] == [640, 480] and 0 <= after[0][2] < 100,
              "after showing again the page presented %d boxes (first %s), not the whole screen once at once" % (len(after), after[:3]))
        s.page.send("Target.closeTarget", targetId=other["targetId"])
    finally:
        s.close()


# ---- (e): the layout at several sizes, a phone's tap ----------------------------------------------
def case_layout(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\nkey Enter\nwait 0.01\nshot @y2024.png\n"
                                 % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    year = screens.RunnerShot(os.path.join(refs, "y2024.png"))
    # (viewport CSS width, height, device pixel ratio, mobile) and the picture's expected size in
    # device pixels: whole factors where they fit, in proportion below one.
    sizes = [(375, 667, 2, True, 640), (1400, 1100, 1, False, 1280), (1000, 700, 1.5, False, 1280),
             (300, 500, 1, True, 300), (700, 420, 2, True, 640)]
    for width, height, ratio, mobile, picture_w in sizes:
        what = "%dx%d at %g" % (width, height, ratio)
        s = Session(folder, START + ".050", metrics=dict(width=width, height=height, deviceScaleFactor=ratio,
                                                          mobile=mobile), touch=mobile)
        try:
            s.wait_screen(clock, what + ": the clock view")
            left, top, w, h = s.canvas_box()
            check(abs(w * ratio - picture_w) < 0.01 and abs(h * ratio - picture_w * 3 / 4) < 0.01,
                  "%s: the picture is %gx%g device pixels, not %d wide" % (what, w * ratio, h * ratio, picture_w))
            stage_h = s.page.eval("document.getElementById('stage').clientHeight")
            check(left >= 0 and top >= 0 and left + w <= width + 0.01 and top + h <= stage_h + 0.01,
                  "%s: the picture is not all inside the page (%g, %g, %g, %g)" % (what, left, top, w, h))
            check(abs(left - (width - w) / 2) <= 4 and abs(top - (stage_h - h) / 2) <= 4,
                  "%s: the picture is not centred" % what)
            factor = picture_w // 640 if picture_w >= 640 else 0
            if factor >= 1:
                # The screenshot, in device pixels, is the runner's picture with each pixel a block.
                _, _, png_w, png_h = 0, 0, 0, 0
                w_px, h_px, kind, rgba, _ = screens.read_png(s.page.screenshot_png())
                picture, mixed = screens.undo_factor(rgba, w_px, round(left * ratio), round(top * ratio), factor)
                check(mixed == 0, "%s: %d blocks of the screenshot are not one colour" % (what, mixed))
                problems = screens.differences(picture, clock)
                check(not problems, "%s: the screenshot: %s" % (what, problems))
            if mobile:
                px, py = s.page_point(320, 300)
                s.page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[dict(x=px, y=py)])
                s.page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
                s.wait_screen(year, what + ": a tap shows the calendar")
        finally:
            s.close()


# ---- Exact at every pixel ratio: the screenshot's device pixels are the runner's screen blown up -
def case_ratios(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    # (CSS width, height, ratio): a phone where it has room for a whole factor, else a tablet,
    # each upright and on its side; a desktop at 300 % and a large screen at 150 %. One page
    # goes through them all, so each after a resize, a rotation or a change of ratio.
    states = []
    for ratio in (3, 1, 1.25, 1.5, 2, 2.625, 3.5):
        w, h = (390, 844) if ratio >= 2 else (768, 1024)
        states += [(w, h, ratio), (h, w, ratio)]
    states += [(1280, 720, 3), (2560, 1440, 1.5)]
    s = None
    try:
        for width, height, ratio in states:
            what = "%dx%d at %g" % (width, height, ratio)
            metrics = dict(width=width, height=height, deviceScaleFactor=ratio, mobile=True,
                           screenOrientation=dict(type="portraitPrimary" if height > width else "landscapePrimary",
                                                  angle=0 if height > width else 90))
            if s is None:
                s = Session(folder, START + ".050", metrics=metrics)
                s.wait_screen(clock, what + ": the clock view")
            else:
                s.page.send("Emulation.setDeviceMetricsOverride", **metrics)
            s.page.wait_for("devicePixelRatio === %r && innerWidth === %d && innerHeight === %d" % (ratio, width, height),
                            what=what + ": the new metrics")
            wrong = None
            for attempt in range(4):  # the page lays out again on the next events
                s.page.pump(0.25)
                stage = s.page.eval("(function () { const e = document.getElementById('stage');"
                                    " return [e.clientWidth, e.clientHeight]; })()")
                stage_w, stage_h = round(stage[0] * ratio), round(stage[1] * ratio)
                factor = min(stage_w // 640, stage_h // 480)
                left, top, w, h = s.canvas_box()
                origin = (round(left * ratio), round(top * ratio))
                shot_w, shot_h, _, rgba, _ = screens.read_png(base64.b64decode(
                    s.page.send("Page.captureScreenshot", format="png", optimizeForSpeed=True)["data"]))
                # The whole stage: the picture where the canvas is, black everywhere else.
                box = (0, 0, min(stage_w, shot_w), min(stage_h, shot_h))
                wrong = screens.blown_up_differences(rgba, shot_w, box, origin, factor, clock)
                if wrong[0] == 0:
                    break
            note("%s: factor %d at device (%d, %d), %d device pixels wrong%s" % (
                what, factor, origin[0], origin[1], wrong[0], ", first at %s" % (wrong[1],) if wrong[1] else ""))
            check(factor >= 1, "%s: no whole factor fits: the state proves nothing" % what)
            check(wrong[0] == 0, "%s: %d device pixels differ from the runner's screen blown up %d times, first at %s"
                  % (what, wrong[0], factor, wrong[1]))
            # Centred, but for the few device pixels that make the canvas' CSS place exact.
            centre = ((stage_w - 640 * factor) // 2, (stage_h - 480 * factor) // 2)
            check(abs(origin[0] - centre[0]) <= 21 and abs(origin[1] - centre[1]) <= 21 and origin[0] >= 0 and
                  origin[1] >= 0 and origin[0] + 640 * factor <= stage_w and origin[1] + 480 * factor <= stage_h,
                  "%s: the picture at device %s, the stage %dx%d centres it at %s" % (what, origin, stage_w, stage_h,
                                                                                     centre))
        # A click lands on the screen pixel under it whatever the canvas' extra pixels: the
        # menu's previous-year item on a phone at 2.625.
        s.page.send("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2.625, mobile=True)
        s.page.wait_for("devicePixelRatio === 2.625 && innerWidth === 390")
        s.page.pump(0.25)
        back = "wait 0.01\nsetclock %s.05\n" % START
        year, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nkey Enter\n%smouse %d 7\n%sclick left\n%sshot @y2023.png\n"
                                     % (START, back, menu_x(0), back, back), ZONE)
        s.key(*KEYS["Enter"])
        s.click(menu_x(0), 7)
        s.wait_screen(screens.RunnerShot(os.path.join(year, "y2023.png")), "a click on the previous year at 2.625",
                      leave_out=(menu_x(0), 7, menu_x(0) + 11, 7 + 17))
    finally:
        if s:
            s.close()


# ---- Touch: sound on the first tap, the menu words and the year's keys for a finger ----------------
# Every audio context the page makes, and every wake lock it is given (or the refusal).
RECORD_CONTEXTS_LOCKS = """(function () {
  const Context = window.AudioContext;
  window.__contexts = [];
  window.AudioContext = function (options) {
    const c = new Context(options);
    c.__ran = false;  // the page suspends it again while no chime is due: whether it ever started
    c.addEventListener('statechange', function () { c.__ran = c.__ran || c.state === 'running'; });
    __contexts.push(c);
    return c;
  };
  window.AudioContext.prototype = Context.prototype;
  window.__locks = [];
  if (navigator.wakeLock) {
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = function (type) {
      return request(type).then(function (l) { __locks.push(l); return l; },
                                function (e) { __locks.push(String(e)); throw e; });
    };
  }
})();"""
CONTEXTS = "JSON.stringify(window.__contexts.map(function (c) { return c.state; }))"
CONTEXTS_RAN = "JSON.stringify(window.__contexts.map(function (c) { return c.__ran || c.state === 'running'; }))"


def tap(s, x, y):
    """A finger's tap at CSS (x, y): touch events, as a phone sends them."""
    s.page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[dict(x=x, y=y)])
    s.page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap_element(s, selector):
    box = s.page.eval("(function () { const r = document.querySelector(%r).getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % selector)
    tap(s, box[0], box[1])


def ax_buttons(s, selector):
    """The accessible name and CSS size of every button under selector, from the browser's
    accessibility tree."""
    root = s.page.send("DOM.getDocument", depth=0)["root"]["nodeId"]
    node = s.page.send("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
    if not node:
        return {}
    tree = s.page.send("Accessibility.queryAXTree", nodeId=node, role="button")["nodes"]
    out = {}
    for n in tree:
        name = n.get("name", {}).get("value", "")
        model = s.page.send("DOM.getBoxModel", backendNodeId=n["backendDOMNodeId"])["model"]
        out[name] = (model["width"], model["height"])
    return out


def case_touch(folder, runner):
    back = "wait 0.01\nsetclock %s.05\n" % START
    # The runner, as a finger uses the page: a tap on the picture, then the menu words (the
    # page's buttons click the word's middle), the year typed on the keypad, back to the clock.
    script = "clock %s\nwait 0.05\nmouse 320 300\n%sclick left\n%sshot @y2024.png\n" % (START, back, back)
    script += "mouse %d 7\n%sclick left\n%sshot @y2025.png\n" % (424 + 36 * 1 + 18, back, back)
    # The dialog opens on the press; the clock put back at once, so its cursor has not blinked
    # yet, as on the page whose clock stands still.
    script += "mouse %d 7\n%spress left\n%srelease left\n%sshot @dialog.png\n" % (424 + 36 * 2 + 18, back, back, back)
    script += "".join("key Backspace\n%s" % back for _ in range(4))
    script += "type 1949\n%skey Enter\n%sshot @y1949.png\n" % (back, back)
    script += "mouse %d 7\n%sclick left\n%sshot @clock.png\n" % (424 + 36 * 3 + 18, back, back)
    refs, _ = screens.run_runner(runner, script, ZONE)
    shot = {n: screens.RunnerShot(os.path.join(refs, n + ".png")) for n in ("y2024", "y2025", "dialog", "y1949",
                                                                             "clock")}
    s = Session(folder, START + ".050", metrics=dict(width=390, height=844, deviceScaleFactor=3, mobile=True),
                touch=True, before_load=[RECORD_CONTEXTS_LOCKS])
    try:
        s.page.wait_for("!!window.ORV && document.getElementById('screen').style.visibility === 'visible'",
                        what="the page")
        check(s.page.eval("matchMedia('(pointer: coarse)').matches"), "touch emulation gives no coarse pointer")
        # One tap on the picture: the calendar, and the sound running from that tap on.
        px, py = s.page_point(320, 300)
        tap(s, px, py)
        s.wait_screen(shot["y2024"], "a tap shows the calendar")
        s.page.pump(0.5)
        contexts = s.page.eval(CONTEXTS_RAN)
        check(contexts == '[true]', "after one tap the audio contexts started: %s, not one that ran (now %s)"
              % (contexts, s.page.eval(CONTEXTS)))
        check(s.page.eval("document.getElementById('hint').hidden"), "after one tap the hint still asks for one")

        # The menu row: the six words, each a finger's size, doing what a click on the word does.
        menu = ax_buttons(s, "#menu")
        note("the menu row: %s" % menu)
        check(sorted(menu) == sorted(["时钟", "上年", "下年", "某年", "关于", "退出"]),
              "the menu row's buttons are named %s" % sorted(menu))
        small = {n: b for n, b in menu.items() if b[0] < 44 or b[1] < 44}
        check(not small, "menu buttons smaller than 44 CSS px: %s" % small)
        check(s.page.eval("document.getElementById('keypad').hidden"), "the keypad shows before the dialog")
        tap_element(s, "#menu [data-item='1']")
        s.wait_screen(shot["y2025"], "下年 on the menu row")
        tap_element(s, "#menu [data-item='2']")
        s.wait_screen(shot["dialog"], "某年 on the menu row")

        # The keypad, open with the dialog: named keys a finger's size; 1949 typed on it.
        s.page.wait_for("!document.getElementById('keypad').hidden", what="the keypad with the dialog")
        keys = ax_buttons(s, "#keypad")
        want = [str(d) for d in range(10)] + ["Backspace", "+", "-", "Enter", "Esc"]
        check(sorted(keys) == sorted(want), "the keypad's buttons are named %s" % sorted(keys))
        small = {n: b for n, b in keys.items() if b[0] < 44 or b[1] < 44}
        check(not small, "keypad buttons smaller than 44 CSS px: %s" % small)
        for name in ["Backspace"] * 4 + list("1949") + ["Enter"]:
            index = s.page.eval("[...document.querySelectorAll('#keypad button')].findIndex(function (b) {"
                                " return (b.dataset.key || b.textContent) === %r; })" % name)
            tap_element(s, "#keypad button:nth-child(%d)" % (index + 1))
            s.page.pump(0.1)
        s.wait_screen(shot["y1949"], "1949 typed on the keypad")
        s.page.wait_for("document.getElementById('keypad').hidden", what="the keypad to go with the dialog")
        tap_element(s, "#menu [data-item='3']")
        s.wait_screen(shot["clock"], "时钟 on the menu row", pulse_free=True)
        # In the clock view the words are not on the picture: their buttons do nothing.
        check(s.page.eval("document.querySelector('#menu [data-item=\"3\"]').getAttribute('aria-disabled')") == "true",
              "the menu row is not marked unusable in the clock view")
        tap_element(s, "#menu [data-item='4']")  # a click would show the calendar here
        s.page.pump(0.4)
        s.wait_screen(shot["clock"], "关于 on the menu row in the clock view", pulse_free=True)
    finally:
        s.close()

    # A hardware keyboard in use: F2 opens the dialog with no keypad over the page.
    s = Session(folder, START + ".050", metrics=dict(width=390, height=844, deviceScaleFactor=3, mobile=True),
                touch=True)
    try:
        s.wait_screen(shot["clock"], "the clock view", pulse_free=True)
        px, py = s.page_point(320, 300)
        tap(s, px, py)
        s.page.pump(0.3)
        s.key(*KEYS["F2"])
        s.page.wait_for("document.getElementById('screen').getAttribute('aria-label').indexOf('Year dialog') === 0",
                        what="the dialog")
        s.page.pump(0.3)
        check(s.page.eval("document.getElementById('keypad').hidden"), "the keypad shows with a keyboard in use")
    finally:
        s.close()


# ---- The screen kept on in the clock view ---------------------------------------------------------
HELD = "window.__locks.filter(function (l) { return typeof l !== 'string' && !l.released; }).length"


def case_awake(folder, runner):
    for query in ("", "?awake=off"):
        s = Session(folder, START + ".050", query=query, before_load=[RECORD_CONTEXTS_LOCKS],
                    grant=["screen-wake-lock"])
        try:
            s.page.wait_for("!!window.ORV && document.getElementById('screen').style.visibility === 'visible'",
                            what="the page")
            s.page.pump(0.5)
            if query:
                check(s.page.eval("window.__locks.length") == 0, "%s: a wake lock was asked for" % query)
                check(s.page.eval("document.getElementById('awake').getAttribute('aria-pressed')") == "false",
                      "%s: the button says the screen is kept on" % query)
                continue
            check(s.page.eval(HELD) == 1, "no wake lock held in the clock view: %s" % s.page.eval(
                "JSON.stringify(window.__locks.map(String))"))
            s.key(*KEYS["Enter"])
            s.page.wait_for(HELD + " === 0", what="the lock let go in the calendar")
            s.key(*KEYS["Enter"])
            s.page.wait_for(HELD + " === 1", what="a lock again back in the clock view")
            # Hidden, the browser lets it go; shown again, the page asks anew.
            other = s.page.send("Target.createTarget", url="about:blank")
            s.page.wait_for("document.visibilityState === 'hidden'")
            s.page.wait_for(HELD + " === 0", what="the lock let go while hidden")
            s.page.send("Target.activateTarget", targetId=s.page.target_id)
            s.page.wait_for("document.visibilityState === 'visible'")
            s.page.wait_for(HELD + " === 1", what="a lock again when shown")
            s.page.send("Target.closeTarget", targetId=other["targetId"])
            # The button turns it off and on.
            s.page.eval("document.getElementById('awake').click()")
            s.page.wait_for(HELD + " === 0", what="the lock let go by the button")
            s.page.pump(0.3)
            check(s.page.eval(HELD) == 0, "a lock taken again after the button turned it off")
            s.page.eval("document.getElementById('awake').click()")
            s.page.wait_for(HELD + " === 1", what="a lock again by the button")
        finally:
            s.close()


# ---- For a screen reader, and the page's plain lines -------------------------------------------------
def ax_screen_name(s):
    root = s.page.send("DOM.getDocument", depth=0)["root"]["nodeId"]
    node = s.page.send("DOM.querySelector", nodeId=root, selector="#screen")["nodeId"]
    n = s.page.send("Accessibility.getPartialAXTree", nodeId=node, fetchRelatives=False)["nodes"][0]
    return n.get("role", {}).get("value"), n.get("name", {}).get("value", "")


def visible_text(s):
    return s.page.eval("document.body.innerText.split('\\n').map(function (l) { return l.trim(); })"
                       ".filter(Boolean)")


def case_a11y(folder, runner):
    # The name: the date and time, changed at the minute and only then; the year; the dialog.
    watch = """window.__names = [];
      document.addEventListener('DOMContentLoaded', function () {
        new MutationObserver(function () { __names.push([Date.now(), document.getElementById('screen')
          .getAttribute('aria-label')]); }).observe(document.getElementById('screen'), { attributes: true,
          attributeFilter: ['aria-label'] });
      });"""
    s = Session(folder, "2024-06-15 10:00:57.500", frozen=False, query="?chimes", before_load=[watch])
    try:
        s.page.wait_for("!!window.ORV && document.getElementById('screen').style.visibility === 'visible'",
                        what="the page")
        s.page.pump(0.5)
        role, name = ax_screen_name(s)
        note("the picture: %s %r" % (role, name))
        check(role == "image" and "15 June 2024" in name and "10:00" in name and "Saturday" in name,
              "the picture is %s named %r, not an image named with the date and time" % (role, name))
        s.page.pump(max(0, (epoch_ms("2024-06-15 10:01:02.000") - s.page.eval("Date.now()")) / 1000))
        names = [n for n in s.page.eval("__names") if n[1].startswith("Clock")]
        note("the clock's names: %s" % [n[1] for n in names])
        role, name = ax_screen_name(s)
        check("10:01" in name, "past the minute the name is %r" % name)
        check(len(set(n[1] for n in names)) == 2 and all("10:00" in n[1] or "10:01" in n[1] for n in names),
              "the name changed other than once at the minute: %s" % names)
        # The page's line, said in the live region too.
        live = s.page.eval("(function () { const e = document.getElementById('live');"
                           " return e ? [e.textContent, e.getAttribute('aria-live')] : null; })()")
        check(live and "chimes" in live[0] and live[1] == "polite", "the live region says %r" % (live,))
        for key, want in (("Enter", "Calendar of the year 2024"), ("Right", "Calendar of the year 2025"),
                          ("F2", "请输入年份(1-9999):"), ("Esc", "Calendar of the year 2025"),
                          ("F1", "About box"), ("Esc", "Calendar of the year 2025")):
            s.key(*KEYS[key])
            s.page.pump(0.3)
            name = s.page.eval("document.getElementById('screen').getAttribute('aria-label') || ''")
            check(want in name, "after %s the picture is named %r, without %r" % (key, name, want))
        role, name = ax_screen_name(s)
        check(name == "Calendar of the year 2025", "the calendar's name is %r" % name)
        s.key(*KEYS["Esc"])
        s.page.pump(0.3)
        live = s.page.eval("(document.getElementById('live') || {}).textContent")
        check(live == "The clock has ended.", "at the end the live region says %r" % live)
    finally:
        s.close()

    # Without JavaScript only the line that says so.
    s = Session(folder, START + ".050", extra_args=["--blink-settings=scriptEnabled=false"])
    try:
        s.page.wait_for("document.readyState === 'complete'")
        lines = visible_text(s)
        check(lines == ["This page needs JavaScript."], "without JavaScript the page shows %s" % lines)
    finally:
        s.close()

    # Opened as a file; served without its program, or with a damaged one; no sound at all.
    import tempfile
    broken = tempfile.mkdtemp(prefix="orv-web-broken-")
    try:
        for name in os.listdir(folder):
            if name != "sw.js":  # a worker would keep the copies of another case
                shutil.copy(os.path.join(folder, name), broken)
        cases = [("file", None), ("missing wasm", "orvantilex.wasm"), ("damaged wasm", "damaged"),
                 ("missing js", "orvantilex.js")]
        for what, change in cases:
            if change == "damaged":
                with open(os.path.join(broken, "orvantilex.wasm"), "wb") as f:
                    f.write(b"\0asm\1\0\0\0garbage")
            elif change and os.path.exists(os.path.join(broken, change)):
                os.unlink(os.path.join(broken, change))
            s = Session(broken, START + ".050")
            try:
                if what == "file":
                    s.page.send("Page.navigate", url="file://" + os.path.join(os.path.abspath(folder), "index.html"))
                s.page.wait_for("(function () { const e = document.getElementById('said'); return e && !e.hidden &&"
                                " location.protocol === %r; })()" % ("file:" if what == "file" else "http:"),
                                what=what + ": a line")
                said = s.page.eval(SAID)
                note("%s: %s" % (what, said))
                check("bash tools/web.sh serve" in said and "Aborted" not in said and "RuntimeError" not in said,
                      "%s: the page says %r" % (what, said))
                check(s.page.eval("document.getElementById('hint').hidden && document.getElementById('mute').hidden"),
                      "%s: the hint or the Mute button still shows" % what)
            finally:
                s.close(failed_loads=True)
            if change == "damaged":
                os.unlink(os.path.join(broken, "orvantilex.wasm"))
    finally:
        shutil.rmtree(broken, ignore_errors=True)

    # Where sound can never start: a browser without audio, and an output that a gesture's
    # resume never starts, its context suspended for ever and the promise never settled (as
    # Firefox has it with no output device; Chromium here always has one, so it is made so).
    hint = "document.getElementById('hint').hidden ? '' : document.getElementById('hint').textContent"
    never = ("Object.defineProperty(BaseAudioContext.prototype, 'state', { get: function () { return 'suspended'; } });"
             " AudioContext.prototype.resume = function () { return new Promise(function () {}); };")
    for what, source in (("no audio at all", "delete window.AudioContext; delete window.webkitAudioContext;"),
                         ("an output that never starts", never)):
        s = Session(folder, START + ".050", before_load=[source])
        try:
            s.page.wait_for("!!window.ORV")
            if what != "no audio at all":
                said = s.page.eval(hint)
                check("click" in said, "%s: before any gesture the hint says %r" % (what, said))
                box = s.page.eval("(function () { const r = document.getElementById('keys').getBoundingClientRect();"
                                  " return [r.left + 5, r.top + r.height / 2]; })()")
                s.page.send("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left",
                            clickCount=1)
                s.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left",
                            clickCount=1)
                s.page.pump(3.5)
            said = s.page.eval(hint)
            check("no sound" in said and "click" not in said, "%s: the hint says %r" % (what, said))
        finally:
            s.close()


# ---- The page itself: its parameters, its requests, offline, without WebAssembly ----------------
def case_page(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\nkey Enter\nwait 0.01\nshot @y2024.png\n"
                                 % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    year = screens.RunnerShot(os.path.join(refs, "y2024.png"))
    arefs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nkey Enter\nwait 0.01\nshot @y2024.png\n" % START,
                                  ZONE, almanac=True)
    almanac_year = screens.RunnerShot(os.path.join(arefs, "y2024.png"))
    check(almanac_year.slots != year.slots, "the almanac page is the plain one: the check would prove nothing")

    # Wrong parameters: one line naming the parameter, and the program as it always runs.
    for query, named in [("?quiet=25-7", "quiet"), ("?quiet", "quiet"), ("?almanac=1", "almanac"),
                         ("?chimes", "chimes"), ("?mute&quiet=7-7", "quiet")]:
        s = Session(folder, START + ".050", query=query)
        try:
            s.wait_screen(clock, query + ": the clock view")
            said = s.page.eval("(function () { const e = document.getElementById('said');"
                               " return e.hidden ? '' : e.textContent; })()")
            note("%s says: %s" % (query, said))
            check(named in said and "\n" not in said, "%s: the page says %r" % (query, said))
            visible = s.page.eval("(function () { const r = document.getElementById('said').getBoundingClientRect();"
                                  " return r.width > 0 && r.bottom <= innerHeight; })()")
            check(visible, query + ": the message is not visible")
            s.key(*KEYS["Enter"])
            s.wait_screen(year, query + ": the plain calendar")
        finally:
            s.close()

    # ?almanac: the calendar as the runner's --almanac shows it; no message.
    s = Session(folder, START + ".050", query="?almanac")
    try:
        s.wait_screen(clock, "?almanac: the clock view")
        s.key(*KEYS["Enter"])
        s.wait_screen(almanac_year, "?almanac: the calendar with festivals")
        check(s.page.eval("document.getElementById('said').hidden"), "?almanac: a message is shown")
    finally:
        s.close()

    # ?daylight: the map's night from the browser's own zone, Berlin's summer time (UTC+2), as the
    # runner draws it for a clock two hours ahead of UTC; no message.
    drefs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ZONE,
                                  options=("--daylight", "--utc-offset", "+02:00"))
    daylight_clock = screens.RunnerShot(os.path.join(drefs, "clock.png"))
    check(daylight_clock.slots != clock.slots, "the daylight map is the plain one: the check would prove nothing")
    s = Session(folder, START + ".050", query="?daylight")
    try:
        s.wait_screen(daylight_clock, "?daylight: the clock view with the night at UTC+2")
        check(s.page.eval("document.getElementById('said').hidden"), "?daylight: a message is shown")
    finally:
        s.close()

    # The requests: the page's own files only, every one found; then offline from the worker.
    s = Session(folder, START + ".050")
    try:
        s.wait_screen(clock, "the clock view")
        s.page.wait_for("navigator.serviceWorker.controller === null ? navigator.serviceWorker.ready.then(function ()"
                        " { return true; }) : true", what="the service worker")
        s.page.eval("navigator.serviceWorker.ready.then(function () { return true; })", await_promise=True)
        s.page.pump(1)
        urls = [e["params"]["request"]["url"] for e in s.page.events if e.get("method") == "Network.requestWillBeSent"]
        statuses = [(e["params"]["response"]["url"], e["params"]["response"]["status"]) for e in s.page.events
                    if e.get("method") == "Network.responseReceived"]
        foreign = [u for u in urls if not u.startswith(s.server.url())]
        check(not foreign, "requests other than the page's own files: %s" % foreign)
        bad = [x for x in statuses if x[1] != 200]
        check(not bad, "requests not answered 200: %s" % bad)
        check(any(u.endswith("icon-32.png") for u in urls), "the favicon was not asked for: %s" % urls)
        cached = s.page.eval("caches.keys().then(function (k) { return caches.open(k[0]); }).then(function (c) {"
                             " return c.keys(); }).then(function (r) { return r.length; })", await_promise=True)
        check(cached and cached >= 9, "the worker keeps %s files" % cached)
        s.server.close()  # the server is gone: the page comes from the worker's copies
        s.page.send("Page.reload")
        s.page.pump(1)
        s.wait_screen(clock, "the clock view offline")
        check(s.page.eval("document.getElementById('said').hidden"), "offline: a message is shown")
    finally:
        s.page.errors = [e for e in s.page.errors if "ERR_CONNECTION_REFUSED" not in e]
        check(not s.errors(), "console errors: %s" % s.page.errors)
        s.page.close()
        s.browser.close()

    # A browser without WebAssembly: one line says so, and the program is not fetched.
    s = Session(folder, START + ".050", before_load=["delete window.WebAssembly;"])
    try:
        s.page.wait_for("document.readyState === 'complete'")
        s.page.pump(1)
        said = s.page.eval("document.getElementById('said').hidden ? '' : document.getElementById('said').textContent")
        check("WebAssembly" in said, "without WebAssembly the page says %r" % said)
        check(not [p for p in s.server.requests if p.endswith(".wasm")], "the program was fetched without WebAssembly")
    finally:
        s.close()


# ---- A new build reaches a returning user ------------------------------------------------------
def make_build_b(folder, where):
    """A copy of the page as a later build would be: index.html marked, a new version in the
    worker. The worker's version and the mark are returned."""
    shutil.copytree(folder, where)
    with open(os.path.join(where, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page = page.replace('<meta charset="utf-8">', '<meta charset="utf-8">\n<meta name="orv-build" content="B">', 1)
    with open(os.path.join(where, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    with open(os.path.join(where, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    old = worker.split("const VERSION = '", 1)[1].split("'", 1)[0]
    with open(os.path.join(where, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker.replace(old, old + "-b", 1))
    return old, old + "-b"


def put_build(build, served):
    """Puts a build's files in place as a deploy would: each file whole (written beside it, then
    renamed), so a browser's fetch meanwhile sees the old file or the new one, never a part."""
    for name in os.listdir(build):
        part = os.path.join(served, "." + name + ".part")
        shutil.copyfile(os.path.join(build, name), part)
        os.replace(part, os.path.join(served, name))


# Waits for an update check the page's load asked for to be over, so that the next build goes
# in place between two checks, not during one.
SETTLE_UPDATE = ("navigator.serviceWorker.getRegistration().then(function (r) { return r.update(); })"
                 ".then(function () { return true; })")


BUILD_OF_PAGE = "(function () { const m = document.querySelector('meta[name=orv-build]');" \
    " return m ? m.content : 'A'; })()"
CACHED_BUILDS = """caches.keys().then(function (names) { return Promise.all(names.map(function (n) {
    return caches.open(n).then(function (c) { return c.match('index.html'); }).then(function (r) {
      return r ? r.text() : ''; }).then(function (t) { return [n, t.indexOf('orv-build') >= 0 ? 'B' : 'A']; });
  })); })"""


def case_update(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    work = tempfile.mkdtemp(prefix="orv-update-")
    served = os.path.join(work, "served")
    shutil.copytree(folder, served)
    version_a, version_b = make_build_b(folder, os.path.join(work, "b"))
    # Served as a host of static files may: each answer kept by the browser for an hour.
    server = cdp.Server(served, cache_control="max-age=3600")
    browser = cdp.Browser(env=dict(os.environ, TZ=ZONE))
    page = browser.new_page()
    try:
        page.send("Page.addScriptToEvaluateOnNewDocument", source=FAKE_CLOCK % (epoch_ms(START + ".050"), "true"))
        page.send("Page.navigate", url=server.url("index.html"))
        page.wait_for("!!window.ORV", what="build A")
        page.eval("navigator.serviceWorker.ready.then(function () { return true; })", await_promise=True)
        page.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0] === %r; })" % version_a,
                      what="build A's worker to keep its files", await_promise=True)
        page.eval(SETTLE_UPDATE, await_promise=True)
        put_build(os.path.join(work, "b"), served)  # the new build is put in place
        builds, said = [], []
        for reload in (1, 2):
            page.send("Page.reload")
            page.wait_for("document.readyState === 'complete' && !!window.ORV", what="reload %d" % reload)
            builds.append(page.eval(BUILD_OF_PAGE))
            # Time for the browser's update check and the new worker's install, as a user who
            # looks at the page for a while before loading it again.
            page.wait_for("navigator.serviceWorker.getRegistration().then(function (r) { return !!r && !r.installing"
                          " && !r.waiting && !!r.active && r.active.state === 'activated'; })", timeout=40,
                          await_promise=True, what="the worker to settle after reload %d" % reload)
            page.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0] === %r; })" % version_b,
                          timeout=40, what="build B's worker after reload %d" % reload, await_promise=True)
            page.pump(0.5)
            said.append(page.eval(SAID))
        cached = page.eval(CACHED_BUILDS, await_promise=True)
        note("served on reload 1 and 2: %s; the worker's copy: %s; the page's line: %s" % (builds, cached, said))
        check(cached == [[version_b, "B"]], "build B's worker keeps %s, not build B's files" % cached)
        check(builds[1] == "B", "the second reload after a new build still shows build %s" % builds[1])
        check(said[0].count("new version") == 1, "the open page did not say once that a new version is ready: %r"
              % said[0])
        check("new version" not in said[1], "build B, once loaded, still says a new version is ready: %r" % said[1])
        deadline = time.time() + 10
        while True:
            problems = screens.differences(base64.b64decode(page.eval(READ_CANVAS)), clock)
            if not problems or time.time() > deadline:
                break
            page.pump(0.05)
        check(not problems, "build B's clock view: %s" % problems)
        check(not page.errors, "console errors: %s" % page.errors)
    finally:
        page.close()
        browser.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)


# ---- The address's parameters, whatever their length, decoded as forms are ----------------------
SAID = "(function () { const e = document.getElementById('said'); return e.hidden ? '' : e.textContent; })()"


def chime_heard(folder, moment, query, quiet):
    """The tones the page schedules from the running clock's moment (eight seconds before a full
    hour) to just after the hour, once a click has started its audio: [(start, hz, audible)], start
    in ms from the full hour by the page's clock. quiet: the hour is in the quiet hours, so none
    may be heard, and the audio must stay suspended through them."""
    hour = epoch_ms(moment) + 8000
    s = Session(folder, moment, frozen=False, query=query, extra_args=["--autoplay-policy=no-user-gesture-required"],
                before_load=[RECORD_AUDIO])
    try:
        s.page.wait_for("!!window.ORV", what="the page")
        box = s.page.eval("(function () { const r = document.getElementById('keys').getBoundingClientRect();"
                          " return [r.left + 5, r.top + r.height / 2]; })()")
        s.page.send("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left", clickCount=1)
        s.page.wait_for("document.getElementById('hint').hidden", what="the audio to start on a click")
        started = s.page.eval("Date.now()") - hour
        check(started < -2200, "the audio started only %d ms before the hour: too late to hear the pips" % started)
        s.page.pump(max(0, (hour + 1500 - s.page.eval("Date.now()")) / 1000))
        tones = audio_tones(s.page.eval("window.__audio"))
        heard = [(round(t[0] - hour), t[2], t[3]) for t in tones]
        state = s.page.eval("window.__context.state")
        note("%s %s: tones (ms from the hour, hz, audible) %s, the audio %s after the hour" % (moment, query, heard,
                                                                                             state))
        if quiet:
            check(not any(t[2] for t in heard), "%s %s: tones heard in the quiet hours: %s" % (moment, query, heard))
            check(state == "suspended", "%s %s: the audio is %s in the quiet hours" % (moment, query, state))
        else:
            check(len(heard) >= 3 and any(abs(t[0]) < 250 for t in heard) and all(t[2] for t in heard),
                  "%s %s: no pips and hour tone heard: %s" % (moment, query, heard))
        return heard
    finally:
        s.close()


def case_parameters(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    # (query, what the line must hold or None for no line, whether the page starts muted)
    cases = [
        # The parameters past the first kilobyte count.
        ("?" + "x" * 1020 + "&mute", "unknown parameter '" + "x" * 40 + "...'", True),
        ("?" + "x" * 3000 + "&almanac=no&mute", "parameter almanac takes no value", True),
        # Decoded, and named in UTF-8: a browser sends what is typed here as %E9%9D%99...
        ("?静音&mute", "unknown parameter '静音'", True),
        ("?%E9%9D%99+%E9%9F%B3", "unknown parameter '静 音'", False),
        ("?%6Du%74e", None, True),
        # Malformed escapes and text that is not UTF-8, each said so; the rest still counts.
        ("?quiet=22%2&mute", "parameter 'quiet=22%2': '%2' is not a percent escape", True),
        ("?mu%zzte", "parameter 'mu%zzte': '%zz' is not a percent escape", False),
        ("?caf%E9", "parameter 'caf%E9' is not UTF-8 text once decoded", False),
        # Too long to read: refused whole, with a line saying so, none used.
        ("?" + "x" * 9000 + "&mute", "the address's parameters are 9005 bytes, more than the 8192", False),
    ]
    for query, named, muted in cases:
        what = query if len(query) < 40 else "%s... (%d bytes)" % (query[:20], len(query))
        s = Session(folder, START + ".050", query=query)
        try:
            s.wait_screen(clock, what + ": the clock view")
            said = s.page.eval(SAID)
            note("%s says: %s" % (what, said[:200]))
            if named is None:
                check(said == "", "%s: the page says %r" % (what, said))
            else:
                check(named in said and "\n" not in said, "%s: the page says %r, not %r" % (what, said[:300], named))
            button = s.page.eval("document.getElementById('mute').textContent")
            check(button == ("Sound on" if muted else "Mute"), "%s: the button says %r" % (what, button))
        finally:
            s.close()

    # A value's escape: quiet hours from 22 to 7 hear no chime of 23.
    chime_heard(folder, "2024-06-15 22:59:52.000", "?quiet=22%2D7", quiet=True)


# ---- Moments past 2038: the clock view and the quiet hours as the runner has them -------------------
def case_later_years(folder, runner):
    # The first second past 31 bits of seconds since 1970 (03:14:08 UTC), a leap day, a century
    # that is no leap year, the last minute the clock can show.
    moments = ["2038-01-19 04:14:08", "2040-02-29 13:37:21", "2100-03-01 00:00:03", "2100-06-15 10:00:03",
               "9999-12-31 23:59:41"]
    for moment in moments:
        # Each from power-on, as the page starts: after a jump of the runner's clock the face keeps
        # traces of the hands of the moment before.
        refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % moment, ZONE)
        shot = screens.RunnerShot(os.path.join(refs, "clock.png"))
        s = Session(folder, moment + ".050")
        try:
            s.wait_screen(shot, "the clock view at %s %s" % (moment, ZONE))
        finally:
            s.close()

    # The quiet hours judged at the moment itself: in 2040 the chime of 11 is quiet from 11 to 12;
    # in 2100 it is heard with quiet hours at the hour that a 32-bit count of seconds, wrapped,
    # gives that moment.
    chime_heard(folder, "2040-06-15 10:59:52.000", "?quiet=11-12", quiet=True)
    moment = "2100-06-15 10:59:52.000"
    wrapped = (epoch_ms(moment) // 1000 + 8 + 2 ** 31) % 2 ** 32 - 2 ** 31  # the full hour, wrapped
    misread = datetime.datetime.fromtimestamp(wrapped, zoneinfo.ZoneInfo(ZONE)).hour
    check(misread != 11, "the wrapped moment's hour is the right one: the check would prove nothing")
    chime_heard(folder, moment, "?quiet=%d-%d" % (misread, misread + 1), quiet=False)


# ---- The parameters' line: its own, apart from the hint and the button, at any size ---------------
def case_said_layout(folder, runner):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    boxes = """(function () {
      function box(id) { const e = document.getElementById(id); if (e.hidden) { return null; }
        const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }
      const t = document.createRange(); t.selectNodeContents(document.getElementById('said'));
      const r = t.getBoundingClientRect();
      return { said: box('said'), text: [r.left, r.top, r.right, r.bottom], hint: box('hint'), mute: box('mute'),
               awake: box('awake'),
               keys: box('keys'), screen: box('screen'), width: innerWidth, height: innerHeight }; })()"""

    def apart(a, b, gap):
        return a[2] + gap <= b[0] or b[2] + gap <= a[0] or a[3] <= b[1] or b[3] <= a[1]

    # (CSS width, height, device pixel ratio, mobile)
    sizes = [(200, 150, 1, False), (320, 480, 2, True), (640, 300, 1, False), (1000, 700, 1.5, False),
             (1400, 1100, 1, False)]
    for width, height, ratio, mobile in sizes:
        for query in ["?chimes", "?quiet=25-7&almanac=1&" + "y" * 300]:
            what = "%dx%d at %g, %s" % (width, height, ratio, query[:24])
            s = Session(folder, START + ".050", query=query,
                        metrics=dict(width=width, height=height, deviceScaleFactor=ratio, mobile=mobile),
                        extra_args=["--autoplay-policy=no-user-gesture-required"])
            try:
                s.wait_screen(clock, what + ": the clock view")
                # Before the first click (the hint shown) and after it (the hint gone).
                for state in ("hint", "no hint"):
                    if state == "no hint":
                        s.page.eval("document.getElementById('keys').dispatchEvent(new PointerEvent('pointerdown',"
                                    " { bubbles: true }))")
                        s.page.wait_for("document.getElementById('hint').hidden", what="the hint to go")
                        s.page.pump(0.1)
                    b = s.page.eval(boxes)
                    inside = lambda r: r[0] >= -0.5 and r[1] >= -0.5 and r[2] <= b["width"] + 0.5 and \
                        r[3] <= b["height"] + 0.5  # noqa: E731
                    check(b["said"] is not None and inside(b["said"]) and b["text"][2] - b["text"][0] > 0,
                          "%s, %s: the line is not on the page: %s" % (what, state, b))
                    check(b["mute"] is not None and inside(b["mute"]) and b["mute"][2] - b["mute"][0] > 20,
                          "%s, %s: the Mute button is not all in sight: %s" % (what, state, b["mute"]))
                    check(b["awake"] is not None and inside(b["awake"]) and b["awake"][2] - b["awake"][0] > 20 and
                          apart(b["awake"], b["mute"], 0),
                          "%s, %s: the Awake button is not all in sight beside Mute: %s" % (what, state, b["awake"]))
                    # The line's text (its box, cut to the line) apart from the hint, the button,
                    # the keys' line and the picture, with a gap beside any on its row.
                    text = [max(b["text"][0], b["said"][0], 0), b["text"][1],
                            min(b["text"][2], b["said"][2], b["width"]), b["text"][3]]
                    for other in ("hint", "mute", "awake", "keys", "screen"):
                        if b[other] is not None:
                            check(apart(text, b[other], 6),
                                  "%s, %s: the line %s runs into the %s %s" % (what, state, text, other, b[other]))
            finally:
                s.close()


CASES = {"screens": case_screens, "keys": case_keys, "chimes": case_chimes, "chimes-quiet": case_chimes_quiet,
         "chimes-mute": case_chimes_mute, "hidden": case_hidden, "layout": case_layout, "ratios": case_ratios, "touch": case_touch,
         "awake": case_awake, "a11y": case_a11y, "page": case_page,
         "parameters": case_parameters, "later-years": case_later_years, "said-layout": case_said_layout,
         "update": case_update, "chimes-hidden": case_chimes_hidden}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    case, folder, runner = sys.argv[1:]
    if not shutil.which("emcc"):
        print("SKIP: no emcc, so no page to test (bash tools/deps.sh web installs Debian's emscripten)")
        return 77
    if not cdp.find_chromium():
        print("SKIP: no chromium on this machine (bash tools/deps.sh web installs it)")
        return 77
    if not os.path.exists(os.path.join(folder, "index.html")):
        print("SKIP: no page in %s (bash tools/web.sh build; emcc missing?)" % folder)
        return 77
    started = time.time()
    CASES[case](folder, runner)
    note("%s: %.1f s" % (case, time.time() - started))
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
