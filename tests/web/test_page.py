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
    for (let y = 360; y < 376; y++) {
      for (let x = 295; x < 359; x++) {
        const i = (y * img.width + x) * 4;
        const c = (img.data[i] << 16) | (img.data[i + 1] << 8) | img.data[i + 2];
        if (!seen.has(c)) { seen.set(c, seen.size); }
        key += String.fromCharCode(65 + seen.get(c));
      }
    }
    if (key !== last) { last = key; window.__texts.push(Date.now()); }
    return r;
  };
})();"""

READ_CANVAS = """(function () {
  const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
  let s = '';
  for (let i = 0; i < d.length; i += 0x8000) { s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000)); }
  return btoa(s);
})()"""


class Session:
    def __init__(self, folder, clock, frozen=True, query="", extra_args=(), before_load=(), metrics=None,
                 touch=False):
        self.server = cdp.Server(folder)
        env = dict(os.environ, TZ=ZONE)
        self.browser = cdp.Browser(list(extra_args), env=env)
        self.page = self.browser.new_page()
        self.page.send("Network.enable")
        if metrics:
            self.page.send("Emulation.setDeviceMetricsOverride", **metrics)
        if touch:
            self.page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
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
        return self.page.eval("(function () { const r = document.getElementById('screen').getBoundingClientRect();"
                              " return [r.left, r.top, r.width, r.height]; })()")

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

    def close(self):
        check(not self.errors(), "console errors or uncaught exceptions: %s" % self.page.errors)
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
        (("a", "KeyA", 65, "a", 0), "y2024"), (("Tab", "Tab", 9, None, 0), "y2024"),
        (("F12", "F12", 123, None, 0), "y2024"),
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
        shutil.copytree(os.path.join(work, "b"), served, dirs_exist_ok=True)  # the new build is put in place
        builds, said = [], []
        for reload in (1, 2):
            page.send("Page.reload")
            page.wait_for("document.readyState === 'complete' && !!window.ORV", what="reload %d" % reload)
            builds.append(page.eval(BUILD_OF_PAGE))
            # Time for the browser's update check and the new worker's install, as a user who
            # looks at the page for a while before loading it again.
            page.wait_for("navigator.serviceWorker.getRegistration().then(function (r) { return !!r && !r.installing"
                          " && !r.waiting && !!r.active && r.active.state === 'activated'; })", timeout=15,
                          await_promise=True, what="the worker to settle after reload %d" % reload)
            page.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0] === %r; })" % version_b,
                          timeout=15, what="build B's worker after reload %d" % reload, await_promise=True)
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
                    # The line's text (its box, cut to the line) apart from the hint, the button,
                    # the keys' line and the picture, with a gap beside any on its row.
                    text = [max(b["text"][0], b["said"][0], 0), b["text"][1],
                            min(b["text"][2], b["said"][2], b["width"]), b["text"][3]]
                    for other in ("hint", "mute", "keys", "screen"):
                        if b[other] is not None:
                            check(apart(text, b[other], 6),
                                  "%s, %s: the line %s runs into the %s %s" % (what, state, text, other, b[other]))
            finally:
                s.close()


CASES = {"screens": case_screens, "keys": case_keys, "chimes": case_chimes, "chimes-quiet": case_chimes_quiet,
         "chimes-mute": case_chimes_mute, "hidden": case_hidden, "layout": case_layout, "page": case_page,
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
