#!/usr/bin/env bash
# Measures tovanel-cli against what a user would otherwise run: cp -r, rsync -a,
# and cp -r followed by a SHA-256 pass (sha256sum or openssl) over both trees.
# Makes its own data under a temporary folder, times every command together
# with a following sync, alternates the commands round by round, and prints
# medians and throughput ratios measured in the same run.
#
# Environment:
#   BENCH_QUICK=1        small data and 2 rounds (smoke test)
#   BENCH_RUNS=N         rounds per dataset (default 5; at least 5 for real figures)
#   BENCH_DATASETS="..." subset of LARGE SMALL CARD (default all three)
#   BENCH_DIR=path       where the data goes (default: a new folder under $TMPDIR or /tmp)
#   BENCH_DROP_CACHES=1  drop the page cache before every timed run (needs root);
#                        otherwise the source is read from a warm cache
#   TOVANEL_CLI=path     the binary (default: build/tovanel-cli beside this script)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${TOVANEL_CLI:-$here/../build/tovanel-cli}"
[ -x "$cli" ] || { echo "bench: $cli not found; run 'make build' first" >&2; exit 1; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"

quick="${BENCH_QUICK:-0}"
runs="${BENCH_RUNS:-$([ "$quick" = 1 ] && echo 2 || echo 5)}"
datasets="${BENCH_DATASETS:-LARGE SMALL CARD}"
MiB=1048576

root="${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tovanel-bench.XXXXXX")}"
mkdir -p "$root"
cleanup() { rm -rf "$root"; }
trap cleanup EXIT INT TERM

have() { command -v "$1" >/dev/null 2>&1; }
now_ns() { date +%s%N; }

# ---------------------------------------------------------------- data sets --

# Random bytes, so no file system or disk can shortcut them.
random_file() { head -c "$2" /dev/urandom > "$1"; }

make_large() { # 4 files of 512 MiB
    local dir="$1" size=$((512 * MiB)) count=4
    [ "$quick" = 1 ] && size=$((16 * MiB))
    mkdir -p "$dir"
    for i in $(seq 1 $count); do random_file "$dir/clip_$i.mov" "$size"; done
}

make_small() { # 20,000 files of 16 KiB in 100 folders
    local dir="$1" folders=100 per=200 i
    [ "$quick" = 1 ] && { folders=10; per=50; }
    for i in $(seq -w 1 $folders); do
        mkdir -p "$dir/folder_$i"
        # One stream cut into files: far faster than one process per file.
        head -c $((per * 16384)) /dev/urandom | (cd "$dir/folder_$i" && split -b 16384 -a 4 -d - "doc_")
    done
}

make_card() { # a camera card: 300 photos of 3-8 MiB, 6 clips of 200 MiB, 200 small side files
    local dir="$1" photos=300 clips=6 clip_size=$((200 * MiB)) small=200 i
    [ "$quick" = 1 ] && { photos=20; clips=2; clip_size=$((16 * MiB)); small=20; }
    mkdir -p "$dir/DCIM/100CANON" "$dir/PRIVATE/M4ROOT/CLIP" "$dir/PRIVATE/M4ROOT/THMBNL" "$dir/MISC"
    RANDOM=42
    for i in $(seq -w 1 $photos); do
        random_file "$dir/DCIM/100CANON/IMG_$i.CR3" $(((3 + RANDOM % 6) * MiB - RANDOM))
    done
    for i in $(seq -w 1 $clips); do random_file "$dir/PRIVATE/M4ROOT/CLIP/C$i.MP4" "$clip_size"; done
    for i in $(seq -w 1 $small); do
        if [ $((10#$i % 2)) = 0 ]; then
            random_file "$dir/PRIVATE/M4ROOT/THMBNL/T$i.JPG" $((4096 + RANDOM % 60000))
        else
            random_file "$dir/MISC/M$i.XML" $((200 + RANDOM % 3000))
        fi
    done
}

describe() { # files and bytes of a tree
    local files bytes
    files=$(find "$1" -type f | wc -l)
    bytes=$(find "$1" -type f -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
    echo "$files $bytes"
}

# ------------------------------------------------------------------ timing --

# Each command copies $src into $dst; $dst is removed (and synced away)
# before every run, outside the timed part.
declare -a names commands
add() { names+=("$1"); commands+=("$2"); }

drop_caches() {
    [ "${BENCH_DROP_CACHES:-0}" = 1 ] || return 0
    sync
    echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || { echo "bench: cannot drop caches (not root?)" >&2; return 0; }
}

prepare() { rm -rf "$dst"; sync; drop_caches; }

# Seconds (with fractions) of one run of command $1, sync included.
time_once() {
    prepare
    local start end
    start=$(now_ns)
    bash -c "$1; sync" >/dev/null 2>"$root/stderr" || { echo "bench: failed: $1" >&2; cat "$root/stderr" >&2; exit 1; }
    end=$(now_ns)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.4f\n", ns / 1e9}'
}

median() { sort -g | awk '{a[NR] = $1} END {if (NR % 2) print a[(NR + 1) / 2]; else printf "%.4f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Peak resident memory of one run, in KiB.
peak_rss() {
    prepare
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v bash -c "exec $1" 2>&1 >/dev/null | awk -F': *' '/Maximum resident set size/ {print $2}'
    else
        # Without GNU time: the kernel's high-water mark, polled while it runs.
        bash -c "exec $1" >/dev/null 2>&1 &
        local pid=$! peak=0 v
        while kill -0 $pid 2>/dev/null; do
            v=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
            [ -n "$v" ] && [ "$v" -gt "$peak" ] && peak=$v
            sleep 0.05
        done
        wait $pid || true
        echo "$peak"
    fi
}

# Runs every command $runs times, rotating the order every round so that no
# command always goes first (warm-up) or last (machine drift). With hyperfine
# installed it does the timing of each round (one run per command).
measure() {
    local round i k n=${#names[@]}
    for i in $(seq 0 $((n - 1))); do : > "$root/times.$i"; done
    for round in $(seq 1 "$runs"); do
        if have hyperfine; then
            local args=()
            for k in $(seq 0 $((n - 1))); do
                i=$(((k + round) % n))
                args+=(-n "$i" "${commands[$i]}; sync")
            done
            hyperfine --runs 1 --style none --export-csv "$root/round.csv" \
                --prepare "rm -rf '$dst'; sync; $( [ "${BENCH_DROP_CACHES:-0}" = 1 ] && echo 'echo 3 > /proc/sys/vm/drop_caches' || echo true)" \
                "${args[@]}" >/dev/null 2>"$root/stderr" || { cat "$root/stderr" >&2; exit 1; }
            tail -n +2 "$root/round.csv" | while IFS=, read -r name mean _; do echo "$mean" >> "$root/times.$name"; done
        else
            for k in $(seq 0 $((n - 1))); do
                i=$(((k + round) % n))
                time_once "${commands[$i]}" >> "$root/times.$i"
            done
        fi
        printf '.' >&2
    done
    printf '\n' >&2
    for i in $(seq 0 $((n - 1))); do median < "$root/times.$i" > "$root/median.$i"; done
}

med() { cat "$root/median.$1"; }
ratio() { awk -v a="$(med "$1")" -v b="$(med "$2")" 'BEGIN {printf "%.2f", b / a}'; }  # throughput $1 / throughput $2
verdict() { awk -v r="$1" -v t="$2" -v op="$3" 'BEGIN {ok = (op == ">") ? r > t : r >= t; print ok ? "met" : "MISSED"}'; }

summary_rows=()

run_dataset() {
    local set="$1" src="$root/$1/src" info files bytes
    dst="$root/$1/dst"
    echo "== $set: making data" >&2
    case "$set" in
    LARGE) make_large "$src" ;;
    SMALL) make_small "$src" ;;
    CARD) make_card "$src" ;;
    *) echo "bench: unknown dataset $set" >&2; exit 1 ;;
    esac
    sync
    info=$(describe "$src"); files=${info% *}; bytes=${info#* }

    names=(); commands=()
    # mirror keeps the folder tree, as cp -r and rsync do.
    add "tovanel-cli copy" "'$cli' copy '$src' '$dst' --sort mirror"
    add "cp -r" "cp -r '$src' '$dst'"
    have rsync && add "rsync -a" "rsync -a '$src/' '$dst/'"
    add "tovanel-cli copy --verify" "'$cli' copy '$src' '$dst' --sort mirror --verify"
    add "cp -r + sha256sum both" \
        "cp -r '$src' '$dst' && (cd '$src' && find . -type f -print0 | xargs -0 sha256sum) >/dev/null && (cd '$dst' && find . -type f -print0 | xargs -0 sha256sum) >/dev/null"
    have openssl && add "cp -r + openssl both" \
        "cp -r '$src' '$dst' && (cd '$src' && find . -type f -print0 | xargs -0 openssl dgst -sha256) >/dev/null && (cd '$dst' && find . -type f -print0 | xargs -0 openssl dgst -sha256) >/dev/null"

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure

    local i tov=0 tovv=3
    have rsync || tovv=2
    printf '\n%s: %s files, %s MiB (medians of %s runs, each with its sync)\n' "$set" "$files" "$((bytes / MiB))" "$runs"
    printf '  %-28s %9s %10s  %s\n' "command" "seconds" "MiB/s" "Tovanel's throughput / this one's"
    for i in "${!names[@]}"; do
        local base=$tov rel=""
        [[ "${names[$i]}" == *sha256sum* || "${names[$i]}" == *openssl* ]] && base=$tovv
        [ "$i" != "$base" ] && rel="$(ratio "$base" "$i")x"
        printf '  %-28s %9.2f %10.1f  %s\n' "${names[$i]}" "$(med "$i")" \
            "$(awk -v b="$bytes" -v t="$(med "$i")" 'BEGIN {print b / 1048576 / t}')" "$rel"
    done

    local copy_target=0.95 r
    [ "$set" = SMALL ] && copy_target=0.80
    r=$(ratio $tov 1); summary_rows+=("$set|copy vs cp -r; sync|$r|>= $copy_target|$(verdict "$r" $copy_target ">=")")
    if have rsync; then
        r=$(ratio $tov 2); summary_rows+=("$set|copy vs rsync -a|$r|> 1.00|$(verdict "$r" 1 ">")")
    fi
    r=$(ratio $tovv $((tovv + 1))); summary_rows+=("$set|verify vs cp + sha256sum|$r|>= 3.00|$(verdict "$r" 3 ">=")")
    if have openssl; then
        r=$(ratio $tovv $((tovv + 2))); summary_rows+=("$set|verify vs cp + openssl|$r|>= 1.00|$(verdict "$r" 1 ">=")")
    fi

    local rss_copy rss_verify
    rss_copy=$(peak_rss "${commands[$tov]}")
    rss_verify=$(peak_rss "${commands[$tovv]}")
    printf '  peak RSS of tovanel-cli: copy %s MiB, verify %s MiB (%s files listed)\n' \
        "$(awk -v k="$rss_copy" 'BEGIN {printf "%.1f", k / 1024}')" \
        "$(awk -v k="$rss_verify" 'BEGIN {printf "%.1f", k / 1024}')" "$files"
    rss_rows+=("$set|$files|$((bytes / MiB))|$rss_copy|$rss_verify")

    rm -rf "$root/$set"
}

rss_rows=()
echo "tovanel-cli benchmark: $(nproc) cores, $(uname -sr), data under $root ($(df -PT "$root" | awk 'NR == 2 {print $2}'))"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)$([ "$quick" = 1 ] && echo '  [QUICK MODE: small data, figures are not meaningful]')"
echo "timing: $(have hyperfine && echo "hyperfine $(hyperfine --version | cut -d' ' -f2), one run per command per round" || echo 'date +%s%N'), order rotated every round; page cache: $([ "${BENCH_DROP_CACHES:-0}" = 1 ] && echo 'dropped before every run' || echo 'warm source')"
have rsync || echo "rsync not installed: its row is left out"

for set in $datasets; do run_dataset "$set"; done

echo
echo "Summary (ratio = Tovanel's throughput / the baseline's, same run)"
printf '  %-6s %-28s %7s  %-8s %s\n' "data" "comparison" "ratio" "target" "result"
for row in "${summary_rows[@]}"; do
    IFS='|' read -r set what r target result <<< "$row"
    printf '  %-6s %-28s %6sx  %-8s %s\n' "$set" "$what" "$r" "$target" "$result"
done
echo
echo "Peak RSS of tovanel-cli (KiB)"
printf '  %-6s %8s %8s %10s %10s\n' "data" "files" "MiB" "copy" "verify"
for row in "${rss_rows[@]}"; do
    IFS='|' read -r set files mib copy verify <<< "$row"
    printf '  %-6s %8s %8s %10s %10s\n' "$set" "$files" "$mib" "$copy" "$verify"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
