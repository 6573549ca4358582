#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer under ASan/UBSan and runs each briefly.
# FUZZ_SECONDS sets the time per target (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}

cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz 2>&1 | tail -n 20; then
    echo "fuzz: build failed" >&2
    exit 1
fi
shopt -s nullglob
targets=(build-fuzz/fuzzers/*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets yet"
    exit 0
fi
failed=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    work=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
    if "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" \
        >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz: $name ok (${seconds}s)"
    else
        echo "fuzz: $name FAILED, log follows" >&2
        tail -n 40 "build-fuzz/$name.log" >&2
        failed=1
    fi
    rm -rf "$work"
done
exit $failed
