# Two commands set up everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the program
#   make test   installs what is missing, builds every preset (dev, release, ASan+UBSan, fuzz),
#               checks the formatting and runs every test in the dev, release and ASan builds

PACKAGES := qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth fonts-dejavu-core clang-14 libclang-rt-14-dev clang-format xxd \
            libsqlite3-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PROGRAM := build/dev/shell/orvante

.PHONY: run test deps build build-release build-asan build-fuzz check-format bench fuzz clean

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open."; \
	  echo "On a desktop, run:        $(PROGRAM)"; \
	  echo "On a headless machine:    xvfb-run -a $(PROGRAM)"; \
	  exit 1; \
	fi
	$(PROGRAM)

test: check-format build build-release build-asan build-fuzz
	ctest --preset dev
	ctest --preset release
	ctest --preset asan

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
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
	cmake --build --preset fuzz

check-format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

bench: build
	bench/run_benchmarks.sh

fuzz: deps
	fuzz/run_fuzzers.sh $(or $(SECONDS_PER_TARGET),60)

clean:
	rm -rf build
