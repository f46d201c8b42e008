#!/usr/bin/python3
"""Checks the Debian packages as a new user meets them.

Runs lintian on both packages (no errors; every warning must be listed in the
README with its reason), installs them on this machine with apt-get (root, as
CI is), starts /usr/bin/sablo under Xvfb, expects its window "Sablo" to appear
with something drawn in it and to close with exit code 0, starts the installed
simulator, then purges both packages and checks that nothing of them is left
on disk, apart from the user's own settings in the home folder.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_e2e import close_window, find_window, start_xvfb, wait_for  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PACKAGES = ("sablo", "sablo-gateway-sim")
# Where an installed package can leave something behind.
SCANNED_ROOTS = ("/usr", "/etc", "/opt", "/srv", "/var/lib")
# Folders that other packages own and a package only puts files into.
SHARED_DIR = re.compile(r"^/(\.|usr(/(bin|lib|share|lib/systemd|lib/systemd/user|share/doc|share/man"
                        r"|share/man/man1|share/applications|share/icons|share/icons/hicolor"
                        r"|share/icons/hicolor/256x256|share/icons/hicolor/256x256/apps))?)$")

passed = 0
failed = 0


def log(message):
    print(f"package: {message}", flush=True)


def check(what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        log(f"ok   {what}")
    else:
        failed += 1
        log(f"FAIL {what}" + (f"\n{detail}" if detail else ""))
    return ok


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def apt_get(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run("apt-get", "-y", "-q", *args, env=env)


def package_status(name):
    result = run("dpkg-query", "-W", "-f=${db:Status-Abbrev}", name)
    return result.stdout.strip() if result.returncode == 0 else ""


def installed_packages():
    return set(run("dpkg-query", "-W", "-f=${binary:Package}\\n").stdout.split())


def snapshot():
    paths = set()
    for root in SCANNED_ROOTS:
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            for name in dirs + files:
                paths.add(os.path.join(folder, name))
    return paths


def lintian(debs):
    result = run("lintian", "--fail-on", "error", "--tag-display-limit", "0", *debs)
    output = (result.stdout + result.stderr).strip()
    print(output, flush=True)
    check("lintian reports no errors", result.returncode == 0 and not re.search(r"^E: ", output, re.M),
          output)
    readme = open(os.path.join(REPO, "README.md"), encoding="utf-8").read()
    warned = sorted(set(re.findall(r"^W: \S+: (\S+)", output, re.M)))
    unlisted = [tag for tag in warned if f"`{tag}`" not in readme]
    check("every lintian warning is listed in the README", not unlisted,
          "not in the README: " + ", ".join(unlisted))


def check_installed_files():
    for path in ("/usr/lib/sablo/sablo", "/usr/lib/sablo/data/app.so",
                 "/usr/lib/sablo/data/translations/sablo_en.qm",
                 "/usr/share/applications/sablo.desktop",
                 "/usr/share/icons/hicolor/256x256/apps/sablo.png",
                 "/usr/share/man/man1/sablo.1.gz", "/usr/share/doc/sablo/copyright"):
        check(f"installed {path}", os.path.isfile(path))
    check("/usr/bin/sablo is a relative link to /usr/lib/sablo/sablo",
          os.path.islink("/usr/bin/sablo") and not os.readlink("/usr/bin/sablo").startswith("/")
          and os.path.realpath("/usr/bin/sablo") == "/usr/lib/sablo/sablo")
    for binary in ("/usr/lib/sablo/sablo", "/usr/lib/sablo/data/app.so"):
        result = run("ldd", binary)
        check(f"every library of {binary} is found", result.returncode == 0
              and "not found" not in result.stdout, result.stdout + result.stderr)
    fonts = run("dpkg-query", "-W", "-f=${Depends}", "sablo").stdout
    for font in ("fonts-jetbrains-mono", "fonts-material-design-icons-iconfont", "fonts-wqy-microhei"):
        check(f"depends on {font}", font in fonts, fonts)
    copied = [p for p in run("dpkg", "-L", "sablo").stdout.split() if p.endswith((".ttf", ".otf"))]
    check("carries no font files", not copied, "\n".join(copied))


def start_installed_program(scratch, home, screenshot):
    """Starts /usr/bin/sablo as a user would, in a fresh home, and closes its window."""
    runtime = os.path.join(scratch, "run")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    xvfb, display_name = start_xvfb()
    try:
        env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "QT_"))}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=display_name, LANG="C.UTF-8")
        errors_path = os.path.join(scratch, "sablo.err")
        with open(errors_path, "w") as errors:
            program = subprocess.Popen(["dbus-run-session", "--", "/usr/bin/sablo"], env=env,
                                       cwd=home, stdout=errors, stderr=subprocess.STDOUT)
        try:
            dpy = xdisplay.Display(display_name)

            def shown():
                if program.poll() is not None:
                    raise RuntimeError(f"sablo ended with {program.returncode} before its window "
                                       "appeared:\n" + open(errors_path).read())
                return find_window(dpy, "Sablo")

            window = wait_for("the window 'Sablo'", shown, timeout=60)
            check("the window 'Sablo' appears", bool(window))
            time.sleep(1.5)
            picture = screenshot or os.path.join(scratch, "sablo.png")
            subprocess.run(["import", "-window", hex(window.id), picture], env=env, check=True)
            colours = int(run("identify", "-format", "%k", picture).stdout or "0")
            check(f"the window shows the app's screen ({colours} colours)", colours > 16)
            close_window(dpy, window)
            code = program.wait(timeout=20)
        except Exception:
            if program.poll() is None:
                program.kill()
                program.wait()
            raise
        output = open(errors_path, encoding="utf-8", errors="replace").read()
        check("closes with exit code 0", code == 0, f"exit code {code}\n{output}")
        problems = [line for line in output.splitlines()
                    if "font not available" in line or "Failed to create view controller" in line]
        check("finds its fonts and its app library", not problems, "\n".join(problems))
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


def start_installed_simulator():
    unit = "/usr/lib/systemd/user/sablo-gateway-sim.service"
    text = open(unit).read() if os.path.isfile(unit) else ""
    check("the user unit runs /usr/bin/sablo-gateway-sim",
          "ExecStart=/usr/bin/sablo-gateway-sim " in text, text)
    sim = subprocess.Popen(["/usr/bin/sablo-gateway-sim", "--port", "0"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = sim.stdout.readline().strip()
        match = re.fullmatch(r"listening on http://127\.0\.0\.1:(\d+)", line)
        if not check("the simulator starts on 127.0.0.1", bool(match), line):
            return
        port = int(match.group(1))
        # Listening sockets (state 0A) on that port: only 127.0.0.1 (0100007F).
        bound = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            for row in open(table).read().splitlines()[1:]:
                local, state = row.split()[1], row.split()[3]
                if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                    bound.append(local.rsplit(":", 1)[0])
        check("it listens on 127.0.0.1 only", bound == ["0100007F"], str(bound))
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/ad", timeout=10) as reply:
            check("it answers the gateway protocol", reply.status == 200)
    finally:
        sim.terminate()
        sim.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--screenshot", default="", help="keeps the window's picture here")
    args = parser.parse_args()

    debs = []
    for name in PACKAGES:
        found = glob.glob(os.path.join(args.build_dir, f"{name}_*_amd64.deb"))
        if len(found) != 1:
            log(f"FAIL expected one {name}_<version>_amd64.deb in {args.build_dir}, found {found}")
            print("0 passed, 1 failed")
            return 1
        debs.append(os.path.abspath(found[0]))
    log("packages: " + ", ".join(os.path.basename(d) for d in debs))

    lintian(debs)

    if os.geteuid() != 0:
        log("FAIL installing the packages needs root (CI runs as root)")
        print(f"{passed} passed, {failed + 1} failed")
        return 1
    present = [name for name in PACKAGES if package_status(name)[:2] not in ("", "un", "pn")]
    if present:
        # Never purge a real installation of this machine.
        log(f"FAIL already installed here: {', '.join(present)}; remove them first")
        print(f"{passed} passed, {failed + 1} failed")
        return 1

    scratch = tempfile.mkdtemp(prefix="sablo-package-")
    before = snapshot()
    packages_before = installed_packages()
    files = {}
    home = None
    try:
        result = apt_get("install", "--no-install-recommends", *debs)
        if check("apt-get installs both packages", result.returncode == 0,
                 result.stdout + result.stderr):
            for name in PACKAGES:
                files[name] = run("dpkg", "-L", name).stdout.split()
            check_installed_files()
            home = os.path.join(scratch, "home")
            start_installed_program(scratch, home, args.screenshot)
            start_installed_simulator()
    except Exception as error:  # noqa: BLE001 - report, then still purge
        check("the installed programs run", False, str(error))
    finally:
        result = apt_get("purge", *PACKAGES)
        check("apt-get purges both packages", result.returncode == 0, result.stdout + result.stderr)

    for name in PACKAGES:
        status = package_status(name)
        check(f"{name} is gone from dpkg's database", status[:2] in ("", "un", "pn"), status)
    left = sorted(p for name in files for p in files[name]
                  if os.path.lexists(p) and not SHARED_DIR.match(p))
    check("none of the packages' files is left", not left, "\n".join(left))
    new_packages = installed_packages() - packages_before
    theirs = set()
    for name in new_packages:
        theirs.update(run("dpkg", "-L", name).stdout.split())
    appeared = sorted(p for p in snapshot() - before if p not in theirs)
    check("nothing new is left on disk", not appeared, "\n".join(appeared[:50]))
    if new_packages:
        log("dependencies installed and kept: " + ", ".join(sorted(new_packages)))
    if home:
        kept = sorted(os.path.relpath(os.path.join(f, n), home)
                      for f, _, names in os.walk(home) for n in names)
        log("the user's own files, kept: " + (", ".join(kept) if kept else "none"))
    shutil.rmtree(scratch, ignore_errors=True)

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
