"""Makes the Debian package of a build with cpack and checks it: its control fields and dependencies
(dpkg-deb), its file list against `cmake --install` of the same build, the desktop entry
(desktop-file-validate) and the icons. Run: python3 check_package.py --build DIR --source DIR
--context-dump EXE --out DIR."""

import argparse
import configparser
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys

APP_ID = "app.quillmark.desktop"
APP_NAME = "Brenvo Racing Analytics"
PACKAGE = "brenvo-desktop"
EXECUTABLE = "brenvo-desktop"
# The page channel's module, which WebKit loads into the web processes.
WEB_EXTENSION = "lib/brenvo_desktop/web-extensions/fw-page-channel.so"
# The hicolor size of each bundle icon with a Linux form.
ICONS = {"32x32": "icons/32x32.png", "128x128": "icons/128x128.png", "256x256": "icons/128x128@2x.png"}
# The web-view runtime, the toolkit, the tray and the system's own libraries.
RUNTIME = {"libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libgtk-3-0", "libayatana-appindicator3-1",
           "libglib2.0-0", "libstdc++6", "libc6"}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def run(cmd, **kw):
    done = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (" ".join(cmd), done.returncode, done.stdout, done.stderr))
    return done.stdout


def files_under(root):
    """Every file below `root`, as a path relative to it, with its mode."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = os.lstat(path).st_mode
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def depends_names(field):
    """The package names of a Depends field: "a (>= 1), b | c" gives {"a", "b", "c"}."""
    return {re.match(r"\s*([^\s(]+)", alt).group(1) for dep in field.split(",") for alt in dep.split("|")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--context-dump", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    context = json.loads(run([args.context_dump]))
    version = context["settings"]["appVersion"]

    run(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-G", "DEB", "-B", args.out])
    debs = glob.glob(os.path.join(args.out, "*.deb"))
    if len(debs) != 1:
        sys.exit("cpack made %d packages: %r" % (len(debs), debs))
    deb = debs[0]
    arch = run(["dpkg", "--print-architecture"]).strip()
    check(os.path.basename(deb) == "%s_%s_%s.deb" % (PACKAGE, version, arch), "package file " + deb)

    def field(name):
        return run(["dpkg-deb", "--field", deb, name]).strip()

    check(field("Package") == PACKAGE, "Package: " + field("Package"))
    check(field("Version") == version, "Version: %s, the program's %s" % (field("Version"), version))
    check(field("Architecture") == arch, "Architecture: " + field("Architecture"))
    depends = field("Depends")
    missing = RUNTIME - depends_names(depends)
    check(not missing, "Depends names the runtime libraries (missing %s): %s" % (sorted(missing), depends))

    # The package holds what `cmake --install` puts under its prefix, and nothing else.
    root = os.path.join(args.out, "root")
    run(["dpkg-deb", "--extract", deb, root])
    prefix = os.path.join(args.out, "prefix")
    run(["cmake", "--install", args.build, "--prefix", prefix])
    packaged = files_under(os.path.join(root, "usr"))
    installed = files_under(prefix)
    entry_path = "share/applications/%s.desktop" % APP_ID
    expected = {"bin/" + EXECUTABLE, WEB_EXTENSION, entry_path} | {
        "share/icons/hicolor/%s/apps/%s.png" % (size, APP_ID) for size in ICONS}
    check(set(installed) == expected,
          "cmake --install puts exactly %s (%s)" % (sorted(expected), sorted(installed)))
    check(set(files_under(root)) == {"usr/" + p for p in expected},
          "the package holds exactly these files below /usr (%s)" % sorted(files_under(root)))
    program = "bin/" + EXECUTABLE
    check(all(m & 0o111 for m in (packaged.get(program, 0), installed.get(program, 0))),
          "the executable is executable")

    entry_file = os.path.join(root, "usr", entry_path)
    if os.path.exists(entry_file):
        validated = subprocess.run(["desktop-file-validate", entry_file], capture_output=True, text=True)
        said = (validated.stdout + validated.stderr).strip()
        check(validated.returncode == 0 and not said,
              "desktop-file-validate accepts the entry without a word: " + said)
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry_file, encoding="utf-8")
        entry = dict(parser["Desktop Entry"])
        for key, value in (("Type", "Application"), ("Name", APP_NAME), ("Exec", EXECUTABLE),
                           ("Icon", APP_ID), ("StartupWMClass", APP_ID)):
            check(entry.get(key) == value, "%s=%s (%r)" % (key, value, entry.get(key)))
        check(bool(entry.get("Categories")), "the entry has Categories (%r)" % entry.get("Categories"))

    for size, source in ICONS.items():
        icon = os.path.join(root, "usr/share/icons/hicolor/%s/apps/%s.png" % (size, APP_ID))
        if not os.path.exists(icon):
            continue
        width, height = png_size(icon) or (0, 0)
        check("%dx%d" % (width, height) == size, "the %s icon is %d x %d" % (size, width, height))
        with open(icon, "rb") as a, open(os.path.join(args.source, source), "rb") as b:
            check(a.read() == b.read(), "the %s icon is %s" % (size, source))

    if failures:
        sys.exit("%d check(s) failed" % len(failures))


if __name__ == "__main__":
    main()
