# Front door: every target installs what is missing first.
BUILD      ?= build
DEEP_BUILD ?= build-deep
BENCH_BUILD ?= build-bench
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build test demo install bench check-deep format format-check clean

all: build

# What the build and the tests need; check-deep adds its clang toolchain itself.
deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVISTRAL_WERROR=ON

build: configure
	cmake --build $(BUILD)

# Every test runs inside a private network namespace with only loopback up.
test: build format-check
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j 2

# The program on a sandboxed LAN of fake servers (under Xvfb when there is no
# display). Builds only the two programs it runs.
demo: configure
	cmake --build $(BUILD) --target vistral fakehlds
	scripts/demo $(BUILD)

# Into PREFIX (default /usr/local); packagers: cmake --install with DESTDIR.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

bench: deps
	scripts/bench $(BENCH_BUILD)

check-deep:
	scripts/check-deep $(DEEP_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file that clang-format would change.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(DEEP_BUILD) $(BENCH_BUILD)
