#!/usr/bin/env python3
"""The event round trip against the command round trip, side by side in one run of brenvo-desktop.

  command: N sequential calls of plugin:app|version from the main window (the whole road of a call)
  event:   N sequential ping-pongs between two windows: main emits "ping", the second window's
           listener emits "pong", main's listener hears it; one round trip is two emits and two
           deliveries through the transport's push, so half of it is one emit's way to a listener

  bench/gtk/run_event_bench.py --exe build-rel/brenvo-desktop --base-url http://127.0.0.1:47816 \
      [--rounds 5] [--calls 1000]

brenvo-desktop must be built with -DBASE_URL equal to --base-url. The pages are served cross-origin
isolated, so that performance.now() resolves 20 us instead of 1 ms. Runs itself under dbus-run-session
and xvfb-run when there is no display.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Desktop, Program  # noqa: E402
from run_bench import local_server  # noqa: E402

REPORT = ("fetch('/report/' + name, {method: 'POST', headers: {'Content-Type': 'application/json'},"
          " body: JSON.stringify(value)})")

MAIN = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>main</h1><script>
const report = (name, value) => %(report)s;
(async () => {
  const calls = %(calls)d;
  const { core, event } = window.__BRENVO__;
  const command = [];
  for (let i = 0; i < calls; i++) {
    const t = performance.now();
    await core.invoke("plugin:app|version");
    command.push(performance.now() - t);
  }
  let pong = null;
  await event.listen("pong", () => pong());
  await event.listen("ready", async () => {
    const events = [];
    for (let i = 0; i < calls; i++) {
      const t = performance.now();
      await new Promise((resolve) => { pong = resolve; event.emit("ping", i); });
      events.push(performance.now() - t);
    }
    report("bench", {command, events});
  });
  await core.invoke("open_window", {label: "map_bench", title: "Second", route: "/second", width: 600, height: 400});
})().catch((e) => report("bench", {error: String(e)}));
</script></body></html>"""

SECOND = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>second</h1><script>
(async () => {
  const { event } = window.__BRENVO__;
  await event.listen("ping", () => event.emit("pong", null));
  await event.emit("ready", null);
})();
</script></body></html>"""


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--base-url", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--calls", type=int, default=1000)
    args = ap.parse_args()
    reports, server = local_server(args.base_url)
    # Cross-origin isolated, so that performance.now() resolves 20 us instead of 1 ms.
    isolated = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
    server.page("/app", MAIN % {"report": REPORT, "calls": args.calls}, headers=isolated)
    server.page("/second", SECOND, headers=isolated)
    desktop = Desktop()
    rounds = []
    try:
        for i in range(args.rounds):
            reports.items.pop("bench", None)
            program = Program(os.path.abspath(args.exe))
            try:
                r = reports.wait("bench", timeout=180)
            finally:
                program.close()
                time.sleep(1)  # WebKit's child processes go away a moment later
            if "error" in r:
                sys.exit("round %d failed: %s" % (i + 1, r["error"]))
            row = {k: (statistics.median(r[k]), percentile(r[k], 99)) for k in ("command", "events")}
            rounds.append(row)
            print("round %d: command median %.3f ms p99 %.3f ms; event round trip median %.3f ms p99 %.3f ms"
                  % (i + 1, *row["command"], *row["events"]), flush=True)
    finally:
        desktop.close()
        server.close()
    cmd = statistics.median(r["command"][0] for r in rounds)
    ev = statistics.median(r["events"][0] for r in rounds)
    ratios = [r["events"][0] / r["command"][0] for r in rounds]
    print("\nmedians over %d rounds, %d of each per round" % (args.rounds, args.calls))
    print("command round trip (plugin:app|version):        %.3f ms" % cmd)
    print("event round trip (emit, push, emit back, push):  %.3f ms  (%.2fx the command; half: %.3f ms)"
          % (ev, ev / cmd, ev / 2))
    print("event / command, median of the per-round ratios: %.2fx (%s)"
          % (statistics.median(ratios), " ".join("%.2f" % x for x in ratios)))


if __name__ == "__main__":
    main()
