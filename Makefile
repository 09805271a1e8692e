# Front door: `make` sets up the machine and builds everything,
# `make test` builds and runs every test, `make demo` shows the system at work.
B      ?= build
JOBS   ?= $(shell nproc)
CMAKE  := cmake
HOST   := $(B)/host
WIN32  := $(B)/win32

.PHONY: all setup build host win32 size test unit e2e demo bench fuzz clean

all: build size

setup:
	@bash tools/setup.sh

build: host win32

host: setup
	@$(CMAKE) -S . -B $(HOST) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build $(HOST) -j $(JOBS)

win32: setup host
	@$(CMAKE) -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@$(CMAKE) --build $(WIN32) -j $(JOBS)

size: build
	@bash tools/size-report.sh out

test: build size
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)
	@cd $(WIN32) && ctest --output-on-failure -j $(JOBS)

unit: host
	@cd $(HOST) && ctest --output-on-failure -j $(JOBS)

e2e: win32
	@cd $(WIN32) && ctest --output-on-failure -j $(JOBS)

demo: build
	@B=$(B) bash tools/demo.sh

bench: setup
	@$(CMAKE) -S . -B $(B)/bench -DCMAKE_BUILD_TYPE=Release -DMVLF_SANITIZE=OFF -DBUILD_TESTING=OFF -DMVLF_OUT=$(CURDIR)/$(B)/bench/out >/dev/null
	@$(CMAKE) --build $(B)/bench -j $(JOBS)
	@bash tools/bench.sh $(B)/bench

# Longer fuzzing of every fuzz target (FUZZ_SECONDS per target, default 120;
# FUZZ_JOBS targets at a time, default 1).
fuzz: host
	@$(CMAKE) --build $(HOST) --target fuzz-long

clean:
	rm -rf $(B) out
