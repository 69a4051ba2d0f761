# Brunthe — the commands a developer needs. See README.md.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan
FUZZ ?= build-fuzz
TSAN ?= build-tsan
FUZZ_SECONDS ?= 600
CMAKE_FLAGS ?=

WEB ?= build-web
WEB_DEPS ?= $(HOME)/.cache/brunthe-web

.PHONY: setup build asan tsan play test test-fast stress-test bench soak boards fuzz crash-test clean web web-test

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRUNTHE_SANITIZE=ON -DBRUNTHE_BENCH=OFF $(CMAKE_FLAGS)

$(TSAN)/CMakeCache.txt:
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRUNTHE_TSAN=ON -DBRUNTHE_BENCH=OFF $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

asan: setup $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

play: build
	scripts/play $(BUILD)/brunthe

# Every test, first under ASan/UBSan, then in the optimised build; the run
# ends with CTest's summary line.
test: build asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Every test under ThreadSanitizer (not part of make test).
tsan: setup $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir $(TSAN) -j $(JOBS) --output-on-failure

# The optimised suite STRESS_REPEAT times over (until the first failure) while
# builds of a copy load every core (not part of make test).
STRESS_REPEAT ?= 20
stress-test: build
	STRESS_REPEAT=$(STRESS_REPEAT) JOBS=$(JOBS) scripts/stress-test $(BUILD)

test-fast: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Standard benchmark flags for every bench binary, e.g. BENCH_FLAGS=--benchmark_repetitions=3
BENCH_FLAGS ?=
bench: build
	scripts/bench $(BUILD) $(BENCH_FLAGS)

# A private Redis and the board server, until Ctrl-C; prints the game's --boards address.
# CLUSTER=1: a private Redis Cluster of three masters under the same server.
CLUSTER ?= 0
boards: build
	CLUSTER=$(CLUSTER) scripts/boards $(BUILD)

# Every scene of the build list under ASan/UBSan for SOAK_HOURS of simulated time (not part of make test).
SOAK_HOURS ?= 10
soak: asan
	SOAK_HOURS=$(SOAK_HOURS) JOBS=$(JOBS) scripts/soak $(ASAN)

# libFuzzer targets (clang, ASan, UBSan), each run FUZZ_SECONDS, JOBS at a time (not part of make test).
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz $(FUZZ)

# 1000 SIGKILLs of a process in the middle of saving (not part of make test).
crash-test: build
	$(BUILD)/tests/crash/store_crash_test 1000

# The game for the browser (not part of make test): the web libraries from the
# distribution's source packages (built once into WEB_DEPS), then the page in
# $(WEB)/: index.html, brunthe.js, brunthe.wasm, brunthe.data. Prints the size
# a web server sends (compressed).
web:
	@scripts/setup web
	@JOBS=$(JOBS) scripts/web-deps $(WEB_DEPS)
	@test -f $(WEB)/CMakeCache.txt || NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DBRUNTHE_TESTS=OFF -DBRUNTHE_BENCH=OFF -DBRUNTHE_WEB_DEPS=$(WEB_DEPS)/sysroot $(CMAKE_FLAGS)
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB) -j $(JOBS)
	@scripts/web-size $(WEB)

# The page in headless Chromium on a loopback server (not part of make test):
# the title draws, Classic_1 is won, a save survives a reload, frame costs;
# then the figures of speed (boot, the endless match with 16 living enemies).
web-test: web build
	python3 tests/web/web_test.py $(WEB) $(BUILD)/brunthe
	python3 tests/web/web_online.py $(WEB)
	python3 tests/web/web_perf.py $(WEB)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(TSAN) $(WEB)
