# The two set-up commands on Debian 12 are `make demo` and `make test`; each installs what is missing.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench clean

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

demo: build
	@if [ -x $(BUILD_DIR)/bin/quilldeck-cli ]; then \
	  mkdir -p $(BUILD_DIR)/demo && cp examples/sample.srt $(BUILD_DIR)/demo/sample.srt && \
	  $(BUILD_DIR)/bin/quilldeck-cli convert $(BUILD_DIR)/demo/sample.srt && \
	  echo "Converted examples/sample.srt:" && ls -l $(BUILD_DIR)/demo/sample.idx $(BUILD_DIR)/demo/sample.sub "$(BUILD_DIR)/demo/sample.Quilldeck_Help.txt"; \
	else \
	  echo "Built into $(BUILD_DIR)/bin. The conversion program comes next; nothing to convert yet."; \
	fi

bench: build
	@if [ -x bench/run.sh ]; then bench/run.sh $(BUILD_DIR); else echo "No benchmarks yet."; fi

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR).configure.log
