"""End-to-end cases of brenvo-desktop under Xvfb. Run one: python3 cases.py CASE --exe ... (see
harness.main); CMakeLists.txt registers each case as its own CTest entry."""

import json
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PAGES, Failure, check, main, report_script, run, settle, wait_until  # noqa: E402

MAIN_TITLE = "Brenvo \u2014 Tessaline"
# The program name and window class of every window: the application identifier, which the desktop
# entry's StartupWMClass names.
APP_ID = "app.quillmark.desktop"
LABEL_RULE = ("runtime error: Window labels must only include alphanumeric characters, "
              "`-`, `/`, `:` and `_`.")
# A session id whose first eight bytes make a valid label and whose rest needs percent-encoding.
SESSION = "abcdefgh-12 &#x"
SESSION_QUERY = "session=abcdefgh-12%20%26%23x"
# What GLib, GDK and GTK print of their own in the program: "(PROGRAM:PID): Gdk-CRITICAL **: ...";
# WebKit's own processes are not the program.
GTK_NOISE = re.compile(r"^\((?!WebKit)[^():\s]+:\d+\): [A-Za-z-]+-(?:CRITICAL|WARNING|Message)", re.M)


def page(*scripts, body=""):
    return "<!doctype html><html><head><meta charset='utf-8'></head><body>%s%s</body></html>" % (
        body, "".join(scripts))


def invoke(cmd, args=None):
    return settle("window.__BRENVO__.core.invoke(%s, %s)" % (json.dumps(cmd), json.dumps(args or {})))


def where_am_i(name):
    return report_script(name, "({href: location.href, api: typeof window.__BRENVO__})")


def window_size(ctx, title):
    wid = ctx.desktop.window(title)
    return wid, ctx.desktop.geometry(wid)


# ---------------------------------------------------------------------------------------------

def case_main_window(ctx):
    ctx.base.page("/app", page(where_am_i("app")))
    program = ctx.start()
    shown = ctx.reports.wait("app")
    check(shown["href"] == ctx.base.origin + "/app", "main shows BASE_URL/app (%s)" % shown["href"])
    check(shown["api"] == "object", "the page API is injected")
    wid, (x, y, w, h) = window_size(ctx, MAIN_TITLE)
    check((w, h) == (1280, 800), "main window is 1280 x 800 (%d x %d)" % (w, h))
    check(ctx.desktop.min_size(wid) == (900, 600), "minimum size 900 x 600 (%r)" % (ctx.desktop.min_size(wid),))
    # Centred on the 1920 x 1200 screen, give or take the window manager's frame.
    check(abs(x - 320) <= 30 and abs(y - 200) <= 30, "main window is centred (client at %d,%d)" % (x, y))
    wm_class = run(["xprop", "-id", wid, "WM_CLASS"]).stdout.strip()
    check(wm_class == 'WM_CLASS(STRING) = "%s", "%s"' % (APP_ID, APP_ID),
          "the window's WM_CLASS is the identifier's (%s)" % wm_class)
    time.sleep(1)
    ctx.desktop.screenshot(os.path.join(ctx.out, "e2e-main-window.png"))
    run(["wmctrl", "-c", MAIN_TITLE])
    code = program.wait_exit()
    check(code == 0, "closing the last window ends the process with 0 (%d)" % code)
    noise = GTK_NOISE.findall(program.output())
    check(not noise, "GTK printed nothing of its own (%r)" % program.output())


def case_commands(ctx):
    calls = [
        ("platform", "get_platform_info", {}),
        ("bad_label", "open_window", {"label": "bad label", "title": "X", "route": "/app", "width": 500, "height": 400}),
        ("bad_route", "open_window", {"label": "extra", "title": "Extra Window", "route": "extra", "width": 640, "height": 480}),
        ("missing_arg", "open_window", {"label": "extra"}),
        ("open_extra", "open_window", {"label": "extra", "title": "Extra Window", "route": "/extra", "width": 640, "height": 480}),
        ("again_extra", "open_window", {"label": "extra", "title": "Other", "route": "/nowhere", "width": 10, "height": 10}),
        ("focus_main", "open_window", {"label": "main", "title": "Changed", "route": "/x", "width": 10, "height": 10}),
        ("studio", "open_zenth_studio", {"sessionId": SESSION}),
        ("multi", "open_multi_display", {"sessionId": SESSION}),
        ("unknown", "no_such_command", {}),
    ]
    body = "(async () => { const r = {}; %s return r; })()" % "".join(
        "r[%s] = await %s; " % (json.dumps(name), invoke(cmd, args)) for name, cmd, args in calls)
    ctx.base.page("/app", page(report_script("commands", body)))
    for path in ("/extra", "/zenth"):
        ctx.base.page(path, page(where_am_i("opened")))
    ctx.start()
    r = ctx.reports.wait("commands")
    print(json.dumps(r, indent=1))
    info = r["platform"]
    check(info["ok"] and info["value"]["os"] == "linux" and info["value"]["app_version"] == "1.0.3",
          "get_platform_info replies %r" % (info,))
    check(r["bad_label"] == {"ok": False, "error": LABEL_RULE}, "a bad label is refused with the label rule")
    check(not r["bad_route"]["ok"], "a route without a leading / is refused: %r" % r["bad_route"].get("error"))
    check(not r["missing_arg"]["ok"] and r["missing_arg"]["error"].startswith("invalid args `title` for command `open_window`"),
          "a missing argument is refused: %r" % r["missing_arg"].get("error"))
    for name in ("open_extra", "again_extra", "focus_main", "studio", "multi"):
        check(r[name] == {"ok": True, "value": None}, "%s replies null" % name)
    check(r["unknown"] == {"ok": False, "error": "Command no_such_command not found"}, "an unknown command is refused")
    expected = {"Extra Window": (640, 480), "Brenvo Zenth Studio": (1400, 900), "Track Map": (800, 600),
                "Telemetry Charts": (1000, 600), "Lap Analysis": (600, 800), MAIN_TITLE: (1280, 800)}
    for title, size in expected.items():
        _, (_, _, w, h) = window_size(ctx, title)
        check((w, h) == size, "window %r is %d x %d (%d x %d)" % (title, size[0], size[1], w, h))
    titles = sorted(ctx.desktop.titles())
    check(titles == sorted(expected), "exactly these windows are open: %r" % titles)
    ctx.reports.wait("opened", count=5)
    opened = {rep["href"] for rep in ctx.reports.get("opened")}
    want = {ctx.base.origin + "/extra", ctx.base.origin + "/zenth?" + SESSION_QUERY}
    want |= {ctx.base.origin + "/zenth?" + SESSION_QUERY + "&view=" + v for v in ("map", "charts", "laps")}
    check(opened == want, "the new windows show their pages: %r" % sorted(opened))
    ctx.desktop.screenshot(os.path.join(ctx.out, "e2e-commands.png"))


OVERSIZE = """(async () => {
  const invoke = window.__BRENVO__.core.invoke;
  const settle = (p) => p.then((value) => ({ok: true, value}), (error) => ({ok: false, error: String(error)}));
  const r = {};
  // Two bytes a character: over the limit in UTF-8, though not in characters.
  r.over = await settle(invoke("get_platform_info", {pad: "\\u00e9".repeat(9 * 1024 * 1024)}));
  r.under = await settle(invoke("get_platform_info", {pad: "\\u00e9".repeat(6 * 1024 * 1024)}));
  // Many large calls at once: each is answered, however the bridge spaces them out.
  const many = [];
  for (let i = 0; i < 6; i++) many.push(settle(invoke("get_platform_info", {pad: "a".repeat(15 * 1024 * 1024)})));
  r.many = (await Promise.all(many)).map((x) => x.ok);
  r.small = await settle(invoke("get_platform_info"));
  return r;
})()"""


def case_oversize(ctx):
    ctx.base.page("/app", page(report_script("oversize", OVERSIZE)))
    program = ctx.start()
    r = ctx.reports.wait("oversize", timeout=90)
    print(json.dumps({k: (v if k != "over" else v.get("error")) for k, v in r.items()}, indent=1)[:2000])
    # {"id":"<32 hex digits>","cmd":"get_platform_info","args":{"pad":"..."}}
    size = len('{"id":"') + 32 + len('","cmd":"get_platform_info","args":{"pad":"') + 2 * 9 * 1024 * 1024 + len('"}}')
    check(r["over"] == {"ok": False, "error": "invalid page call: request too large: %d bytes (limit 16777216)" % size},
          "a request over the limit in UTF-8 is refused with the size text (%r)" % (r["over"].get("error"),))
    check(r["under"]["ok"], "a request under the limit is served")
    check(r["many"] == [True] * 6, "every one of many large calls at once is served (%r)" % r["many"])
    check(r["small"]["ok"], "a small call after them is served")
    check("could not be read" not in program.output(), "nothing unreadable reached the UI process")


def remote_page(name, next_url=None):
    body = ("(async () => ({api: typeof window.__BRENVO__, plugin: await %s, own: await %s, open: await %s}))()"
            % (invoke("plugin:app|version"), invoke("get_platform_info"),
               invoke("open_window", {"label": "remote", "title": "REMOTE", "route": "/app", "width": 300, "height": 300})))
    then = "<script>setTimeout(() => location.replace(%s), 300);</script>" % json.dumps(next_url) if next_url else ""
    return page(report_script(name, body), then)


def case_remote_origin(ctx):
    ctx.base.page("/app", page("<script>location.replace(%s)</script>" % json.dumps(ctx.other_port.origin + "/remote")))
    ctx.other_port.page("/remote", remote_page("other-port", ctx.other_host.origin + "/remote"))
    ctx.other_host.page("/remote", remote_page("other-host"))
    ctx.start()
    for name in ("other-port", "other-host"):
        r = ctx.reports.wait(name)
        check(r["api"] == "object", "%s: the page has the page API" % name)
        check(r["plugin"] == {"ok": False, "error": "Command plugin:app|version not allowed by ACL"},
              "%s: a plugin command is refused (%r)" % (name, r["plugin"]))
        check(r["own"] == {"ok": False, "error": "Command get_platform_info not allowed by ACL"},
              "%s: the program's own command is refused (%r)" % (name, r["own"]))
        check(r["open"] == {"ok": False, "error": "Command open_window not allowed by ACL"},
              "%s: open_window is refused" % name)
    time.sleep(1)
    check("REMOTE" not in ctx.desktop.titles(), "no window was opened")


FRAME_PROBE = """(async () => {
  const r = {api: typeof window.__BRENVO__, internals: typeof window.__BRENVO_INTERNALS__,
             webkit: typeof window.webkit};
  const request = JSON.stringify({cmd: "open_window", id: "frame1",
      args: {label: "frame_evil", title: "FRAME EVIL", route: "/app", width: 300, height: 300}});
  r.posted = [];
  const handlers = window.webkit && window.webkit.messageHandlers;
  for (const name of ["__brenvo_ipc", "brenvo", "ipc", "external"]) {
    try { handlers[name].postMessage({key: "guess", page: 1, request}); r.posted.push(name); } catch (e) {}
  }
  window.dispatchEvent(new CustomEvent("__brenvo_ipc_request", {detail: request}));
  try { parent.dispatchEvent(new CustomEvent("__brenvo_ipc_request", {detail: request})); r.parent = "dispatched"; }
  catch (e) { r.parent = "refused"; }
  try { r.top = typeof top.__BRENVO__; } catch (e) { r.top = "refused"; }
  return r;
})()"""


def case_subframe(ctx):
    top = invoke("get_platform_info")
    ctx.base.page("/app", page(
        "<iframe src=%s width=600 height=300></iframe>" % json.dumps(ctx.other_port.origin + "/frame"),
        report_script("top", "(async () => { await new Promise(r => setTimeout(r, 1500)); return await %s; })()" % top)))
    ctx.other_port.page("/frame", page(report_script("frame", FRAME_PROBE)))
    ctx.start()
    f = ctx.reports.wait("frame")
    print(f)
    check(f["api"] == "undefined" and f["internals"] == "undefined", "the sub-frame gets no page API")
    check(f["posted"] == [], "the sub-frame reaches no message handler (%r)" % f["posted"])
    check(f["parent"] == "refused" and f["top"] == "refused", "the sub-frame cannot reach the top page")
    t = ctx.reports.wait("top")
    check(t["ok"], "the top page's own calls still work")
    time.sleep(1.5)
    check("FRAME EVIL" not in ctx.desktop.titles(), "nothing from the sub-frame was admitted")


FLOOD = """<script>
(() => {
  let sent = 0, refused = 0, admitted = 0, n = 0;
  const fire = () => {
    for (let i = 0; i < 20; i++) {
      const label = "flood_" + (n++);
      sent++;
      window.__BRENVO__.core.invoke("open_window", {label, title: "FLOOD", route: "/app", width: 200, height: 200})
        .then(() => admitted++, () => refused++);
    }
  };
  setInterval(fire, 0);
  window.addEventListener("pagehide", () => { for (let i = 0; i < 10; i++) fire(); });
  setTimeout(() => {
    navigator.sendBeacon("/report/flood", JSON.stringify({sent, refused, admitted}));
    location.href = "/redirect";
  }, 400);
})();
</script>"""


def case_redirect_flood(ctx):
    ctx.base.page("/app", page("<script>location.replace(%s)</script>" % json.dumps(ctx.other_port.origin + "/flood")))
    ctx.other_port.page("/flood", page(FLOOD))
    # A slow redirect, then a slow page: the remote page keeps calling all through the load.
    ctx.other_port.page("/redirect", "", status=302, headers={"Location": ctx.base.origin + "/landing"}, delay=1.0)
    ctx.base.page("/landing", page(report_script("landing", "(async () => ({href: location.href, call: await %s}))()"
                                                 % invoke("get_platform_info"))), delay=0.7)
    ctx.start()
    flood = ctx.reports.wait("flood")
    print(flood)
    check(flood["sent"] > 0 and flood["admitted"] == 0, "while on the remote page no call was admitted")
    landing = ctx.reports.wait("landing")
    check(landing["href"] == ctx.base.origin + "/landing", "the redirect landed in BASE_URL")
    check(landing["call"]["ok"], "the landed page's calls are admitted")
    time.sleep(2)
    titles = ctx.desktop.titles()
    check("FLOOD" not in titles, "no call of the flooding page was admitted (%d windows)" % len(titles))
    stale = ctx.program.output().count("no longer the one shown")
    print("info: %d calls of the old page arrived after the new page was committed and were dropped" % stale)


HISTORY_APP = """<script>
const first = !sessionStorage.getItem("seen");
sessionStorage.setItem("seen", "1");
const report = async (persisted) => {
  const call = await %s;
  await fetch("/report/back", {method: "POST", body: JSON.stringify({persisted, call})});
};
window.addEventListener("pageshow", (e) => {
  if (first && !e.persisted) setTimeout(() => { location.href = "/second"; }, 100);
  else report(e.persisted);
});
</script>"""


def case_history(ctx):
    ctx.base.page("/app", page(HISTORY_APP % invoke("get_platform_info")))
    ctx.base.page("/second", page(report_script("second", invoke("get_platform_info")),
                                  "<script>setTimeout(() => history.back(), 300);</script>"))
    ctx.start()
    check(ctx.reports.wait("second")["ok"], "a second page of BASE_URL is admitted")
    back = ctx.reports.wait("back")
    check(back["call"]["ok"], "after going back, the page's calls are admitted (%r)" % back)


def case_popup(ctx):
    ctx.base.page("/app", page(
        "<script>document.getElementById('b').addEventListener('click', () => {"
        " const w = window.open('/popup', '_blank');"
        " fetch('/report/clicked', {method: 'POST', body: JSON.stringify({opened: w !== null})}); });</script>",
        report_script("ready", "true"),
        body="<button id=b style='position:fixed;inset:0;width:100%;height:100%'>open</button>"))
    ctx.base.page("/popup", page(where_am_i("popup")))
    ctx.start()
    ctx.reports.wait("ready")
    wid = ctx.desktop.window(MAIN_TITLE)
    x, y, w, h = ctx.desktop.geometry(wid)
    time.sleep(0.5)
    run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"])
    clicked = ctx.reports.wait("clicked")
    check(clicked["opened"] is False, "window.open gave the page no window")
    time.sleep(1.5)
    check(ctx.desktop.titles() == [MAIN_TITLE], "no pop-up window appeared (%r)" % ctx.desktop.titles())
    check(not any(p.startswith("/popup") for p in ctx.base.requests), "the pop-up's page was never loaded")


def case_page_scripts(ctx):
    with open(os.path.join(PAGES, "page-scripts.html"), encoding="utf-8") as f:
        ctx.base.page("/app", f.read())
    ctx.start()
    r = ctx.reports.wait("page-scripts", timeout=40)
    failed = [x for x in r["results"] if not x["ok"]]
    for x in r["results"]:
        print(("ok  " if x["ok"] else "FAIL"), x["name"], x.get("detail", ""))
    check(r["results"] and not failed, "the page-scripts fixture passes (%d checks)" % len(r["results"]))


def case_tray(ctx):
    ctx.base.page("/app", page(where_am_i("app"), body="<h1>Brenvo end-to-end: main window and tray</h1>"))
    ctx.base.page("/zenth", page(where_am_i("studio")))
    program = ctx.start(tray=True)
    ctx.reports.wait("app")
    ctx.desktop.window(MAIN_TITLE)
    panel = wait_until(ctx.desktop.trayer_window, what="the tray host")
    icon = wait_until(lambda: tray_icon(panel), what="the tray icon in the tray host")
    check(True, "the tray icon sits in the tray host at %r" % (icon,))
    ix, iy = icon

    def open_menu():
        run(["xdotool", "mousemove", str(ix), str(iy), "click", "1"])
        return wait_until(lambda: menu_window(ctx), timeout=5, what="the tray menu")

    menu = open_menu()
    check(True, "a left click opens the menu (%dx%d)" % (menu[2], menu[3]))
    # GTK menu items are 20 to 35 px high: three of them, no separators.
    check(60 <= menu[3] <= 120, "the menu is three items high (%d px)" % menu[3])
    run(["xdotool", "key", "Escape"])
    wait_until(lambda: not menu_window(ctx), timeout=5, what="the menu to close")
    run(["xdotool", "mousemove", str(ix), str(iy), "click", "3"])
    wait_until(lambda: menu_window(ctx), timeout=5, what="the tray menu after a right click")
    check(True, "a right click opens the menu too")
    time.sleep(0.5)
    ctx.desktop.screenshot(os.path.join(ctx.out, "e2e-tray.png"))
    run(["xdotool", "key", "Down", "Down", "Return"])  # the second item: "Open Zenth Studio"
    studio = ctx.reports.wait("studio")
    check(studio["href"] == ctx.base.origin + "/zenth", "the second item opens the studio on /zenth")
    _, (_, _, w, h) = window_size(ctx, "Brenvo Zenth Studio")
    check((w, h) == (1400, 900), "the studio window is 1400 x 900")
    wait_until(lambda: not menu_window(ctx), timeout=5, what="the menu to close")
    main_wid = int(ctx.desktop.window(MAIN_TITLE), 16)
    studio_wid = int(ctx.desktop.window("Brenvo Zenth Studio"), 16)
    wait_until(lambda: active_window() == studio_wid, timeout=5, what="the studio window in front")

    open_menu()
    run(["xdotool", "key", "Down", "Return"])  # the first item: "Open Dashboard"
    wait_until(lambda: active_window() == main_wid, timeout=5, what="main in front after Open Dashboard")
    check(True, "Open Dashboard brings main to the front")
    wait_until(lambda: not menu_window(ctx), timeout=5, what="the menu to close")

    run(["xdotool", "windowminimize", str(main_wid)])
    wait_until(lambda: hidden(main_wid), timeout=5, what="main minimised")
    open_menu()
    run(["xdotool", "key", "Down", "Return"])
    time.sleep(1)
    check(hidden(main_wid), "Open Dashboard leaves a minimised main as it is")
    wait_until(lambda: not menu_window(ctx), timeout=5, what="the menu to close")

    open_menu()
    run(["xdotool", "key", "Down", "Down", "Down", "Return"])  # the third item: "Quit Brenvo"
    code = program.wait_exit()
    check(code == 0, "Quit Brenvo ends the process with 0 (%d)" % code)
    state = os.path.join(program.path("XDG_CONFIG_HOME"), "app.quillmark.desktop", ".window-state.json")
    check(os.path.exists(state), "the window-state file was written at exit")
    with open(state) as f:
        records = json.load(f)
    check("main" in records, "the window-state file has a record for main (%r)" % sorted(records))
    noise = GTK_NOISE.findall(program.output())
    check(not noise, "with the tray in an XEmbed tray host GTK printed nothing of its own (%r)" % program.output())


def active_window():
    out = run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out.isdigit() else None


def hidden(wid):
    return "_NET_WM_STATE_HIDDEN" in run(["xprop", "-id", str(wid), "_NET_WM_STATE"]).stdout


def tray_icons(panel):
    """The program's icons embedded in the tray host: {window id: centre}."""
    px, py, pw, ph = panel
    # An icon's window has the program's class; the panel tells it from the program's windows.
    out = run(["xdotool", "search", "--onlyvisible", "--classname", APP_ID]).stdout.split()
    icons = {}
    for wid in out:
        g = run(["xdotool", "getwindowgeometry", wid]).stdout
        pos = re.search(r"Position: (-?\d+),(-?\d+)", g)
        size = re.search(r"Geometry: (\d+)x(\d+)", g)
        if not pos or not size:
            continue
        x, y, w, h = (int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2)))
        if px <= x < px + pw and py <= y < py + ph and w >= 8:
            icons[wid] = (x + w // 2, y + h // 2)
    return icons


def tray_icon(panel):
    """The centre of the program's icon embedded in the tray host, or None."""
    icons = tray_icons(panel)
    return next(iter(icons.values())) if len(icons) == 1 else None


def menu_window(ctx):
    """The geometry of an open popup menu of the program (override-redirect, small), or None."""
    tree = run(["xwininfo", "-root", "-children"]).stdout
    for line in tree.splitlines():
        m = re.match(r'\s+(0x[0-9a-f]+) "%s": \((\)|"%s" "%s"\)) ' % ((re.escape(APP_ID),) * 3), line)
        if not m:
            continue
        info = run(["xwininfo", "-id", m.group(1)]).stdout
        if "Map State: IsViewable" not in info or "Override Redirect State: yes" not in info:
            continue
        w = int(re.search(r"Width: (\d+)", info).group(1))
        h = int(re.search(r"Height: (\d+)", info).group(1))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        if 40 <= w <= 600 and 20 <= h <= 600:
            return x, y, w, h
    return None


# ---------------------------------------------------------------------------------------------
# The four plugins

APP_NAME = "Brenvo Racing Analytics"
LINK_SCHEMES = ("https", "http", "mailto")


def install_link_handler(env):
    """Makes a desktop entry of the test's own, which appends its URL to opened.txt beside the
    home folder, the default handler of the link schemes: only the temporary folders are written."""
    record = os.path.join(os.path.dirname(env["HOME"]), "opened.txt")
    script = os.path.join(os.path.dirname(env["HOME"]), "record-url")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % record)
    os.chmod(script, 0o755)
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "brenvo-e2e-links.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Brenvo e2e link recorder\nNoDisplay=true\n"
                "Exec=%s %%u\nMimeType=%s\n" % (script, "".join("x-scheme-handler/%s;" % s for s in LINK_SCHEMES)))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" +
                "".join("x-scheme-handler/%s=brenvo-e2e-links.desktop\n" % s for s in LINK_SCHEMES))


def recorded(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def case_links(ctx):
    with open(os.path.join(PAGES, "links.html"), encoding="utf-8") as f:
        ctx.base.page("/app", f.read())
    program = ctx.start(prepare=install_link_handler)
    record = os.path.join(program.home, "opened.txt")
    boxes = ctx.reports.wait("boxes")
    check(boxes["ratio"] == 1, "the page has one device pixel per CSS pixel")
    wx, wy, _, _ = ctx.desktop.geometry(ctx.desktop.window(MAIN_TITLE))
    # (element, link the click lands on, URL the handler gets or None when the page keeps it)
    clicks = [
        ("blank", "blank", "https://example.invalid/e2e/blank"),
        ("image", "image", "https://example.invalid/e2e/image"),
        ("plain", "plain", None),
        ("nested-blank", "nested-blank-inner", "mailto:pit-wall@example.invalid"),
        ("nested-plain", "nested-plain-inner", None),
    ]
    expected = []
    for n, (element, link, url) in enumerate(clicks, 1):
        box = boxes[element]
        run(["xdotool", "mousemove", str(wx + box["x"]), str(wy + box["y"]), "click", "1"])
        click = ctx.reports.wait("click", count=n)
        check(click == {"id": link, "prevented": url is not None},
              "%s: the click lands on %s, %s (%r)" % (element, link, "sent" if url else "left to the page", click))
        if url is not None:
            expected.append(url)
            wait_until(lambda: recorded(record) == expected, timeout=10, what="the handler to get %s" % url)
    time.sleep(1)  # a stray launch would show up by now
    got = recorded(record)
    check(got == expected, "the default handler got exactly %r (%r)" % (expected, got))


# A `_blank` link as long as user content can make one, one just over the bound, a host in another
# script and a mailto: target with a field that is not allowed, each clicked in the page.
LONG_LINK = "https://example.invalid/e2e/long?q=" + "a" * 30000
OVER_LINK = "https://example.invalid/e2e/over?q=" + "a" * 33000
UNICODE_LINK = "https://\u00f1andu.example/e2e"
ATTACH_LINK = "mailto:pit-wall@example.invalid?subject=x?attach=/etc/passwd"


def case_shell_open(ctx):
    links = [("long", LONG_LINK), ("over", OVER_LINK), ("unicode", UNICODE_LINK), ("attach", ATTACH_LINK)]
    # Each target is sent once by the page API, then once by a click on its link.
    body = ("(async () => { const out = {}; %s"
            "for (const a of document.querySelectorAll('a')) { a.click(); await new Promise((r) => setTimeout(r, 200)); }"
            " return out; })()") % "".join(
        "out[%s] = await %s; " % (json.dumps(name), settle("window.__BRENVO__.shell.open(%s)" % json.dumps(url)))
        for name, url in links)
    clicks = "".join("<a id='%s' href=%s target='_blank'>%s</a>" % (name, json.dumps(url, ensure_ascii=False), name)
                     for name, url in links)
    ctx.base.page("/app", page(report_script("opened", body), body=clicks))
    program = ctx.start(prepare=install_link_handler)
    record = os.path.join(program.home, "opened.txt")
    r = ctx.reports.wait("opened")
    check(r["long"] == {"ok": True, "value": None}, "a 30,000-character link is opened (%r)" % r["long"])
    check(r["unicode"] == {"ok": True, "value": None}, "a host in another script is opened (%r)" % r["unicode"])
    check(not r["over"]["ok"] and "at most 32768" in r["over"]["error"], "a longer link is refused (%r)" % r["over"])
    check(not r["attach"]["ok"] and "`attach` is not allowed" in r["attach"]["error"],
          "a mailto: attach field is refused (%r)" % r["attach"])
    wait_until(lambda: len(recorded(record)) >= 4, timeout=15, what="the handler to get the links")
    time.sleep(1)  # a stray launch would show up by now
    got = recorded(record)
    check(len(got) == 4 and got.count(LONG_LINK) == 2, "the handler got the long link twice, whole (%r)" % [len(u) for u in got])
    # A click sends the link's href, whose host the page's URL parser has turned into punycode.
    check(sum("andu" in u for u in got) == 2, "and the other-script host twice (%r)" % [u[:40] for u in got])
    run(["wmctrl", "-c", MAIN_TITLE])
    check(program.wait_exit() == 0, "the program is still alive and ends with 0 when its window closes")
    state = os.path.join(program.path("XDG_CONFIG_HOME"), "app.quillmark.desktop", ".window-state.json")
    check(os.path.exists(state), "the window state is written at exit")


DIALOGS = """<script>
(async () => {
  const post = (name, value) => fetch("/report/" + name, {method: "POST", body: JSON.stringify(value)});
  const gate = async (name) => {
    while ((await fetch("/gate/" + name)).status !== 200) await new Promise((r) => setTimeout(r, 100));
  };
  const returned = alert("Lap 12 saved");
  await post("alert", {returned: returned === undefined ? "undefined" : returned});
  await gate("confirm");
  const first = confirm("Discard lap 13?");
  await post("confirm-started", {promise: first instanceof Promise});
  await post("confirm-ok", {value: await first});
  await post("confirm-cancel", {value: await confirm("Discard lap 14?")});
})();
</script>"""


def dialogs(ctx):
    return [wid for wid, title in ctx.desktop.windows() if title == APP_NAME]


def answer_dialog(ctx, key, gone=()):
    """Waits for one dialog of the program (none of `gone`), answers it with `key`, waits until it
    closes; returns its id."""
    found = wait_until(lambda: [w for w in dialogs(ctx) if w not in gone], timeout=10, what="a dialog titled %r" % APP_NAME)
    check(len(found) == 1, "one dialog titled %r is open" % APP_NAME)
    wid = found[0]
    run(["xdotool", "windowactivate", "--sync", str(int(wid, 16)), "key", key])
    wait_until(lambda: wid not in dialogs(ctx), timeout=10, what="the dialog to close after %s" % key)
    return wid


def case_dialogs(ctx):
    ctx.base.page("/app", page(DIALOGS))
    ctx.start()
    # The dialog is still open (nobody has answered it) when the page goes on.
    check(ctx.reports.wait("alert") == {"returned": "undefined"}, "alert returns undefined before its dialog closes")
    first = answer_dialog(ctx, "Return")
    check(True, "Return closes the alert's dialog")
    ctx.base.page("/gate/confirm", "")
    check(ctx.reports.wait("confirm-started") == {"promise": True}, "confirm returns a promise")
    second = answer_dialog(ctx, "Return", gone=[first])
    check(ctx.reports.wait("confirm-ok") == {"value": True}, "Return on confirm gives true")
    answer_dialog(ctx, "Escape", gone=[first, second])
    check(ctx.reports.wait("confirm-cancel") == {"value": False}, "Escape on confirm gives false")
    check(ctx.desktop.titles() == [MAIN_TITLE], "no dialog is left (%r)" % ctx.desktop.titles())


NOTES = "lap 1: 1:32.417\nlap 2: 1:31.980 \u2014 best\n"
LARGE = bytes((i * 7 + i // 256) & 0xFF for i in range(5 << 19))  # 2.5 MiB


def case_fs(ctx):
    paths = {}

    def prepare(env):
        home = env["HOME"]
        paths.update(notes=os.path.join(home, "notes.txt"), bashrc=os.path.join(home, ".bashrc"),
                     outside=os.path.join(os.path.dirname(home), "outside.txt"))
        with open(paths["bashrc"], "w") as f:
            f.write("# the user's own\n")
        write = lambda name: invoke("plugin:fs|write_text_file", {"path": paths[name], "contents": NOTES})
        paths["bytes"] = os.path.join(home, "lap.bin")
        with open(paths["bytes"], "wb") as f:
            f.write(bytes(range(256)) * 3)
        paths["large"] = os.path.join(home, "telemetry.bin")
        with open(paths["large"], "wb") as f:
            f.write(LARGE)
        read_bytes = ("window.__BRENVO__.fs.readFile(%s).then((b) => ({typed: b instanceof Uint8Array, "
                      "bytes: Array.from(b)}))" % json.dumps(paths["bytes"]))
        # A file larger than one answer comes in parts; the page gets it whole.
        read_large = ("window.__BRENVO__.fs.readFile(%s).then((b) => ({length: b.length, "
                      "sum: b.reduce((s, x, i) => (s + x * (i %% 251 + 1)) %% 1000000007, 0)}))" % json.dumps(paths["large"]))
        body = ("(async () => ({write: await %s, read: await %s, outside: await %s, bashrc: await %s, bytes: await %s, "
                "large: await %s}))()"
                % (write("notes"), settle("window.__BRENVO__.fs.readTextFile(%s)" % json.dumps(paths["notes"])),
                   write("outside"), write("bashrc"), settle(read_bytes), settle(read_large)))
        ctx.base.page("/app", page(report_script("fs", body)))

    ctx.start(prepare=prepare)
    r = ctx.reports.wait("fs")
    check(r["write"] == {"ok": True, "value": None}, "write_text_file in the home folder succeeds (%r)" % r["write"])
    with open(paths["notes"], encoding="utf-8") as f:
        check(f.read() == NOTES, "the file on disk holds the page's text")
    check(r["read"] == {"ok": True, "value": NOTES}, "readTextFile gives it back (%r)" % r["read"])
    check(r["bytes"] == {"ok": True, "value": {"typed": True, "bytes": list(range(256)) * 3}},
          "readFile gives every byte value back as a Uint8Array (%r)" % (r["bytes"],))
    want = {"length": len(LARGE), "sum": sum(x * (i % 251 + 1) for i, x in enumerate(LARGE)) % 1000000007}
    check(r["large"] == {"ok": True, "value": want}, "readFile gives a 2.5 MiB file back whole (%r)" % (r["large"],))
    for name in ("outside", "bashrc"):
        want = "path not allowed: `%s` is outside the file scope" % paths[name]
        check(r[name] == {"ok": False, "error": want}, "a write to %s is refused (%r)" % (paths[name], r[name]))
    check(not os.path.exists(paths["outside"]), "nothing was written outside the home folder")
    with open(paths["bashrc"]) as f:
        check(f.read() == "# the user's own\n", "~/.bashrc is unchanged")


STATE_MEMBERS = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"]


def frame_extents(wid):
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"]).stdout)
    return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)


def move_window(ctx, x, y, w, h):
    """Moves and resizes main through the window manager; its client geometry once it settled."""
    wid = ctx.desktop.window(MAIN_TITLE)
    run(["wmctrl", "-r", MAIN_TITLE, "-e", "0,%d,%d,%d,%d" % (x, y, w, h)])
    wait_until(lambda: ctx.desktop.geometry(wid)[2:] == (w, h) and abs(ctx.desktop.geometry(wid)[0] - x) < 50,
               timeout=10, what="main to move to %d,%d" % (x, y))
    time.sleep(0.3)  # the program hears the last configure event
    return wid, ctx.desktop.geometry(wid)


def read_state(program):
    path = os.path.join(program.path("XDG_CONFIG_HOME"), "app.quillmark.desktop", ".window-state.json")
    check(os.path.exists(path), "the window-state file was written at exit")
    with open(path) as f:
        text = f.read()
    records = json.loads(text, object_pairs_hook=lambda pairs: pairs)
    check(text.rstrip("\n") == json.dumps(json.loads(text), indent=2), "the file is JSON with two-space indentation")
    check([k for k, _ in records] == ["main"], "the file holds one record, main (%r)" % [k for k, _ in records])
    members = records[0][1]
    check([k for k, _ in members] == STATE_MEMBERS, "main's record has the ten members in order")
    return dict(members)


class RootEvents:
    """Records the configure events of the root window's children (xev) from now on."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "root-events.txt")
        self.out = open(self.path, "w")
        self.proc = subprocess.Popen(["xev", "-root", "-event", "substructure"], stdout=self.out,
                                     stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # xev has selected the events

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)
        self.out.close()

    def places(self, min_width):
        """(x, y) of every configure event of a window at least `min_width` wide, up to now."""
        self.__exit__()
        with open(self.path) as f:
            text = f.read()
        return [(int(x), int(y)) for x, y, w in
                re.findall(r"ConfigureNotify event.*\n.*window 0x[0-9a-f]+, \((-?\d+),(-?\d+)\), width (\d+)", text)
                if int(w) >= min_width]


def case_window_state(ctx):
    ctx.base.page("/app", page(where_am_i("app")))
    program = ctx.start(tray=True)
    home = program.home
    # Round 1 ends by closing the last window, round 2 by quitting from the tray.
    for n, (place, quit) in enumerate([((140, 90, 1000, 700), "close"), ((520, 330, 960, 640), "tray")], 1):
        ctx.reports.wait("app", count=n)
        wid, (cx, cy, cw, ch) = move_window(ctx, *place)
        left, _, top, _ = frame_extents(wid)
        if quit == "close":
            run(["wmctrl", "-c", MAIN_TITLE])
        else:
            icon = wait_until(lambda: tray_icon(wait_until(ctx.desktop.trayer_window, what="the tray host")),
                              what="the tray icon")
            run(["xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "1"])
            wait_until(lambda: menu_window(ctx), timeout=5, what="the tray menu")
            run(["xdotool", "key", "Down", "Down", "Down", "Return"])  # "Quit Brenvo"
        check(program.wait_exit() == 0, "round %d: the program ends with 0 (%s)" % (n, quit))
        state = read_state(program)
        want = {"width": cw, "height": ch, "x": cx - left, "y": cy - top, "maximized": False, "visible": True,
                "decorated": True, "fullscreen": False}
        got = {k: state[k] for k in want}
        check(got == want, "round %d: the record is the moved window's frame and size (%r)" % (n, state))
        with RootEvents(home) as events:
            program = ctx.start(home=home)
            ctx.reports.wait("app", count=n + 1)
            wid = ctx.desktop.window(MAIN_TITLE)
            again = ctx.desktop.geometry(wid)
            check(again == (cx, cy, cw, ch), "round %d: main comes back at %r (%r)" % (n, (cx, cy, cw, ch), again))
            # The window and its frame (main is at least 900 wide) are never anywhere else.
            places = events.places(900)
        check(places and set(places) == {(cx - left, cy - top)},
              "round %d: main is first shown where it was, without a jump (%r)" % (n, sorted(set(places))))


def case_app_path(ctx):
    """The app and path modules as the hosted application calls them through the page API."""
    env = {}

    def prepare(program_env):
        env.update(program_env)
        with open(os.path.join(program_env["HOME"], "marker.txt"), "w") as f:
            f.write("here")
        api = "window.__BRENVO__"
        calls = {
            "version": "%s.app.version()" % api,
            "name": "%s.app.name()" % api,
            "identifier": "%s.app.identifier()" % api,
            "framework": "%s.app.frameworkVersion()" % api,
            "bundle": "%s.app.bundleType()" % api,
            "windows": "%s.app.supportsMultipleWindows()" % api,
            "listener": "(async () => { const stop = await %s.app.registerListener('app:reopen', () => {});"
                        " await stop(); return await stop().then(() => 'removed twice', e => String(e)); })()" % api,
            "home": "%s.path.homeDir()" % api,
            "config": "%s.path.appConfigDir()" % api,
            "runtime": "%s.path.resolveDirectory(%s.path.BaseDirectory.Runtime, 'sub/./x')" % (api, api),
            "marker": "%s.path.homeDir().then(h => %s.path.join(h, 'notes/..', 'marker.txt'))"
                      ".then(p => %s.fs.exists(p))" % (api, api, api),
            "beside_home": "%s.path.homeDir().then(h => %s.path.join(h, '..', 'marker.txt'))"
                           ".then(p => %s.fs.exists(p))" % (api, api, api),
            "join": "%s.path.join('a', '', '/b//c', '../d.txt')" % api,
            "normalize": "%s.path.normalize('/x/./y/../z/')" % api,
            "basename": "%s.path.basename('/x/report.csv', '.csv')" % api,
            "extname": "%s.path.extname('/x/archive.tar.gz')" % api,
            "dirname": "%s.path.dirname('/x/y/')" % api,
            "absolute": "%s.path.isAbsolute('x/y')" % api,
            "bad_dir": "%s.path.resolveDirectory('nowhere')" % api,
        }
        body = "(async () => { const r = {}; %s return r; })()" % "".join(
            "r[%s] = await %s; " % (json.dumps(name), settle(call)) for name, call in calls.items())
        ctx.base.page("/app", page(report_script("app_path", body)))

    ctx.start(prepare=prepare)
    r = ctx.reports.wait("app_path")
    print(json.dumps(r, indent=1))
    home, config_home, runtime = env["HOME"], env["XDG_CONFIG_HOME"], env["XDG_RUNTIME_DIR"]
    want = {
        "version": "1.0.3", "name": "Brenvo Racing Analytics", "identifier": "app.quillmark.desktop",
        "bundle": None, "windows": True,
        "listener": "this page has no listener of `app:reopen` with id 1",
        "home": home, "config": os.path.join(config_home, "app.quillmark.desktop"),
        "runtime": os.path.join(runtime, "sub/x"), "marker": True,
        "join": "a/b/d.txt", "normalize": "/x/z/", "basename": "report", "extname": ".gz", "dirname": "/x",
        "absolute": False,
    }
    for name, value in want.items():
        check(r[name] == {"ok": True, "value": value}, "%s answers %r (%r)" % (name, value, r[name]))
    check(r["framework"]["ok"] and re.fullmatch(r"\d+\.\d+\.\d+", r["framework"]["value"]),
          "frameworkVersion is a version (%r)" % r["framework"])
    beside = os.path.join(os.path.dirname(home), "marker.txt")
    check(r["beside_home"] == {"ok": False, "error": "path not allowed: `%s` is outside the file scope" % beside},
          "the file scope ends where homeDir() does (%r)" % r["beside_home"])
    check(r["bad_dir"] == {"ok": False, "error": "invalid args `directory` for command `resolve_directory`: "
                                                 "unknown base directory `nowhere`"},
          "an unknown directory is refused (%r)" % r["bad_dir"])


# ---------------------------------------------------------------------------------------------
# Start-up, ending and the program's own decisions

def case_no_display(ctx):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([ctx.exe], env=env, capture_output=True, text=True, timeout=30)
    check(done.returncode == 101, "without a display the program ends with 101 (%d)" % done.returncode)
    want = "error while running Brenvo Desktop: runtime error: failed to open the display\n"
    check(done.stderr == want, "it says the application cannot be built, and nothing else (%r)" % done.stderr)


def state_path(program):
    return os.path.join(program.path("XDG_CONFIG_HOME"), "app.quillmark.desktop", ".window-state.json")


def case_signals(ctx):
    ctx.base.page("/app", page(where_am_i("app")))
    home = None
    for n, sig in enumerate([signal.SIGTERM, signal.SIGINT, signal.SIGHUP], 1):
        program = ctx.start(home=home)
        home = program.home
        if os.path.exists(state_path(program)):
            os.remove(state_path(program))
        ctx.reports.wait("app", count=n)
        ctx.desktop.window(MAIN_TITLE)
        program.proc.send_signal(sig)
        code = program.wait_exit()
        check(code == 0, "%s ends the program with 0 (%d)" % (sig.name, code))
        check(os.path.exists(state_path(program)), "%s: the window state was written" % sig.name)
        with open(state_path(program)) as f:
            check(list(json.load(f)) == ["main"], "%s: it holds main's record" % sig.name)


def record(**changes):
    base = {"width": 1000, "height": 700, "x": 200, "y": 150, "prev_x": 200, "prev_y": 150, "maximized": False,
            "visible": True, "decorated": True, "fullscreen": False}
    base.update(changes)
    return base


def mapped(wid):
    return "Map State: IsViewable" in run(["xwininfo", "-id", wid]).stdout


def case_unreachable_state(ctx):
    ctx.base.page("/app", page(where_am_i("app")))
    # (what the record says, where main must be: its own place, or the configured centre)
    rounds = [
        ("hidden", record(visible=False), (200, 150)),
        ("right of the screen", record(x=2500, prev_x=2500), None),
        ("above the screen", record(y=-650, prev_y=-650), None),
        ("hidden and far off", record(visible=False, x=-5000, y=9000, prev_x=-5000, prev_y=9000), None),
    ]
    home = None
    for n, (name, rec, place) in enumerate(rounds, 1):
        def prepare(env, rec=rec):
            folder = os.path.join(env["XDG_CONFIG_HOME"], "app.quillmark.desktop")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, ".window-state.json"), "w") as f:
                json.dump({"main": rec}, f, indent=2)
        ctx.start(home=home, prepare=prepare)
        home = ctx.program.home
        ctx.reports.wait("app", count=n)
        wid = ctx.desktop.window(MAIN_TITLE)
        wait_until(lambda: mapped(wid), timeout=10, what="%s: main to be shown" % name)
        check(True, "%s: main is shown" % name)
        x, y, w, h = ctx.desktop.geometry(wid)
        check((w, h) == (1000, 700), "%s: the remembered size is taken (%d x %d)" % (name, w, h))
        left, _, top, _ = frame_extents(wid)
        if place is not None:
            check((x - left, y - top) == place, "%s: the remembered place is taken (%d,%d)" % (name, x - left, y - top))
        else:
            # Where it is placed without a record: wholly on the 1920 x 1200 screen.
            check(0 <= x - left and x + w <= 1920 and 0 <= y - top and y + h <= 1200,
                  "%s: main is placed on the screen (%d,%d)" % (name, x, y))


def downloads_folder(env):
    folder = os.path.join(env["HOME"], "Downloads")
    os.makedirs(folder)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    with open(os.path.join(folder, "laps.csv"), "w") as f:
        f.write("the user's own\n")


def serve_attachment(server, path, name, body="lap,time\n1,92.417\n"):
    server.page(path, body, content_type="text/csv",
                headers={"Content-Disposition": "attachment; filename*=UTF-8''" + name})


DOWNLOADING_APP = """<script>
const go = (path, ms) => new Promise((r) => setTimeout(() => { location.href = path; r(); }, ms));
(async () => {
  await go("/dl/tricky", 300);
  await go("/dl/laps", 1200);
  await go("/dl/laps-again", 1200);
  await new Promise((r) => setTimeout(r, 1200));
  await fetch("/report/local-done", {method: "POST", body: "null"});
  location.replace(%s);
})();
</script>"""


def case_downloads(ctx):
    ctx.base.page("/app", page(DOWNLOADING_APP % json.dumps(ctx.other_port.origin + "/remote"),
                               "<iframe src=%s></iframe>" % json.dumps(ctx.other_port.origin + "/frame")))
    # A cross-origin frame of the application's own page, and a remote page, ask for attachments.
    ctx.other_port.page("/frame", page("<script>setTimeout(() => { location.href = '/dl/framed'; }, 200);</script>"))
    ctx.other_port.page("/remote", page(
        "<script>setTimeout(() => { location.href = %s; }, 300);"
        "setTimeout(() => fetch('/report/remote-done', {method: 'POST', body: 'null'}), 1500);</script>"
        % json.dumps(ctx.base.origin + "/dl/from-remote")))
    serve_attachment(ctx.base, "/dl/tricky", ".hidden%01%1F%7Fnotes%5Cpart.txt")
    serve_attachment(ctx.base, "/dl/laps", "laps.csv")
    serve_attachment(ctx.base, "/dl/laps-again", "laps.csv", "lap,time\n2,91.980\n")
    serve_attachment(ctx.other_port, "/dl/framed", "framed.csv")
    serve_attachment(ctx.base, "/dl/from-remote", "remote.csv")
    program = ctx.start(prepare=downloads_folder)
    home = program.path("HOME")
    folder = os.path.join(home, "Downloads")
    ctx.reports.wait("local-done")
    ctx.reports.wait("remote-done")
    time.sleep(1)
    served = ctx.base.requests + ctx.other_port.requests
    for path in ("/dl/tricky", "/dl/laps", "/dl/laps-again", "/dl/framed", "/dl/from-remote"):
        check(path in served, "%s was asked for" % path)
    files = sorted(os.listdir(folder))
    want = sorted(["laps.csv", "laps (1).csv", "laps (2).csv", "hidden___notes_part.txt"])
    check(files == want, "the download folder holds the three local downloads beside the user's file (%r)" % files)
    for name, body in [("laps.csv", "the user's own\n"), ("laps (1).csv", "lap,time\n1,92.417\n"),
                       ("laps (2).csv", "lap,time\n2,91.980\n")]:
        with open(os.path.join(folder, name)) as f:
            check(f.read() == body, "%s holds %r: each download takes a free name" % (name, body))
    check(sorted(os.listdir(home)) == ["Downloads"], "nothing else is in the home folder (%r)" % os.listdir(home))
    stray = [os.path.join(r, n) for r, _, names in os.walk(program.home) for n in names
             if n.startswith(("framed", "remote")) or n.endswith(".part")]
    check(stray == [], "no file of the refused downloads, not even a partial one (%r)" % stray)
    lines = [l for l in program.output().splitlines() if l.startswith("refused a download")]
    check(len(lines) == 2 and "/dl/framed" in lines[0] + lines[1] and "/dl/from-remote" in lines[0] + lines[1],
          "one line for each refused download (%r)" % lines)


def case_error_page(ctx):
    # main: the application's page, then a remote one, which sends the window to the local origin.
    ctx.base.page("/app", page("<script>setTimeout(() => location.replace(%s), 300)</script>"
                               % json.dumps(ctx.other_port.origin + "/remote")))
    ctx.other_port.page("/remote", page("<script>setTimeout(() => { location.href = 'fw://localhost/anything'; }, 300)"
                                        "</script>"))
    check(ctx.probe is not None, "the probe shell is given")
    program = ctx.start(exe=ctx.probe)
    app, remote, failed = (ctx.reports.wait("probe", count=n) for n in (1, 2, 3))
    print(app, remote, failed, sep="\n")
    check(app["href"] == ctx.base.origin + "/app" and app["answer"] == "admitted",
          "the application's own page is admitted (%r)" % app)
    check(remote["answer"] == "Command probe_page not allowed by ACL", "the remote page is refused (%r)" % remote)
    check("not found: fw://localhost/anything" in failed["text"],
          "WebKit's error page says the local scheme answered not found (%r)" % failed["text"])
    check(failed["answer"] != "admitted", "the error page's call is not admitted (%r)" % failed["answer"])
    admitted = [l for l in program.output().splitlines() if l.startswith("probe: admitted")]
    check(admitted == ["probe: admitted a call of the page %s/app" % ctx.base.origin],
          "only the application's page was admitted (%r)" % admitted)
def case_window_webview(ctx):
    """The window and webview modules as the hosted application calls them through the page API: the
    current window retitled, resized, moved, maximised, minimised and restored, a window created and
    closed, and the web views listed."""
    api = "window.__BRENVO__"
    body = """
      const w = %(api)s.window.getCurrentWindow();
      const { LogicalSize, PhysicalPosition } = %(api)s.dpi;
      const until = async (read, want) => {
        for (let i = 0; i < 50; i++) { const v = await read(); if (want(v)) return v; await new Promise(r => setTimeout(r, 100)); }
        return await read();
      };
      const r = {};
      r.scale = await w.scaleFactor();
      await w.setTitle("Retitled Window");
      r.title = await w.title();
      await w.setSize(new LogicalSize(1000, 700));
      r.size = await until(() => w.innerSize(), s => s.width === 1000 * r.scale);
      await w.setPosition(new PhysicalPosition(200, 150));
      r.position = await until(() => w.outerPosition(), p => p.x === 200);
      await new Promise(res => setTimeout(res, 300));
      r.before_max = await w.outerSize();
      await w.maximize();
      r.maximized = await until(() => w.isMaximized(), v => v);
      await w.unmaximize();
      r.unmaximized = await until(() => w.isMaximized(), v => !v);
      await w.minimize();
      r.minimized = await until(() => w.isMinimized(), v => v);
      await w.unminimize();
      r.restored = await until(() => w.isMinimized(), v => !v);
      r.monitor = await %(api)s.window.primaryMonitor();
      r.after_restore = await w.outerPosition();
      r.current = (await %(api)s.window.currentMonitor())?.name === r.monitor.name;
      r.bad_label = await w.constructor.create("bad label", {}).then(() => "made", e => String(e));
      await %(api)s.window.Window.create("extra", {url: "/extra", title: "Extra Window", width: 500, height: 400,
                                                 x: 60, y: 70});
      r.windows = await until(() => %(api)s.window.getAllWindows().then(all => all.map(x => x.label)),
                              l => l.length === 2);
      r.again = await %(api)s.window.Window.create("extra", {}).then(() => "made", e => String(e));
      r.webviews = (await %(api)s.webview.getAllWebviews()).map(v => [v.label, v.windowLabel]);
      r.webview_size = await %(api)s.webview.getCurrentWebview().size();
      r.devtools = await %(api)s.webview.getCurrentWebview().toggleDevtools().then(() => "opened", e => String(e));
      r.extra_title = await new %(api)s.window.Window("extra").title();
      return r;
    """ % {"api": api}
    ctx.base.page("/app", page(report_script("window", "(async () => {%s})()" % body)))
    ctx.base.page("/extra", page(where_am_i("extra")))
    program = ctx.start()
    r = ctx.reports.wait("window")
    print(json.dumps(r, indent=1))
    extra = ctx.reports.wait("extra")
    check(extra["href"] == ctx.base.origin + "/extra", "the new window shows the caller's origin (%r)" % extra)
    scale = r["scale"]
    check(r["title"] == "Retitled Window", "the title reads back (%r)" % r["title"])
    wid = ctx.desktop.window("Retitled Window")
    x, y, w, h = ctx.desktop.geometry(wid)
    wh = lambda v: (v["width"], v["height"])
    check(wh(r["size"]) == (1000 * scale, 700 * scale), "the inner size reads back (%r)" % r["size"])
    check((w, h) == (1000, 700), "the window is 1000 x 700 on the screen (%d x %d)" % (w, h))
    check((r["position"]["x"], r["position"]["y"]) == (200, 150), "the frame's position reads back (%r)" % r["position"])
    left, _, top, _ = frame_extents(wid)
    check((x - left, y - top) == (200, 150), "the frame is at 200,150 on the screen (%d,%d)" % (x - left, y - top))
    check([r[step] for step in ("maximized", "unmaximized", "minimized", "restored")] == [True, False, True, False],
          "maximised, restored, minimised and restored again (%r)" % r)
    check(r["current"] is True and r["monitor"]["size"] == {"width": 1920, "height": 1200},
          "the window is on the one 1920 x 1200 monitor (%r)" % r["monitor"])
    check(r["bad_label"] == LABEL_RULE, "a label outside the rule is refused (%r)" % r["bad_label"])
    check(r["windows"] == ["main", "extra"], "both windows are listed (%r)" % r["windows"])
    check(r["again"] == "a window with label `extra` already exists", "a label is used once (%r)" % r["again"])
    check(r["webviews"] == [["main", "main"], ["extra", "extra"]], "each window's web view (%r)" % r["webviews"])
    check(wh(r["webview_size"]) == wh(r["size"]), "the web view fills the window (%r)" % r["webview_size"])
    check(r["devtools"].startswith("this build has no web inspector"), "no inspector by default (%r)" % r["devtools"])
    check(r["extra_title"] == "Extra Window", "another window read by its label (%r)" % r["extra_title"])
    extra_wid = ctx.desktop.window("Extra Window")
    check(ctx.desktop.geometry(extra_wid)[2:] == (500, 400), "the new window is 500 x 400")
    run(["wmctrl", "-c", "Extra Window"])
    wait_until(lambda: "Extra Window" not in ctx.desktop.titles(), what="the new window closing")
    run(["wmctrl", "-c", "Retitled Window"])
    check(program.wait_exit() == 0, "closing the last window ends the process with 0")


def post_report(name, value):
    """JS: POSTs `value` (an expression) to /report/NAME."""
    return ("fetch('/report/%s', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            " body: JSON.stringify(%s)})" % (name, value))


def case_tray_icons(ctx):
    """A second tray icon that a page makes through the page API, clicked and removed again; the
    program's own icon and its Quit work on."""
    api = "window.__BRENVO__"
    # The page makes its icon once the test has seen the program's own alone (GET /go answers).
    main_js = """<script>
(async () => {
  const { tray } = %(api)s;
  while (!(await fetch("/go")).ok) await new Promise((r) => setTimeout(r, 200));
  const own = await tray.TrayIcon.getById("tray-1");
  const second = await tray.TrayIcon.new({
    id: "e2e-second", tooltip: "Second icon", menuOnLeftClick: false,
    action: async (e) => { %(clicked)s; await tray.TrayIcon.removeById("e2e-second"); %(removed)s; },
  });
  await own.setTooltip("Brenvo Racing Analytics");
  %(made)s;
})().catch((e) => %(failed)s);
</script>""" % {"api": api, "clicked": post_report("clicked", "e"), "removed": post_report("removed", "true"),
                "made": post_report("made", "{id: second.id, rid: typeof second.rid, own: own && own.id}"),
                "failed": post_report("failed", "String(e)")}
    ctx.base.page("/app", page(main_js))
    program = ctx.start(tray=True)
    panel = wait_until(ctx.desktop.trayer_window, what="the tray host")
    first = wait_until(lambda: tray_icons(panel), what="the program's tray icon")
    check(len(first) == 1, "the program shows one tray icon at start (%r)" % (first,))
    own_wid = next(iter(first))

    ctx.base.page("/go", "go")
    made = ctx.reports.wait("made")
    check(made == {"id": "e2e-second", "rid": "number", "own": "tray-1"},
          "TrayIcon.new answers the page's id, and getById names the program's own icon (%r)" % made)
    both = wait_until(lambda: (lambda icons: icons if len(icons) == 2 else None)(tray_icons(panel)),
                      what="a second icon in the tray host")
    check(own_wid in both, "the second icon appears beside the program's own (%r)" % (both,))
    time.sleep(0.5)
    ctx.desktop.screenshot(os.path.join(ctx.out, "e2e-tray-icons.png"))
    (second_wid, (sx, sy)), = [(w, c) for w, c in both.items() if w != own_wid]
    run(["xdotool", "mousemove", str(sx), str(sy), "click", "1"])
    clicked = ctx.reports.wait("clicked")
    check(clicked.get("id") == "e2e-second" and clicked.get("type") == "Click" and clicked.get("button") == "Left",
          "a left click on the second icon reaches the page's handler (%r)" % clicked)
    ctx.reports.wait("removed")
    left = wait_until(lambda: (lambda icons: icons if len(icons) == 1 else None)(tray_icons(panel)),
                      what="the second icon to go")
    check(list(left) == [own_wid], "removeById takes the second icon out of the tray host, the program's stays")
    check(not menu_window(ctx), "a left click on an icon without menu-on-left-click opens no menu")
    check(not ctx.reports.get("failed"), "no page call failed (%r)" % ctx.reports.get("failed"))

    ix, iy = left[own_wid]
    run(["xdotool", "mousemove", str(ix), str(iy), "click", "1"])
    wait_until(lambda: menu_window(ctx), timeout=5, what="the program's tray menu")
    run(["xdotool", "key", "Down", "Down", "Down", "Return"])  # the third item: "Quit Brenvo"
    code = program.wait_exit()
    check(code == 0, "the program's Quit still ends the process with 0 (%d)" % code)
    noise = GTK_NOISE.findall(program.output())
    check(not noise, "GTK printed nothing of its own (%r)" % program.output())
    runtime = os.path.join(program.path("XDG_RUNTIME_DIR"), APP_ID)
    left_files = os.listdir(runtime) if os.path.isdir(runtime) else []
    check(left_files == [], "no icon file is left in the runtime folder (%r)" % left_files)


def case_events(ctx):
    """Events between two windows, through the page API as the hosted application calls it, and a
    window event when the window manager resizes the window."""
    api = "window.__BRENVO__"
    # main: hears its own resizes; when the second window is ready it emits a lap, and once the second
    # has stopped listening it emits another and then says "done" to that window alone.
    main_js = """<script>
(async () => {
  const { event, window: w } = %(api)s;
  await w.getCurrentWindow().onResized((e) => %(resized)s);
  await event.listen("ready", () => event.emit("lap", {n: 1}));
  await event.listen("stopped", async () => { await event.emit("lap", {n: 2}); await event.emitTo("map_e2e", "done", null); });
  const opened = await %(api)s.core.invoke("open_window", {label: "map_e2e", title: "Second", route: "/second", width: 600, height: 400});
  %(armed)s;
})().catch((e) => %(failed)s);
</script>""" % {"api": api, "resized": post_report("resized", "{event: e.event, payload: e.payload}"),
                "armed": post_report("armed", "true"), "failed": post_report("main_failed", "String(e)")}
    second_js = """<script>
(async () => {
  const { event } = %(api)s;
  let heard = [];
  const stop = await event.listen("lap", async (e) => {
    heard.push(e);
    await stop();
    await event.emit("stopped", null);
  });
  await event.listen("done", () => %(heard)s);
  await event.emit("ready", null);
})().catch((e) => %(failed)s);
</script>""" % {"api": api, "heard": post_report("heard", "heard"), "failed": post_report("second_failed", "String(e)")}
    ctx.base.page("/app", page(main_js))
    ctx.base.page("/second", page(second_js))
    ctx.start()
    ctx.reports.wait("armed")
    heard = ctx.reports.wait("heard")
    check(len(heard) == 1 and heard[0]["event"] == "lap" and heard[0]["payload"] == {"n": 1}
          and isinstance(heard[0]["id"], int),
          "an emit from main reaches the second window's listener once, not after unlisten (%r)" % heard)
    check(not ctx.reports.get("main_failed") and not ctx.reports.get("second_failed"), "no page call failed")

    wid = ctx.desktop.window(MAIN_TITLE)
    run(["wmctrl", "-r", MAIN_TITLE, "-e", "0,-1,-1,1000,700"])
    wait_until(lambda: ctx.desktop.geometry(wid)[2:] == (1000, 700), timeout=10, what="main to be resized")
    size = {"type": "Physical", "width": 1000, "height": 700}
    wait_until(lambda: any(r["payload"] == size for r in ctx.reports.get("resized")),
               timeout=10, what="a resized event of 1000 x 700")
    last = ctx.reports.get("resized")[-1]
    check(last == {"event": "window:resized", "payload": size},
          "main hears its own resize as window:resized, a physical size (%r)" % last)


def png_file(width, height, rgba):
    """A PNG file of 8-bit RGBA pixels (rows top to bottom), as zlib and the format's chunks make it."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stride = width * 4
    rows = b"".join(b"\0" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def case_image(ctx):
    """Images through the page API as the hosted application makes them: from a PNG file's bytes and
    from RGBA pixels, read back exactly in the program; a file that is no picture is refused."""
    rgba = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0]
    js = """<script>
(async () => {
  const { Image } = window.__BRENVO__.image;
  const decoded = await Image.fromBytes(new Uint8Array(%(png)s));
  const made = await Image.new(new Uint8Array(%(rgba)s), 3, 2);
  let refused = null;
  try { await Image.fromBytes([71, 73, 70, 56]); } catch (e) { refused = String(e); }
  %(result)s;
})().catch((e) => %(failed)s);
</script>""" % {"png": json.dumps(list(png_file(3, 2, rgba))), "rgba": json.dumps(rgba),
                "result": post_report("image", "{size: await decoded.size(), rgba: Array.from(await decoded.rgba()), "
                                               "madeSize: await made.size(), made: Array.from(await made.rgba()), "
                                               "rgbaType: (await decoded.rgba()).constructor.name, refused}"),
                "failed": post_report("image_failed", "String(e)")}
    ctx.base.page("/app", page(js))
    ctx.start()
    wait_until(lambda: ctx.reports.get("image") or ctx.reports.get("image_failed"), timeout=30,
               what="the page's images to be read back")
    check(not ctx.reports.get("image_failed"), "no page call failed (%r)" % ctx.reports.get("image_failed"))
    got = ctx.reports.get("image")[0]
    check(got["size"] == {"width": 3, "height": 2} and got["rgba"] == rgba,
          "a PNG file's bytes make an image whose size and pixels read back exactly (%r)" % got)
    check(got["madeSize"] == {"width": 3, "height": 2} and got["made"] == rgba and got["rgbaType"] == "Uint8Array",
          "RGBA pixels make an image that reads back the same, as a Uint8Array (%r)" % got)
    check(got["refused"] == "cannot decode the image: it is neither a PNG nor an ICO file",
          "bytes that are no picture are refused with what is wrong (%r)" % got["refused"])


def case_menu(ctx):
    """Menus through the page API as the hosted application calls it: a menu bar set with
    setAsWindowMenu above the web view, whose accelerator calls its item's handler, and a menu made
    with Menu.new popped up in the window, an item chosen with the keyboard calling its handler once."""
    chosen = post_report("chosen", "id")
    main_js = """<script>
(async () => {
  const { menu, window: w, dpi } = window.__BRENVO__;
  const win = w.getCurrentWindow();
  const action = (id) => %(chosen)s;
  const r = {before: await win.innerSize()};
  const barItem = await menu.MenuItem.new({id: "bar_item", text: "Bar Item", accelerator: "CmdOrCtrl+Shift+B", action});
  const tools = await menu.Submenu.new({text: "Tools", items: [barItem]});
  const bar = await menu.Menu.new({items: [tools]});
  await bar.setAsWindowMenu();
  await new Promise((res) => setTimeout(res, 700));
  r.after = await win.innerSize();
  r.scale = await win.scaleFactor();
  r.view = {width: window.innerWidth, height: window.innerHeight};
  r.inner = await win.innerPosition();
  %(bar)s;
  const first = await menu.MenuItem.new({id: "first", text: "First", action});
  const second = await menu.MenuItem.new({id: "second", text: "Second", action});
  const popup = await menu.Menu.new({items: [first, second]});
  await new Promise((res) => setTimeout(res, 300));
  await popup.popup(new dpi.LogicalPosition(40, 40));
  %(popped)s;
})().catch((e) => %(failed)s);
</script>""" % {"chosen": chosen, "bar": post_report("bar", "r"), "popped": post_report("popped", "true"),
                "failed": post_report("failed", "String(e)")}
    ctx.base.page("/app", page(main_js, body="<h1>Brenvo end-to-end: menus</h1>"))
    program = ctx.start()
    wid = ctx.desktop.window(MAIN_TITLE)
    bar = ctx.reports.wait("bar")
    check(bar["after"] == bar["before"],
          "a menu bar leaves the window's inner size the web view's (%r, then %r)" % (bar["before"], bar["after"]))
    check(bar["view"]["width"] * bar["scale"] == bar["after"]["width"]
          and bar["view"]["height"] * bar["scale"] == bar["after"]["height"],
          "the web view's own size is the inner size (%r)" % bar)

    ctx.reports.wait("popped")
    popup = wait_until(lambda: menu_window(ctx), timeout=5, what="the pop-up menu")
    want = (bar["inner"]["x"] + 40 * bar["scale"], bar["inner"]["y"] + 40 * bar["scale"])
    check(abs(popup[0] - want[0]) <= 8 and abs(popup[1] - want[1]) <= 8,
          "the menu pops up at 40, 40 in the web view, below the menu bar (%r at %r, wanted %r)" % (popup, bar["inner"], want))
    ctx.desktop.screenshot(os.path.join(ctx.out, "e2e-menu.png"))
    run(["xdotool", "key", "Down", "Down", "Return"])  # the second item
    wait_until(lambda: ctx.reports.get("chosen"), timeout=5, what="the chosen item's handler")
    time.sleep(1)  # a second call would show up by now
    check(ctx.reports.get("chosen") == ["second"],
          "choosing Second calls its handler once, with its id (%r)" % ctx.reports.get("chosen"))
    wait_until(lambda: not menu_window(ctx), timeout=5, what="the pop-up to close")

    run(["xdotool", "windowactivate", "--sync", str(wid)])
    run(["xdotool", "key", "ctrl+shift+b"])
    wait_until(lambda: len(ctx.reports.get("chosen")) == 2, timeout=5, what="the accelerator's handler")
    check(ctx.reports.get("chosen") == ["second", "bar_item"],
          "the menu bar's accelerator calls its item's handler (%r)" % ctx.reports.get("chosen"))
    check(not ctx.reports.get("failed"), "no page call failed (%r)" % ctx.reports.get("failed"))
    run(["wmctrl", "-c", MAIN_TITLE])
    check(program.wait_exit() == 0, "closing the window ends the process with 0")


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES))
