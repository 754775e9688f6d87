#!/usr/bin/env bash
# Runs the libFuzzer targets of build-asan/ (made by `make fuzz`; this script builds nothing).
#
#   scripts/fuzz.sh [--smoke] [--time SECONDS] [--runs N] [--jobs N] [TARGET...]
#
# Each target runs with its dictionary (fuzz/*.dict) on a scratch corpus of its own under
# build-asan/fuzz-corpus/TARGET, seeded from the sample exports of other tools (../shared/corpus)
# and the test fixtures (tests/*/data). Seeds longer than the input limit are cut at line ends,
# so that the fuzzer works on record-sized inputs rather than whole exports. The targets that
# read field codes, citation payloads or UTF-16 text get seeds made in that format by
# scripts/fuzz_seeds.py (the corpus Word documents' field codes and payloads, UTF-16LE text). Crashes, leaks,
# time-outs and undefined behaviour are saved under build-asan/fuzz-artifacts/TARGET and make
# the script exit non-zero. Without TARGET every target of build-asan/fuzz runs.
#
#   --time SECONDS  how long each target runs (default 60)
#   --smoke         a few thousand runs each (--runs, default 3000) instead of a time, for CI
#   --max-len BYTES the input limit (default 2048)
#   --jobs N        how many targets run at the same time (default 1)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-asan}"
shared="${BIBLIANT_SHARED_DIR:-$root/../shared}"
seconds=60
runs=3000
smoke=0
max_len=2048
jobs=1
targets=()

usage() {
    sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
}

while (($#)); do
    case "$1" in
    --smoke) smoke=1 ;;
    --time) seconds="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --max-len) max_len="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) targets+=("$1") ;;
    esac
    shift
done

if [[ ! -d "$build/fuzz" ]]; then
    echo "fuzz.sh: $build/fuzz is missing; build the targets first with 'make fuzz'" >&2
    exit 2
fi
if [[ ! -d "$shared/corpus" ]]; then
    echo "fuzz.sh: the shared sample files are missing ($shared/corpus); only the test" \
        "fixtures seed the runs" >&2
fi
if ((${#targets[@]} == 0)); then
    for binary in "$build"/fuzz/fuzz_*; do
        [[ -f "$binary" && -x "$binary" ]] && targets+=("$(basename "$binary")")
    done
fi
if ((${#targets[@]} == 0)); then
    echo "fuzz.sh: no fuzz targets in $build/fuzz; build them with 'make fuzz'" >&2
    exit 2
fi

# The dictionary of a target: its own, or the one it shares with the readers of its family.
dictionary() {
    case "$1" in
    fuzz_medlars_import | fuzz_wos_import) echo "$root/fuzz/tagged_import.dict" ;;
    fuzz_endnote_import | fuzz_refman_import) echo "$root/fuzz/xml_import.dict" ;;
    fuzz_markup_tokenizer | fuzz_eutils_count | fuzz_pubmed_reader | fuzz_pmc_reader | \
        fuzz_omim_reader | fuzz_scholar_reader | fuzz_plos_reader)
        echo "$root/fuzz/online_readers.dict" ;;
    *) [[ -f "$root/fuzz/$1.dict" ]] && echo "$root/fuzz/$1.dict" ;;
    esac
    return 0
}

# The seed files of a target, one a line.
seeds() {
    local corpus="$shared/corpus" data="$root/tests/import/data"
    case "$1" in
    fuzz_medlars_import)
        ls "$corpus"/medline/* "$data"/runs/medlars_* ;;
    fuzz_wos_import)
        ls "$corpus"/wos/* "$data"/runs/wos_* ;;
    fuzz_endnote_import)
        ls "$corpus"/endnote_xml/* "$data"/endnote_* "$data"/runs/endnote_* ;;
    fuzz_refman_import)
        ls "$corpus"/endnote_xml/* "$data"/refman_* "$data"/runs/refman_* ;;
    fuzz_procite_import)
        ls "$data"/procite_* "$data"/runs/procite_* ;;
    fuzz_text_file_import)
        ls "$corpus"/reflists/* "$data"/runs/text_file_* ;;
    fuzz_eutils_count)
        ls "$corpus"/ncbi/*esearch* ;;
    fuzz_pubmed_reader)
        ls "$corpus"/ncbi/*pubmed* "$corpus"/ncbi/jabref_* ;;
    fuzz_pmc_reader)
        ls "$corpus"/ncbi/*pmc* "$corpus"/ncbi/*.nxml ;;
    fuzz_omim_reader)
        ls "$corpus"/ncbi/*mim* ;;
    fuzz_markup_tokenizer)
        ls "$corpus"/ncbi/* "$corpus"/scholar/* ;;
    fuzz_scholar_reader)
        ls "$corpus"/scholar/* ;;
    fuzz_plos_reader)
        ls "$root"/tests/online/data/plos_* ;;
    fuzz_crossref)
        ls "$root"/tests/online/data/crossref_* ;;
    fuzz_docx_fields)
        ls "$root"/tests/addin/data/docx_* ;;
    *)
        # The other readers take their own containers or settings: every test fixture is a
        # start.
        ls "$root"/tests/*/data/* ;;
    esac 2>/dev/null | while read -r file; do [[ -f "$file" ]] && echo "$file"; done
    return 0
}

# Copies the seeds of a target into its scratch corpus, cut into pieces of at most max_len
# bytes at line ends (or has scripts/fuzz_seeds.py make them). The text-file target reads its format from the first line of each input.
prepare_corpus() {
    local target="$1" dir="$2" file base status=0
    rm -rf "$dir"
    mkdir -p "$dir"
    # Seeds in the target's own format; status 3: the script does not know the target.
    python3 "$root/scripts/fuzz_seeds.py" --target "$target" --out "$dir" --root "$root" \
        --shared "$shared" --max-len "$max_len" || status=$?
    if ((status == 0)); then
        chmod -R u+w "$dir"
        return 0
    elif ((status != 3)); then
        echo "fuzz.sh: the seeds of $target could not be made" >&2
        return 1
    fi
    while read -r file; do
        base="$(basename "$file")"
        if [[ "$target" == fuzz_text_file_import ]]; then
            { echo '#.Surname_AB.Title.Journal.Year;Volume:Pages.'; cat "$file"; } >"$dir/$base"
            file="$dir/$base"
        fi
        if (($(stat -c %s "$file") > max_len)); then
            split -C "$max_len" -d -a 4 "$file" "$dir/$base."
            [[ "$file" == "$dir/$base" ]] && rm -f "$file"
        elif [[ "$file" != "$dir/$base" ]]; then
            cp "$file" "$dir/$base"
        fi
    done < <(seeds "$target")
    chmod -R u+w "$dir"
}

# Runs one target; its report goes to $build/fuzz-logs/TARGET.report (the summary line first,
# then what failed) and its exit status is the run's.
run_target() {
    local target="$1" binary="$build/fuzz/$1" corpus="$build/fuzz-corpus/$1"
    local artifacts="$build/fuzz-artifacts/$1" log="$build/fuzz-logs/$1.log"
    local report="$build/fuzz-logs/$1.report"
    mkdir -p "$artifacts" "$(dirname "$log")"
    if [[ ! -x "$binary" ]]; then
        echo "$target: missing; build it with 'make fuzz'" >"$report"
        return 1
    fi
    if ! prepare_corpus "$target" "$corpus"; then
        echo "$target: its seeds could not be made" >"$report"
        return 1
    fi
    local args=(-max_len="$max_len" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
    local dict
    dict="$(dictionary "$target")"
    [[ -n "$dict" ]] && args+=(-dict="$dict")
    # A target that hangs (or crawls) is stopped by the clock: the smoke run of one target gets
    # five minutes, a timed run its time and two minutes more.
    local limit
    if ((smoke)); then
        # A fixed seed: the same runs every time, so CI does not fail by chance.
        args+=(-runs="$runs" -seed=1)
        limit=300
    else
        args+=(-max_total_time="$seconds")
        limit=$((seconds + 120))
    fi
    echo "== $target ($(ls "$corpus" | wc -l) seeds$([[ -n "$dict" ]] && echo ", $(basename "$dict")"))"
    # A smaller quarantine keeps freed memory in the allocator's reach, which spares the page
    # faults of fresh memory on every run; use-after-free is still caught.
    # The processor time of the run as well as libFuzzer's rate over the clock: on a machine
    # shared with other work the clock says little about the target.
    local status=0 cpu last rate total time_used cpu_seconds cpu_rate line
    TIMEFORMAT='%U %S'
    cpu="$( { time ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        timeout --kill-after=10 "$limit" "$binary" "${args[@]}" "$corpus" >"$log" 2>&1; } 2>&1 )" ||
        status=$?
    if ((status == 124 || status == 137)); then
        echo "$target: stopped after $limit s, the limit of one target's run" >>"$log"
    fi
    last="$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse)' "$log" | tail -1 || true)"
    rate="$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$last")"
    total="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    time_used="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")"
    cpu_seconds="$(awk '{ printf "%.1f", $1 + $2 }' <<<"$cpu")"
    cpu_rate="$(awk -v n="${total:-0}" '{ t = $1 + $2; printf "%d", (t > 0 ? n / t : 0) }' <<<"$cpu")"
    line="$target: ${total:-?} runs in ${time_used:-?} s, ${rate:-?} runs/s"
    line+=" (${cpu_seconds} s of processor time, ${cpu_rate} runs per processor second), exit $status"
    {
        echo "$line"
        if ((status != 0)); then
            grep -E 'ERROR: |runtime error:|SUMMARY:|Test unit written|stopped after' "$log" |
                head -8 || true
            echo "   full log: $log"
        fi
    } >"$report"
    echo "$line"
    return "$status"
}

# The targets run side by side, at most `jobs` at a time.
failed=()
summary=()
declare -A pids=()
finish_one() { # waits for one target to end and takes in its report
    local pid status=0 target
    wait -n -p pid "${!pids[@]}" || status=$?
    target="${pids[$pid]}"
    unset "pids[$pid]"
    summary+=("$(head -1 "$build/fuzz-logs/$target.report")")
    if ((status != 0)); then
        failed+=("$target")
        tail -n +2 "$build/fuzz-logs/$target.report" >&2
    fi
}
for target in "${targets[@]}"; do
    while ((${#pids[@]} >= jobs)); do
        finish_one
    done
    run_target "$target" &
    pids[$!]="$target"
done
while ((${#pids[@]})); do
    finish_one
done

echo
echo "== Summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "fuzz.sh: failed: ${failed[*]}" >&2
    exit 1
fi
