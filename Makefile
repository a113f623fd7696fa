# Two commands set up everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the program
#   make test   installs what is missing, checks the formatting, builds the release, ASan+UBSan
#               and fuzz presets and runs every test in the release and ASan builds

PACKAGES := qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev libqt6svg6 qt6-svg-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth fonts-dejavu-core fonts-dejavu-extra clang-14 libclang-rt-14-dev clang-format xxd \
            libsqlite3-dev qt6-httpserver-dev qt6-websockets-dev qt6-serialport-dev desktop-file-utils appstream help2man man-db \
            pkg-config libsystemd-dev systemd chromium chromium-driver
# Only `make package` needs these: the package's dependencies and its check.
PACKAGE_TOOLS := dpkg-dev file lintian
# Debian's usual optimisation and hardening for the packaged programs.
PACKAGE_CXXFLAGS := -O2 -DNDEBUG -D_FORTIFY_SOURCE=2 -fstack-protector-strong
PACKAGE_LDFLAGS := -Wl,-z,relro -Wl,-z,now

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PROGRAM := build/dev/window/orvante
JOBS := $(shell nproc)

# A compiler cache, where one is installed, makes rebuilds cheap.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= $(CCACHE)
endif

.PHONY: run test deps build build-release build-asan build-fuzz check-format bench fuzz package clean

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open."; \
	  echo "On a desktop, run:        $(PROGRAM)"; \
	  echo "On a headless machine:    xvfb-run -a $(PROGRAM)"; \
	  exit 1; \
	fi
	$(PROGRAM)

# The dev preset (what `make run` builds) is the release build's twin at -O2 with debug
# information; the release build's tests stand for both.
test: check-format build-release build-asan build-fuzz
	ctest --preset release -j $(JOBS)
	ctest --preset asan -j $(JOBS)

deps:
	@missing=""; \
	for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset dev
	cmake --build --preset dev

build-release: deps
	cmake --preset release
	cmake --build --preset release

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan

build-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_targets

check-format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

bench: build
	bench/run_benchmarks.sh

fuzz: deps
	fuzz/run_fuzzers.sh $(or $(SECONDS_PER_TARGET),60)

# The Debian package from a Release build: build/package/orvante_<version>_<arch>.deb,
# checked by lintian. Install it with: apt install ./build/package/orvante_*.deb
package:
	$(MAKE) deps EXTRA_PACKAGES="$(PACKAGE_TOOLS)"
	cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTE_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_RELEASE="$(PACKAGE_CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(PACKAGE_LDFLAGS)"
	cmake --build build/package --target orvante orvante-decode orvante-sim man_pages debian_changelog
	cd build/package && cpack -G DEB
	lintian --info build/package/orvante_*.deb

clean:
	rm -rf build
