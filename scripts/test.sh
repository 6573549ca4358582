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
ctest --preset ci -j "${TEST_JOBS:-4}"
bash scripts/fuzz-smoke.sh
