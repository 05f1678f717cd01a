# Pellora build entry points. `make run` and `make test` do all set-up on a fresh
# Debian 12 machine: packages, front-end dependencies, build, then run or test.
SHELL := /bin/bash
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
RUN_DIR ?= build-run
JOBS ?= $(shell nproc)
# What `make run` starts: the programs only, no test or benchmark binaries.
RUN_TARGETS := pellora-supervisor pellora-apply-update pellora-kiosk vessa_vision vessa_vision_capture

.PHONY: deps build frontend test test-native test-frontend test-scripts run run-configure bench clean

deps:
	@scripts/install-deps

frontend: deps
	@scripts/build-frontend

build: deps frontend
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLORA_SANITIZE=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test-native: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-frontend: frontend
	@scripts/test-frontend

# Tests of the scripts themselves (the demo wrapper, what `make run` builds).
test-scripts: deps
	@scripts/tests/run-demo-test
	@scripts/tests/run-targets-test

test: test-native test-frontend test-scripts

run-configure:
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLORA_TESTS=OFF -DPELLORA_BENCH=OFF

run: deps frontend run-configure
	cmake --build $(RUN_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-demo $(RUN_DIR)

bench: deps frontend
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLORA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-bench $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(RUN_DIR)
