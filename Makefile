# The two set-up commands on Debian 12 are `make demo` and `make test`; each installs what is missing.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench clean fuzz test-sanitize test-fresh screenshot install deb format format-check

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) > $(BUILD_DIR).configure.log 2>&1 \
	  || { cat $(BUILD_DIR).configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) format-check
	$(MAKE) fuzz FUZZ_SECONDS=20

# Every C++ source git tracks, laid out by .clang-format (Debian 12's clang-format 14); `format` rewrites
# them, `format-check` only says which differ.
CLANG_FORMAT ?= clang-format-14
format:
	@git ls-files '*.cpp' '*.h' | xargs -r $(CLANG_FORMAT) -i
format-check:
	@git ls-files '*.cpp' '*.h' | xargs -r $(CLANG_FORMAT) --dry-run --Werror && echo "format-check: every source as .clang-format has it"

demo: build
	@mkdir -p $(BUILD_DIR)/demo && cp examples/sample.srt $(BUILD_DIR)/demo/sample.srt
	@$(BUILD_DIR)/bin/quilldeck-cli convert $(BUILD_DIR)/demo/sample.srt
	@echo "Converted examples/sample.srt:"
	@ls -l $(BUILD_DIR)/demo/sample.idx $(BUILD_DIR)/demo/sample.sub "$(BUILD_DIR)/demo/sample.Quilldeck_Help.txt"

# Both programs with their manual pages, shell completion, menu entry, icon and AppStream file under
# PREFIX (DESTDIR, when set, is put in front as usual).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the same files under /usr, in $(BUILD_DIR); its dependencies come from
# dpkg-shlibdeps.
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	bench/run.sh $(BUILD_DIR)

# A picture of the main window with the sample loaded and its second line previewed (under xvfb-run).
screenshot: build
	@bash scripts/screenshot.sh $(BUILD_DIR) docs/screenshot.png examples/sample.srt 2

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR).configure.log

# The libFuzzer entries (tests/fuzz/x_fuzzer.cpp -> fuzz_x), built with clang in their own tree and run for
# FUZZ_SECONDS each. `bash scripts/install-deps.sh --fuzz` brings clang on a fresh machine.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
FUZZ_ENTRIES := $(patsubst tests/fuzz/%_fuzzer.cpp,fuzz_%,$(wildcard tests/fuzz/*_fuzzer.cpp))

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_COMPILER=/usr/bin/clang++-14 -DQUILLDECK_FUZZ=ON -DQUILLDECK_BUILD_GUI=OFF -DQUILLDECK_BUILD_BENCH=OFF \
	  > $(FUZZ_BUILD_DIR).configure.log 2>&1 || { cat $(FUZZ_BUILD_DIR).configure.log; exit 1; }
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(FUZZ_ENTRIES)
	@bash scripts/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# The README's two commands on a new machine: a minimal Debian 12 root (debootstrap, kept in
# /var/cache/quilldeck between runs) with only git and make added runs `make demo` and `make test` on the
# committed HEAD. As root; the first run downloads about 1 GB of packages, later runs reuse them.
test-fresh:
	@bash scripts/test-fresh.sh HEAD

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own tree.
# -O1 keeps the sanitized tests fast enough while the stacks stay readable.
ASAN_BUILD_DIR ?= build-asan
SANITIZE_GUI ?= ON

test-sanitize: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DQUILLDECK_SANITIZE=ON -DQUILLDECK_BUILD_GUI=$(SANITIZE_GUI) -DQUILLDECK_BUILD_BENCH=OFF \
	  > $(ASAN_BUILD_DIR).configure.log 2>&1 || { cat $(ASAN_BUILD_DIR).configure.log; exit 1; }
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
