#!/usr/bin/python3
"""Fails when a text of the interface has no translation.

Runs lupdate over the app's sources into a copy of the main .ts file of a
language: a text added to the sources without a translation comes out
unfinished, one whose translation is empty or unfinished stays so. A text
translated in one of the language's feature catalogs (the further .ts files
given) counts as translated.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


# lupdate otherwise copies a translation from the same text in another
# context, which the running program never looks up there.
NO_GUESSES = ["-disable-heuristic", "sametext", "-disable-heuristic", "similartext",
              "-disable-heuristic", "number"]


def untranslated(ts_path):
    """Yields (context, source) of every current message without a translation."""
    root = ET.parse(ts_path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else None
            if kind in ("vanished", "obsolete"):
                continue
            if translation is None or kind == "unfinished" or not (translation.text or "").strip():
                yield name, message.findtext("source")


def messages_of(ts_path):
    """Yields (context, source) of every message of a catalog."""
    root = ET.parse(ts_path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message.findtext("source")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--sources", required=True, type=pathlib.Path)
    parser.add_argument("ts", nargs="+", type=pathlib.Path,
                        help="the main catalog of one language, then its feature catalogs")
    args = parser.parse_args()

    failures = []
    elsewhere = set()
    for feature in args.ts[1:]:
        all_messages = {(c, s) for c, s in messages_of(feature)}
        missing = set(untranslated(feature))
        if not all_messages:
            failures.append(f"{feature.name}: holds no texts")
        elsewhere |= all_messages - missing
    with tempfile.TemporaryDirectory() as work:
        for ts in args.ts[:1]:
            copy = pathlib.Path(work) / ts.name
            shutil.copyfile(ts, copy)
            run = subprocess.run([args.lupdate, "-locations", "none", *NO_GUESSES, str(args.sources),
                                  "-ts", str(copy)], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"lupdate failed on {ts.name}:\n{run.stdout}{run.stderr}")
                return 1
            # A tr() lupdate cannot place (no context) never reaches a .ts file.
            for line in run.stderr.splitlines():
                if "cannot be called" in line or "Discarding" in line:
                    failures.append(f"{ts.name}: {line}")
            messages = 0
            for context, source in untranslated(copy):
                if (context, source) in elsewhere:
                    continue
                failures.append(f"{ts.name}: {context}: {source!r} has no translation")
            for _ in ET.parse(copy).getroot().iter("message"):
                messages += 1
            if messages == 0:
                failures.append(f"{ts.name}: lupdate found no texts in {args.sources}")
    for failure in failures:
        print(failure)
    if failures:
        print("Translate them in the .ts file (cmake --build --preset debug "
              "--target translations-update brings new texts in).")
        return 1
    print("every text has a translation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
