#!/usr/bin/python3
"""How the real sablo program ends, under Xvfb against the gateway simulator.

--case sigterm:          connected, then SIGTERM (log-out, `systemctl stop`, `kill`)
--case sigint:           connected, then SIGINT (Ctrl+C in the terminal it runs from)
--case close-connecting: the window closed as a window manager does while a
                         connect is still waiting for its answer

Each must end with exit code 0 and the simulator's log must show the session
that was open (or that the running connect opened) closed by a /disconnect.
"""

import argparse
import os
import re
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (DEMO_CONNECT, close_window, log, start_session,  # noqa: E402
                     stop_processes, wait_for)

SIM_LATENCY_MS = 600


def opened_sessions(sim_log):
    return re.findall(r"POST /api/v1/connect 200 .* session=(\S+)", open(sim_log).read())


def closed_sessions(sim_log):
    return re.findall(r"POST /api/v1/disconnect 200 .* session=(\S+) closed", open(sim_log).read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--case", required=True, choices=("sigterm", "sigint", "close-connecting"))
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="sablo-shutdown-e2e-")
    sim_log = os.path.join(scratch, "sim.log")
    processes = []
    try:
        session = start_session(args, scratch, sim_log, processes,
                                ("--latency", str(SIM_LATENCY_MS)))
        program, hook, dpy, window = session.program, session.hook, session.dpy, session.window
        log("window shown")

        if hook.ask(DEMO_CONNECT) != "ok":
            raise RuntimeError("the hook did not start the connect")
        if args.case == "close-connecting":
            # The connect's answer is still 600 ms away.
            close_window(dpy, window)
            log("window closed while the connect runs")
        else:
            wait_for("connected", lambda: hook.ask("connected") == "1", timeout=20)
            log("connected")
            program.send_signal(signal.SIGTERM if args.case == "sigterm" else signal.SIGINT)
            log(f"sent {args.case.upper()}")

        started = time.monotonic()
        code = program.wait(timeout=20)
        output = program.stdout.read().decode(errors="replace")
        if code != 0:
            raise RuntimeError(f"sablo exited with {code}:\n{output}")
        log(f"exit code 0 after {time.monotonic() - started:.1f} s")

        opened = wait_for("the session opened", lambda: opened_sessions(sim_log), timeout=5)
        closed = wait_for("its /disconnect in the simulator's log",
                          lambda: closed_sessions(sim_log), timeout=SIM_LATENCY_MS / 1000 + 5)
        if opened[-1] not in closed:
            raise RuntimeError(f"session {opened[-1]} was opened but not closed: {closed}")
        log(f"session {opened[-1]} closed at the gateway")
        print("1 passed, 0 failed")
        return 0
    except Exception as error:  # noqa: BLE001 - report and fail
        log(f"FAILED: {error}")
        if os.path.exists(sim_log):
            sys.stdout.write(open(sim_log).read()[-4000:])
        print("0 passed, 1 failed")
        return 1
    finally:
        stop_processes(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
