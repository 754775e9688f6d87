#!/usr/bin/env bash
# Placeholder fuzz runner: `--smoke` runs every target of build-fuzz (make fuzz) 3,000 times
# over its seeds (the shared corpus and the test fixtures of its format) with its dictionary.
# New inputs go to a temporary folder; the seed folders are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" != --smoke ]; then
    echo "usage: scripts/fuzz.sh --smoke" >&2
    exit 2
fi
corpus=../shared/corpus
fixtures=tests/import/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seeds_of() { # the seed files of a target, one a line
    case $1 in
    fuzz_medlars_import) ls "$corpus"/medline/* 2>/dev/null ;;
    fuzz_wos_import) ls "$corpus"/wos/* 2>/dev/null ;;
    fuzz_endnote_import) ls "$corpus"/endnote_xml/* "$fixtures"/endnote_* 2>/dev/null ;;
    fuzz_refman_import) ls "$corpus"/refman/* "$fixtures"/refman_* 2>/dev/null ;;
    fuzz_procite_import | fuzz_text_file_import) ls "$fixtures"/procite_* 2>/dev/null ;;
    esac
}
dict_of() {
    case $1 in
    fuzz_medlars_import | fuzz_wos_import) echo fuzz/tagged_import.dict ;;
    fuzz_endnote_import | fuzz_refman_import) echo fuzz/xml_import.dict ;;
    *) [ -f "fuzz/$1.dict" ] && echo "fuzz/$1.dict" ;;
    esac
}

shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets in build-fuzz/fuzz; run make fuzz first" >&2
    exit 1
fi
for target in "${targets[@]}"; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name/new" "$work/$name/seeds"
    for f in $(seeds_of "$name" || true); do cp "$f" "$work/$name/seeds/"; done
    args=(-runs=3000 -max_total_time=120 -print_final_stats=0)
    dict=$(dict_of "$name" || true)
    [ -n "$dict" ] && args+=("-dict=$root/$dict")
    start=$SECONDS
    # Run inside the work folder, where libFuzzer leaves any crash file.
    if ! (cd "$work/$name" && "$root/$target" "${args[@]}" new seeds) >"$work/$name.log" 2>&1; then
        cp "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$root/" 2>/dev/null || true
        echo "fuzz: $name failed (any crash input copied to the top folder):"
        tail -n 60 "$work/$name.log"
        exit 1
    fi
    echo "fuzz: $name 3000 runs, $(ls "$work/$name/seeds" | wc -l) seeds, $((SECONDS - start)) s"
done
