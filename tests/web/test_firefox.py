#!/usr/bin/python3
"""The web page in a second engine, Debian's headless Firefox ESR driven over WebDriver BiDi,
against the script runner: screens and keys, clicks and a finger's taps, ratio 3, offline from
the service worker, and a new build that reaches a returning user.

usage: test_firefox.py CASE PAGE_FOLDER ORVANTILEX_SCRIPT
Exit status 0 passed, 1 failed, 77 skipped (no Firefox, no page built, Firefox cannot start)."""
import base64
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bidi  # noqa: E402
import cdp  # noqa: E402
import screens  # noqa: E402
import test_page as tp  # noqa: E402

check, note = tp.check, tp.note
START, ZONE = tp.START, tp.ZONE


class Session:
    """The page served from folder in a fresh Firefox, its clock faked from clock."""

    def __init__(self, folder, clock, frozen=True, query="", viewport=None, server=None):
        self.server = server or cdp.Server(folder)
        self.browser = bidi.Browser(env=dict(os.environ, TZ=ZONE))
        self.page = self.browser
        if viewport:
            self.browser.set_viewport(*viewport)
        self.browser.before_load(tp.FAKE_CLOCK % (tp.epoch_ms(clock), "true" if frozen else "false"))
        self.browser.navigate(self.server.url("index.html" + query))

    def canvas(self):
        return base64.b64decode(self.browser.eval(tp.READ_CANVAS))

    def wait_screen(self, shot, what, pulse_free=False, leave_out=None, timeout=10):
        end = time.time() + timeout
        problems = ["never read"]
        while time.time() < end:
            if self.browser.eval("!!window.ORV && !!document.getElementById('screen')"):
                problems = screens.differences(self.canvas(), shot, pulse_free, leave_out)
                if not problems:
                    return True
            self.browser.pump(0.05)
        return check(False, "firefox, %s: %s" % (what, "; ".join(problems)))

    def canvas_box(self):
        """The picture's box in CSS pixels: at a whole factor the canvas' top-left part (its
        device pixels a few more than the picture's where that makes its CSS size exact)."""
        return self.browser.eval("(function () {"
                                 " const c = document.getElementById('screen'), r = c.getBoundingClientRect();"
                                 " const f = Math.floor(c.width / 640), k = f >= 1 ? 640 * f / c.width : 1;"
                                 " return [r.left, r.top, r.width * k, f >= 1 ? r.height * 480 * f / c.height : r.height];"
                                 " })()")

    def page_point(self, x, y):
        left, top, width, height = self.canvas_box()
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480

    def click(self, x, y, button=0, pointer="mouse"):
        self.browser.press(*self.page_point(x, y), button=button, pointer=pointer)

    def close(self, errors_allowed=()):
        self.browser.pump(0.2)
        errors = [e for e in self.browser.errors if not any(a in e for a in errors_allowed)]
        check(not errors, "firefox: console errors or uncaught exceptions: %s" % errors)
        self.browser.close()
        self.server.close()


def runner_shots(runner, script, names):
    refs, _ = screens.run_runner(runner, script, ZONE)
    return {n: screens.RunnerShot(os.path.join(refs, n + ".png")) for n in names}


# ---- Screens and keys, as in Chromium ----------------------------------------------------------
def case_screens(folder, runner):
    steps = [("y2024", "Enter"), ("y2025", "Right"), ("dialog", "F2"), ("d1", "1"), ("d19", "9"),
             ("d1b", "Backspace"), ("d198", "9"), ("d1984", "8"), ("y1984", "Enter"), ("about", "F1"),
             ("y1984b", "Esc"), ("y1983", "PageUp"), ("y1984c", "Down")]
    back = "wait 0.01\nsetclock %s.05\n" % START
    script = "clock %s\nwait 0.05\nshot @clock.png\n" % START
    for name, key in steps:
        script += "key %s\n%sshot @%s.png\n" % (key, back, name)
    shot = runner_shots(runner, script, ["clock"] + [n for n, _ in steps])
    s = Session(folder, START + ".050")
    try:
        s.wait_screen(shot["clock"], "the clock view at %s %s" % (START, ZONE))
        for name, key in steps:
            s.browser.keys(bidi.KEYS.get(key, key))
            s.wait_screen(shot[name], "after %s (%s)" % (key, name))
    finally:
        s.close()


# ---- Clicks on the menu, a right click, and a finger's taps ---------------------------------------
def case_taps(folder, runner):
    back = "wait 0.01\nsetclock %s.05\n" % START
    script = "clock %s\nwait 0.05\nshot @clock.png\nkey Enter\n%sshot @y2024.png\n" % (START, back)
    clicks = [("m2025", 1), ("m2024", 0), ("mabout", 4)]
    for name, item in clicks:
        script += "mouse %d 7\n%sclick left\n%sshot @%s.png\n" % (tp.menu_x(item), back, back, name)
    shot = runner_shots(runner, script, ["clock", "y2024"] + [n for n, _ in clicks])
    arrow = lambda x, y: (x, y, x + 11, y + 17)  # noqa: E731
    s = Session(folder, START + ".050")
    try:
        s.wait_screen(shot["clock"], "the clock view")
        s.click(320, 300)
        s.wait_screen(shot["y2024"], "a click shows the calendar", leave_out=arrow(320, 300))
        for name, item in clicks:
            s.click(tp.menu_x(item), 7)
            s.wait_screen(shot[name], "a click on menu item %d (%s)" % (item, name),
                          leave_out=arrow(tp.menu_x(item), 7))
        s.browser.keys(bidi.KEYS["Esc"])
        s.click(320, 300, button=2)
        s.browser.wait_for("!document.getElementById('end').hidden", what="the end after a right click")
        s.browser.eval("document.getElementById('again').click()")
        s.browser.wait_for("document.getElementById('end').hidden", what="starting again")
    finally:
        s.close()
    # A phone: the finger's tap on the clock shows the calendar; no arrow is drawn for a finger.
    s = Session(folder, START + ".050", viewport=(375, 667, 2))
    try:
        s.wait_screen(shot["clock"], "375x667 at 2: the clock view")
        s.click(320, 300, pointer="touch")
        s.wait_screen(shot["y2024"], "375x667 at 2: a tap shows the calendar")
    finally:
        s.close()


# ---- Ratio 3: the screenshot is the runner's picture, each pixel a whole block ---------------------
def case_ratio3(folder, runner):
    shot = runner_shots(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ["clock"])["clock"]
    for width, height in [(390, 844), (844, 390)]:
        ratio = 3
        what = "%dx%d at %g" % (width, height, ratio)
        s = Session(folder, START + ".050", viewport=(width, height, ratio))
        try:
            got = s.browser.eval("devicePixelRatio")
            if not check(got == ratio, "%s: the page's devicePixelRatio is %s" % (what, got)):
                continue
            s.wait_screen(shot, what + ": the clock view")
            left, top, w, h = s.canvas_box()
            factor = max(1, int(w * ratio + 0.01) // 640)
            w_px, h_px, _, rgba, _ = screens.read_png(s.browser.screenshot_png())
            check(w_px == round(width * ratio),
                  "%s: the screenshot is %d pixels wide, not in device pixels" % (what, w_px))
            note("%s: the picture %gx%g device pixels at (%g, %g), factor %d" % (what, w * ratio, h * ratio,
                                                                               left * ratio, top * ratio, factor))
            check(abs(w * ratio - 640 * factor) < 0.01 and abs(h * ratio - 480 * factor) < 0.01,
                  "%s: the picture is %gx%g device pixels, not a whole factor" % (what, w * ratio, h * ratio))
            picture, mixed = screens.undo_factor(rgba, w_px, round(left * ratio), round(top * ratio), factor)
            check(mixed == 0, "%s: %d blocks of the screenshot are not one colour" % (what, mixed))
            problems = screens.differences(picture, shot)
            check(not problems, "%s: the screenshot: %s" % (what, problems))
        finally:
            s.close()


# ---- Offline from the worker's copies ------------------------------------------------------------
def case_offline(folder, runner):
    shot = runner_shots(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ["clock"])["clock"]
    s = Session(folder, START + ".050")
    try:
        s.wait_screen(shot, "the clock view")
        s.browser.eval("navigator.serviceWorker.ready.then(function () { return true; })", await_promise=True)
        s.browser.wait_for("caches.keys().then(function (k) { return k.length === 1; })", await_promise=True,
                           what="the worker to keep the page's files")
        cached = s.browser.eval("caches.keys().then(function (k) { return caches.open(k[0]); }).then(function (c) {"
                                " return c.keys(); }).then(function (r) { return r.length; })", await_promise=True)
        files = len([n for n in os.listdir(folder) if n != "sw.js"]) + 1  # every file but the worker, and ./
        check(cached == files, "the worker keeps %s files, not the page's %d" % (cached, files))
        s.server.close()
        s.browser.reload()
        s.wait_screen(shot, "the clock view offline")
        check(s.browser.eval("document.getElementById('said').hidden"), "offline: a message is shown")
    finally:
        s.close()


# ---- A new build by the second reload ------------------------------------------------------------
def case_update(folder, runner):
    shot = runner_shots(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % START, ["clock"])["clock"]
    work = tempfile.mkdtemp(prefix="orv-update-")
    served = os.path.join(work, "served")
    shutil.copytree(folder, served)
    version_a, version_b = tp.make_build_b(folder, os.path.join(work, "b"))
    s = Session(folder, START + ".050", server=cdp.Server(served, cache_control="max-age=3600"))
    try:
        b = s.browser
        s.wait_screen(shot, "build A's clock view")
        b.eval("navigator.serviceWorker.ready.then(function () { return true; })", await_promise=True)
        b.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0] === %r; })" % version_a,
                   what="build A's worker to keep its files", await_promise=True)
        b.eval(tp.SETTLE_UPDATE, await_promise=True)
        tp.put_build(os.path.join(work, "b"), served)
        builds, said = [], []
        for reload in (1, 2):
            b.reload()
            b.wait_for("document.readyState === 'complete' && !!window.ORV", what="reload %d" % reload)
            builds.append(b.eval(tp.BUILD_OF_PAGE))
            b.wait_for("navigator.serviceWorker.getRegistration().then(function (r) { return !!r && !r.installing"
                       " && !r.waiting && !!r.active && r.active.state === 'activated'; })", timeout=15,
                       await_promise=True, what="the worker to settle after reload %d" % reload)
            b.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0] === %r; })" % version_b,
                       timeout=15, await_promise=True, what="build B's worker after reload %d" % reload)
            b.pump(0.5)
            said.append(b.eval(tp.SAID))
        cached = b.eval(tp.CACHED_BUILDS, await_promise=True)
        note("firefox: served on reload 1 and 2: %s; the worker's copy: %s; the page's line: %s" %
             (builds, cached, said))
        check(cached == [[version_b, "B"]], "build B's worker keeps %s, not build B's files" % cached)
        check(builds[1] == "B", "the second reload after a new build still shows build %s" % builds[1])
        check(said[0].count("new version") == 1, "the open page did not say once that a new version is ready: %r"
              % said[0])
        s.wait_screen(shot, "build B's clock view")
    finally:
        s.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {"screens": case_screens, "taps": case_taps, "ratio3": case_ratio3, "offline": case_offline,
         "update": case_update}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    case, folder, runner = sys.argv[1:]
    if not bidi.find_firefox():
        print("SKIP: no firefox-esr on this machine (bash tools/deps.sh test installs it)")
        return 77
    if not os.path.exists(os.path.join(folder, "index.html")):
        print("SKIP: no page in %s (bash tools/web.sh build; emcc missing?)" % folder)
        return 77
    started = time.time()
    try:
        CASES[case](folder, runner)
    except bidi.NoBrowser as e:
        print("SKIP: %s" % e)
        return 77
    note("firefox %s: %.1f s" % (case, time.time() - started))
    if tp.FAILURES:
        print("%d check(s) failed" % len(tp.FAILURES))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
