#!/usr/bin/python3
"""The keys come home after the settings page: the real sablo program under
Xvfb against the gateway simulator, driven with real X input (xdotool).

The operator connects, opens the AI settings page from the app bar, fills in
the language-model fields, presses Save and, without touching the mouse, types
a command letter by letter and presses Enter. Every letter must land behind the
terminal's prompt (none in the app bar, where a Space would toggle a button),
and the command must be answered.
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (click, log, reported, start_connected_session,  # noqa: E402
                     type_text, wait_for, xdotool)


COMMAND = "DA"


def run(args, scratch, sim_log, processes):
    session = start_connected_session(args, scratch, sim_log, processes)
    env, hook = session.env, session.hook

    click(env, hook, "AI 设置")
    wait_for("the settings page", lambda: hook.find("gpt-4o-mini"))
    for placeholder, text in (("https://api.openai.com/v1", "https://llm.example/v1"),
                              ("sk-...", "sk-e2e"), ("gpt-4o-mini", "model-e2e")):
        click(env, hook, placeholder)
        type_text(env, text)
    # The save button lies below the window's edge: Tab walks to it, and the
    # page scrolls it into sight, before the mouse presses it.
    for _ in range(80):
        if hook.ask("focused") == "保存":
            break
        xdotool(env, "key", "Tab")
        time.sleep(0.05)
    else:
        raise RuntimeError("Tab never reached the save button")
    time.sleep(0.3)
    click(env, hook, "保存")
    wait_for("the settings page to close", lambda: hook.find("gpt-4o-mini") is None, timeout=10)
    log("the settings page closed with Save")

    # Straight on with the keyboard, as an operator does.
    before = hook.terminal()
    for letter in COMMAND:
        xdotool(env, "type", letter)
        time.sleep(0.15)
    wait_for("the typed command behind the prompt",
             lambda: hook.terminal().endswith("> " + COMMAND), timeout=10)
    if not hook.terminal().startswith(before):
        raise RuntimeError("typing changed the screen above the prompt")
    log(f"typed {COMMAND!r} letter by letter: it is in the terminal")
    answered = int(hook.ask("answered").split()[0])
    xdotool(env, "key", "Return")
    wait_for("the answer", lambda: int(hook.ask("answered").split()[0]) > answered, timeout=20)
    log("Enter sent it; the answer arrived")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="sablo-focus-e2e-")
    sim_log = os.path.join(scratch, "sim.log")
    processes = []
    return reported(lambda: run(args, scratch, sim_log, processes), processes, scratch, sim_log)


if __name__ == "__main__":
    sys.exit(main())
