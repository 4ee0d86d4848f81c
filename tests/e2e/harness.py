"""The end-to-end harness: a local HTTP server that serves fixture pages and collects what they
report, a private X session (openbox, optionally trayer), temporary home folders, and the real
executable, with everything killed at the end.

Each case runs inside `dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24"` (see
CMakeLists.txt), so DISPLAY and the session bus belong to the case alone.
"""

import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")


class Failure(Exception):
    pass


class PortBusy(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what, flush=True)


class Route:
    def __init__(self, body="", status=200, headers=None, delay=0.0, content_type="text/html; charset=utf-8"):
        self.body = body.encode() if isinstance(body, str) else body
        self.status = status
        self.headers = dict(headers or {})
        self.delay = delay
        self.content_type = content_type


class Server:
    """One origin: routes by path (query ignored) and POST /report/NAME collection."""

    def __init__(self, host, port, reports):
        self.routes = {}
        self.reports = reports
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                server.requests.append(self.path)
                route = server.routes.get(path)
                if route is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if route.delay:
                    time.sleep(route.delay)
                self.send_response(route.status)
                self.send_header("Content-Type", route.content_type)
                self.send_header("Cache-Control", "no-store")
                for k, v in route.headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(route.body)))
                self.end_headers()
                self.wfile.write(route.body)

            def do_POST(self):
                path = urllib.parse.urlsplit(self.path).path
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length)
                if path.startswith("/report/"):
                    try:
                        value = json.loads(data or b"null")
                    except ValueError:
                        value = {"unparsable": data.decode(errors="replace")}
                    server.reports.put(path[len("/report/"):], value)
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

        try:
            self.httpd = http.server.ThreadingHTTPServer((host, port), Handler)
        except OSError as e:
            raise PortBusy("port %d of %s is busy (%s): another test run uses it?" % (port, host, e.strerror))
        self.httpd.daemon_threads = True
        self.origin = "http://%s:%d" % (host, port)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def page(self, path, html, **kw):
        self.routes[path] = Route(html, **kw)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Reports:
    def __init__(self):
        self.cond = threading.Condition()
        self.items = {}

    def put(self, name, value):
        with self.cond:
            self.items.setdefault(name, []).append(value)
            self.cond.notify_all()

    def wait(self, name, timeout=30.0, count=1):
        deadline = time.time() + timeout
        with self.cond:
            while len(self.items.get(name, [])) < count:
                left = deadline - time.time()
                if left <= 0:
                    raise Failure("no report %r within %.0f s" % (name, timeout))
                self.cond.wait(left)
            return self.items[name][count - 1]

    def get(self, name):
        with self.cond:
            return list(self.items.get(name, []))


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=20, **kw)


def wait_until(fn, timeout=20.0, step=0.2, what="condition"):
    deadline = time.time() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.time() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


class Desktop:
    """The X session's helpers (openbox, trayer) and window queries."""

    def __init__(self, tray=False):
        if not os.environ.get("DISPLAY"):
            raise Failure("no DISPLAY: run the case under xvfb-run")
        self.helpers = []
        self.helpers.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: run(["wmctrl", "-m"]).returncode == 0, what="openbox")
        if tray:
            self.helpers.append(subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                 "--height", "32", "--transparent", "false", "--tint", "0x404040"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_until(lambda: self.trayer_window(), what="trayer")

    def close(self):
        for p in reversed(self.helpers):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    @staticmethod
    def windows():
        """[(id, title)] of the managed windows."""
        out = run(["wmctrl", "-l"]).stdout
        result = []
        for line in out.splitlines():
            parts = line.split(None, 3)
            if len(parts) >= 3:
                result.append((parts[0], parts[3] if len(parts) == 4 else ""))
        return result

    def window(self, title, timeout=30.0):
        def find():
            for wid, t in self.windows():
                if t == title:
                    return wid
            return None
        return wait_until(find, timeout, what="window %r" % title)

    def titles(self):
        return [t for _, t in self.windows()]

    @staticmethod
    def geometry(wid):
        """(x, y, width, height) of the client window, on the screen."""
        out = run(["xwininfo", "-id", wid]).stdout
        found = [re.search(p, out) for p in (r"Absolute upper-left X:\s+(-?\d+)", r"Absolute upper-left Y:\s+(-?\d+)",
                                             r"Width: (\d+)", r"Height: (\d+)")]
        if not all(found):
            raise Failure("no geometry for window %s: %r" % (wid, out))
        return tuple(int(m.group(1)) for m in found)

    @staticmethod
    def min_size(wid):
        out = run(["xprop", "-id", wid, "WM_NORMAL_HINTS"]).stdout
        m = re.search(r"program specified minimum size: (\d+) by (\d+)", out)
        return (int(m.group(1)), int(m.group(2))) if m else None

    @staticmethod
    def trayer_window():
        out = run(["xdotool", "search", "--onlyvisible", "--class", "trayer"]).stdout.split()
        for wid in out:
            g = run(["xdotool", "getwindowgeometry", wid]).stdout
            size = re.search(r"Geometry: (\d+)x(\d+)", g)
            pos = re.search(r"Position: (-?\d+),(-?\d+)", g)
            if size and pos and int(size.group(1)) >= 100:
                return int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2))
        return None

    @staticmethod
    def screenshot(path):
        run(["import", "-window", "root", path])
        print("screenshot:", path, flush=True)


class Program:
    """The executable under test, in its own process group with a private home."""

    def __init__(self, exe, extra_env=None, args=(), home=None, prepare=None):
        # A given folder outlives the program (a case that starts it again); its owner removes it.
        self.owns_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="brenvo-e2e-")
        env = dict(os.environ)
        dirs = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
                "XDG_CACHE_HOME": "cache", "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}
        for var, sub in dirs.items():
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[var] = path
        env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        env["NO_AT_BRIDGE"] = "1"
        env.update(extra_env or {})
        self.env = env
        if prepare is not None:
            prepare(env)
        self.log_path = os.path.join(self.home, "program.log")
        self.log = open(self.log_path, "w")
        self.started = time.time()
        self.proc = subprocess.Popen([exe, *args], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def path(self, var):
        return self.env[var]

    def wait_exit(self, timeout=20.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %.0f s" % timeout)

    def output(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def close(self):
        # WebKit's child processes share the program's process group: end them all.
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            pass
        deadline = time.time() + 5
        while time.time() < deadline:
            try:
                os.killpg(self.proc.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.log.close()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)


def report_script(name, expr):
    """A script that POSTs the value of an async expression to /report/NAME (errors as {error})."""
    return """<script>
(async () => {
  let value;
  try { value = await (async () => (%s))(); } catch (e) { value = {error: String(e && e.message || e)}; }
  await fetch("/report/%s", {method: "POST", headers: {"Content-Type": "application/json"},
                             body: JSON.stringify(value === undefined ? null : value)});
})();
</script>""" % (expr, name)


def settle(call):
    """JS: a call's outcome as {ok, value} or {ok: false, error}."""
    return "(%s).then(v => ({ok: true, value: v}), e => ({ok: false, error: String(e)}))" % call


def main(cases):
    """Runs the case named by argv: CASE --exe PATH --base-url URL --out FOLDER."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", help="the shell with a page probe (probe_shell.cpp)")
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    m = re.fullmatch(r"http://127\.0\.0\.1:(\d+)", args.base_url)
    if not m:
        print("BASE_URL must be http://127.0.0.1:PORT", file=sys.stderr)
        return 2
    try:
        ctx = Context(args.exe, int(m.group(1)), args.out)
    except PortBusy as e:
        print("e2e:", e, file=sys.stderr, flush=True)
        return 1
    ctx.probe = args.probe
    try:
        cases[args.case](ctx)
        print("PASS", args.case, flush=True)
        return 0
    except Failure as e:
        print("FAIL:", e, file=sys.stderr, flush=True)
        ctx.dump()
        return 1
    finally:
        ctx.close()


class Context:
    """What a case gets: the three servers, the desktop, the program."""

    def __init__(self, exe, port, out):
        self.exe = exe
        self.port = port
        self.out = out
        self.reports = Reports()
        self.base = Server("127.0.0.1", port, self.reports)            # BASE_URL
        self.other_port = Server("127.0.0.1", port + 1, self.reports)  # another port
        self.other_host = Server("127.0.0.2", port, self.reports)      # another host
        self.desktop = None
        self.program = None
        self.probe = None

    def start(self, tray=False, prepare=None, home=None, exe=None):
        """Starts the program; `prepare(env)` runs once its folders exist. A second start (with the
        first program's `home`) ends the first program and keeps the desktop."""
        if self.desktop is None:
            self.desktop = Desktop(tray=tray)
        keep = self.program is not None and home == self.program.home
        if self.program is not None:
            # WebKit's child processes end too, so that nothing of the first run is left.
            self.program.owns_home = self.program.owns_home and not keep
            self.program.close()
        self.program = Program(exe or self.exe, home=home, prepare=prepare)
        self.program.owns_home = self.program.owns_home or keep
        return self.program

    def dump(self):
        if self.program is not None:
            print("--- program output ---\n" + self.program.output(), file=sys.stderr)
        if self.desktop is not None:
            print("--- windows ---\n%r" % (self.desktop.windows(),), file=sys.stderr)
        print("--- reports ---\n%r" % (self.reports.items,), file=sys.stderr)

    def close(self):
        if self.program is not None:
            self.program.close()
        if self.desktop is not None:
            self.desktop.close()
        for s in (self.base, self.other_port, self.other_host):
            s.close()
