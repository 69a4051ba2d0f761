# Brunthe — the commands a developer needs. See README.md.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN ?= build-asan
CMAKE_FLAGS ?=

.PHONY: setup build asan play test test-fast bench soak boards clean

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRUNTHE_SANITIZE=ON -DBRUNTHE_BENCH=OFF $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

asan: setup $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

play: build
	scripts/play $(BUILD)/brunthe

# Every test, first under ASan/UBSan, then in the optimised build; the run
# ends with CTest's summary line.
test: build asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-fast: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Standard benchmark flags for every bench binary, e.g. BENCH_FLAGS=--benchmark_repetitions=3
BENCH_FLAGS ?=
bench: build
	scripts/bench $(BUILD) $(BENCH_FLAGS)

# A private Redis and the board server, until Ctrl-C; prints the game's --boards address.
boards: build
	scripts/boards $(BUILD)

soak: asan
	scripts/soak $(ASAN)

clean:
	rm -rf $(BUILD) $(ASAN)
