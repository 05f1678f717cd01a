# Pellora build entry points. `make run` and `make test` do all set-up on a fresh
# Debian 12 machine: packages, front-end dependencies, build, then run or test.
# Each build is a preset in CMakePresets.json: debug (make build, make test), tsan (make test),
# release (make run), bench (make bench).
SHELL := /bin/bash
RUN_DIR ?= build-run
JOBS ?= $(shell nproc)
# What `make run` starts: the programs only, no test or benchmark binaries.
RUN_TARGETS := pellora-supervisor pellora-apply-update pellora-kiosk vessa_vision vessa_vision_capture

.PHONY: deps build frontend test test-format test-tidy test-native test-tsan test-frontend test-window test-scripts test-bench-build run run-configure bench clean

deps:
	@scripts/install-deps

frontend: deps
	@scripts/build-frontend

build: deps frontend
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

test-native: build
	ctest --preset debug -j $(JOBS)

# The threaded parts' tests again under ThreadSanitizer: only their test programs are built.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

test-frontend: frontend
	@scripts/test-frontend

# The front end in the kiosk window (the shell of the test build, on a virtual display).
test-window: build
	@scripts/test-window build

# Every C and C++ file in the house style (.clang-format).
test-format: deps
	@scripts/check-format

# Every benchmark builds (a release build of the bench targets only; `make bench` runs them).
test-bench-build: deps frontend
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target pellora_benches

# clang-tidy (.clang-tidy) over every C and C++ source file of ours, with the debug build's flags;
# fails on any finding.
test-tidy: build
	@JOBS=$(JOBS) scripts/check-tidy

# Tests of the scripts themselves (the demo wrapper, what `make run` builds, the front end's
# incremental build, the package install).
test-scripts: deps
	@scripts/tests/run-demo-test
	@scripts/tests/run-targets-test
	@scripts/tests/build-frontend-test
	@scripts/tests/install-deps-test

test: test-format test-native test-tidy test-tsan test-frontend test-window test-scripts test-bench-build

run-configure:
	cmake --preset release -B $(RUN_DIR)

run: deps frontend run-configure
	cmake --build $(RUN_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-demo $(RUN_DIR)

bench: deps frontend
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench build-bench

clean:
	rm -rf build build-tsan build-bench $(RUN_DIR)
