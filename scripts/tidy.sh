#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the C++ files changed since the merge base
# with origin/main (on main itself, or without it, the last commit's); TIDY_ALL=1 checks every file.
# A changed header brings in the source file of the same name. Results of passing files are
# cached by their inputs. Usage: scripts/tidy.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: no $build/compile_commands.json; configure first (make configure)" >&2
    exit 1
fi

if [ "${TIDY_ALL:-0}" = 1 ]; then
    candidates=$(git ls-files '*.cpp')
else
    base=$(git merge-base HEAD origin/main 2>/dev/null || true)
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse --verify -q HEAD~1 || true) # on main itself: the last commit
    fi
    if [ -z "$base" ]; then
        candidates=$(git ls-files '*.cpp')
    else
        echo "tidy: files changed since $(git rev-parse --short "$base")"
        changed=$(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
        candidates=$(for f in $changed; do
            case $f in
            *.h) [ -f "${f%.h}.cpp" ] && echo "${f%.h}.cpp" ;;
            *) echo "$f" ;;
            esac
        done | sort -u)
    fi
fi

# Only files the build compiles (the fuzz targets are built by clang in build-asan only).
files=()
for f in $candidates; do
    if grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json"; then
        files+=("$f")
    fi
done
if [ ${#files[@]} -eq 0 ]; then
    echo "tidy: no C++ file to check"
    exit 0
fi
echo "tidy: ${#files[@]} file(s)"
# A file whose inputs (its text, its headers, its flags, the checks) are those of a passing check
# is not checked again (scripts/tidy_cached.py).
python3 scripts/tidy_cached.py "$build" "${files[@]}"
