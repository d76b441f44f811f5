# Front door: every target installs what is missing first.
BUILD      ?= build
DEEP_BUILD ?= build-deep
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build test demo install package package-configure release-check \
        check-package bench check-deep format format-check clean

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
	scripts/netns-run ctest --test-dir $(BUILD) --output-on-failure -j 2 --timeout 300

# The program on a sandboxed LAN of fake servers (under Xvfb when there is no
# display). Builds only the two programs it runs.
demo: configure
	cmake --build $(BUILD) --target vistral fakehlds
	scripts/demo $(BUILD)

# Into PREFIX (default /usr/local); packagers: cmake --install with DESTDIR.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# A packager's build: Release (-O3), only what installs, under /usr, with
# Debian's hardening flags (no -g: the package's programs are stripped; no path
# of this checkout, so the compiler cache serves every checkout), warnings as
# errors.
deb_flags = $(shell DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath" \
                    DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get $(1))
package-configure: deps
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVISTRAL_TESTS=OFF \
	    -DVISTRAL_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
	    -DCMAKE_CXX_FLAGS="$(call deb_flags,CPPFLAGS) $(call deb_flags,CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)"

# The .deb, in $(PACKAGE_BUILD).
package: package-configure
	cmake --build $(PACKAGE_BUILD)
	cd $(PACKAGE_BUILD) && cpack

# What CI adds to `make test`: the packager's build, installed and packaged by
# the install tests.
release-check: package
	ctest --test-dir $(PACKAGE_BUILD) --output-on-failure

# The same, then lintian and appstreamcli over the package (they are slow, and
# lintian is installed only here).
check-package: release-check
	scripts/check-package $(PACKAGE_BUILD)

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
	rm -rf $(BUILD) $(DEEP_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD)
