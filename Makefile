# Front door: every target installs what is missing first.
BUILD      ?= build
DEEP_BUILD ?= build-deep
BENCH_BUILD ?= build-bench
CMAKE_GEN  := -G Ninja

.PHONY: all deps build test demo bench check-deep format format-check clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVISTRAL_WERROR=ON
	cmake --build $(BUILD)

# Every test runs inside a private network namespace with only loopback up.
test: build format-check
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j 2

# The program on a sandboxed LAN of fake servers (under Xvfb when there is no display).
demo: build
	scripts/demo $(BUILD)

bench: deps
	scripts/bench $(BENCH_BUILD)

check-deep: deps
	scripts/check-deep $(DEEP_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file that clang-format would change.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(DEEP_BUILD) $(BENCH_BUILD)
