#!/usr/bin/python3
"""The screen stays bounded however much the host sends: the real sablo program
under Xvfb against the gateway simulator, whose FLOOD command (--flood-answer)
answers the largest reply a client takes, made of line feeds alone.

The operator types FLOOD and Enter. The screen must keep at most the default
100,000 lines, end with the new prompt, tell the operator once that older output
left the scrollback, and keep answering keys. The memory the answer cost is
reported (the program's resident size before and after).
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (log, reported, screenshot, start_connected_session,  # noqa: E402
                     type_text, wait_for, xdotool)


LINE_LIMIT = 100_000
SNACK = "较早的输出已移出回滚区"


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS for the program")


def run(args, scratch, sim_log, processes):
    session = start_connected_session(args, scratch, sim_log, processes, ("--flood-answer",))
    env, hook, program, window = session.env, session.hook, session.program, session.window
    if hook.ask("focus-terminal") != "ok":
        raise RuntimeError("no terminal view to type into")
    time.sleep(0.5)
    before = resident_mib(program.pid)

    answered = int(hook.ask("answered").split()[0])
    type_text(env, "FLOOD")
    xdotool(env, "key", "Return")
    wait_for("the flood's answer",
             lambda: int(hook.ask("answered").split()[0]) > answered, timeout=120)
    text = hook.terminal()
    lines = text.split("\n")
    if len(lines) > LINE_LIMIT:
        raise RuntimeError(f"the screen keeps {len(lines)} lines, more than {LINE_LIMIT}")
    if not text.endswith("\n> "):
        raise RuntimeError("a new prompt must follow the answer")
    if any(line for line in lines[:-1]):
        raise RuntimeError("only the answer's empty lines may be left above the prompt")
    log(f"the screen keeps {len(lines)} lines")
    wait_for("the scrollback notice", lambda: hook.find(SNACK), timeout=10)
    log("the notice is shown")

    # Still answering: a typed command lands behind the prompt.
    type_text(env, "DA")
    wait_for("typed text", lambda: hook.terminal().endswith("\n> DA"), timeout=10)
    time.sleep(0.5)
    after = resident_mib(program.pid)
    log(f"resident size: {before:.1f} MiB before, {after:.1f} MiB after "
        f"(+{after - before:.1f} MiB)")
    screenshot(env, args.screenshots, "scrollback-flood.png", window)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="sablo-scrollback-e2e-")
    sim_log = os.path.join(scratch, "sim.log")
    processes = []
    return reported(lambda: run(args, scratch, sim_log, processes), processes, scratch, sim_log)


if __name__ == "__main__":
    sys.exit(main())
