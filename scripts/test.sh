#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and integration tests under
# AddressSanitizer + UndefinedBehaviorSanitizer (warnings are errors), then each fuzz target
# briefly under libFuzzer. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
# Two cores: the tests mostly wait on sockets and timers, so more jobs than cores pays off.
# This includes the benchmarks' smoke runs (label "bench"): short, and failing only on a crash.
ctest --preset ci -j "${TEST_JOBS:-4}"
bash scripts/fuzz-smoke.sh
# The Debian packages from the same build (sanitizer-linked, so only their layout and
# dependencies are checked here): built quickly with gzip, their contents listed, and the
# program package checked to hold no stand-in or simulator.
rm -rf build-ci/package
cpack --config build-ci/CPackConfig.cmake -G DEB -B build-ci/package \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >/dev/null
for deb in build-ci/package/*.deb; do
    dpkg-deb -f "$deb" Package Version Depends
    dpkg-deb -c "$deb"
done
bash scripts/check_packages.sh build-ci/package
