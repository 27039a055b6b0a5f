"""What the web view's process tests share: a program folder, viva-sim and `kelvan --headless`
as real processes on loopback TCP, an HTTP client that keeps no state, and read-only looks at
the folder's databases.

Run by CTest (see tests/web/CMakeLists.txt) with KELVAN_BIN_DIR naming the build's bin/.
"""

import http.client
import os
import re
import select
import signal
import socket
import sqlite3
import ssl
import subprocess
import tempfile
import time
import urllib.parse

BIN_DIR = os.environ.get("KELVAN_BIN_DIR", "")
KELVAN = os.path.join(BIN_DIR, "kelvan")
VIVASIM = os.path.join(BIN_DIR, "viva-sim")

ADMIN = "管理员"
ADMIN_PASSWORD = "adm1n-Web"

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout, step=0.2):
    """Polls predicate until it returns a true value; fails after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


class LineReader:
    """Collects the lines a child process writes to one pipe, without blocking."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []
        self._partial = b""
        os.set_blocking(stream.fileno(), False)

    def poll(self):
        while True:
            ready, _, _ = select.select([self.stream], [], [], 0)
            if not ready:
                return
            chunk = self.stream.read()
            if not chunk:
                return
            data = self._partial + chunk
            parts = data.split(b"\n")
            self._partial = parts.pop()
            self.lines.extend(p.decode("utf-8", "replace") for p in parts)

    def find(self, pattern):
        self.poll()
        for line in self.lines:
            m = re.search(pattern, line)
            if m:
                return m
        return None

    def text(self):
        self.poll()
        return "\n".join(self.lines + [self._partial.decode("utf-8", "replace")])


class Sim:
    """viva-sim on a free loopback port."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([VIVASIM, "--port", "0", "--seed", "11", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.out = LineReader(self.proc.stdout)
        self.port = int(wait_for("viva-sim's port", lambda: self.out.find(r"^port (\d+)"), 30).group(1))

    def done(self, count):
        return self.out.find(r"^done %d$" % count) is not None

    def stop(self):
        stop_process(self.proc)


def stop_process(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Home:
    """A program folder whose link goes to viva-sim over loopback TCP."""

    def __init__(self, sim_port):
        self._dir = tempfile.TemporaryDirectory(prefix="kelvan-web-")
        self.path = self._dir.name
        with open(os.path.join(self.path, "ComInit.INI"), "w", encoding="ascii") as f:
            f.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=%d\n" % sim_port)

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def write_web_settings(self, **values):
        with open(self.file("Kelvan.ini"), "w", encoding="utf-8") as f:
            f.write("[Web]\n")
            for key, value in values.items():
                f.write("%s=%s\n" % (key, value))

    def set_password(self, name, password):
        """kelvan --set-password from a pipe, as a headless site is set up."""
        r = subprocess.run([KELVAN, "--home", self.path, "--set-password", name],
                           input=(password + "\n").encode("utf-8"), capture_output=True, timeout=60)
        check(r.returncode == 0, "--set-password failed: " + r.stderr.decode("utf-8", "replace"))

    def bill(self, sql, args=()):
        """A query on Bill.db, read-only, beside the running program."""
        db = sqlite3.connect("file:%s?mode=ro" % self.file("Data", "Bill.db"), uri=True, timeout=30)
        try:
            return db.execute(sql, args).fetchall()
        finally:
            db.close()

    def switch(self, sql, args=()):
        db = sqlite3.connect("file:%s?mode=ro" % self.file("Data", "Switch.db"), uri=True, timeout=30)
        try:
            return db.execute(sql, args).fetchall()
        finally:
            db.close()

    def cleanup(self):
        self._dir.cleanup()


class Program:
    """kelvan --headless on the folder, its web view on a free port (--web-port 0)."""

    def __init__(self, home, *args):
        self.proc = subprocess.Popen([KELVAN, "--home", home.path, "--headless", *args],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.err = LineReader(self.proc.stderr)

    def wait_web(self):
        m = wait_for("the web view's address", lambda: self._started(), 60)
        self.url = m.group(1)
        self.port = int(m.group(3))
        self.https = self.url.startswith("https:")
        return self.url

    def _started(self):
        if self.proc.poll() is not None:
            raise Failure("kelvan ended: " + self.err.text())
        return self.err.find(r"web view on ((https?)://127\.0\.0\.1:(\d+))")

    def wait_link(self):
        wait_for("the link", lambda: self.err.find(r"link state 1:"), 60)

    def stop(self):
        stop_process(self.proc)
        self.err.poll()


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def header(self, name):
        for k, v in self.headers:
            if k.lower() == name.lower():
                return v
        return None

    def cookies(self):
        return [v for k, v in self.headers if k.lower() == "set-cookie"]


def request(port, method, path, body=None, headers=None, https=False):
    """One request on a connection of its own; redirects are not followed."""
    if https:
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        conn = http.client.HTTPSConnection("127.0.0.1", port, timeout=60, context=context)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        r = conn.getresponse()
        return Answer(r.status, r.getheaders(), r.read())
    finally:
        conn.close()


def login(port, name, password, https=False):
    """Logs in by the form; returns the Cookie header's value for the session, or None."""
    form = urllib.parse.urlencode({"name": name, "password": password})
    a = request(port, "POST", "/login", form,
                {"Content-Type": "application/x-www-form-urlencoded"}, https)
    for c in a.cookies():
        if c.startswith("kelvan_session=") and "Max-Age=0" not in c:
            return c.split(";", 1)[0]
    return None


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port
