# The two set-up commands: `make run` and `make test`. Both install what is
# missing, configure and build; `make bench` builds and runs the benchmarks;
# `make install` installs the programs and their data under PREFIX.
# Checks run by .ci/run: `make format-check`, `make tidy`, `make test-asan`,
# `make test-tsan`, `make fuzz` and `make fuzz-smoke`.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The sanitizer and fuzz builds: optimised lightly, with line tables only, which is enough for
# their reports and compiles much faster than full debug information.
CHECK_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo '-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG'
PREFIX ?= /usr/local
# Every test case has a time limit, so that one that hangs fails with a message instead of
# holding up the run; suites that need longer set their own TIMEOUT (scaled under sanitizers).
TEST_TIMEOUT ?= 120

.PHONY: all deps configure build run test bench fuzz fuzz-smoke clean format format-check tidy \
	test-asan test-tsan install

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The window program when there is a display; otherwise how to use bibliant.
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(BUILD_DIR)/bin/r_vellox; \
	else \
	  bash scripts/demo.sh $(BUILD_DIR)/cli/bibliant; \
	fi

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@bash scripts/bench.sh $(BUILD_DIR)

# The fuzz targets, built in the sanitizer build (see test-asan).
fuzz: deps
	@$(ASAN_CONFIGURE)
	@cmake --build build-asan -j $(JOBS) --target fuzzers

# A few thousand runs of every fuzz target over its seeds (after `make fuzz`).
fuzz-smoke:
	@FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh --smoke --jobs $(JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# clang-tidy (.clang-tidy) over the files changed since the merge base with origin/main
# (or HEAD~1); TIDY_ALL=1 checks every file. Needs the compile commands of $(BUILD_DIR).
tidy: configure
	@bash scripts/tidy.sh $(BUILD_DIR)

# Every suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan: one clang
# build, instrumented for libFuzzer's coverage too, that also holds the fuzz targets.
ASAN_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja $(CHECK_FLAGS) \
	-DVELLOX_FUZZ=ON -DVELLOX_BENCH=OFF >/dev/null
test-asan: deps
	@$(ASAN_CONFIGURE)
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS) --timeout $$(($(TEST_TIMEOUT) * 3))

# The suites with worker threads (and the title-case word table shared between threads)
# under ThreadSanitizer, in build-tsan.
TSAN_SUITES = test_platform test_app test_import test_title test_container test_text \
	test_online_search
test-tsan: deps
	@cmake -S . -B build-tsan -G Ninja $(CHECK_FLAGS) -DVELLOX_SANITIZE=thread \
		-DVELLOX_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(TSAN_SUITES)
	@bash scripts/run_suites.sh build-tsan $(TSAN_SUITES)

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan
