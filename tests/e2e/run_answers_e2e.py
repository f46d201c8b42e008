#!/usr/bin/python3
"""Acting on answers: the real sablo program under Xvfb against the gateway
simulator, driven with real X mouse and key events (xdotool).

  sell:     AV, a click on a class code places SD<line><class><seats> behind the
            prompt unsent, Enter sends it: the simulator logs the SD entry and
            answers DK.
  retrieve: NM, CT and TKTL typed, @ ends the record, a click on the locator in
            the answer places RT <locator>, Enter: the record comes back.

With --screenshots it keeps a tooltip over a class code and the placed sell
entry (answer-tooltip.png, answer-sell-placed.png), and the record retrieved
(answer-record.png).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (log, reported, screenshot, start_connected_session,  # noqa: E402
                     type_text, wait_for, xdotool)


def answered(hook):
    return int(hook.ask("answered").split()[0])


def send(env, hook, command, expect, timeout=20):
    """Types `command` behind the prompt, presses Enter and waits for `expect` after it."""
    before = answered(hook)
    type_text(env, command)
    wait_for(f"'{command}' behind the prompt", lambda: hook.terminal().endswith("> " + command))
    xdotool(env, "key", "Return")
    wait_for(f"the answer to '{command}'", lambda: answered(hook) > before, timeout=timeout)
    text = hook.terminal()
    tail = text[text.rindex("> " + command):]
    if expect not in tail:
        raise RuntimeError(f"'{command}' answered without '{expect}': {tail!r}")
    return text, tail


def click_at(env, hook, offset):
    # The view follows an answer after its next frame: the place is taken once
    # it stays put, or the click lands where the text was before the scroll.
    seen = [hook.ask(f"char {offset}")]

    def settled():
        time.sleep(0.2)
        seen.append(hook.ask(f"char {offset}"))
        return seen[-1] == seen[-2]

    wait_for(f"offset {offset} to stay put", settled, timeout=10)
    point = seen[-1]
    if point == "none":
        raise RuntimeError(f"no place for offset {offset}")
    x, y = point.split()
    xdotool(env, "mousemove", x, y)
    time.sleep(0.2)
    xdotool(env, "click", "1")
    return int(x), int(y)


def run(args, scratch, sim_log, processes):
    session = start_connected_session(args, scratch, sim_log, processes)
    env, hook, dpy, window = session.env, session.hook, session.dpy, session.window
    hook.ask("focus-terminal")

    # Sell: a class code with seats on flight line 1.
    if hook.ask("seats 2") != "ok":
        raise RuntimeError("no seats box on the toolbar")
    text, tail = send(env, hook, "AV PEKSHA/20DEC", "DS")
    start = text.rindex("> AV PEKSHA/20DEC")
    line = re.search(r"^ 1[- ].*$", text[start:], re.MULTILINE)
    marks = line.group(0).index("DS")
    code = re.search(r"\b([A-Z])([1-9A])\b", line.group(0)[marks + 3:])
    offset = start + line.start() + marks + 3 + code.start()
    log(f"class code {code.group(0)} of line 1 at offset {offset}")
    x, y = click_at(env, hook, offset)
    entry = f"SD1{code.group(1)}2"
    wait_for(f"'{entry}' placed", lambda: hook.terminal().endswith("> " + entry), timeout=10)
    if "cmd=SD" in open(sim_log).read():
        raise RuntimeError("the click sent the entry")
    log(f"the click placed {entry!r}, unsent")
    if args.screenshots:
        screenshot(env, args.screenshots, "answer-sell-placed.png", window)
        # The tooltip of a class code: rest the pointer on it.
        xdotool(env, "mousemove", str(x + 1), str(y))
        time.sleep(1.5)
        # The tooltip is a window of its own over the main one: taken from the screen.
        geometry = window.get_geometry()
        origin = window.translate_coords(dpy.screen().root, 0, 0)
        target = os.path.join(args.screenshots, "answer-tooltip.png")
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{geometry.width}x{geometry.height}+{-origin.x}+{-origin.y}", "+repage",
                        target], env=env, check=True)
        log(f"screenshot {target}")
        xdotool(env, "mousemove", "5", "5")
    before = answered(hook)
    xdotool(env, "key", "Return")
    wait_for("the sell's answer", lambda: answered(hook) > before, timeout=20)
    wait_for("the SD entry in the simulator's log", lambda: "cmd=SD" in open(sim_log).read())
    sold = hook.terminal()[hook.terminal().rindex("> " + entry):]
    if "DK2" not in sold:
        raise RuntimeError(f"the sell did not answer DK2: {sold!r}")
    log("Enter sent it: the simulator logged the SD entry and answered DK2")

    # Retrieve: end the record, click its locator in the answer.
    send(env, hook, "NM1ZHANG/SAN 1LI/SI", "PNR NEW")
    send(env, hook, "CT 13800000000", "CT 13800000000")
    send(env, hook, "TKTL/1200/18DEC/PEK001", "TKTL/1200/18DEC")
    text, tail = send(env, hook, "@", "-EOT SUCCESSFUL")
    locator = re.search(r"^([A-Z2-9]{6}) -EOT SUCCESSFUL", tail, re.MULTILINE)
    offset = text.rindex("> @") + tail.index(locator.group(0))
    click_at(env, hook, offset)
    wait_for(f"'RT {locator.group(1)}' placed",
             lambda: hook.terminal().endswith("> RT " + locator.group(1)), timeout=10)
    log(f"the click placed 'RT {locator.group(1)}'")
    before = answered(hook)
    xdotool(env, "key", "Return")
    wait_for("the record", lambda: answered(hook) > before, timeout=20)
    back = hook.terminal()[hook.terminal().rindex("> RT " + locator.group(1)):]
    if f"PNR {locator.group(1)}" not in back or "HK2" not in back:
        raise RuntimeError(f"the record did not come back: {back!r}")
    log("Enter retrieved the record with its confirmed segment")
    if args.screenshots:
        time.sleep(0.4)
        screenshot(env, args.screenshots, "answer-record.png", window)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="sablo-answers-e2e-")
    sim_log = os.path.join(scratch, "sim.log")
    processes = []
    return reported(lambda: run(args, scratch, sim_log, processes), processes, scratch, sim_log)


if __name__ == "__main__":
    sys.exit(main())
