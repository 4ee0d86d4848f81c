#!/usr/bin/env python3
"""Side-by-side whole-run measurements: brenvo-desktop against a bare WebKitGTK program (one window,
one web view, a page-world postMessage-and-reply), on the same local page, in one run.

  start-up:   process start -> the page's first call answered by native code
  round trip: N sequential calls (brenvo: plugin:app|version through the whole road of a call;
              bare: postMessage + call_async_javascript_function, or with --reply the message reply),
              median and p99 per call
  memory:     peak RSS (VmHWM) of the UI process once the calls are done

  bench/gtk/run_bench.py --exe build/brenvo-desktop --bare build/bench/gtk/bench-bare-webkit \
      --base-url http://127.0.0.1:47815 [--rounds 5] [--calls 2000] [--isolated] [--reply] \
      [--probe build/bench/gtk/fw-gtk-probe]

--isolated adds the bare program with its handler in an isolated world reached through DOM events
(what the bridge's design costs by itself); --reply adds the bare program answering through the
message reply (postMessage returning a Promise; with --isolated also in the isolated world), and
ratios against it; --probe adds the GTK backend without the application core. brenvo-desktop must
be built with -DBASE_URL equal to --base-url. The page is served cross-origin isolated, so that
performance.now() resolves 20 us instead of 1 ms. Runs itself under dbus-run-session and xvfb-run
when there is no display.
"""

import argparse
import json
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Desktop, Program, Reports, Server  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>bench</h1><script>
(async () => {
  const calls = %d;
  let call, firstError = null;
  if (window.__BRENVO__ || window.__BRENVO_INTERNALS__) {
    const invoke = window.__BRENVO__ ? window.__BRENVO__.core.invoke : window.__BRENVO_INTERNALS__.invoke;
    call = () => invoke("plugin:app|version").then(() => true,
                                                    (e) => { firstError = firstError || String(e); return false; });
  } else if (location.hash === "#reply") {
    let next = 0;
    call = () => window.webkit.messageHandlers.bare.postMessage({id: String(++next), payload: "{}"})
        .then((payload) => (JSON.parse(payload), true));
  } else if (location.hash === "#isolated") {
    const pending = new Map();
    let next = 0;
    window.addEventListener("__bare_reply", (e) => {
      const r = JSON.parse(e.detail); const done = pending.get(r.id); pending.delete(r.id); done(JSON.parse(r.payload)); });
    call = () => new Promise((resolve) => {
      const id = String(++next);
      pending.set(id, () => resolve(true));
      window.dispatchEvent(new CustomEvent("__bare_request", {detail: JSON.stringify({cmd: "x", id, args: {}})}));
    });
  } else {
    const pending = new Map();
    let next = 0;
    window.__bareReply = (id, payload) => { const done = pending.get(id); pending.delete(id); done(JSON.parse(payload)); };
    call = () => new Promise((resolve) => {
      const id = String(++next);
      pending.set(id, () => resolve(true));
      window.webkit.messageHandlers.bare.postMessage({id, payload: "{}"});
    });
  }
  const first = await call();
  const firstAt = performance.timeOrigin + performance.now();
  const times = new Array(calls);
  let resolved = 0;
  for (let i = 0; i < calls; i++) {
    const t = performance.now();
    if (await call()) resolved++;
    times[i] = performance.now() - t;
  }
  // The timer's resolution: the smallest step between two readings.
  let tick = Infinity;
  for (let i = 0, last = performance.now(); i < 100000; i++) {
    const now = performance.now();
    if (now > last) { tick = Math.min(tick, now - last); last = now; }
  }
  await fetch("/report/bench", {method: "POST", headers: {"Content-Type": "application/json"},
                                body: JSON.stringify({firstAt, first, resolved, firstError, times,
                                                      isolated: self.crossOriginIsolated, tick})});
})();
</script></body></html>"""


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        m = re.search(r"VmHWM:\s+(\d+) kB", f.read())
    return int(m.group(1)) if m else 0


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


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


def measure(exe_argv, reports):
    reports.items.pop("bench", None)
    program = Program(exe_argv[0], args=exe_argv[1:])
    start = program.started
    try:
        r = reports.wait("bench", timeout=120)
        rss = peak_rss_kib(program.proc.pid)
    finally:
        program.close()
        time.sleep(1)  # WebKit's child processes go away a moment later
    return {"startup_ms": r["firstAt"] - start * 1000.0, "median_ms": statistics.median(r["times"]),
            "p99_ms": percentile(r["times"], 99), "tick": r["tick"], "isolated": r["isolated"],
            "rss_mib": rss / 1024.0, "resolved": r["resolved"], "first_error": r.get("firstError")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--base-url", required=True)
    ap.add_argument("--probe", help="also measure fw-gtk-probe (the backend without the application core)")
    ap.add_argument("--isolated", action="store_true",
                    help="also measure the bare program with its handler in an isolated world")
    ap.add_argument("--reply", action="store_true",
                    help="also measure the bare program answering through the message reply")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--calls", type=int, default=2000)
    args = ap.parse_args()
    reports, server = local_server(args.base_url)
    server.page("/app", PAGE % args.calls, headers={"Cross-Origin-Opener-Policy": "same-origin",
                                                    "Cross-Origin-Embedder-Policy": "require-corp"})
    desktop = Desktop()
    bare = os.path.abspath(args.bare)
    sides = [("bare", [bare, server.origin + "/app"]), ("brenvo", [os.path.abspath(args.exe)])]
    if args.reply:
        sides.append(("bare-reply", [bare, server.origin + "/app#reply", "reply"]))
    if args.isolated:
        sides.append(("bare-isolated", [bare, server.origin + "/app#isolated", "isolated"]))
        if args.reply:
            sides.append(("bare-iso-reply", [bare, server.origin + "/app#isolated", "isolated-reply"]))
    if args.probe:
        sides.append(("probe", [os.path.abspath(args.probe), server.origin + "/app"]))
    results = {side: [] for side, _ in sides}
    try:
        for i in range(args.rounds):
            for side, argv in sides:
                results[side].append(measure(argv, reports))
                print("round %d: %s %s" % (i + 1, side, json.dumps(results[side][-1])), flush=True)
    finally:
        desktop.close()
        server.close()
    med = {side: {k: statistics.median(r[k] for r in runs) for k in ("startup_ms", "median_ms", "p99_ms", "rss_mib")}
           for side, runs in results.items()}
    references = ["bare"] + (["bare-reply"] if args.reply else [])
    print("\nmedians over %d rounds, %d calls each (WEBKIT_DISABLE_DMABUF_RENDERER=1 on every side)"
          % (args.rounds, args.calls))
    print("%-14s %14s %14s %14s %14s" % ("", "start-up ms", "median ms", "p99 ms", "peak RSS MiB"))
    for side, m in med.items():
        print("%-14s %14.1f %14.3f %14.3f %14.1f" % (side, m["startup_ms"], m["median_ms"], m["p99_ms"], m["rss_mib"]))
    for ref in references:
        b = med[ref]
        for side, m in med.items():
            if side != ref:
                print("%-14s start-up %.2fx, round trip median %.2fx, p99 %.2fx, peak RSS %+.1f MiB (vs %s)" % (
                    side, m["startup_ms"] / b["startup_ms"], m["median_ms"] / b["median_ms"],
                    m["p99_ms"] / b["p99_ms"], m["rss_mib"] - b["rss_mib"], ref))
    # The machine's load drifts between rounds; the sides of one round ran close together.
    for ref in references:
        paired = [s["median_ms"] / r["median_ms"] for s, r in zip(results["brenvo"], results[ref])]
        print("brenvo round trip vs %s, median of the per-round ratios: %.2fx (%s)"
              % (ref, statistics.median(paired), " ".join("%.2f" % x for x in paired)))
    o = results["brenvo"][-1]
    print("brenvo calls resolved: %d of %d (the others were answered with a rejection, the first: %r)"
          % (o["resolved"], args.calls, o["first_error"]))


if __name__ == "__main__":
    main()
