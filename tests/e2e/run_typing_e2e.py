#!/usr/bin/python3
"""Typing into the real sablo program with real X input under Xvfb.

--case burst:  200 mixed keys (letters, digits, BackSpace, Left, Right) sent by
               xdotool with no delay must leave exactly the text that a simple
               model of the same keys gives.
--case pinyin: ibus with the libpinyin engine, reached through Qt's ibus input
               context in this run's own D-Bus session. In assistant mode
               "beijing" composes at the terminal cursor (screen text unchanged,
               the composition drawn there, the input method told that place)
               and a space commits "北京" at the cursor.

A step that cannot be done (Xvfb, ibus or its engine missing or not starting)
fails the run with the reason; nothing is skipped.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (Hook, close_window, find_window, log, program_env,  # noqa: E402
                     rerun_in_private_bus,
                     screenshot, stop_processes,
                     start_xvfb, wait_for, xdotool)

BACKGROUND = (0x1E, 0x1E, 0x1E)


def rect(answer):
    if answer in ("", "none"):
        return None
    return tuple(int(v) for v in answer.split())


def lit_pixels(dpy, area):
    """Pixels in a global rectangle that differ from the terminal background."""
    x, y, w, h = area
    image = dpy.screen().root.get_image(x, y, w, h, 2, 0xFFFFFFFF)  # ZPixmap
    data = image.data
    lit = 0
    for i in range(0, len(data), 4):
        b, g, r = data[i], data[i + 1], data[i + 2]
        if abs(r - BACKGROUND[0]) + abs(g - BACKGROUND[1]) + abs(b - BACKGROUND[2]) > 60:
            lit += 1
    return lit


def keys_and_model(count, seed):
    """`count` keys and the text that they type into an empty line."""
    rng = random.Random(seed)
    text, pos, keys = "", 0, []
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    while len(keys) < count:
        roll = rng.random()
        if roll < 0.15 and pos > 0:
            keys.append("BackSpace")
            text, pos = text[:pos - 1] + text[pos:], pos - 1
        elif roll < 0.25 and pos > 0:
            keys.append("Left")
            pos -= 1
        elif roll < 0.35 and pos < len(text):
            keys.append("Right")
            pos += 1
        elif roll >= 0.35:
            c = rng.choice(alphabet)
            keys.append(c)
            text, pos = text[:pos] + c + text[pos:], pos + 1
    return keys, text, pos


def focus_terminal(env, hook):
    """Clicks onto the terminal cursor: the window gets the keyboard, the cursor stays."""
    cursor = wait_for("the terminal cursor", lambda: rect(hook.ask("cursor")))
    xdotool(env, "mousemove", str(cursor[0] + 1), str(cursor[1] + cursor[3] // 2))
    time.sleep(0.1)
    xdotool(env, "click", "1")
    time.sleep(0.3)
    return cursor


def run_burst(env, hook, dpy, window):
    focus_terminal(env, hook)
    before = hook.terminal()
    keys, typed, _ = keys_and_model(200, seed=19)
    expected = before + typed  # the cursor starts at the end of the text
    log(f"{len(keys)} keys at once, {keys.count('BackSpace')} BackSpace, "
        f"{keys.count('Left') + keys.count('Right')} arrows")
    xdotool(env, "key", "--delay", "0", *keys)
    try:
        wait_for("the typed text", lambda: hook.terminal() == expected, timeout=15)
    except RuntimeError:
        got = hook.terminal()
        raise RuntimeError(f"typed {typed!r}\n got {got[len(before):]!r}") from None
    log("every key took effect, in order")


def start_ibus(env):
    if not shutil.which("ibus-daemon") or not shutil.which("ibus"):
        raise RuntimeError("ibus is not installed (scripts/setup installs it)")
    subprocess.run(["ibus-daemon", "--xim", "--daemonize", "--replace", "--panel=disable"],
                   env=env, check=True)

    def engine():
        done = subprocess.run(["ibus", "engine"], env=env, capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 else None

    def select():
        # Answers non-zero while no input context exists yet; the engine is set anyway.
        subprocess.run(["ibus", "engine", "libpinyin"], env=env, capture_output=True)
        return engine() == "libpinyin"

    wait_for("ibus to run the libpinyin engine", select, timeout=20, interval=0.3)
    log("ibus runs with the libpinyin engine")


def run_pinyin(env, hook, dpy, window, shots):
    point = wait_for("the AI switch", lambda: hook.find("AI"))
    xdotool(env, "mousemove", str(point[0]), str(point[1]))
    xdotool(env, "click", "1")
    wait_for("assistant mode", lambda: hook.ask("aimode") == "1")
    cursor = focus_terminal(env, hook)
    before = hook.terminal()
    near = (cursor[0], cursor[1], 120, cursor[3])
    quiet = lit_pixels(dpy, near)

    xdotool(env, "key", "--delay", "40", "b", "e", "i", "j", "i", "n", "g")
    preedit = wait_for("the composition", lambda: (lambda p: p if len(p) >= 2 else None)(
        json_string(hook.ask("preedit"))), timeout=15)
    time.sleep(0.3)
    log(f"composing {preedit!r}")
    if hook.terminal() != before:
        raise RuntimeError("the screen text changed while composing")
    shown = lit_pixels(dpy, near)
    if shown < quiet + 40:
        raise RuntimeError(f"no composition drawn at the cursor ({quiet} -> {shown} lit pixels)")
    told = rect(hook.ask("imcursor"))
    if told is None or abs(told[0] - cursor[0]) > 2 or abs(told[1] - cursor[1]) > 2:
        raise RuntimeError(f"the input method was told {told}, the cursor is at {cursor}")
    log(f"drawn at the cursor ({shown} lit pixels), input method told {told}")
    screenshot(env, shots, "pinyin-composition.png", window)

    xdotool(env, "key", "space")
    expected = before + "北京"
    try:
        wait_for("the commit", lambda: hook.terminal() == expected, timeout=15)
    except RuntimeError:
        raise RuntimeError(f"after the commit the text ends {hook.terminal()[-20:]!r}") from None
    wait_for("the composition to end", lambda: json_string(hook.ask("preedit")) == "")
    log("北京 committed at the cursor")


def json_string(answer):
    return "" if answer == "none" else json.loads(answer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", choices=("burst", "pinyin"), required=True)
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()

    # The input method talks over its own D-Bus session, never the desktop's.
    if args.case == "pinyin" and not rerun_in_private_bus("SABLO_TYPING_BUS"):
        return 1

    from Xlib import display as xdisplay

    scratch = tempfile.mkdtemp(prefix="sablo-typing-")
    processes = []
    env = dict(os.environ)
    try:
        xvfb, display_name = start_xvfb()
        processes.append(xvfb)
        env = program_env(display_name, scratch)
        env.pop("QT_IM_MODULE", None)
        if args.case == "pinyin":
            start_ibus(env)
            env["QT_IM_MODULE"] = "ibus"
        program = subprocess.Popen([args.program], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        processes.append(program)
        hook = Hook(env["SABLO_AUTOMATION_SOCKET"])
        dpy = xdisplay.Display(display_name)
        window = wait_for("the Sablo window", lambda: find_window(dpy, "Sablo"))
        wait_for("the automation hook", lambda: hook.find("账户管理"))

        if args.case == "burst":
            run_burst(env, hook, dpy, window)
        else:
            run_pinyin(env, hook, dpy, window, args.screenshots)

        close_window(dpy, window)
        code = program.wait(timeout=20)
        if code != 0:
            output = program.stdout.read().decode(errors="replace")
            raise RuntimeError(f"sablo exited with {code}:\n{output}")
        print("1 passed, 0 failed")
        return 0
    except Exception as error:  # noqa: BLE001 - report and fail
        log(f"FAILED: {error}")
        print("0 passed, 1 failed")
        return 1
    finally:
        if args.case == "pinyin" and shutil.which("ibus"):
            subprocess.run(["ibus", "exit"], env=env, capture_output=True, timeout=10)
        stop_processes(processes)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
