# The two commands a player or developer needs: `make play` and `make test`.
# Each one installs what is missing, configures, builds and runs.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test bench fuzz build bootstrap clean screenshots

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS) --target citybus

play: build
	build/debug/citybus play --headless-fallback

test: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) --progress

bench: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target run_benchmarks

# Each fuzz target for FUZZ_SECONDS (default 60) on every core (FUZZ_JOBS to use fewer).
FUZZ_JOBS ?= $(JOBS)
fuzz: bootstrap
	@FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run

screenshots: build
	scripts/screenshots build/debug/citybus

clean:
	rm -rf build
