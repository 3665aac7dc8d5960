"""A small WebDriver BiDi client for the page tests in a second engine: starts Debian's headless
Firefox ESR with a fresh profile and its remote agent, and talks to one tab over the agent's
/session websocket (no driver program in between). Console errors and uncaught exceptions are
collected for the test to fail on."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

# Nothing from the network but the test's own server: no updates, reports, experiments or lists
# fetched while the page runs; and no first-run pages.
PREFS = {
    "app.update.disabledForTesting": True, "app.normandy.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False, "startup.homepage_welcome_url": "",
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.enabled": False,
    "datareporting.healthreport.uploadEnabled": False, "services.settings.server": "data:,",
    "messaging-system.rsexperimentloader.enabled": False, "network.connectivity-service.enabled": False,
    "network.captive-portal-service.enabled": False, "captivedetect.canonicalURL": "",
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
    "browser.region.network.url": "", "browser.newtabpage.enabled": False,
    "browser.topsites.contile.enabled": False, "network.dns.disablePrefetch": True,
    "network.prefetch-next": False, "browser.search.update": False,
    "browser.ml.enable": False, "geo.provider.network.url": "",
}

# The keys the tests use, as WebDriver names them.
KEYS = {"Enter": "\ue007", "Esc": "\ue00c", "Backspace": "\ue003", "F1": "\ue031", "F2": "\ue032",
        "Left": "\ue012", "Right": "\ue014", "Home": "\ue011", "End": "\ue010", "PageUp": "\ue00e",
        "PageDown": "\ue00f", "Up": "\ue013", "Down": "\ue015", "Space": " "}


class NoBrowser(RuntimeError):
    """Firefox could not be started here, or gave no endpoint."""


def find_firefox():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


def value_of(remote):
    """A BiDi remote value as Python."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        v = remote["value"]
        return {"NaN": float("nan"), "Infinity": float("inf"), "-Infinity": float("-inf"), "-0": -0.0}.get(v, v) \
            if isinstance(v, str) else v
    if kind == "array":
        return [value_of(v) for v in remote.get("value", [])]
    if kind == "object":
        return {k if isinstance(k, str) else value_of(k): value_of(v) for k, v in remote.get("value", [])}
    return remote  # nodes, functions and the like: what the agent said


class Browser:
    """Firefox and its one tab. Every call waits for its answer; events are kept as they come."""

    def __init__(self, env=None):
        self.profile = tempfile.mkdtemp(prefix="orv-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in PREFS.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        args = [find_firefox(), "--headless", "--no-remote", "--profile", self.profile,
                "--remote-debugging-port=0", "about:blank"]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                        start_new_session=True)
        port_file = os.path.join(self.profile, "WebDriverBiDiServer.json")
        deadline = time.time() + 60
        port = None
        while port is None:
            try:
                with open(port_file) as f:
                    port = json.load(f)["ws_port"]
            except (OSError, ValueError, KeyError):
                if time.time() > deadline or self.process.poll() is not None:
                    self.close()
                    raise NoBrowser("firefox did not start its WebDriver BiDi endpoint within 60 s"
                                    " (exit status %s)" % self.process.poll())
                time.sleep(0.1)
        self.ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.errors = []
        self.send("session.new", capabilities={"alwaysMatch": {"acceptInsecureCerts": False}})
        self.send("session.subscribe", events=["log.entryAdded"])
        self.context = self.send("browsingContext.getTree")["contexts"][0]["context"]

    def _take_event(self, message):
        if message.get("method") == "log.entryAdded":
            entry = message["params"]
            if entry.get("level") == "error":
                self.errors.append("%s: %s" % (entry.get("type"), entry.get("text")))
        self.events.append(message)

    def send(self, method, **params):
        self.next_id += 1
        mid = self.next_id
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == mid:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, message.get("error"), message.get("message")))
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

    def before_load(self, source):
        """Runs source (a script's text) in every document before the page's own scripts."""
        self.send("script.addPreloadScript", functionDeclaration="() => {\n%s\n}" % source)

    def navigate(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def reload(self):
        self.send("browsingContext.reload", context=self.context, wait="complete")

    def eval(self, expression, await_promise=False):
        r = self.send("script.evaluate", expression=expression, target={"context": self.context},
                      awaitPromise=await_promise, resultOwnership="none")
        if r.get("type") == "exception":
            d = r.get("exceptionDetails", {})
            raise RuntimeError("evaluate %r: %s" % (expression[:80], d.get("text")))
        return value_of(r["result"])

    def wait_for(self, expression, timeout=20, what=None, await_promise=False):
        end = time.time() + timeout
        while time.time() < end:
            try:
                value = self.eval(expression, await_promise)
            except RuntimeError:
                value = None  # a navigation under way takes the realm away
            if value:
                return value
            self.pump(0.05)
        raise AssertionError("timed out waiting for " + (what or expression))

    def set_viewport(self, width, height, ratio=None):
        params = dict(context=self.context, viewport={"width": width, "height": height})
        if ratio is not None:
            params["devicePixelRatio"] = ratio
        self.send("browsingContext.setViewport", **params)

    def keys(self, *values):
        """Each key pressed and let go, in turn."""
        actions = []
        for v in values:
            actions += [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]
        self.send("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def press(self, x, y, button=0, pointer="mouse"):
        """A press and release at (x, y) CSS pixels of the viewport, with a mouse or a finger."""
        x, y = int(round(x)), int(round(y))
        self.send("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": pointer, "parameters": {"pointerType": pointer},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": button}, {"type": "pointerUp", "button": button}]}])
        self.send("input.releaseActions", context=self.context)

    def screenshot_png(self):
        return base64.b64decode(self.send("browsingContext.captureScreenshot", context=self.context)["data"])

    def close(self):
        try:
            self.ws.close()
        except (AttributeError, OSError):
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
