"""A small DevTools-protocol client for the page tests: starts Debian's headless Chromium with a
fresh profile, serves a folder on 127.0.0.1, and talks to one page over its websocket. Console
errors and uncaught exceptions are collected for the test to fail on."""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Server:
    """The page's folder over HTTP on 127.0.0.1; requests lists every path asked for. With
    cache_control, every answer carries it instead of no-store (as a host of static files might)."""

    def __init__(self, folder, cache_control=None):
        self.requests = []
        server = self

        class Handler(QuietHandler):
            def do_GET(self):
                server.requests.append(self.path)
                super().do_GET()

            def send_header(self, name, value):
                if cache_control and name == "Cache-Control":
                    value = cache_control
                super().send_header(name, value)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                     functools.partial(Handler, directory=folder))
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    def __init__(self, extra_args=(), env=None):
        self.profile = tempfile.mkdtemp(prefix="orv-chromium-")
        args = [find_chromium(), "--headless=new", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--no-default-browser-check", "--remote-debugging-port=0",
                "--user-data-dir=" + self.profile, "--window-size=1280,1024"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        args += list(extra_args)
        args.append("about:blank")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=env, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start its DevTools endpoint")
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.readline())

    def new_page(self):
        import urllib.request
        deadline = time.time() + 10
        while True:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as r:
                    targets = json.load(r)
                break
            except OSError:
                if time.time() > deadline:
                    raise
                time.sleep(0.1)
        page = [t for t in targets if t["type"] == "page"][0]
        return Page(page["webSocketDebuggerUrl"], page["id"], self)

    def new_page_of(self, target_id):
        """The page of a target made with Target.createTarget."""
        return Page("ws://127.0.0.1:%d/devtools/page/%s" % (self.port, target_id), target_id, self)

    def renderer_pids(self):
        """The pids of this browser's renderer processes."""
        pids = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % name, "rb") as f:
                    cmd = f.read().split(b"\0")
            except OSError:
                continue
            if b"--type=renderer" in cmd and any(self.profile.encode() in c for c in cmd):
                pids.append(int(name))
        return pids

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, ws_url, target_id, browser):
        self.ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self.target_id = target_id
        self.browser = browser
        self.next_id = 0
        self.events = []
        self.errors = []
        self.send("Runtime.enable")
        self.send("Log.enable")
        self.send("Page.enable")

    def _take_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.exceptionThrown":
            d = params["exceptionDetails"]
            self.errors.append("uncaught: %s %s" % (d.get("text"), d.get("exception", {}).get("description", "")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            self.errors.append("console.error: " + " ".join(str(a.get("value", a.get("description")))
                                                           for a in params.get("args", [])))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            self.errors.append("log: %s %s" % (params["entry"].get("text"), params["entry"].get("url", "")))
        self.events.append(message)

    def send(self, method, **params):
        self.next_id += 1
        mid = self.next_id
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == mid:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._take_event(message)

    def pump(self, seconds):
        """Takes the events that come in the next seconds."""
        end = time.time() + seconds
        while True:
            left = end - time.time()
            if left <= 0:
                return
            self.ws.settimeout(left)
            try:
                self._take_event(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                return
            finally:
                self.ws.settimeout(60)

    def eval(self, expression, await_promise=False):
        r = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError("evaluate %r: %s" % (expression[:80], r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=20, what=None, await_promise=False):
        end = time.time() + timeout
        while time.time() < end:
            value = self.eval(expression, await_promise)
            if value:
                return value
            self.pump(0.05)
        raise AssertionError("timed out waiting for " + (what or expression))

    def screenshot_png(self):
        return base64.b64decode(self.send("Page.captureScreenshot", format="png")["data"])

    def close(self):
        self.ws.close()
