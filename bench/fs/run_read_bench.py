#!/usr/bin/env python3
"""Whole-run measurement of reading a large file through plugin:fs|read_file in brenvo-desktop.

The main window reads a file of --mib MiB with fs.readFile (--reads times, one after the other)
while a second window (the studio, opened by open_zenth_studio) calls plugin:fs|exists in a loop.
Side by side in one run, in the same process:

  reference: the second window's calls while the main window reads nothing
  read:      the second window's calls while the main window reads the large file

  worst and median latency of the second window's calls, in each phase
  peak RSS (VmHWM) of the UI process after each phase (the web processes are not counted)
  time of each whole read, until the page holds the Uint8Array

  bench/fs/run_read_bench.py --exe build-rel/brenvo-desktop --base-url http://127.0.0.1:47816 [--rounds 3]

brenvo-desktop must be built with -DBASE_URL equal to --base-url. Runs itself under
dbus-run-session and xvfb-run when there is no display.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gtk"))
from harness import Desktop, Program  # noqa: E402
from run_bench import local_server, peak_rss_kib  # noqa: E402

COMMON = """
const post = (name, value) => fetch("/report/" + name, {method: "POST", headers: {"Content-Type": "application/json"},
                                                        body: JSON.stringify(value)});
const open = async (name) => (await fetch("/gate/" + name)).status === 200;
const gate = async (name) => { while (!(await open(name))) await new Promise((r) => setTimeout(r, 50)); };
const fs = window.__BRENVO__.fs;
"""

MAIN = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>main</h1><script>
(async () => {
  %s
  const file = %s, reads = %d;
  await window.__BRENVO__.core.invoke("open_zenth_studio", {sessionId: "benchread"});
  await gate("read");
  const times = [];
  let length = 0, first = -1, last = -1;
  try {
    for (let i = 0; i < reads; i++) {
      const t = performance.now();
      const bytes = await fs.readFile(file);
      times.push(performance.now() - t);
      length = bytes.length; first = bytes[0]; last = bytes[bytes.length - 1];
    }
    await post("main", {times, length, first, last});
  } catch (e) {
    await post("main", {error: String(e)});
  }
})();
</script></body></html>"""

STUDIO = """<!doctype html><html><head><meta charset="utf-8"></head><body><h1>studio</h1><script>
(async () => {
  %s
  const folder = %s;
  // Calls until the gate `until` opens (polled beside the calls); their latencies.
  const loop = async (until) => {
    let done = false;
    const watch = (async () => { while (!(await open(until))) await new Promise((r) => setTimeout(r, 20)); done = true; })();
    const times = [];
    let failed = null;
    // How late a 10 ms timer of this page fires: the page's own event loop held up, not the call.
    let stall = 0, tick = performance.now();
    const timer = setInterval(() => { const now = performance.now(); stall = Math.max(stall, now - tick - 10); tick = now; }, 10);
    while (!done) {
      const t = performance.now();
      try { await fs.exists(folder); } catch (e) { failed = failed || String(e); }
      times.push(performance.now() - t);
    }
    clearInterval(timer);
    await watch;
    return {times, failed, stall};
  };
  await post("studio-ready", true);
  await post("reference", await loop("reference-done"));
  await post("read", await loop("read-done"));
})();
</script></body></html>"""


def summary(phase):
    times = phase["times"]
    return {"calls": len(times), "worst_ms": max(times), "median_ms": statistics.median(times),
            "page_stall_ms": phase["stall"]}


def measure(exe, server, reports, mib, reads, reference_s):
    for key in list(reports.items):
        reports.items.pop(key, None)
    for name in ("read", "reference-done", "read-done"):
        server.routes.pop("/gate/" + name, None)

    def prepare(env):
        path = os.path.join(env["HOME"], "big.bin")
        data = os.urandom(mib << 20)
        with open(path, "wb") as f:
            f.write(data)
        prepare.want = {"length": len(data), "first": data[0], "last": data[-1]}
        server.page("/app", MAIN % (COMMON, json.dumps(path), reads))
        server.page("/zenth", STUDIO % (COMMON, json.dumps(env["HOME"])))

    program = Program(exe, prepare=prepare)
    try:
        reports.wait("studio-ready", timeout=60)
        time.sleep(reference_s)
        server.page("/gate/reference-done", "")
        reference = reports.wait("reference", timeout=60)
        rss_reference = peak_rss_kib(program.proc.pid)
        server.page("/gate/read", "")
        main = reports.wait("main", timeout=300)
        rss_read = peak_rss_kib(program.proc.pid)
        server.page("/gate/read-done", "")
        during = reports.wait("read", timeout=60)
    finally:
        program.close()
        time.sleep(1)  # WebKit's child processes go away a moment later
    if "error" in main:
        sys.exit("the read failed: %s" % main["error"])
    if {k: main[k] for k in prepare.want} != prepare.want:
        sys.exit("the page got other bytes than the file holds: %r" % main)
    for phase in (reference, during):
        if phase["failed"]:
            sys.exit("the second window's calls failed: %s" % phase["failed"])
    return {"reference": summary(reference), "read": summary(during),
            "rss_reference_mib": rss_reference / 1024.0, "rss_read_mib": rss_read / 1024.0,
            "read_ms": main["times"]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--base-url", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--mib", type=int, default=32)
    ap.add_argument("--reads", type=int, default=3)
    ap.add_argument("--reference-seconds", type=float, default=3.0)
    args = ap.parse_args()
    reports, server = local_server(args.base_url)
    desktop = Desktop()
    runs = []
    try:
        for i in range(args.rounds):
            runs.append(measure(os.path.abspath(args.exe), server, reports, args.mib, args.reads,
                                args.reference_seconds))
            print("round %d: %s" % (i + 1, json.dumps(runs[-1])), flush=True)
    finally:
        desktop.close()
        server.close()
    med = lambda f: statistics.median(f(r) for r in runs)  # noqa: E731
    print("\nmedians over %d rounds; %d reads of %d MiB in the main window (WEBKIT_DISABLE_DMABUF_RENDERER=1)"
          % (args.rounds, args.reads, args.mib))
    print("%-34s %12s %12s" % ("", "reference", "while read"))
    print("%-34s %12.1f %12.1f" % ("another window's call, worst ms", med(lambda r: r["reference"]["worst_ms"]),
                                   med(lambda r: r["read"]["worst_ms"])))
    print("%-34s %12.2f %12.2f" % ("another window's call, median ms", med(lambda r: r["reference"]["median_ms"]),
                                   med(lambda r: r["read"]["median_ms"])))
    print("%-34s %12.1f %12.1f" % ("its page's own timer late, worst ms", med(lambda r: r["reference"]["page_stall_ms"]),
                                   med(lambda r: r["read"]["page_stall_ms"])))
    print("%-34s %12d %12d" % ("another window's calls", med(lambda r: r["reference"]["calls"]),
                               med(lambda r: r["read"]["calls"])))
    print("%-34s %12.1f %12.1f" % ("UI process peak RSS MiB", med(lambda r: r["rss_reference_mib"]),
                                   med(lambda r: r["rss_read_mib"])))
    print("one whole read of %d MiB, median ms: %.0f" % (args.mib, statistics.median(t for r in runs for t in r["read_ms"])))


if __name__ == "__main__":
    main()
