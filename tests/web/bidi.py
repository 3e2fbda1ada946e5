"""A small client of WebDriver BiDi (Firefox's remote protocol: JSON over a
websocket), with the websocket written here, so the page's tests need no
websocket library. Firefox listens on a port of its own choosing (0) and
says which on its error output."""
import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

FIREFOX = os.environ.get("FIREFOX", "/usr/bin/firefox-esr")
# A quiet browser for a test: no first-run pages, no updates, no reports.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "app.update.auto": False,
    "app.update.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.aboutwelcome.enabled": False,
    "extensions.update.enabled": False,
}


SHIFT = "\ue008"
LISTENING = re.compile(r"WebDriver BiDi listening on ws://([\d.]+):(\d+)")


class ProtocolError(RuntimeError):
    pass


class WebSocket:
    """The client side of RFC 6455: text frames, masked, with pings answered."""

    def __init__(self, host, port, path):
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError("the browser closed the websocket's handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise ProtocolError("websocket refused: %r" % head.split(b"\r\n")[0])
        self.sock.settimeout(None)
        self.send_lock = threading.Lock()

    def _exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _frame(self, opcode, payload):
        head = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        with self.send_lock:
            self.sock.sendall(head + mask + masked)

    def send(self, text):
        self._frame(0x1, text.encode())

    def receive(self):
        """The next whole message's text; EOFError once closed."""
        message = b""
        while True:
            first, second = self._exact(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._exact(8))[0]
            payload = self._exact(n)  # a server's frames are not masked
            opcode = first & 0x0F
            if opcode == 0x8:
                raise EOFError
            if opcode == 0x9:
                self._frame(0xA, payload)
                continue
            if opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Firefox:
    """A headless Firefox of its own (profile in a fresh folder), one BiDi session."""

    def __init__(self, width=1024, height=768):
        if not os.access(FIREFOX, os.X_OK):
            raise ProtocolError("no Firefox at %s (./dev web installs Debian's firefox-esr)"
                                % FIREFOX)
        self.profile = tempfile.mkdtemp(prefix="page-firefox-profile-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", "--width", str(width), "--height", str(height),
             "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1"))
        self.socket = None
        try:
            host, port = self._listening()
            self.socket = WebSocket(host, port, "/session")
        except BaseException:
            self.close()
            raise
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.lock = threading.Condition()
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()
        self.send("session.new", {"capabilities": {}})

    def _listening(self):
        """Where Firefox's BiDi server listens, from its line on stderr (read
        to its end by a thread of its own, so that Firefox never blocks on it)."""
        lines, said = [], threading.Condition()

        def drain():
            for line in self.process.stderr:
                with said:
                    lines.append(line.decode(errors="replace").rstrip())
                    said.notify_all()
            with said:
                lines.append(None)
                said.notify_all()

        threading.Thread(target=drain, daemon=True).start()
        deadline = time.monotonic() + 60
        with said:
            while True:
                for line in lines:
                    found = line and LISTENING.search(line)
                    if found:
                        return found.group(1), int(found.group(2))
                left = deadline - time.monotonic()
                if None in lines or left <= 0:
                    break
                said.wait(left)
        raise ProtocolError("Firefox never listened for WebDriver BiDi:\n" +
                            "\n".join(l for l in lines[-20:] if l))

    def _read(self):
        while True:
            try:
                data = json.loads(self.socket.receive())
            except (EOFError, OSError, ValueError):
                with self.lock:
                    self.closed = True
                    self.lock.notify_all()
                return
            with self.lock:
                if data.get("type") == "event":
                    self.events.append(data)
                elif "id" in data:
                    self.replies[data["id"]] = data
                self.lock.notify_all()

    def send(self, method, params=None, timeout=30):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise ProtocolError("no answer to %s" % method)
                self.lock.wait(left)
            reply = self.replies.pop(ident)
        if reply.get("type") == "error":
            raise ProtocolError("%s: %s: %s" % (method, reply.get("error"), reply.get("message")))
        return reply.get("result", {})

    def close(self):
        if self.socket:
            try:
                self.send("browser.close", timeout=5)
            except (ProtocolError, OSError):
                pass
            self.socket.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()  # this test's own Firefox, by its process
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    """A top-level browsing context, its scripts' results as JSON."""

    def __init__(self, browser, url):
        self.browser = browser
        self.context = browser.send("browsingContext.create", {"type": "tab"})["context"]
        self.navigate(url)

    def navigate(self, url):
        self.browser.send("browsingContext.navigate",
                          {"context": self.context, "url": url, "wait": "complete"}, timeout=60)

    def reload(self):
        self.browser.send("browsingContext.reload", {"context": self.context, "wait": "complete"},
                          timeout=60)

    def eval(self, expression, timeout=30):
        """The expression's value (awaited when a promise), through JSON."""
        result = self.browser.send("script.evaluate", {
            "expression": "(async () => JSON.stringify(await (%s)))()" % expression,
            "target": {"context": self.context}, "awaitPromise": True}, timeout)
        if result.get("type") == "exception":
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait_for(self, expression, timeout=30, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.eval(expression):
                    return
            except ProtocolError:
                pass
            time.sleep(0.02)
        raise AssertionError("the page never came to: %s" % (what or expression))

    def press(self, key):
        """One key down and up, as the keyboard sends it (WebDriver's key
        values: a character, or "\\ue007" for Enter); a capital with Shift held."""
        keys = [key] if not key.isupper() else [SHIFT, key]
        actions = [{"type": "keyDown", "value": k} for k in keys] + \
                  [{"type": "keyUp", "value": k} for k in reversed(keys)]
        self.browser.send("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def set_viewport(self, width, height):
        self.browser.send("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height}})

    def close(self):
        self.browser.send("browsingContext.close", {"context": self.context})
