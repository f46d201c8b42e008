#!/usr/bin/python3
"""End-to-end latency of the sablo program beside two peers, in one run under Xvfb.

What a person feels, measured in software: an XTEST key press, then the first X
damage of the program's window (the DAMAGE extension on the root window reports
every drawing on the screen, with its rectangle), all under one Xvfb.

  typing     a letter key to the first damage of the window, at an empty screen
             and at 100k lines, for sablo, a stock QPlainTextEdit holding the
             same text (bench/latency/plain_text_peer.cpp) and xterm (100k lines
             of scrollback, a shell echoing through a pty); the programs take
             turns in blocks, so a change of the machine's load hits them alike
  command    Enter to the first frame showing the answer: the first damage
             several rows tall drawn after the model took the answer (the
             automation hook records when, on the same monotonic clock), so
             Enter's own repaint and the busy mark do not count; against the
             simulator with no added latency, beside curl's own time_total for
             the same command to the same simulator, one curl after each
             command, so a change of load hits both
  start-up   exec to the first damage of the shown window, beside a bare Qt
             window holding an empty QPlainTextEdit, and xterm; and each
             program's resident memory 1 s after exec

With --before, a second build of the program ("before") takes its turn beside
the others in every part, so a change is measured against the same load.

Sablo's cursor bar fades with an animation that repaints a rectangle a few
pixels wide; damage that narrow is not counted as the key's answer.
"""

import argparse
import json
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from run_e2e import Hook, wait_for  # noqa: E402  (the end-to-end driver's helpers)

from Xlib import X, XK, display as xdisplay  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

SCREEN = [3900, 1700]     # widened when a "before" build takes part
CURSOR_BAR_MAX_WIDTH = 6  # pixels; a damage this narrow is the fading cursor bar
ANSWER_MIN_HEIGHT = 50    # pixels; an answer's lines damage several 19.5 px rows at once
SIM_PORT = 18787          # the end-to-end variant's port (SABLO_E2E_GATEWAY_PORT); --port


def now():
    """Seconds on the monotonic clock, the clock the automation hook reports in."""
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def log(message):
    print(f"bench-latency: {message}", file=sys.stderr, flush=True)


def resident_mib(pid):
    """The process's resident set in MiB, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        return None
    return None


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
         "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, f":{number.decode().strip()}"


def host_text(lines):
    """Host output as an operator's long day leaves it, ending with a prompt."""
    block = [
        "> AVPEKSHA/12MAR",
        " 12MAR(TUE) PEKSHA VIA",
        "1- CA1501  DS# FA A9 YA B9 M0 H0 K0 L0 Q0 G0 S0  PEKSHA 0800 1015  333 0^  E",
        "2  MU5101  DS! J9 C9 D9 Y9 B5 M0 T0 E0 H0 K0 L0  PEKSHA 0900 1110  33L 0^  E",
        "3  HO1252  DS# C4 YA B9 M9 H9 K9 L9 Q9 G5 S0 V0  PEKSHA 1000 1215  320 0^  E",
        "4+ FM9102  DS# F0 A0 Y9 B9 M9 H5 K2 L0 Q0 G0 S0  PEKSHA 1130 1340  73E 0^  E",
        "**  经停 南京 NKG 转机时间 45 分钟  余票紧张请尽快出票",
        "> RT HK2ABC",
        " 1.张三 2.LI/SI MR HK2ABC",
        " 3.  CA1501 Y   TU12MAR  PEKSHA HK2   0800 1015          E T3T2",
        "ERROR: Command failed: SEGMENT NOT FOUND",
        "Help: https://help.example.com/commands/av?lang=zh and [手册](https://docs.example.com/m)",
    ]
    return "\n".join(block[i % len(block)] for i in range(lines)) + "\n> "


class Screen:
    """One X connection watching the damage of the whole screen."""

    def __init__(self, name):
        self.dpy = xdisplay.Display(name)
        if not self.dpy.has_extension("DAMAGE") or not self.dpy.has_extension("XTEST"):
            raise RuntimeError("Xvfb lacks DAMAGE or XTEST")
        self.dpy.damage_query_version()
        self.root = self.dpy.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.root.damage_create(damage.DamageReportRawRectangles)
        self.damage_type = self.dpy.extension_event.DamageNotify
        self.dpy.sync()

    def events(self, seconds):
        """Yields (time, event) for the next `seconds` seconds."""
        deadline = now() + seconds
        while True:
            while self.dpy.pending_events():
                yield now(), self.dpy.next_event()
            remaining = deadline - now()
            if remaining <= 0:
                return
            select.select([self.dpy], [], [], remaining)

    def drain(self, seconds=0.0):
        for _ in self.events(seconds):
            pass

    def burst(self, rect, quiet=0.15, limit=5.0):
        """The time of the last damage inside `rect` before `quiet` seconds without one."""
        last = None
        deadline = now() + limit
        while now() < deadline:
            seen = False
            for stamp, event in self.events(quiet):
                if self.is_damage_in(event, rect):
                    last, seen = stamp, True
                    break
            if not seen:
                return last
        return last

    def wait_damage(self, rect, timeout=2.0, min_height=0):
        """The time of the first damage inside `rect` at least `min_height` tall, or None."""
        deadline = now() + timeout
        while True:
            while self.dpy.pending_events():
                event = self.dpy.next_event()
                if self.is_damage_in(event, rect) and event.area.height >= min_height:
                    return now()
            remaining = deadline - now()
            if remaining <= 0:
                return None
            select.select([self.dpy], [], [], remaining)

    def is_damage_in(self, event, rect):
        if event.type != self.damage_type:
            return False
        a = event.area
        x, y, w, h = rect
        return (a.width > CURSOR_BAR_MAX_WIDTH and a.x < x + w and a.x + a.width > x
                and a.y < y + h and a.y + a.height > y)

    def keycode(self, name):
        return self.dpy.keysym_to_keycode(XK.string_to_keysym(name))

    def key(self, keycode, press=True):
        xtest.fake_input(self.dpy, X.KeyPress if press else X.KeyRelease, keycode)
        self.dpy.flush()

    def tap(self, name):
        code = self.keycode(name)
        self.key(code)
        self.key(code, False)

    def window_of(self, pid):
        """The largest viewable top-level window of process `pid`."""
        atom = self.dpy.intern_atom("_NET_WM_PID")
        best = None
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                owners = [window] + list(window.query_tree().children)
                if not any((lambda p: p and p.value and p.value[0] == pid)(
                        w.get_full_property(atom, X.AnyPropertyType)) for w in owners):
                    continue
                g = window.get_geometry()
                if best is None or g.width * g.height > best[1]:
                    best = (window, g.width * g.height)
            except Exception:  # noqa: BLE001 - windows come and go
                continue
        return best[0] if best else None

    def rect_of(self, window):
        g = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, g.width, g.height)

    def place(self, window, x, y):
        window.configure(x=x, y=y)
        self.dpy.sync()

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.dpy.sync()


class Program:
    def __init__(self, name, argv, env, hook=None):
        self.name = name
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.hook = hook
        self.window = None
        self.rect = None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def percentiles(samples):
    ordered = sorted(samples)

    def at(q):
        return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]

    return {"min": ordered[0], "median": statistics.median(ordered), "p90": at(0.90),
            "p99": at(0.99), "n": len(ordered)}


def fmt(ms):
    return f"{ms:.2f}"


class Bench:
    def __init__(self, args):
        self.args = args
        self.scratch = tempfile.mkdtemp(prefix="sablo-latency-")
        self.processes = []
        self.xvfb, self.display_name = start_xvfb()
        self.screen = Screen(self.display_name)
        self.text_file = os.path.join(self.scratch, "screen.txt")
        with open(self.text_file, "w", encoding="utf-8") as out:
            out.write(host_text(args.lines))

    def env(self, name, extra=None):
        home = os.path.join(self.scratch, name)
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display_name,
            "QT_QPA_PLATFORM": "xcb",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "PS1": "$ ",
        })
        env.update(extra or {})
        os.makedirs(home, exist_ok=True)
        return env

    def start(self, name, argv, env, hook=None):
        program = Program(name, argv, env, hook)
        self.processes.append(program.process)
        program.window = wait_for(f"the {name} window",
                                  lambda: self.screen.window_of(program.process.pid), timeout=60)
        return program

    def start_sablo(self, name, lines, binary=None):
        socket_path = os.path.join(self.scratch, f"{name}.hook")
        env = self.env(name, {"SABLO_AUTOMATION_SOCKET": socket_path})
        program = self.start(name, [binary or self.args.sablo], env, Hook(socket_path))
        wait_for("the automation hook", lambda: program.hook.find("账户管理"), timeout=60)
        if program.hook.ask("focus-terminal") != "ok":
            raise RuntimeError("sablo has no terminal view to type into")
        if lines:
            if program.hook.ask(f"paste-file {self.text_file}") != "ok":
                raise RuntimeError("sablo did not take the screen text")
            # A scrollback of 100k lines keeps the prompt's line among them, so
            # the text's first line may be gone.
            wait_for("the filled screen",
                     lambda: program.hook.terminal().count("\n") >= lines - 1, timeout=60)
            # The text is in the model at once, but the program works on it for
            # a while after (its first keys then wait seconds); like xterm's
            # fill, that is not what the typing rows time.
            started = now()
            wait_for(f"{name} to settle after the fill", lambda: self.responsive(program),
                     timeout=self.args.fill_timeout)
            log(f"{name}: settled {now() - started:.1f} s after the fill")
            # The paste leaves the view where it was; the other programs show
            # their cursor at the end of the text, so does sablo.
            if program.hook.ask("scroll-end") != "ok":
                raise RuntimeError("sablo did not scroll to the end of its text")
        return program

    def responsive(self, program, rounds=5, limit=0.02):
        """Whether the program's event loop answers the hook at once, several times running."""
        for _ in range(rounds):
            asked = now()
            program.hook.ask("caret")
            if now() - asked > limit:
                return False
            time.sleep(0.05)
        return True

    def start_peer(self, name, lines):
        argv = [self.args.peer] + ([self.text_file] if lines else [])
        return self.start(name, argv, self.env(name))

    def start_xterm(self, name, lines):
        shell = "bash --norc --noprofile -i"
        # The shell leaves a mark once xterm has taken all but the last pty
        # buffer of the text; the window is then quiet once xterm has drawn it.
        marker = os.path.join(self.scratch, f"{name}.filled")
        command = (f"cat {self.text_file}; echo; : > {marker}; exec {shell}" if lines
                   else f": > {marker}; exec {shell}")
        argv = ["xterm", "-sl", str(max(lines, 1024)), "-geometry", "140x40", "-fa", "JetBrains Mono",
                "-fs", "10.5", "-bg", "black", "-fg", "#33ff66", "-e", "sh", "-c", command]
        program = self.start(name, argv, self.env(name))
        # xterm draws every screenful of the text as it scrolls through: on a
        # busy machine that takes minutes, and keys typed meanwhile wait behind it.
        started = now()
        wait_for(f"{name} to take its text", lambda: os.path.exists(marker),
                 timeout=self.args.fill_timeout)
        self.screen.burst(self.screen.rect_of(program.window), quiet=1.0,
                          limit=max(10.0, self.args.fill_timeout - (now() - started)))
        if lines:
            log(f"{name}: filled in {now() - started:.1f} s")
        return program

    # --- typing ---------------------------------------------------------------
    def typing(self):
        lines = self.args.lines
        programs = [
            ("sablo", "empty", self.start_sablo("sablo-empty", 0)),
            ("sablo", "100k", self.start_sablo("sablo-100k", lines)),
            ("QPlainTextEdit", "empty", self.start_peer("peer-empty", 0)),
            ("QPlainTextEdit", "100k", self.start_peer("peer-100k", lines)),
            ("xterm", "empty", self.start_xterm("xterm-empty", 0)),
            ("xterm", "100k", self.start_xterm("xterm-100k", lines)),
        ]
        if self.args.before:
            programs += [
                ("before", "empty", self.start_sablo("before-empty", 0, self.args.before)),
                ("before", "100k", self.start_sablo("before-100k", lines, self.args.before)),
            ]
        # Side by side, none covering another and none reaching past the screen's
        # edge, so every window shows its pixels: a key echoed on a row outside
        # the screen damages nothing. (xterm's 140 x 40 cells are taller than
        # the Qt windows.)
        sizes = [program.window.get_geometry() for _, _, program in programs]
        width = max(g.width for g in sizes)
        top_height = max(g.height for g in sizes[0::2])
        for i, (_, _, program) in enumerate(programs):
            self.screen.place(program.window, 10 + (i // 2) * (width + 20),
                              10 + (i % 2) * (top_height + 30))
        time.sleep(0.5)
        for _, _, program in programs:
            program.rect = self.screen.rect_of(program.window)
            x, y, w, h = program.rect
            if x < 0 or y < 0 or x + w > SCREEN[0] or y + h > SCREEN[1]:
                raise RuntimeError(f"{program.name} does not fit on the screen at {program.rect}")
        # The first key a window takes is not timed: it may set up what every
        # later key reuses (the input method's tables, a cold glyph); the log
        # says how long it took.
        key = self.screen.keycode("a")
        for kind, size, program in programs:
            self.focus(program)
            start = now()
            self.screen.key(key)
            painted = self.screen.wait_damage(program.rect, timeout=self.args.fill_timeout)
            self.screen.key(key, False)
            took = "no damage" if painted is None else f"{(painted - start) * 1000:.1f} ms"
            log(f"{kind} {size}: first key {took}")
            self.screen.tap("BackSpace")
            self.screen.drain(0.3)
        samples = {(kind, size): [] for kind, size, _ in programs}
        misses = {key: 0 for key in samples}
        block = self.args.block
        rounds = (self.args.samples + block - 1) // block
        log(f"typing: {rounds} rounds of {block} keys in each of {len(programs)} windows")
        for _ in range(rounds):
            order = list(programs)
            random.shuffle(order)
            for kind, size, program in order:
                self.focus(program)
                for _ in range(block):
                    self.screen.drain(0.0)
                    start = now()
                    self.screen.key(key)
                    painted = self.screen.wait_damage(program.rect)
                    self.screen.key(key, False)
                    if painted is None:
                        misses[(kind, size)] += 1
                    else:
                        samples[(kind, size)].append((painted - start) * 1000)
                    self.screen.drain(random.uniform(0.03, 0.06))
                for _ in range(block):
                    self.screen.tap("BackSpace")
                    time.sleep(0.01)
        if self.args.screenshots:
            for kind, size, program in programs:
                self.screenshot(program, f"latency-{kind}-{size}.png")
        for _, _, program in programs:
            program.stop()
        return {k: percentiles(v) for k, v in samples.items() if v}, misses

    def focus(self, program):
        """Gives `program` the keyboard and lets the repaint that follows settle."""
        self.screen.focus(program.window)
        # Qt takes the focus into the terminal view when it activates the window itself.
        if program.hook and program.hook.ask("focus-terminal") != "ok":
            raise RuntimeError(f"{program.name} has no terminal view to type into")
        self.screen.drain(0.25)

    def screenshot(self, program, name):
        os.makedirs(self.args.screenshots, exist_ok=True)
        subprocess.run(["import", "-display", self.display_name, "-window",
                        hex(program.window.id), os.path.join(self.args.screenshots, name)],
                       check=False)

    # --- command round trip -----------------------------------------------------
    def answered(self, program):
        """(answers taken by the model so far, monotonic time of the last one in s)."""
        count, ms = program.hook.ask("answered").split()
        return int(count), float(ms) / 1000

    def answer_frame(self, program, before, timeout=5.0, quiet=0.3):
        """The first answer-sized damage drawn after the model took the answer.

        Returns (time the model took the answer, time of that damage), or None.
        A frame drawn before the answer arrived (Enter's own repaint, the busy
        mark) is not the answer, however tall it is. The hook is asked only
        once the window has been quiet for a while, so asking never delays the
        frames being timed.
        """
        deadline = now() + timeout
        frames = []
        while now() < deadline:
            last = now()
            while now() - last < quiet and now() < deadline:
                for stamp, event in self.screen.events(0.02):
                    if self.screen.is_damage_in(event, program.rect):
                        if event.area.height >= ANSWER_MIN_HEIGHT:
                            frames.append(stamp)
                        last = stamp
            count, arrived = self.answered(program)
            if count > before:
                after = [t for t in frames if t >= arrived]
                return (arrived, after[0]) if after else None
        return None

    def curl_round_trip(self, base, body):
        """curl's own measure of one request (time_total), in ms: a fresh process
        and connection, as a person's one-off curl would be."""
        out = subprocess.run(
            ["curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", "-H",
             "Content-Type: application/json", "-d", body, f"{base}/command"],
            capture_output=True, text=True, check=True)
        return float(out.stdout) * 1000

    def command(self):
        """{name: (round trips, arrivals)} for sablo (and "before"), and curl's round trips."""
        command = "AV PEKSHA/20DEC"
        builds = [("sablo", self.args.sablo)]
        if self.args.before:
            builds.append(("before", self.args.before))
        programs = []
        x = 10
        for name, binary in builds:
            program = self.start_sablo(f"{name}-command", 0, binary)
            self.screen.place(program.window, x, 10)
            x += program.window.get_geometry().width + 20
            programs.append((name, program))
        time.sleep(0.3)
        for name, program in programs:
            program.rect = self.screen.rect_of(program.window)
            if program.hook.ask("connect 127.0.0.1 9000 demo demo123") != "ok":
                raise RuntimeError(f"{name} did not start connecting")
            wait_for("connected", lambda: program.hook.ask("connected") == "1", timeout=20)

        # curl: the same command to the same simulator in its own session,
        # one request after each of sablo's, so a change of load hits both.
        base = f"http://127.0.0.1:{SIM_PORT}/api/v1"
        login = subprocess.run(
            ["curl", "-s", "-H", "Content-Type: application/json", "-d",
             json.dumps({"host": "127.0.0.1", "port": 9000, "username": "demo",
                         "password": "demo123", "ssl": False}), f"{base}/connect"],
            capture_output=True, text=True, check=True)
        body = json.dumps({"session_id": json.loads(login.stdout)["session_id"], "cmd": command})

        enter = self.screen.keycode("Return")
        round_trips = {name: [] for name, _ in programs}
        arrivals = {name: [] for name, _ in programs}
        curl = []
        for _ in range(self.args.commands):
            order = list(programs)
            random.shuffle(order)
            for name, program in order:
                self.focus(program)
                for letter in command:
                    self.screen.tap("space" if letter == " " else
                                    "slash" if letter == "/" else letter)
                    time.sleep(0.005)
                self.screen.drain(0.2)
                before, _ = self.answered(program)
                start = now()
                self.screen.key(enter)
                frame = self.answer_frame(program, before)
                self.screen.key(enter, False)
                if frame is not None:
                    arrived, shown = frame
                    arrivals[name].append((arrived - start) * 1000)
                    round_trips[name].append((shown - start) * 1000)
            curl.append(self.curl_round_trip(base, body))
        for _, program in programs:
            program.stop()
        if not round_trips["sablo"]:
            raise RuntimeError("no answer frame was seen after the answer arrived")
        return ({name: (percentiles(round_trips[name]), percentiles(arrivals[name]))
                 for name, _ in programs if round_trips[name]}, percentiles(curl))

    # --- start-up -----------------------------------------------------------------
    def startup(self):
        runs = {"sablo": [], "bare Qt window": [], "xterm": []}
        if self.args.before:
            runs["before"] = []
        resident = {name: [] for name in runs}
        argv = {
            "sablo": [self.args.sablo],
            "before": [self.args.before],
            "bare Qt window": [self.args.peer],
            "xterm": ["xterm", "-geometry", "140x40", "-fa", "JetBrains Mono", "-fs", "10.5",
                      "-e", "bash", "--norc", "--noprofile", "-i"],
        }
        for i in range(self.args.startups):
            order = list(runs)
            random.shuffle(order)
            for name in order:
                env = self.env(f"start-{name.split()[0]}-{i}")
                self.screen.drain(0.3)
                start = now()
                process = subprocess.Popen(argv[name], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                first = None
                mapped = False
                for stamp, event in self.screen.events(30):
                    if event.type == X.MapNotify:
                        mapped = True
                    elif event.type == self.screen.damage_type and mapped:
                        first = stamp
                        break
                if first is not None:
                    runs[name].append((first - start) * 1000)
                    # What it holds once started, idle: 1 s after exec.
                    time.sleep(max(0.0, start + 1.0 - now()))
                    rss = resident_mib(process.pid)
                    if rss is not None:
                        resident[name].append(rss)
                process.terminate()
                process.wait(timeout=10)
        return ({k: percentiles(v) for k, v in runs.items() if v},
                {k: percentiles(v) for k, v in resident.items() if v})

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


def verdict(met):
    return "met" if met else "MISSED"


def typing_goals(typing, name):
    """The typing goals of the build `name` ("sablo" or "before") against the peers."""
    goals = []
    s, x, q, e = (typing.get(key) for key in ((name, "100k"), ("xterm", "100k"),
                                               ("QPlainTextEdit", "100k"), (name, "empty")))
    if s and e:
        r = s["median"] / e["median"]
        goals.append((f"typing at 100k lines: {name} median / its empty-screen median",
                      f"{r:.2f}x", "<= 1.05x", r <= 1.05))
    if s and q:
        r = s["median"] / q["median"]
        goals.append((f"typing at 100k lines: {name} median / QPlainTextEdit median",
                      f"{r:.2f}x", "<= 0.75x", r <= 0.75))
    if s and x:
        r = s["p99"] / x["p99"]
        goals.append((f"typing at 100k lines: {name} p99 / xterm p99", f"{r:.2f}x", "<= 1x",
                      r <= 1.0))
        r = s["median"] / x["median"]
        goals.append((f"typing at 100k lines: {name} median / xterm median (the long-term aim)",
                      f"{r:.2f}x", "<= 1x", r <= 1.0))
    s, x, q = (typing.get((k, "empty")) for k in (name, "xterm", "QPlainTextEdit"))
    if s and x and q:
        goals += [
            (f"typing at an empty screen: {name} median / xterm median",
             f"{s['median'] / x['median']:.2f}x", "", None),
            (f"typing at an empty screen: {name} median / QPlainTextEdit median",
             f"{s['median'] / q['median']:.2f}x", "", None),
        ]
    return goals


def report(typing, misses, commands, curl, startup, resident, args):
    builds = ["sablo"] + (["before"] if args.before else [])
    out = []
    out.append(f"Typing: XTEST key press to the first damage of the window, ms "
               f"({args.samples} keys a window)")
    out.append("")
    out.append("| program | screen | min | median | p90 | p99 | samples |")
    out.append("|---|---|---:|---:|---:|---:|---:|")
    for (kind, size), p in sorted(typing.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        size_name = "empty" if size == "empty" else f"{args.lines // 1000}k lines"
        missed = f" ({misses[(kind, size)]} without damage)" if misses[(kind, size)] else ""
        out.append(f"| {kind} | {size_name} | {fmt(p['min'])} | {fmt(p['median'])} | "
                   f"{fmt(p['p90'])} | {fmt(p['p99'])} | {p['n']}{missed} |")
    out.append("")
    goals = []
    for name in builds:
        goals += typing_goals(typing, name)
    if args.before and ("sablo", "100k") in typing and ("before", "100k") in typing:
        for size in ("empty", "100k"):
            r = typing[("sablo", size)]["median"] / typing[("before", size)]["median"]
            goals.append((f"typing at {'an empty screen' if size == 'empty' else '100k lines'}: "
                          f"sablo median / before median", f"{r:.2f}x", "", None))
    out.append("Command round trip: Enter to the first frame showing the answer (drawn after "
               "the model took the answer, as the automation hook records it), against curl's "
               f"own time_total for the same command, ms ({args.commands} each, interleaved)")
    out.append("")
    out.append("| measure | min | median | p90 | p99 |")
    out.append("|---|---:|---:|---:|---:|")
    rows = []
    for name in builds:
        if name in commands:
            shown, arrived = commands[name]
            rows += [(f"{name}: Enter to the answer's pixels", shown),
                     (f"{name}: Enter to the answer reaching the model", arrived)]
    rows.append(("curl: HTTP round trip (time_total)", curl))
    for name, p in rows:
        out.append(f"| {name} | {fmt(p['min'])} | {fmt(p['median'])} | {fmt(p['p90'])} | "
                   f"{fmt(p['p99'])} |")
    out.append("")
    for name in builds:
        if name in commands:
            r = commands[name][0]["median"] / curl["median"]
            goals.append((f"command: {name} median / curl median", f"{r:.2f}x", "<= 1.5x",
                          r <= 1.5))
    out.append(f"Start-up: exec to the first damage of the shown window, ms, and the resident "
               f"memory 1 s after exec, MiB ({args.startups} runs each)")
    out.append("")
    out.append("| program | min | median | max | RSS at 1 s (median) |")
    out.append("|---|---:|---:|---:|---:|")
    for name, p in startup.items():
        rss = f"{resident[name]['median']:.1f}" if name in resident else "-"
        out.append(f"| {name} | {fmt(p['min'])} | {fmt(p['median'])} | "
                   f"{fmt(max(p['p99'], p['p90']))} | {rss} |")
    out.append("")
    bare = "bare Qt window"
    for name in builds:
        if name in startup and bare in startup:
            r = startup[name]["median"] / startup[bare]["median"]
            goals.append((f"start-up: {name} median / bare Qt window median", f"{r:.2f}x",
                          "<= 1.2x", r <= 1.2))
        if name in resident and bare in resident:
            d = resident[name]["median"] - resident[bare]["median"]
            goals.append((f"RSS at 1 s: {name} - bare Qt window (medians)", f"{d:+.1f} MiB",
                          "<= +8 MiB", d <= 8))
    out.append("| goal | measured | target | |")
    out.append("|---|---:|---|---|")
    # A window that often showed no damage within 2 s was not measured: its ratio proves nothing.
    unreliable = {kind for (kind, size), count in misses.items()
                  if size == "100k" and count * 10 > args.samples}
    for name, value, target, met in goals:
        # Only the typing goals rest on those keys.
        if (met is not None and name.startswith("typing at 100k lines")
                and any(f"{u} " in name for u in unreliable)):
            met_text = "not measured (keys without damage)"
        else:
            met_text = "" if met is None else verdict(met)
        out.append(f"| {name} | {value} | {target} | {met_text} |")
    return "\n".join(out)


def main():
    global SIM_PORT
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sablo", required=True, help="the end-to-end build of the program")
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--peer", required=True, help="bench/latency/plain_text_peer")
    parser.add_argument("--port", type=int, default=SIM_PORT,
                        help="the simulator's port, the builds' SABLO_E2E_GATEWAY_PORT")
    parser.add_argument("--before", default="",
                        help="another build of the program, measured beside it in every part")
    parser.add_argument("--samples", type=int, default=150)
    parser.add_argument("--block", type=int, default=10)
    parser.add_argument("--lines", type=int, default=100000)
    parser.add_argument("--commands", type=int, default=30)
    parser.add_argument("--startups", type=int, default=7)
    parser.add_argument("--screenshots", default="")
    parser.add_argument("--fill-timeout", type=float, default=900,
                        help="seconds xterm may take to scroll through its text before typing")
    parser.add_argument("--only", choices=["typing", "command", "startup"], action="append")
    args = parser.parse_args()
    only = set(args.only or ["typing", "command", "startup"])
    if args.before:
        SCREEN[0] = 5300  # a fourth column of windows
    SIM_PORT = args.port

    bench = Bench(args)
    simulator = None
    try:
        simulator = subprocess.Popen([args.simulator, "--port", str(SIM_PORT)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not simulator.stdout.readline().startswith("listening on "):
            raise RuntimeError(f"the simulator did not start on port {SIM_PORT}")
        typing, misses = bench.typing() if "typing" in only else ({}, {})
        commands, curl = bench.command() if "command" in only else ({}, None)
        startup, resident = bench.startup() if "startup" in only else ({}, {})
        print(report(typing, misses, commands, curl, startup, resident, args)
              if commands and startup
              else json.dumps({"typing": {f"{k[0]} {k[1]}": v for k, v in typing.items()},
                               "command": {name: {"shown": shown, "arrival": arrived}
                                           for name, (shown, arrived) in commands.items()},
                               "curl": curl, "startup": startup, "resident": resident},
                              indent=1))
        return 0
    finally:
        if simulator is not None:
            simulator.terminate()
            simulator.wait()
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
