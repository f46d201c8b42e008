#!/usr/bin/python3
"""Work areas in the real sablo program: real X keys, the simulator, AT-SPI.

--case keys: in its own D-Bus session with the AT-SPI bus, Xvfb, the simulator
  and the program (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1):
  - Ctrl+Shift+T opens a second area; the area bar is a page-tab list whose
    tabs carry each area's number, name and state;
  - Alt+1 and Alt+2 switch; the account manager of area 2 connects area 2
    only, and a command typed with Enter is answered there, not in area 1;
  - Ctrl+Shift+E shows both side by side; a click into the other terminal
    moves the focus there, and typing lands in that area only; the focused
    terminal read through AT-SPI is the clicked area's;
  - closing the window ends with exit code 0 and one /disconnect (area 2's).
--case screenshots: three areas, two side by side, connected and answered,
  grabbed in Chinese and in English into --screenshots.

A component that cannot start fails the run with the reason; nothing is skipped.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_accessibility_e2e import Reader, end_program, start_accessibility_bus  # noqa: E402
from run_e2e import (Hook, find_window, log, program_env,  # noqa: E402
                     reported, rerun_in_private_bus, screenshot, start_xvfb,
                     wait_for, xdotool)

COMMAND = "AV PEKSHA/20DEC"


def tabs(reader):
    """The names of the area bar's tabs, through AT-SPI."""
    pyatspi = reader.atspi
    bar = reader.find(lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    if bar is None:
        return None
    return [bar.getChildAtIndex(i).name for i in range(bar.childCount)
            if bar.getChildAtIndex(i).getRole() == pyatspi.ROLE_PAGE_TAB]


def terminals(reader):
    """The terminals on screen: (node, text, focused, (x, y, w, h))."""
    pyatspi = reader.atspi
    found = []

    def walk(node):
        if node is None:
            return
        if node.getRole() == pyatspi.ROLE_TERMINAL and reader.showing(node):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found.append((node, Reader.text_of(node)[0],
                          node.getState().contains(pyatspi.STATE_FOCUSED),
                          (box.x, box.y, box.width, box.height)))
            return
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i))
    walk(reader.app)
    return found


def connect_front_area(reader, hook, user, password):
    """Connects the area in front through its account manager, pressed through AT-SPI."""
    reader.press("账户管理")
    if reader.wait("the account form or its modes",
                   lambda: reader.named("快速连接") or reader.named("取消")).name == "取消":
        reader.press("取消")
    reader.press("快速连接")
    reader.fill("主机*", "127.0.0.1")
    reader.fill("端口*", "9000")
    reader.fill("ORVEX 用户名*", user)
    reader.fill("ORVEX 密码", password)
    reader.press("立即连接")


def run_keys(args, env, processes, dpy, sim_log):
    program = subprocess.Popen([args.program], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    processes.append(program)
    hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
    window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
    wait_for("the automation hook", lambda: hook.find("账户管理"))
    reader = Reader(program.pid)
    reader.wait("the terminal in the AT-SPI tree", reader.terminal)
    if tabs(reader):
        raise RuntimeError("an area bar is shown with one area")
    hook.ask("focus-terminal")

    xdotool(env, "key", "ctrl+shift+t")
    names = reader.wait("two tabs in the area bar", lambda: (lambda t: t if t and len(t) == 2
                                                             else None)(tabs(reader)))
    if not names[0].startswith("区域 1") or not names[1].startswith("区域 2") or \
            "未连接" not in names[1]:
        raise RuntimeError(f"the tabs are named {names}")
    log(f"the area bar is a page-tab list: {names}")

    xdotool(env, "key", "alt+1")
    time.sleep(0.3)
    xdotool(env, "key", "alt+2")
    time.sleep(0.3)
    connect_front_area(reader, hook, "demo", "demo123")
    reader.wait("area 2 connected", lambda: "已连接" in tabs(reader)[1], timeout=20)
    if hook.ask("connected") != "0":
        raise RuntimeError("area 1 connected too")
    reader.wait("the first prompt in area 2",
                lambda: terminals(reader)[0][1].endswith("> "), timeout=20)
    time.sleep(0.3)
    xdotool(env, "type", "--delay", "20", COMMAND)
    xdotool(env, "key", "Return")
    shown = reader.wait("the answer in area 2",
                        lambda: (lambda t: t if "DS#" in t[0][1] or "DS!" in t[0][1] else None)(
                            terminals(reader)), timeout=30)
    if len(shown) != 1 or f"> {COMMAND}" not in shown[0][1]:
        raise RuntimeError("the command is not in the one terminal on screen")
    if COMMAND in hook.terminal():
        raise RuntimeError("the command reached area 1")
    log("Alt+2, typing and Enter reached area 2 only; its answer landed there")

    xdotool(env, "key", "ctrl+shift+e")
    pair = reader.wait("two terminals side by side",
                       lambda: (lambda t: t if len(t) == 2 else None)(terminals(reader)))
    other = next(t for t in pair if COMMAND not in t[1])
    x, y, w, h = other[3]
    if w < 50 or h < 50:
        raise RuntimeError(f"the other terminal is {w}x{h}")
    xdotool(env, "mousemove", str(x + w // 2), str(y + h // 2))
    xdotool(env, "click", "1")
    time.sleep(0.4)
    xdotool(env, "type", "--delay", "20", "xyz")
    wait_for("the typed text in area 1", lambda: hook.terminal().endswith("xyz"), timeout=15)
    after = terminals(reader)
    area2 = next(t for t in after if COMMAND in t[1])
    if "xyz" in area2[1]:
        raise RuntimeError("typing after the click reached area 2")
    focused = reader.wait("the focused terminal",
                          lambda: next((t for t in terminals(reader) if t[2]), None))
    if not focused[1].endswith("xyz"):
        raise RuntimeError(f"the focused terminal reads {focused[1][-40:]!r}")
    log("Ctrl+Shift+E split; a click moved the focus; typing went to the clicked area, "
        "which AT-SPI reads as the focused terminal")

    before = open(sim_log).read().count("POST /api/v1/disconnect 200")
    end_program(program, dpy, window)
    processes.remove(program)
    wait_for("one /disconnect in the simulator's log",
             lambda: open(sim_log).read().count("POST /api/v1/disconnect 200") == before + 1,
             timeout=10)
    log("closed with exit code 0; the one open session ended")


def run_screenshots(args, env, processes, dpy, lang):
    extra = ["--lang", "en"] if lang == "en" else []
    program = subprocess.Popen([args.program, *extra], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    processes.append(program)
    hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
    window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
    accounts = "Accounts" if lang == "en" else "账户管理"
    wait_for("the automation hook", lambda: hook.find(accounts))
    hook.ask("connect 127.0.0.1 9000 demo demo123")
    wait_for("area 1 connected", lambda: hook.ask("connected") == "1", timeout=20)
    wait_for("the first prompt", lambda: hook.terminal().endswith("> "), timeout=20)
    hook.ask("focus-terminal")
    xdotool(env, "type", "--delay", "10", COMMAND)
    xdotool(env, "key", "Return")
    wait_for("the answer", lambda: "DS#" in hook.terminal() and hook.ask("pending") == "0",
             timeout=30)
    xdotool(env, "key", "ctrl+shift+t")
    time.sleep(0.5)
    xdotool(env, "key", "ctrl+shift+t")
    time.sleep(0.5)
    xdotool(env, "key", "alt+1")
    time.sleep(0.3)
    xdotool(env, "key", "ctrl+shift+e")  # area 1 beside area 2
    time.sleep(1.0)
    name = "work-areas-english.png" if lang == "en" else "work-areas-chinese.png"
    screenshot(env, args.screenshots, name, window)
    end_program(program, dpy, window)
    processes.remove(program)


def run(args, scratch, processes):
    from Xlib import display as xdisplay

    xvfb, display_name = start_xvfb()
    processes.append(xvfb)
    env = program_env(display_name, scratch)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env.pop("QT_IM_MODULE", None)
    os.environ["DISPLAY"] = display_name
    start_accessibility_bus(env, processes)
    sim_log = os.path.join(scratch, "simulator.log")
    simulator = subprocess.Popen(
        [args.simulator, "--port", str(args.port), "--latency", "300"],
        stdout=open(sim_log, "w"), stderr=subprocess.STDOUT)
    processes.append(simulator)
    dpy = xdisplay.Display(display_name)
    if args.case == "keys":
        run_keys(args, env, processes, dpy, sim_log)
    else:
        for lang in ("zh", "en"):
            shutil.rmtree(os.path.join(scratch, "config"), ignore_errors=True)
            run_screenshots(args, env, processes, dpy, lang)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--case", choices=("keys", "screenshots"), required=True)
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()

    if not rerun_in_private_bus("SABLO_AREAS_BUS"):
        return 1

    scratch = tempfile.mkdtemp(prefix="sablo-areas-")
    processes = []
    return reported(lambda: run(args, scratch, processes), processes, scratch)


if __name__ == "__main__":
    sys.exit(main())
