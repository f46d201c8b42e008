# The README's two commands: `make run` and `make test`.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
.PHONY: run test test-asan fuzz bench bench-latency screenshot format setup package test-package
# Extra arguments for the configure steps of the test builds (.ci/run passes some).
CMAKE_ARGS ?=

setup:
	bash scripts/setup

# Builds the optimised client and starts it against the local gateway simulator.
run: setup
	cmake --preset local
	cmake --build --preset local --target sablo gateway-sim
	bash scripts/run-local build/local

# Builds and runs every test (unit, widget, Secret Service, end-to-end).
test: setup
	cmake --preset debug $(CMAKE_ARGS)
	cmake --build --preset debug
	bash scripts/run-tests debug

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	cmake --preset asan $(CMAKE_ARGS)
	cmake --build --preset asan
	bash scripts/run-tests asan

# Runs every libFuzzer target for FUZZ_SECONDS each (clang, ASan and UBSan).
FUZZ_SECONDS ?= 60
fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The terminal view's edit-to-frame cost against a naive view, the scrollback
# limit, find and the work areas (offscreen, goals against measured figures).
bench: setup
	cmake --preset release
	cmake --build --preset release --target bench_terminal_view bench_scrollback \
		bench_screen_search bench_work_areas gateway-sim
	bash scripts/run-bench build/release

# Typing, command and start-up latency end to end under Xvfb, beside xterm and
# a stock QPlainTextEdit, in one run.
bench-latency: setup
	cmake --preset release
	cmake --build --preset release --target sablo gateway-sim plain_text_peer
	bash scripts/run-bench-latency build/release

format:
	find app runner tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Screenshots of the real program under Xvfb against the simulator, into docs/.
screenshot: setup
	cmake --preset debug
	cmake --build --preset debug --target sablo gateway-sim
	dbus-run-session -- /usr/bin/python3 tests/e2e/run_e2e.py --program build/debug/e2e/sablo \
		--simulator build/debug/tools/gateway-sim/gateway-sim --port 18787 --screenshots docs
	/usr/bin/python3 tests/e2e/run_typing_e2e.py --program build/debug/e2e/sablo --case pinyin \
		--screenshots docs
	/usr/bin/python3 tests/e2e/run_accessibility_e2e.py --program build/debug/e2e/sablo \
		--simulator build/debug/tools/gateway-sim/gateway-sim --port 18787 --screenshots docs

# Debian packages of the client and the simulator, from a release build in
# build/package. `make package SABLO_GATEWAY_URL=https://...` builds a site's
# own package; without it the package gets the default gateway address.
package: setup
	cmake --preset package $(if $(SABLO_GATEWAY_URL),-DSABLO_GATEWAY_URL='$(SABLO_GATEWAY_URL)',-USABLO_GATEWAY_URL)
	cmake --build --preset package
	rm -f build/package/*.deb
	cpack --preset package

# lintian, then installs the packages on this machine (as root), starts the
# installed program under Xvfb, and purges them again.
test-package: package
	/usr/bin/python3 tests/packaging/check_package.py build/package
