#!/usr/bin/python3
"""Measures the web page (build-web/, from tools/web.sh build) in headless Chromium:
  - the page's files, each and together, gzipped (-9) as a server would send them;
  - the time from navigation to the first complete clock view, median (and min, max) of N loads
    from a local server, beside a page that only draws one 640 x 480 canvas frame, loads of the two
    taking turns in the same browser (the service worker bypassed, so every file comes over the
    network);
  - the idle CPU of the tab's renderer in the clock view over S seconds (/proc/PID/task/*/schedstat),
    beside the native window program (BUILD/orvantilex) on a virtual X display measured over the
    same seconds, and the ratio; then a bare canvas with the clock view's twelve changing squares;
  - the CPU of the renderer of the page hidden behind an about:blank tab, before any gesture and
    after one (which starts the sound), beside the about:blank tab's renderer over the same seconds.

usage: tools/measure_web.py [BUILD_DIR [LOADS [SECONDS]]]   (defaults: build, 20, 30)
       tools/measure_web.py --hidden [SECONDS]   (only the hidden page, and the files' sizes)
       tools/measure_web.py --shot FILE.png   (the README's picture of the page)
ORV_WEB_PAGE names another page folder than build-web/ (an earlier build, to compare)."""
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "web"))
import cdp  # noqa: E402
import screens  # noqa: E402
import test_page  # noqa: E402

BASELINE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>one frame</title>
<link rel="icon" href="data:,"></head><body style="margin:0;background:#000">
<canvas id="screen" width="640" height="480"></canvas><script src="frame.js"></script></body></html>"""
BASELINE_JS = """const c = document.getElementById('screen').getContext('2d');
const f = new ImageData(640, 480);
for (let i = 0; i < f.data.length; i += 4) { f.data[i] = (i >> 4) & 255; f.data[i + 1] = 80; f.data[i + 3] = 255; }
c.putImageData(f, 0, 0);"""

FLOOR = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>floor</title>
<link rel="icon" href="data:,"></head><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480" style="width:1280px;height:960px;image-rendering:pixelated"></canvas>
<script src="floor.js"></script></body></html>"""
FLOOR_JS = """const c = document.getElementById('c').getContext('2d');
window.__steps = 0;
const square = new ImageData(10, 10);
function step() {
  window.__steps++;
  for (let i = 0; i < square.data.length; i += 4) { square.data[i + 1] = 100 + (window.__steps % 100); square.data[i + 3] = 255; }
  for (let k = 0; k < 12; k++) { c.putImageData(square, 320 + 200 * Math.cos(k / 6 * Math.PI), 240 + 200 * Math.sin(k / 6 * Math.PI)); }
  setTimeout(step, 110);
}
step();"""

PUT_TIMES = """(function () {
  window.__puts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    const r = put.apply(this, arguments);
    window.__puts.push(performance.now());
    return r;
  };
})();"""


def cpu_ns(pid):
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return 0
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def chromium_processes(browser):
    """{pid: what} for the browser process and every process under it."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmd = f.read().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append((int(name), cmd))
    found = {browser.process.pid: "browser"}
    todo = [browser.process.pid]
    while todo:
        for pid, cmd in children.get(todo.pop(), []):
            # A child of the zygote rewrites its command line as one string: looked for in it all.
            whole = b" ".join(cmd)
            m = re.search(rb"--type=([\w-]+)", whole)
            kind = m.group(1).decode() if m else "?"
            if b"--top-chrome-webui" in whole:
                kind += " (browser UI)"
            found[pid] = kind
            todo.append(pid)
    return found


def sizes(folder):
    rows, raw_total, gz_total = [], 0, 0
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        z = len(gzip.compress(data, 9))
        rows.append((name, len(data), z))
        raw_total += len(data)
        gz_total += z
    print("== the page's files: %d bytes, %d gzipped" % (raw_total, gz_total))
    for name, n, z in rows:
        print("   %-22s %7d  %6d gzipped" % (name, n, z))


def first_view(folder, runner, loads):
    refs, _ = screens.run_runner(runner, "clock %s\nwait 0.05\nshot @clock.png\n" % test_page.START, test_page.ZONE)
    clock = screens.RunnerShot(os.path.join(refs, "clock.png"))
    base_dir = tempfile.mkdtemp(prefix="orv-one-frame-")
    with open(os.path.join(base_dir, "index.html"), "w") as f:
        f.write(BASELINE)
    with open(os.path.join(base_dir, "frame.js"), "w") as f:
        f.write(BASELINE_JS)
    page_server, base_server = cdp.Server(folder), cdp.Server(base_dir)
    browser = cdp.Browser(env=dict(os.environ, TZ=test_page.ZONE))
    page = browser.new_page()
    page.send("Network.enable")
    page.send("Network.setBypassServiceWorker", bypass=True)
    page.send("Network.setCacheDisabled", cacheDisabled=True)
    page.send("Page.addScriptToEvaluateOnNewDocument",
              source=test_page.FAKE_CLOCK % (test_page.epoch_ms(test_page.START + ".050"), "true"))
    page.send("Page.addScriptToEvaluateOnNewDocument", source=PUT_TIMES)
    times = {"page": [], "one frame": []}
    try:
        for i in range(loads):
            for what, server in (("page", page_server), ("one frame", base_server)):
                page.send("Page.navigate", url=server.url("index.html?load=%d" % i))
                # The clock stands still: once the clock view is whole nothing more is drawn, so the
                # last box drawn in the first two seconds finished it.
                page.wait_for("window.__puts && window.__puts.length > 0", what="a frame")
                page.pump(2 if what == "page" else 0.3)
                last = page.eval("window.__puts[window.__puts.length - 1]")
                if what == "page" and i == 0:
                    problems = screens.differences(base64_canvas(page), clock)
                    if problems:
                        raise SystemExit("the page does not show the clock view: %s" % problems)
                times[what].append(last)
        print("== navigation to the first complete picture, ms over %d loads each (min / median / max)" % loads)
        for what, values in times.items():
            print("   %-10s %6.1f / %6.1f / %6.1f" % (what, min(values), statistics.median(values), max(values)))
        print("   ratio of medians: %.2f" % (statistics.median(times["page"]) / statistics.median(times["one frame"])))
        if page.errors:
            print("   console errors: %s" % page.errors)
    finally:
        page.close()
        browser.close()
        page_server.close()
        base_server.close()
        shutil.rmtree(base_dir, ignore_errors=True)


def base64_canvas(page):
    import base64
    return base64.b64decode(page.eval(test_page.READ_CANVAS))


def idle(folder, build, seconds):
    program = os.path.join(build, "orvantilex")
    work = tempfile.mkdtemp(prefix="orv-idle-")
    xvfb = native = None
    server = cdp.Server(folder)
    browser = cdp.Browser(env=dict(os.environ, TZ=test_page.ZONE))
    try:
        page = browser.new_page()
        page.send("Emulation.setDeviceMetricsOverride", width=1280, height=1024, deviceScaleFactor=1, mobile=False)
        floor_dir = tempfile.mkdtemp(prefix="orv-floor-", dir=work)
        with open(os.path.join(floor_dir, "index.html"), "w") as f:
            f.write(FLOOR)
        with open(os.path.join(floor_dir, "floor.js"), "w") as f:
            f.write(FLOOR_JS)
        floor_server = cdp.Server(floor_dir)

        def own_renderer(url, ready):
            # The renderer whose CPU time jumps while the page keeps its thread busy for 400 ms.
            page.send("Page.navigate", url=url)
            page.wait_for(ready, what="the page at " + url)
            page.pump(1)
            candidates = [p for p, kind in chromium_processes(browser).items() if kind == "renderer"]
            before = {p: cpu_ns(p) for p in candidates}
            page.eval("(function () { const e = performance.now() + 400; while (performance.now() < e); })()")
            busy = [p for p in candidates if cpu_ns(p) - before[p] > 300e6]
            if len(busy) != 1:
                raise SystemExit("cannot tell the page's renderer: %d processes were busy" % len(busy))
            return busy

        renderers = own_renderer(server.url("index.html"), "!!window.ORV")
        processes = chromium_processes(browser)
        display_file = os.path.join(work, "display")
        if os.path.exists(program) and shutil.which("Xvfb"):
            # Xvfb writes the display's number to standard output once it is ready.
            with open(display_file, "w") as fd:
                xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                        stdout=fd, stderr=subprocess.DEVNULL)
        if xvfb:
            for _ in range(100):
                if os.path.getsize(display_file) > 0:
                    break
                time.sleep(0.05)
            with open(display_file) as f:
                display = ":" + f.readline().strip()
            native = subprocess.Popen([program, "--scale", "2"], env=dict(os.environ, DISPLAY=display),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3)  # both settled in the clock view
        others = [p for p in processes if p not in renderers]
        before = {p: cpu_ns(p) for p in renderers + others + ([native.pid, xvfb.pid] if native else [])}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        after = {p: cpu_ns(p) for p in before}

        def share(pids):
            return sum(after[p] - before[p] for p in pids) / 1e9 / elapsed * 100

        r = share(renderers)
        print("== idle in the clock view over %.0f s, %% of one core" % elapsed)
        print("   the page's renderer (%d process%s)  %.3f%%" % (len(renderers), "" if len(renderers) == 1 else "es", r))
        print("   Chromium's other processes together  %.3f%%" % share(others))
        for p in others:
            print("      %-28s %.3f%%" % (processes[p], share([p])))
        if native:
            n = share([native.pid])
            print("   the native window (X11, --scale 2)   %.3f%%  (the X server %.3f%%)" % (n, share([xvfb.pid])))
            print("   ratio, renderer to native window: %.1f" % (r / n if n > 0 else float("inf")))
        # The floor: a bare canvas where a dozen small squares change every 110 ms, the clock
        # view's rhythm with nothing else, measured the same way right after.
        floor = own_renderer(floor_server.url("index.html"), "window.__steps > 0")
        time.sleep(2)
        watched = floor + [native.pid] if native else floor
        before = {p: cpu_ns(p) for p in watched}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        after = {p: cpu_ns(p) for p in watched}
        print("   then, over %.0f s: a bare canvas, 12 squares every 110 ms: its renderer %.3f%%%s" % (
            elapsed, share(floor), ", the native window %.3f%%" % share([native.pid]) if native else ""))
        print("   ratio, the page's renderer to the bare canvas's: %.2f" % (r / share(floor) if share(floor) > 0
                                                                           else float("inf")))
        page.close()
        floor_server.close()
    finally:
        browser.close()
        server.close()
        for p in (native, xvfb):
            if p and p.poll() is None:
                p.terminate()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


def busy_renderer(browser, page):
    """The renderer whose CPU time jumps while page keeps its thread busy for 400 ms."""
    candidates = [p for p, kind in chromium_processes(browser).items() if kind == "renderer"]
    before = {p: cpu_ns(p) for p in candidates}
    page.eval("(function () { const e = performance.now() + 400; while (performance.now() < e); })()")
    busy = [p for p in candidates if cpu_ns(p) - before[p] > 300e6]
    if len(busy) != 1:
        raise SystemExit("cannot tell the page's renderer: %d processes were busy" % len(busy))
    return busy[0]


def hidden(folder, seconds):
    server = cdp.Server(folder)
    browser = cdp.Browser(["--autoplay-policy=no-user-gesture-required"], env=dict(os.environ, TZ=test_page.ZONE))
    try:
        page = browser.new_page()
        # A morning's clock running on, far from a chime: the sound is not due.
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source=test_page.FAKE_CLOCK % (test_page.epoch_ms(test_page.START + ".050"), "false"))
        page.send("Page.navigate", url=server.url("index.html"))
        page.wait_for("!!window.ORV", what="the page")
        page.pump(1)
        renderer = busy_renderer(browser, page)
        blank = browser.new_page_of(page.send("Target.createTarget", url="about:blank")["targetId"])
        page.wait_for("document.visibilityState === 'hidden'", what="the page to be hidden")
        blank_renderer = busy_renderer(browser, blank)
        if blank_renderer == renderer:
            raise SystemExit("about:blank shares the page's renderer: nothing to compare")

        def measure():
            time.sleep(2)
            before = {p: cpu_ns(p) for p in (renderer, blank_renderer)}
            start = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - start
            return [(cpu_ns(p) - before[p]) / 1e9 / elapsed * 100 for p in (renderer, blank_renderer)], elapsed

        (quiet, blank_quiet), elapsed = measure()
        # A gesture on the page (its sound starts, then is suspended, as nothing is due), hidden again.
        page.send("Target.activateTarget", targetId=page.target_id)
        page.wait_for("document.visibilityState === 'visible'")
        box = page.eval("(function () { const r = document.getElementById('keys').getBoundingClientRect();"
                        " return [r.left + 5, r.top + r.height / 2]; })()")
        page.send("Input.dispatchMouseEvent", type="mousePressed", x=box[0], y=box[1], button="left", clickCount=1)
        page.send("Input.dispatchMouseEvent", type="mouseReleased", x=box[0], y=box[1], button="left", clickCount=1)
        page.wait_for("document.getElementById('hint').hidden", what="the sound to start on a click")
        page.send("Target.activateTarget", targetId=blank.target_id)
        page.wait_for("document.visibilityState === 'hidden'", what="the page to be hidden again")
        (after, blank_after), elapsed2 = measure()
        print("== the page hidden behind about:blank, %% of one core over %.0f s each" % elapsed)
        print("   before a gesture: the page's renderer %.3f%%, about:blank's %.3f%%" % (quiet, blank_quiet))
        print("   after a gesture:  the page's renderer %.3f%%, about:blank's %.3f%%" % (after, blank_after))
        print("   ratio after a gesture, page to about:blank: %.2f; after to before the gesture: %.2f" % (
            after / blank_after if blank_after > 0 else float("inf"), after / quiet if quiet > 0 else float("inf")))
        blank.close()
        page.close()
    finally:
        browser.close()
        server.close()


def shot(path):
    """A real Chromium screenshot of the page for the README: 720 x 540 CSS pixels, the clock
    standing at a moment of a summer morning."""
    folder = os.path.join(top, "build-web")
    server = cdp.Server(folder)
    browser = cdp.Browser(env=dict(os.environ, TZ=test_page.ZONE))
    try:
        page = browser.new_page()
        page.send("Emulation.setDeviceMetricsOverride", width=720, height=540, deviceScaleFactor=1, mobile=False)
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source=test_page.FAKE_CLOCK % (test_page.epoch_ms("2024-06-15 10:08:42.050"), "true"))
        page.send("Page.navigate", url=server.url("index.html"))
        page.wait_for("!!window.ORV", what="the page")
        page.pump(2)
        with open(path, "wb") as f:
            f.write(page.screenshot_png())
        page.close()
    finally:
        browser.close()
        server.close()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--shot":
        shot(sys.argv[2])
        return
    folder = os.environ.get("ORV_WEB_PAGE", os.path.join(top, "build-web"))
    if len(sys.argv) >= 2 and sys.argv[1] == "--hidden":
        sizes(folder)
        hidden(folder, float(sys.argv[2]) if len(sys.argv) > 2 else 30)
        return
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build")
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    if not os.path.exists(os.path.join(folder, "index.html")):
        raise SystemExit("no page in %s: bash tools/web.sh build" % folder)
    sizes(folder)
    first_view(folder, os.path.join(build, "orvantilex-script"), loads)
    idle(folder, build, seconds)
    hidden(folder, seconds)


if __name__ == "__main__":
    main()
