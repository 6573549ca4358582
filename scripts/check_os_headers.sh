#!/usr/bin/env bash
# Keeps OS calls inside platform/: fails when a source file elsewhere includes an OS header
# (POSIX descriptors, sockets, signals, threads, dynamic loading, terminals). The few files that
# must, and why, are listed in scripts/os_header_exceptions.txt.
#
# usage: check_os_headers.sh [SOURCE_ROOT]   (default: the folder above this script)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exceptions="$root/scripts/os_header_exceptions.txt"
cd "$root"

headers='unistd\.h|sys/[^>]+|fcntl\.h|dlfcn\.h|termios\.h|signal\.h|pthread\.h|poll\.h|netinet/[^>]+|arpa/[^>]+'

patterns=()
while IFS= read -r line; do
    line="${line%%#*}"
    line="${line//[[:space:]]/}"
    [ -n "$line" ] && patterns+=("$line")
done <"$exceptions"

allowed() {
    local file="$1" p
    for p in "${patterns[@]}"; do
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        [[ "$file" == $p ]] && return 0
    done
    return 1
}

status=0
while IFS= read -r hit; do
    file="${hit%%:*}"
    allowed "$file" && continue
    echo "OS header outside platform/: $hit" >&2
    status=1
done < <(find . \( -path ./platform -o -path './build*' -o -path ./.git \) -prune -o \
              -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
              -print | sed 's|^\./||' | sort |
         xargs -r grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)>" || true)

if [ "$status" != 0 ]; then
    echo "Move the call into platform/ (a service in platform/include/platform/), or, when the" \
         "file truly must call the OS itself, add it with its reason to" \
         "scripts/os_header_exceptions.txt." >&2
fi
exit "$status"
