# Entry points: `make run` starts the application, `make test` runs every test,
# `make demo` starts the application on the stand-in backend (tools/demo_backend);
# `make demo LIVE=1` adds a local stream listener for the live studio.
# All install what is missing first (Debian packages) and build incrementally.
BUILD_DIR := build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: run test demo deps configure build build-report bench clean

run: build
	scripts/run-app

test: build
	scripts/run-tests

# make demo LIVE=1 also starts a local stream listener the live studio streams to.
demo: build
	scripts/run-demo $(if $(LIVE),--live)

deps:
	scripts/setup-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset default; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Cost of the last build (CPU seconds, wall time, dearest sources, ccache hit rate).
build-report:
	scripts/build-report $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/bin/codec_bench
	$(BUILD_DIR)/bin/first_screen_bench 5
	$(BUILD_DIR)/bin/export_bench 8 3 /dev/shm/tarnwick_export_bench journey

clean:
	rm -rf $(BUILD_DIR)
