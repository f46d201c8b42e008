#!/usr/bin/python3
"""End-to-end run of the sablo program as an operator would use it.

Starts Xvfb, the gateway simulator and the real program; connects through the
account manager's quick-connect form, types an AV command and presses Enter with
real X input (xdotool), checks the screen text, finds and zooms with real keys
(the zoom measured on the screen's pixels), takes screenshots, and closes the
window the way a window manager's close button does (WM_DELETE_WINDOW),
expecting exit code 0. The test build's automation hook only tells where the
controls are and what the terminal shows.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay, protocol


def log(message):
    print(f"e2e: {message}", flush=True)


def wait_for(what, predicate, timeout=30.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise RuntimeError(f"timed out waiting for {what}")


class Hook:
    def __init__(self, path):
        self.path = path

    def ask(self, query):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.path)
            s.sendall(query.encode() + b"\n")
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        return data.decode().strip()

    def find(self, text):
        try:
            answer = self.ask(f"find {text}")
        except OSError:
            return None
        if answer == "none":
            return None
        x, y = answer.split()
        return int(x), int(y)

    def terminal(self):
        answer = self.ask("terminal")
        return "" if answer == "none" else json.loads(answer)


def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True)


def click(env, hook, text):
    point = wait_for(f"control '{text}'", lambda: hook.find(text))
    log(f"click '{text}' at {point}")
    xdotool(env, "mousemove", str(point[0]), str(point[1]))
    time.sleep(0.1)
    xdotool(env, "click", "1")
    time.sleep(0.4)


def type_text(env, text):
    xdotool(env, "type", "--delay", "30", text)


def screenshot(env, folder, name, window):
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name)
    subprocess.run(["import", "-window", hex(window.id), target], env=env, check=True)
    log(f"screenshot {target}")


def inked_row_tops(dpy, left, top, width, height):
    """Tops of the bands of screen rows in the area that hold bright (text) pixels."""
    image = dpy.screen().root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // height
    tops, in_ink = [], False
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        inked = any(row[i] > 110 or row[i + 1] > 110 or row[i + 2] > 110
                    for i in range(0, len(row), 4))
        if inked and not in_ink:
            tops.append(top + y)
        in_ink = inked
    return tops


def row_pitch(env, dpy, hook):
    """The distance between drawn text rows above the terminal cursor, in screen pixels."""
    x, y, _, _ = (int(v) for v in hook.ask("cursor").split())
    height = min(300, y - 60)
    tops = inked_row_tops(dpy, max(0, x - 8), y - height, 400, height - 2)
    gaps = sorted(b - a for a, b in zip(tops, tops[1:]))
    if len(gaps) < 3:
        raise RuntimeError(f"too few text rows to measure above the cursor: {tops}")
    # Empty lines make double gaps; one row is the smallest gap and those close to it.
    rows = [gap for gap in gaps if gap <= gaps[0] * 1.4]
    return sum(rows) / len(rows)


def find_window(dpy, title):
    root = dpy.screen().root

    def walk(window):
        try:
            name = window.get_wm_name()
            if name == title and window.get_attributes().map_state == X.IsViewable:
                return window
            for child in window.query_tree().children:
                found = walk(child)
                if found:
                    return found
        except Exception:
            return None
        return None

    return walk(root)


def close_window(dpy, window):
    """Sends WM_DELETE_WINDOW as a window manager's close button does."""
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    dpy.flush()


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return xvfb, f":{number.decode().strip()}"


SIM_LATENCY_MS = 1000


def disconnects_logged(sim_log):
    return open(sim_log).read().count("POST /api/v1/disconnect 200")


def check_disconnect_logged(sim_log, before):
    """The window's close sent /disconnect: the simulator logs it once answered."""
    wait_for("the /disconnect in the simulator's log",
             lambda: disconnects_logged(sim_log) > before,
             timeout=SIM_LATENCY_MS / 1000 + 5)
    log("the simulator logged the /disconnect sent at close")


def program_env(display_name, scratch):
    """The program's environment: this display, and every folder it writes in `scratch`."""
    env = dict(os.environ)
    env.update({
        "DISPLAY": display_name,
        "QT_QPA_PLATFORM": "xcb",
        "HOME": scratch,
        "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
        "XDG_DATA_HOME": os.path.join(scratch, "data"),
        "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
        "SABLO_AUTOMATION_SOCKET": os.path.join(scratch, "hook"),
    })
    return env


def rerun_in_private_bus(marker):
    """Runs this script again inside its own D-Bus session, never the desktop's.

    Returns only when already inside one (`marker` set); False when dbus-run-session is missing.
    """
    if os.environ.get(marker):
        return True
    if not shutil.which("dbus-run-session"):
        print("e2e: FAILED: dbus-run-session is missing\n0 passed, 1 failed")
        return False
    os.environ[marker] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])


def stop_processes(processes):
    """Ends the started processes, newest first, killing any that do not stop within 5 s."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


DEMO_CONNECT = "connect 127.0.0.1 9000 demo demo123"


class Session:
    """What a connected run holds: the program's environment, the program, its hook, the X
    display and the program's window."""

    def __init__(self, env, program, hook, dpy, window):
        self.env, self.program, self.hook, self.dpy, self.window = env, program, hook, dpy, window


def start_session(args, scratch, sim_log, processes, simulator_args=()):
    """Starts Xvfb, the simulator (its log in `sim_log`) and the program, up to its window
    and its test hook."""
    xvfb, display_name = start_xvfb()
    processes.append(xvfb)
    simulator = subprocess.Popen([args.simulator, "--port", str(args.port), *simulator_args],
                                 stdout=subprocess.DEVNULL, stderr=open(sim_log, "w"))
    processes.append(simulator)
    env = program_env(display_name, scratch)
    program = subprocess.Popen([args.program], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    processes.append(program)
    hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
    dpy = xdisplay.Display(display_name)
    window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
    wait_for("the automation hook", lambda: hook.find("账户管理"))
    return Session(env, program, hook, dpy, window)


def start_connected_session(args, scratch, sim_log, processes, simulator_args=()):
    """As start_session, then connects the demo account through the test hook, up to the
    first prompt."""
    session = start_session(args, scratch, sim_log, processes, simulator_args)
    hook = session.hook
    if hook.ask(DEMO_CONNECT) != "ok":
        raise RuntimeError("the hook did not start the connect")
    wait_for("connected", lambda: hook.ask("connected") == "1", timeout=20)
    wait_for("the first prompt", lambda: hook.terminal().endswith("> "), timeout=20)
    return session


def reported(run, processes, scratch, sim_log=None):
    """Runs a case, prints the one result line the test scripts end with (with
    the simulator's log on a failure), ends the processes and removes the
    scratch folder; the exit code."""
    try:
        run()
        print("1 passed, 0 failed")
        return 0
    except Exception as error:  # noqa: BLE001 - report and fail
        log(f"FAILED: {error!r}")
        if sim_log and os.path.exists(sim_log):
            sys.stdout.write(open(sim_log).read()[-4000:])
        print("0 passed, 1 failed")
        return 1
    finally:
        stop_processes(processes)
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="sablo-e2e-")
    processes = []
    try:
        xvfb, display_name = start_xvfb()
        processes.append(xvfb)
        log(f"Xvfb on {display_name}")

        # Every answer takes a moment, so the busy indicator can be seen.
        simulator = subprocess.Popen(
            [args.simulator, "--port", str(args.port), "--latency", str(SIM_LATENCY_MS)],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(scratch, "sim.log"), "w"))
        processes.append(simulator)

        env = program_env(display_name, scratch)
        program = subprocess.Popen([args.program], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        processes.append(program)
        hook = Hook(env["SABLO_AUTOMATION_SOCKET"])

        dpy = xdisplay.Display(display_name)
        window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
        log("window shown")
        wait_for("the automation hook", lambda: hook.find("账户管理"))
        screenshot(env, args.screenshots, "main-disconnected.png", window)

        # Account manager: with no saved account it opens on the account form.
        click(env, hook, "账户管理")
        if hook.find("快速连接") is None:
            click(env, hook, "取消")
        click(env, hook, "快速连接")
        click(env, hook, "IP 地址或域名")
        type_text(env, "127.0.0.1")
        xdotool(env, "key", "Tab")
        xdotool(env, "key", "ctrl+a")
        type_text(env, "9000")
        xdotool(env, "key", "Tab")
        type_text(env, "demo")
        xdotool(env, "key", "Tab")
        type_text(env, "demo123")
        screenshot(env, args.screenshots, "account-manager.png", window)
        click(env, hook, "立即连接")

        wait_for("the session report", lambda: "Session: " in hook.terminal(), timeout=20)
        wait_for("connected", lambda: hook.ask("connected") == "1")
        log("connected")
        # The banner and the first prompt follow after the simulator's latency.
        wait_for("the first prompt", lambda: hook.terminal().endswith("> "), timeout=20)

        # Focus returns to the terminal after the dialog closes; type as an operator.
        time.sleep(0.5)
        type_text(env, "AV PEKSHA/20DEC")
        xdotool(env, "key", "Return")
        wait_for("the busy indicator", lambda: hook.ask("pending") == "1", timeout=5)
        time.sleep(0.2)
        screenshot(env, args.screenshots, "main-busy.png", window)
        text = wait_for("the AV answer", lambda: (lambda t: t if "DS#" in t or "DS!" in t else None)(hook.terminal()), timeout=20)
        lines = text.split("\n")
        command_lines = [i for i, line in enumerate(lines) if line.startswith("> AV PEKSHA/20DEC")]
        if not command_lines:
            raise RuntimeError(f"the typed command is not on the screen:\n{text}")
        answer = lines[command_lines[-1] + 1:]
        if not answer or any(len(line) > 80 for line in answer):
            raise RuntimeError("AV output must be cut at 80 columns")
        if not lines[-1].startswith("> "):
            raise RuntimeError("a new prompt must follow the answer")
        log(f"AV answer: {len(answer) - 1} lines, all within 80 columns")
        time.sleep(0.6)
        screenshot(env, args.screenshots, "main-connected-av.png", window)

        # Find with the keyboard: Ctrl+F, the query, and the matches marked in sight.
        xdotool(env, "key", "ctrl+f")
        wait_for("the find field", lambda: hook.find("查找"))
        type_text(env, "DS#")
        marked = wait_for("marked matches", lambda: (lambda a: a if a not in ("none", "0 0") else None)(hook.ask("matches")), timeout=10)
        count, current = (int(word) for word in marked.split())
        if current != 1:
            raise RuntimeError(f"one current match must be marked, got {marked}")
        log(f"find: {count} matches marked in sight")
        xdotool(env, "key", "Return")
        time.sleep(0.3)
        screenshot(env, args.screenshots, "find.png", window)
        xdotool(env, "key", "Escape")
        wait_for("the marks gone", lambda: hook.ask("matches") == "none", timeout=5)

        # Zoom with the keyboard: three Ctrl+= make the text rows taller on the
        # screen; Ctrl+0 brings the default size back.
        time.sleep(0.3)
        pitch = row_pitch(env, dpy, hook)
        for _ in range(3):
            xdotool(env, "key", "ctrl+equal")
        time.sleep(0.5)
        zoomed = row_pitch(env, dpy, hook)
        if not pitch * 1.15 < zoomed < pitch * 1.4:
            raise RuntimeError(f"Ctrl+= x3 must enlarge the text rows by about 16/13: "
                               f"{pitch:.1f} -> {zoomed:.1f} px")
        log(f"zoom: text rows {pitch:.1f} px apart, {zoomed:.1f} px after Ctrl+= x3")
        xdotool(env, "key", "ctrl+0")
        time.sleep(0.5)
        restored = row_pitch(env, dpy, hook)
        if abs(restored - pitch) > 0.6:
            raise RuntimeError(f"Ctrl+0 must bring the rows back: {pitch:.1f} -> {restored:.1f} px")

        click(env, hook, "AI 设置")
        wait_for("the settings page", lambda: hook.find("预设服务商"))
        time.sleep(0.3)
        screenshot(env, args.screenshots, "settings.png", window)
        click(env, hook, "取消")

        disconnects_before_close = disconnects_logged(os.path.join(scratch, "sim.log"))
        close_window(dpy, window)
        code = program.wait(timeout=20)
        output = program.stdout.read().decode(errors="replace")
        if code != 0:
            raise RuntimeError(f"sablo exited with {code}:\n{output}")
        log("closed with exit code 0")
        check_disconnect_logged(os.path.join(scratch, "sim.log"), disconnects_before_close)
        print("1 passed, 0 failed")
        return 0
    except Exception as error:  # noqa: BLE001 - report and fail
        log(f"FAILED: {error}")
        for name in ("sim.log",):
            path = os.path.join(scratch, name)
            if os.path.exists(path):
                sys.stdout.write(open(path).read()[-4000:])
        print("0 passed, 1 failed")
        return 1
    finally:
        stop_processes(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
