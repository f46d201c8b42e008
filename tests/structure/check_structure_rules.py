#!/usr/bin/python3
"""Runs the structure check on small trees: one that keeps every rule, and one per broken rule."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

CASES = {
    "clean": ({"text/a.h": "", "view/b.h": '#include "text/a.h"\n'}, 0, None),
    "back-edge": ({"text/a.h": '#include "view/b.h"\n', "view/b.h": ""}, 1,
                  "text/a.h: includes view/b.h, a folder above its own"),
    "unknown folder": ({"attic/a.h": ""}, 1, "attic/: not in the folder order"),
    "loop": ({"view/a.h": '#include "view/b.h"\n', "view/b.h": '#include "view/a.h"\n'}, 1,
             "depend on each other in a loop: view/a, view/b"),
    "too long": ({"text/a.h": "\n" * 20}, 1, "text/a.h: 20 lines (at most 10)"),
}

failed = 0
for name, (files, status, line) in CASES.items():
    with tempfile.TemporaryDirectory() as root:
        app = pathlib.Path(root)
        for path, text in files.items():
            (app / path).parent.mkdir(parents=True, exist_ok=True)
            (app / path).write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, CHECK, "--app", str(app), "--max-lines", "10"],
                             capture_output=True, text=True)
        ok = run.returncode == status and (line is None or line in run.stdout.splitlines())
        print(("ok   " if ok else "FAIL ") + name)
        if not ok:
            print(run.stdout)
            failed += 1
print(f"{len(CASES) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
