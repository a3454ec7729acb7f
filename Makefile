# Two commands for a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts the editor
#   make test  installs what is missing, builds and runs every test, a short run of each fuzz
#              target over its seed corpus, then every test again under ASan+UBSan
# and one for packagers:
#   make package  builds the Debian package (build/veltrin-korvi_*.deb)
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench fuzz clean package

deps:
	bash tools/deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	./build/bin/veltrin-korvi

test: build
	bash tools/run-tests.sh build
	bash tools/fuzz.sh 15
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVI_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	bash tools/run-tests.sh build-asan

package: build
	cmake --build build --target package

bench:
	bash tools/deps.sh --bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVI_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run-all.sh build-bench

fuzz: deps
	bash tools/fuzz.sh 60

clean:
	rm -rf build build-asan build-bench build-fuzz
