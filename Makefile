# Pellora build entry points. `make run` and `make test` do all set-up on a fresh
# Debian 12 machine: packages, front-end dependencies, build, then run or test.
SHELL := /bin/bash
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)

.PHONY: deps build frontend test test-native test-frontend run bench clean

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

test: test-native test-frontend

run: deps frontend
	cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-run -j $(JOBS)
	scripts/run-demo build-run

bench: deps frontend
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLORA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-bench $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) build-run
