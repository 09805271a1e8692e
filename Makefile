# Front door: `make` sets up the machine and builds everything,
# `make test` builds and runs every test, `make demo` shows the system at work.
# Quiet inner makes: what is built, the size report and errors, no directory lines.
MAKEFLAGS += --no-print-directory
B      ?= build
JOBS   ?= $(shell nproc)
CMAKE  := cmake
HOST   := $(B)/host
REL    := $(B)/release
WIN32  := $(B)/win32
X64    := $(B)/x64
# Whether this machine runs 32-bit x86 code (MVLF_NO_32BIT=1: act as if not).
CAN32   = bash tests/harness/can-run-32bit.sh
E2E_I686 = echo "e2e: i686 under 32-bit Wine"
E2E_X64  = echo "e2e: x64 under 64-bit Wine$(1)"

.PHONY: all setup build host release win32 x64 x64-all size test test-x64 unit e2e demo bench fuzz clean

all: build size

setup:
	@bash tools/setup.sh

build: host release win32 x64

# Host libraries, tools and unit tests with ASan/UBSan; the tests (also the
# win32 tree's) use the tools of this tree ($(HOST)/bin).
host: setup
	@$(CMAKE) -S . -B $(HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build $(HOST) -j $(JOBS)

# The host tools users run, release builds without sanitizers, into out/
# (and the decoder benchmark, built by `make bench`).
release: setup
	@$(CMAKE) -S . -B $(REL) -DCMAKE_BUILD_TYPE=Release -DMVLF_SANITIZE=OFF -DBUILD_TESTING=OFF -DMVLF_OUT=$(CURDIR)/out >/dev/null
	@$(CMAKE) --build $(REL) -j $(JOBS) --target mvlf_pack mvlf_swfgen mvlf_play

win32: setup host
	@$(CMAKE) -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DMVLF_HOST_OUT=$(CURDIR)/$(HOST)/bin >/dev/null
	@$(CMAKE) --build $(WIN32) -j $(JOBS)

# The x64 programs, from the same sources, into out/x64 (the x64 tree's tests
# are built by x64-all, for test-x64 and for machines without 32-bit code).
x64: setup host
	@$(CMAKE) -S . -B $(X64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DMVLF_HOST_OUT=$(CURDIR)/$(HOST)/bin -DMVLF_OUT=$(CURDIR)/out/x64 >/dev/null
	@$(CMAKE) --build $(X64) -j $(JOBS) --target mvlfeng instmvlf uninstal

x64-all: x64
	@$(CMAKE) --build $(X64) -j $(JOBS)

size: build
	@bash tools/size-report.sh out

# The Wine tests run what this machine can run: the i686 programs under the
# 32-bit Wine, or, where no 32-bit code runs, the x64 programs under wine64.
test: build size
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)
	@if $(CAN32); then $(E2E_I686); cd $(WIN32) && ctest --output-on-failure -j $(JOBS); \
	 else $(MAKE) x64-all && $(call E2E_X64, (this machine cannot run 32-bit code)) && cd $(X64) && ctest --output-on-failure -j $(JOBS); fi

# The x64 suite on any machine (64-bit Wine), apart from `make test`.
test-x64: build size x64-all
	@$(call E2E_X64,)
	@cd $(X64) && ctest --output-on-failure -j $(JOBS)

unit: host
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)

e2e: win32
	@if $(CAN32); then $(E2E_I686); cd $(WIN32) && ctest --output-on-failure -j $(JOBS); \
	 else $(MAKE) x64-all && $(call E2E_X64, (this machine cannot run 32-bit code)) && cd $(X64) && ctest --output-on-failure -j $(JOBS); fi

# The demo builds only what it runs (the release tools, the three programs, the
# demo driver and the stand-in control; no tests, no test packages), with the
# build's output in $(DEMO_LOG) and one line per step on the terminal.
DEMO_LOG := $(B)/demo-build.log
demo: setup
	@mkdir -p $(B) && : >$(DEMO_LOG)
	@echo "demo: building mvlf-pack and mvlf-swfgen (output in $(DEMO_LOG))"
	@{ $(CMAKE) -S . -B $(REL) -DCMAKE_BUILD_TYPE=Release -DMVLF_SANITIZE=OFF -DBUILD_TESTING=OFF -DMVLF_OUT=$(CURDIR)/out && \
	   $(CMAKE) --build $(REL) -j $(JOBS) --target mvlf_pack mvlf_swfgen; } >>$(DEMO_LOG) 2>&1 \
	  || { tail -n 20 $(DEMO_LOG); echo "demo: the build failed (see $(DEMO_LOG))"; exit 1; }
	@echo "demo: building the engine, the installer, the uninstaller, the demo driver and the stand-in control"
	@{ $(CMAKE) -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DMVLF_HOST_OUT=$(CURDIR)/$(HOST)/bin && \
	   $(CMAKE) --build $(WIN32) -j $(JOBS) --target mvlfeng instmvlf uninstal demo_driver standin_flash; } >>$(DEMO_LOG) 2>&1 \
	  || { tail -n 20 $(DEMO_LOG); echo "demo: the build failed (see $(DEMO_LOG))"; exit 1; }
	@$(CAN32) || { echo "demo: building the x64 programs, the demo driver and the stand-in control (this machine cannot run 32-bit code)"; \
	  { $(CMAKE) -S . -B $(X64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DMVLF_HOST_OUT=$(CURDIR)/$(HOST)/bin -DMVLF_OUT=$(CURDIR)/out/x64 && \
	    $(CMAKE) --build $(X64) -j $(JOBS) --target mvlfeng instmvlf uninstal demo_driver standin_flash; } >>$(DEMO_LOG) 2>&1 \
	  || { tail -n 20 $(DEMO_LOG); echo "demo: the build failed (see $(DEMO_LOG))"; exit 1; }; }
	@B=$(B) bash tools/demo.sh

# Host decoder benchmark (release tree), then the decoder as Windows runs it
# (out/mvlf-pack.exe expand under Wine against the plain decoder for i686);
# then the player's frame rates and memory (tools/play/bench.sh).
bench: release win32
	@$(CMAKE) --build $(REL) -j $(JOBS)
	@bash tools/bench.sh $(REL) $(WIN32)
	@$(CMAKE) --build $(WIN32) -j $(JOBS) --target mvlf_play_engine
	@bash tools/play/bench.sh $(WIN32)

# Longer fuzzing of every fuzz target (FUZZ_SECONDS per target, default 120;
# FUZZ_JOBS targets at a time, default 1).
fuzz: host
	@$(CMAKE) --build $(HOST) --target fuzz-long

clean:
	rm -rf $(B) out
