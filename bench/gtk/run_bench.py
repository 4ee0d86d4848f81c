#!/usr/bin/env python3
"""Side-by-side whole-run measurements: brenvo-desktop against a bare WebKitGTK program (one window,
one web view, a message handler that serves the same command), on the same local page, interleaved
in one run.

The command is a served one: `plugin:fs|exists` on a file in the home folder, which brenvo's page
calls through `__BRENVO__.core.invoke` (the page call's whole road: bridge, gate, file scope, stat,
answer); the bare program's page posts {id, path} and the program answers with stat's verdict.

  start-up:   process start -> the page's first call answered by native code
  round trip: N sequential awaited calls from the page, median, p99 and mean per call
  memory:     peak RSS (VmHWM) of the UI process, and of WebKit's child processes (web, network),
              once the calls are done

  bench/gtk/run_bench.py --exe build-rel/brenvo-desktop --bare build-rel/bench/gtk/bench-bare-webkit \
      --base-url http://127.0.0.1:47816 [--rounds 18] [--calls 2000] [--isolated] \
      [--probe build-rel/bench/gtk/fw-gtk-probe] [--webkit-env NAME=VALUE ...]

The references are the bare program answering through the message reply (bare-reply) and through a
script call (bare-eval, call_async_javascript_function, the evaluate_javascript family); every
round runs every side once, in an order that turns by one place each round, and the ratios are
taken per round (the machine's load drifts between rounds; the sides of one round ran close
together). --isolated adds the bare program with its handler in an isolated world reached through
DOM events; --probe adds the GTK backend without the application core (it answers every call with a
text of its own, without serving it). WebKit keeps its default settings on every side (the page
cache is off on every side, as brenvo's windows have it); --webkit-env sets the same environment
variable on every side. brenvo-desktop must be built with -DBASE_URL equal to --base-url. The page
is served cross-origin isolated, so that performance.now() steps by 20 us instead of 1 ms; medians
and p99 are interpolated within the timer's step. Runs itself under dbus-run-session and xvfb-run
when there is no display.
"""

import argparse
import collections
import json
import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import Desktop, Program, Reports, Server  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>bench</h1><script>
(async () => {
  const calls = %d, path = %s;
  let call, firstError = null;
  const failed = (e) => { firstError = firstError || String(e); return false; };
  const check = (found) => found === true || failed("answered " + JSON.stringify(found));
  if (window.__BRENVO__) {
    const invoke = window.__BRENVO__.core.invoke;
    call = () => invoke("plugin:fs|exists", {path}).then(check, failed);
  } else if (window.__BRENVO_INTERNALS__) {  // the probe echoes without serving
    const invoke = window.__BRENVO_INTERNALS__.invoke;
    call = () => invoke("plugin:fs|exists", {path}).then(() => true, failed);
  } else if (location.hash === "#reply") {
    let next = 0;
    call = () => window.webkit.messageHandlers.bare.postMessage({id: String(++next), path})
        .then((answer) => check(JSON.parse(answer)), failed);
  } else if (location.hash === "#isolated") {
    const pending = new Map();
    let next = 0;
    window.addEventListener("__bare_reply", (e) => {
      const r = JSON.parse(e.detail); const done = pending.get(r.id); pending.delete(r.id); done(JSON.parse(r.answer)); });
    call = () => new Promise((resolve) => {
      const id = String(++next);
      pending.set(id, (found) => resolve(check(found)));
      window.dispatchEvent(new CustomEvent("__bare_request", {detail: JSON.stringify({id, path})}));
    });
  } else {
    const pending = new Map();
    let next = 0;
    window.__bareReply = (id, answer) => { const done = pending.get(id); pending.delete(id); done(JSON.parse(answer)); };
    call = () => new Promise((resolve) => {
      const id = String(++next);
      pending.set(id, (found) => resolve(check(found)));
      window.webkit.messageHandlers.bare.postMessage({id, path});
    });
  }
  const first = await call();
  const firstAt = performance.timeOrigin + performance.now();
  const times = new Array(calls);
  let served = 0;
  const began = performance.now();
  for (let i = 0; i < calls; i++) {
    const t = performance.now();
    if (await call()) served++;
    times[i] = performance.now() - t;
  }
  const total = performance.now() - began;
  // The timer's resolution: the smallest step between two readings.
  let tick = Infinity;
  for (let i = 0, last = performance.now(); i < 100000; i++) {
    const now = performance.now();
    if (now > last) { tick = Math.min(tick, now - last); last = now; }
  }
  await fetch("/report/bench", {method: "POST", headers: {"Content-Type": "application/json"},
                                body: JSON.stringify({firstAt, first, served, firstError, times, total,
                                                      isolated: self.crossOriginIsolated, tick})});
})();
</script></body></html>"""

# What the benchmark reads and answers: a file in the home folder, so that the fs plugin's scope admits it.
TARGET = "laps.csv"


def peak_rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            m = re.search(r"VmHWM:\s+(\d+) kB", f.read())
    except OSError:
        return 0
    return int(m.group(1)) if m else 0


def webkit_children(pid):
    """{"web": KiB, "network": KiB, "other": KiB}: peak RSS of the WebKit processes that descend
    from the program (some through bubblewrap's sandbox), summed by kind."""
    processes = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            processes[int(entry)] = (stat[stat.index("(") + 1:stat.rindex(")")], int(stat[stat.rindex(")") + 2:].split()[1]))
    kinds = collections.Counter()
    for child, (comm, _) in processes.items():
        at, seen = child, set()
        while at in processes and at != pid and at not in seen:
            seen.add(at)
            at = processes[at][1]
        if at != pid or child == pid or not comm.startswith("WebKit"):
            continue
        kind = "web" if comm.startswith("WebKitWebProc") else "network" if comm.startswith("WebKitNetwork") else "other"
        kinds[kind] += peak_rss_kib(child)
    return {k: kinds.get(k, 0) for k in ("web", "network", "other")}


def quantile(values, q, tick):
    """The q-quantile of timer readings that come in steps of `tick`: each reading stands for the
    step around it, and the quantile is interpolated within its step (a plain order statistic would
    jump by whole steps, 20 us here, against round trips of a few hundred)."""
    s = sorted(values)
    if not tick or tick == float("inf") or tick < 0.001:
        return s[min(len(s) - 1, int(round(q * (len(s) - 1))))]
    counts = collections.Counter(round(v / tick) for v in s)
    target, below = q * len(s), 0
    for step in sorted(counts):
        if below + counts[step] >= target:
            return (step - 0.5 + (target - below) / counts[step]) * tick
        below += counts[step]
    return s[-1]


def local_server(base_url):
    """Re-runs this script under dbus-run-session and xvfb-run when there is no display; then the
    server of BASE_URL (http://127.0.0.1:PORT) with its reports."""
    if not os.environ.get("DISPLAY"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1920x1200x24",
                                       sys.executable] + sys.argv)
    m = re.fullmatch(r"http://127\.0\.0\.1:(\d+)", base_url)
    if not m:
        sys.exit("--base-url must be http://127.0.0.1:PORT")
    reports = Reports()
    return reports, Server("127.0.0.1", int(m.group(1)), reports)


class Side:
    def __init__(self, name, argv):
        self.name, self.argv, self.runs = name, argv, []


def measure(side, server, reports, calls, webkit_env):
    reports.items.pop("bench", None)

    def prepare(env):
        # WebKit's defaults: the harness's renderer switch goes, the same extra variables go everywhere.
        env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        env.update(webkit_env)
        target = os.path.join(env["HOME"], TARGET)
        with open(target, "w") as f:
            f.write("lap,time\n1,92.418\n")
        server.page("/app", PAGE % (calls, json.dumps(target)),
                    headers={"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"})

    program = Program(side.argv[0], args=side.argv[1:], prepare=prepare)
    try:
        r = reports.wait("bench", timeout=120)
        rss = peak_rss_kib(program.proc.pid)
        children = webkit_children(program.proc.pid)
    finally:
        program.close()
        time.sleep(1)  # WebKit's child processes go away a moment later
    tick = r["tick"]
    return {"startup_ms": r["firstAt"] - program.started * 1000.0,
            "median_ms": quantile(r["times"], 0.5, tick), "p99_ms": quantile(r["times"], 0.99, tick),
            "mean_ms": r["total"] / calls, "tick_ms": tick, "isolated": r["isolated"],
            "ui_mib": rss / 1024.0, "children_mib": (children["web"] + children["network"]) / 1024.0,
            "web_mib": children["web"] / 1024.0, "network_mib": children["network"] / 1024.0,
            "other_mib": children["other"] / 1024.0,
            "served": r["served"] + (1 if r["first"] else 0), "first_error": r.get("firstError")}


def main_window_size():
    with open(os.path.join(ROOT, "config", "app.json")) as f:
        window = json.load(f)["app"]["windows"][0]
    return int(window["width"]), int(window["height"])


def spread(values, fmt):
    return "median %s, min %s, max %s" % (fmt % statistics.median(values), fmt % min(values), fmt % max(values))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--base-url", required=True)
    ap.add_argument("--probe", help="also measure fw-gtk-probe (the backend without the application core)")
    ap.add_argument("--isolated", action="store_true",
                    help="also measure the bare program with its handler in an isolated world")
    ap.add_argument("--webkit-env", action="append", default=[], metavar="NAME=VALUE",
                    help="an environment variable for WebKit, set on every side alike")
    ap.add_argument("--rounds", type=int, default=18)
    ap.add_argument("--calls", type=int, default=2000)
    args = ap.parse_args()
    reports, server = local_server(args.base_url)
    webkit_env = dict(item.split("=", 1) for item in args.webkit_env)
    desktop = Desktop()
    bare = os.path.abspath(args.bare)
    size = "%dx%d" % main_window_size()
    url = server.origin + "/app"
    sides = [Side("brenvo", [os.path.abspath(args.exe)]),
             Side("bare-reply", [bare, url + "#reply", "reply", size]),
             Side("bare-eval", [bare, url, "eval", size])]
    if args.isolated:
        sides.append(Side("bare-isolated", [bare, url + "#isolated", "isolated", size]))
        sides.append(Side("bare-iso-reply", [bare, url + "#isolated", "isolated-reply", size]))
    if args.probe:
        sides.append(Side("probe", [os.path.abspath(args.probe), url]))
    settings = ("WebKit's default settings on every side, but the page cache, off on every side"
                + "".join(", %s=%s on every side" % kv for kv in sorted(webkit_env.items())))
    print("%d rounds of %d calls of plugin:fs|exists on ~/%s; window %s; %s" % (
        args.rounds, args.calls, TARGET, size, settings), flush=True)
    try:
        for i in range(args.rounds):
            turn = i % len(sides)
            for side in sides[turn:] + sides[:turn]:
                side.runs.append(measure(side, server, reports, args.calls, webkit_env))
                print("round %d: %s %s" % (i + 1, side.name, json.dumps(side.runs[-1])), flush=True)
    finally:
        desktop.close()
        server.close()

    keys = ("startup_ms", "median_ms", "p99_ms", "mean_ms", "ui_mib", "children_mib", "web_mib", "network_mib")
    print("\nmedians over %d rounds, %d calls each (%s)" % (args.rounds, args.calls, settings))
    print("%-15s" % "" + "".join("%13s" % k for k in keys))
    for side in sides:
        print("%-15s" % side.name + "".join("%13.3f" % statistics.median(r[k] for r in side.runs) for k in keys))

    brenvo = sides[0]
    for ref in sides[1:3]:
        print("\nbrenvo against %s, paired per round:" % ref.name)
        for key, what in (("startup_ms", "start-up"), ("median_ms", "round trip median"), ("p99_ms", "round trip p99"),
                          ("mean_ms", "round trip mean")):
            ratios = [b[key] / r[key] for b, r in zip(brenvo.runs, ref.runs)]
            print("  %-18s %s   (%s)" % (what, spread(ratios, "%.2fx"), " ".join("%.2f" % x for x in ratios)))
        for key, what in (("ui_mib", "UI peak RSS"), ("children_mib", "children peak RSS")):
            diffs = [b[key] - r[key] for b, r in zip(brenvo.runs, ref.runs)]
            print("  %-18s %s MiB   (%s)" % (what, spread(diffs, "%+.1f"), " ".join("%+.1f" % x for x in diffs)))

    failed = False
    for side in sides:
        unserved = [r for r in side.runs if r["served"] != args.calls + 1]
        if unserved:
            failed = True
            print("%s: %d of %d runs had calls that were not served, the first error: %r"
                  % (side.name, len(unserved), len(side.runs), unserved[0]["first_error"]))
    if failed:
        sys.exit("some calls were not served: the figures above do not time the command")
    print("\nevery call of every run was served (%d per run)" % (args.calls + 1))


if __name__ == "__main__":
    main()
