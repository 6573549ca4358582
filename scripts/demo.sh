#!/usr/bin/env bash
# Sets up, builds the suite (release with debug info, output in build/bin/) and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default

echo
echo "Built into build/bin/:"
ls build/bin
