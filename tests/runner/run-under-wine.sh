#!/usr/bin/env bash
# Runs the cross-compiled helper checks in a throw-away Wine prefix with the
# arguments the checks expect (one of them empty, one Chinese).
set -euo pipefail
wine="$1"
exe="$2"
prefix="$(mktemp -d)"
trap 'wineserver_bin="$(dirname "$wine")/wineserver"; WINEPREFIX="$prefix" "$wineserver_bin" -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
"$wine" "$exe" plain "two words" "中文" "" 2> >(grep -v -E '^wine: (created|configuration|failed to open)' >&2)
