#!/usr/bin/python3
"""The real sablo program read and driven through the AT-SPI stack.

In its own D-Bus session, with the AT-SPI bus of at-spi2-core, Xvfb, the
gateway simulator and the program (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), a
client on pyatspi checks what a screen reader gets:

- the tree holds a terminal whose text and caret offset are the session
  model's (read back through the test-only automation hook);
- the account manager's buttons, found by their names, are pressed through
  AT-SPI's action interface and its fields filled through the editable-text
  interface, which connects the session;
- after a command typed with real X keys, the simulator's answer is in the
  terminal's text, announced by text-changed and caret-moved events;
- started with --lang en, the controls carry their English names.

A component that cannot start (at-spi2-core, pyatspi, Xvfb) fails the run
with the reason; nothing is skipped.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (Hook, close_window, find_window, log, program_env,  # noqa: E402
                     rerun_in_private_bus,
                     screenshot, start_xvfb,
                     stop_processes, wait_for, xdotool)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
COMMAND = "AV PEKSHA/20DEC"


def start_accessibility_bus(env, processes):
    if not os.path.exists(BUS_LAUNCHER):
        raise RuntimeError(f"{BUS_LAUNCHER} is missing (scripts/setup installs at-spi2-core)")
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(launcher)

    def answers():
        # Asked without activation, so the bus is the one started here.
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], env=env, capture_output=True, text=True)
        if launcher.poll() is not None:
            raise RuntimeError(f"{BUS_LAUNCHER} ended with {launcher.returncode}")
        return reply.returncode == 0 and "boolean true" in reply.stdout

    wait_for("the AT-SPI bus", answers, timeout=20, interval=0.2)
    log("AT-SPI bus running")


class Reader:
    """What a screen reader sees of one program, through pyatspi."""

    def __init__(self, pid):
        try:
            import pyatspi
            from gi.repository import GLib
        except ImportError as error:
            raise RuntimeError(f"pyatspi is missing (scripts/setup installs python3-pyatspi): "
                               f"{error}")
        self.atspi = pyatspi
        self.context = GLib.MainContext.default()
        self.pid = pid
        self.events = []
        self.app = self.wait("the program on the AT-SPI bus", self.application)
        pyatspi.Registry.registerEventListener(
            self.heard, "object:text-changed:insert", "object:text-caret-moved")

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, what, predicate, timeout=30.0):
        def pumped():
            self.pump()
            try:
                return predicate()
            except Exception:  # noqa: BLE001 - objects come and go while the UI changes
                return None
        return wait_for(what, pumped, timeout=timeout, interval=0.1)

    def heard(self, event):
        try:
            if event.source.getRole() == self.atspi.ROLE_TERMINAL:
                self.events.append((event.type, event.detail1, event.any_data))
        except Exception:  # noqa: BLE001 - a source already gone
            pass

    def application(self):
        for app in self.atspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def showing(self, node):
        return node.getState().contains(self.atspi.STATE_SHOWING)

    def find(self, predicate):
        return self.atspi.findDescendant(
            self.app, lambda node: node is not None and predicate(node) and self.showing(node))

    def named(self, name):
        return self.find(lambda node: node.name == name)

    def terminal(self):
        return self.find(lambda node: node.getRole() == self.atspi.ROLE_TERMINAL)

    def press(self, name):
        """Presses the shown control named `name` through its action interface."""
        node = self.wait(f"a control named {name!r}",
                         lambda: self.find(lambda n: n.name == name and self.pressable(n)))
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        log(f"pressed {name!r} through AT-SPI")

    def pressable(self, node):
        try:
            action = node.queryAction()
        except NotImplementedError:
            return False
        return "Press" in [action.getName(i) for i in range(action.nActions)]

    def editable(self, node):
        try:
            node.queryEditableText()
        except NotImplementedError:
            return False
        return True

    def fill(self, name, text):
        """Fills the shown field named `name` (not its label) through its editable text."""
        node = self.wait(f"a field named {name!r}",
                         lambda: self.find(lambda n: n.name == name and self.editable(n)))
        if not node.queryEditableText().setTextContents(text):
            raise RuntimeError(f"the field {name!r} refused its text")

    @staticmethod
    def text_of(node):
        text = node.queryText()
        return text.getText(0, -1), text.caretOffset


def wait_terminal_matches(reader, hook):
    """The terminal's text and caret through AT-SPI equal the session model's."""
    def same():
        node = reader.terminal()
        text, caret = reader.text_of(node)
        return (text, caret) if text == hook.terminal() and str(caret) == hook.ask("caret") \
            else None
    return reader.wait("the terminal's AT-SPI text and caret to be the model's", same, timeout=20)


def press_class_code(reader, hook, pattern):
    """A class code of the answer is a link named by its action; pressing it
    through the action interface places its entry (its description) behind
    the prompt, unsent."""
    def class_link(node):
        return node.getRole() == reader.atspi.ROLE_LINK and re.match(pattern, node.name or "")
    link = reader.wait("a class code as a link", lambda: reader.find(
        lambda n: class_link(n) and reader.pressable(n)), timeout=20)
    if link.parent is None or link.parent.getRole() != reader.atspi.ROLE_TERMINAL:
        raise RuntimeError("the class code's link is not the terminal's child")
    entry = link.description
    if not re.match(r"^SD\d+[A-Z]1$", entry or ""):
        raise RuntimeError(f"the link {link.name!r} describes {entry!r}")
    action = link.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    wait_for(f"'{entry}' placed", lambda: hook.terminal().endswith("> " + entry), timeout=10)
    log(f"pressed {link.name!r} through AT-SPI: {entry!r} placed behind the prompt")
    # Back to an empty prompt for what follows.
    hook.ask("focus-terminal")


def start_program(program, env, extra, processes):
    process = subprocess.Popen([program, *extra], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    processes.append(process)
    return process


def end_program(process, dpy, window):
    close_window(dpy, window)
    code = process.wait(timeout=20)
    if code != 0:
        output = process.stdout.read().decode(errors="replace")
        raise RuntimeError(f"sablo exited with {code}:\n{output}")


def chinese_session(args, env, processes, dpy):
    program = start_program(args.program, env, [], processes)
    hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
    window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
    wait_for("the automation hook", lambda: hook.find("账户管理"))
    reader = Reader(program.pid)

    node = reader.wait("the terminal in the AT-SPI tree", reader.terminal)
    if node.name != "终端":
        raise RuntimeError(f"the terminal is named {node.name!r}")
    text, caret = wait_terminal_matches(reader, hook)
    log(f"terminal found: {len(text)} characters, caret at {caret}")

    reader.press("账户管理")
    if reader.wait("the account form or its modes",
                   lambda: reader.named("快速连接") or reader.named("取消")).name == "取消":
        reader.press("取消")
    reader.press("快速连接")
    reader.fill("主机*", "127.0.0.1")
    reader.fill("端口*", "9000")
    reader.fill("ORVEX 用户名*", "demo")
    reader.fill("ORVEX 密码", "demo123")
    reader.press("立即连接")
    wait_for("connected", lambda: hook.ask("connected") == "1", timeout=20)
    wait_for("the first prompt", lambda: hook.terminal().endswith("> "), timeout=20)
    log("connected through the account manager, pressed and filled through AT-SPI")

    hook.ask("focus-terminal")
    reader.events.clear()
    xdotool(env, "type", "--delay", "20", COMMAND)
    xdotool(env, "key", "Return")
    text = reader.wait("the answer in the terminal's AT-SPI text",
                       lambda: (lambda t: t if "DS#" in t or "DS!" in t else None)(
                           reader.text_of(reader.terminal())[0]), timeout=30)
    if f"> {COMMAND}" not in text:
        raise RuntimeError(f"the typed command is not in the AT-SPI text:\n{text}")
    wait_for("the answer to settle", lambda: hook.ask("pending") == "0", timeout=20)
    wait_terminal_matches(reader, hook)
    reader.pump()
    inserted = "".join(str(data) for kind, _, data in reader.events
                       if kind.startswith("object:text-changed:insert"))
    if "DS#" not in inserted and "DS!" not in inserted:
        raise RuntimeError(f"no text-changed event carried the answer: {reader.events[:20]}")
    if not any(kind == "object:text-caret-moved" for kind, _, _ in reader.events):
        raise RuntimeError("no caret-moved event from the terminal")
    log(f"answer read through AT-SPI; {len(reader.events)} terminal events heard")

    press_class_code(reader, hook, r"^舱位 ([A-Z])，(\d|9\+) 座，订座$")

    # The record panel beside the terminal: a screen reader reads its rows by their text.
    placed = hook.terminal().rsplit("> ", 1)[-1]
    xdotool(env, "key", "--repeat", str(len(placed)), "BackSpace")
    xdotool(env, "type", "--delay", "20", "RT K3VN8D")
    xdotool(env, "key", "Return")
    row = reader.wait("a row of the record panel",
                      lambda: reader.find(lambda n: (n.name or "").endswith("LIU/YANG")))
    log(f"record panel row read through AT-SPI: {row.name!r}")

    end_program(program, dpy, window)
    processes.remove(program)


def english_session(args, env, processes, dpy):
    program = start_program(args.program, env, ["--lang", "en"], processes)
    hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
    window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
    wait_for("the automation hook", lambda: hook.find("Accounts"))
    reader = Reader(program.pid)
    node = reader.wait("the terminal in the AT-SPI tree", reader.terminal)
    if node.name != "Terminal":
        raise RuntimeError(f"in English the terminal is named {node.name!r}")
    for name in ("Send", "History", "Shortcuts", "Accounts", "AI settings"):
        reader.wait(f"a control named {name!r}", lambda: reader.named(name))

    hook.ask("connect 127.0.0.1 9000 demo demo123")
    wait_for("connected", lambda: hook.ask("connected") == "1", timeout=20)
    wait_for("the first prompt", lambda: hook.terminal().endswith("> "), timeout=20)
    hook.ask("focus-terminal")
    xdotool(env, "type", "--delay", "20", COMMAND)
    xdotool(env, "key", "Return")
    wait_for("the AV answer", lambda: "DS#" in hook.terminal() and hook.ask("pending") == "0",
             timeout=30)
    time.sleep(0.6)
    screenshot(env, args.screenshots, "main-english.png", window)
    press_class_code(reader, hook, r"^Class ([A-Z]), (\d|9\+) seats, sell$")

    reader.press("AI settings")
    reader.wait("the confirm switch", lambda: reader.named("Confirm before running"))
    time.sleep(0.4)
    screenshot(env, args.screenshots, "settings-english.png", window)
    # The language lives in the preferences window now.
    xdotool(env, "key", "Escape")
    hook.ask("focus-terminal")
    xdotool(env, "key", "ctrl+alt+s")
    reader.wait("the preferences' language page", lambda: reader.named("Language"))
    xdotool(env, "key", "Escape")
    log("English names found; the terminal's own lines stay as the host sent them")

    end_program(program, dpy, window)
    processes.remove(program)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()

    # The AT-SPI bus hangs off this run's own D-Bus session, never the desktop's.
    if not rerun_in_private_bus("SABLO_A11Y_BUS"):
        return 1

    from Xlib import display as xdisplay

    scratch = tempfile.mkdtemp(prefix="sablo-a11y-")
    processes = []
    try:
        xvfb, display_name = start_xvfb()
        processes.append(xvfb)
        env = program_env(display_name, scratch)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.pop("QT_IM_MODULE", None)
        os.environ["DISPLAY"] = display_name
        start_accessibility_bus(env, processes)
        simulator = subprocess.Popen([args.simulator, "--port", str(args.port)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(simulator)
        dpy = xdisplay.Display(display_name)

        chinese_session(args, env, processes, dpy)
        english_session(args, env, processes, dpy)
        print("1 passed, 0 failed")
        return 0
    except Exception as error:  # noqa: BLE001 - report and fail
        log(f"FAILED: {error!r}")
        print("0 passed, 1 failed")
        return 1
    finally:
        stop_processes(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
