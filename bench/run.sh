#!/usr/bin/env bash
# Measures tovanel-cli against what a user would otherwise run and prints, for
# every figure Tovanel is held to, the target and whether it is met. All
# figures come from one run: the commands of a data set take turns round by
# round (the first one changes every round), and the table shows medians.
#
# LARGE, SMALL, CARD: data on the local disk, the source warm in the page cache.
#   durable copy   tovanel-cli copy --sort mirror; sync  vs  cp -r; sync  (and rsync -a; sync)
#   verified copy  tovanel-cli copy --verify; sync       vs  cp -r, sha256sum of both trees; sync
#                                                            (and the same with openssl dgst -sha256)
# CARD-SPEED: the CARD tree on a loop-mounted image whose reads are limited to
#   about 90 MB/s through the block-I/O cgroup, the page cache dropped before
#   every run (needs root; skipped with a message otherwise):
#   tovanel-cli copy, copy --verify, cp -r (each followed by sync), and
#   copy --verify with a second destination (--backup) once the CLI has it.
# CARD also times the copy of its twin whose clip and photo files are named so
#   that nothing reads their facts: what clip facts cost the card's copy.
# CARD and SMALL time the verified copy without the catalog (TOVANEL_CATALOG=off):
#   what recording every verified copy costs (<= 2 %); CARD and CARD-SPEED time
#   it with the card read a second time (--second-read).
# CATALOG: a catalog of one million copies (1,000 rolls of 500 clips, on up to
#   three drives), made with sqlite3 over the schema tovanel-cli builds:
#   tovanel-cli where (by name, checksum and copy path) and rolls (text, JSON).
# CLIPS: a card of 10 one-minute 1080p H.264 clips made by ffmpeg (skipped
#   without it): tovanel-cli copy --verify, the same with --picture-check quick,
#   the thumbnails of the clips and the full picture check (tovanel-clip-bench,
#   built beside tovanel-cli), and the copy of the clips' twin without facts.
# RAM-DISK: the LARGE set on a tmpfs, copied to the same tmpfs, so that no drive
#   paces anything and every figure shows the CPU work of a copy (what a card
#   faster than one core's hashing would show; needs root to mount the tmpfs):
#   tovanel-cli copy, copy --verify --hash xxh128 (to one destination and to
#   two), copy --verify (SHA-256), cp -r, and openssl dgst -sha256 over the
#   source files alone.
# TWO-CARDS: two images of the CARD tree, each read at 90 MB/s as in
#   CARD-SPEED (page cache dropped before every run; needs root): a verified
#   copy of one card alone, and of both cards started together, one job each,
#   in the engine as the app runs them (tovanel-engine-runner, built beside
#   tovanel-cli).
# CASCADE: the CARD-SPEED card copied to the fast disk, with a backup on an
#   image written at 45 MB/s (needs root): the verified copy to the main
#   destination alone, the same with the backup, and with the backup and
#   --cascade, which times when the card was given back (the runner prints it).
#
# Environment:
#   BENCH_QUICK=1        tiny data, 2 rounds: a smoke test of every path; the figures mean nothing
#   BENCH_RUNS=N         rounds per data set (default 5)
#   BENCH_DATASETS="..." a subset of LARGE SMALL CARD CLIPS CARD-SPEED RAM-DISK CATALOG TWO-CARDS
#                        CASCADE (default all nine)
#   BENCH_DIR=path       where the temporary data folder is made (default $TMPDIR or /tmp)
#   BENCH_DROP_CACHES=1  drop the page cache before every run of LARGE, SMALL, CARD too (root)
#   BENCH_CARD_MBPS=N    the cards' read limit in MB/s (default 90)
#   BENCH_SLOW_MBPS=N    CASCADE's backup drive's write limit in MB/s (default 45)
#   BENCH_CPUS=list      run every timed command on these CPUs only (taskset -c syntax, e.g. 0,1:
#                        what a two-core machine would show)
#   TOVANEL_CLI=path     the binary (default: build/tovanel-cli beside this script)
#   TOVANEL_CLIP_BENCH=path  the clip work's timer (default: tovanel-clip-bench beside tovanel-cli)
#   TOVANEL_ENGINE_RUNNER=path  several jobs in one engine (default: tovanel-engine-runner beside tovanel-cli)
#   TOVANEL_CLI_BASELINE=path   another build of tovanel-cli (an older commit, say): every tovanel-cli
#                        command is timed with it too, in the same rounds, and the summary gives the
#                        time of each over the baseline's
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${TOVANEL_CLI:-$here/../build/tovanel-cli}"
[ -x "$cli" ] || { echo "bench: $cli not found; run 'make build' first" >&2; exit 1; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
clip_bench="${TOVANEL_CLIP_BENCH:-$(dirname "$cli")/tovanel-clip-bench}"
runner="${TOVANEL_ENGINE_RUNNER:-$(dirname "$cli")/tovanel-engine-runner}"
baseline="${TOVANEL_CLI_BASELINE:-}"
if [ -n "$baseline" ]; then
    [ -x "$baseline" ] || { echo "bench: TOVANEL_CLI_BASELINE=$baseline is not a program" >&2; exit 1; }
    baseline="$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")"
    baseline_options=" $("$baseline" copy --help 2>&1 | grep -o -- '--[a-z-]*' | sort -u | tr '\n' ' ')"
fi
# Whether the baseline's copy takes every option of these arguments (an older
# build lacks the newer ones: those rows have no baseline).
baseline_knows() { # arguments after "copy"
    local word
    for word in $1; do
        case "$word" in --*) [[ "$baseline_options" == *" $word "* ]] || return 1 ;; esac
    done
}

quick="${BENCH_QUICK:-0}"
runs="${BENCH_RUNS:-$([ "$quick" = 1 ] && echo 2 || echo 5)}"
datasets="${BENCH_DATASETS:-LARGE SMALL CARD CLIPS CARD-SPEED RAM-DISK CATALOG TWO-CARDS CASCADE}"
cpus="${BENCH_CPUS:-}"
card_mbps="${BENCH_CARD_MBPS:-90}"
slow_mbps="${BENCH_SLOW_MBPS:-45}"
drop_all="${BENCH_DROP_CACHES:-0}"
MiB=1048576

for set in $datasets; do
    case "$set" in LARGE | SMALL | CARD | CLIPS | CARD-SPEED | RAM-DISK | CATALOG | TWO-CARDS | CASCADE) ;; *) echo "bench: unknown data set $set" >&2; exit 2 ;; esac
done
if [ "$drop_all" = 1 ] && [ "$(id -u)" != 0 ]; then
    echo "bench: BENCH_DROP_CACHES=1 needs root; the source stays warm in the page cache" >&2
    drop_all=0
fi

if [ -n "$cpus" ] && ! taskset -c "$cpus" true 2>/dev/null; then
    echo "bench: BENCH_CPUS=$cpus is not a CPU list taskset takes here" >&2
    exit 2
fi

source "$here/card_speed.sh"

base="${BENCH_DIR:-${TMPDIR:-/tmp}}"
mkdir -p "$base"
root="$(mktemp -d "$base/tovanel-bench.XXXXXX")"
# tovanel-cli keeps its job list in its data folder: a private one, emptied
# before every run, so no run finds (or resumes) another's job and the user's
# own list is left alone.
export TOVANEL_DATA_DIR="$root/data"

ram_mount="" # the RAM-DISK set's tmpfs while it is mounted

cleanup() {
    set +e
    card_speed_teardown
    ram_disk_teardown
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

have() { command -v "$1" >/dev/null 2>&1; }
now_ns() { date +%s%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# ---------------------------------------------------------------- data sets --

# Random bytes, so no file system or disk can shortcut them.
random_file() { head -c "$2" /dev/urandom > "$1"; }

make_large() { # 4 files of 512 MiB
    local dir="$1" size=$((512 * MiB)) count=4 i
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

# A card of clips as a camera writes them: CLIPS_COUNT H.264 clips of
# CLIPS_SECONDS at 1080p25 (High profile, B-frames, one key frame a second,
# about 50 Mb/s). One clip is encoded; the others are copies of it.
clips_count=10 clips_seconds=60
make_clips() {
    local dir="$1/PRIVATE/M4ROOT/CLIP" size=1920x1080 i
    [ "$quick" = 1 ] && { clips_count=2 clips_seconds=5 size=640x360; }
    mkdir -p "$dir"
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=25:duration=$clips_seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$clips_seconds" \
        -c:v libx264 -preset superfast -profile:v high -bf 2 -g 25 -b:v 50M -maxrate 50M -bufsize 100M \
        -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$dir/C0001.MP4"
    for i in $(seq -w 2 "$clips_count"); do cp "$dir/C0001.MP4" "$dir/C00$i.MP4"; done
}

# A twin of tree $1 at $2 (hard links: no space, the same cached pages) whose
# clip and photo files end in ".bin", so that no clip facts are read from them.
hide_clip_names() {
    cp -al "$1" "$2"
    find "$2" -type f \( -iname '*.mp4' -o -iname '*.mov' -o -iname '*.cr3' -o -iname '*.jpg' -o -iname '*.wav' \) \
        -exec mv {} {}.bin \;
}

describe() { # files and bytes of a tree
    local files bytes
    files=$(find "$1" -type f | wc -l)
    bytes=$(find "$1" -type f -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
    echo "$files $bytes"
}

# ------------------------------------------------------------------ timing --

# The commands of the data set being measured. Each copies $src into $work/dst
# (and $work/dst2); both are removed, and synced away, before every run,
# outside the timed part, with the folders in $scratch.
names=() commands=() tovanel_rows=() events=() baseline_pairs=() scratch=() last=0
# A set begins its rows with this.
new_rows() { names=() commands=() tovanel_rows=() events=() baseline_pairs=() scratch=(); }
add() { last=${#names[@]}; names+=("$1"); commands+=("$2"); }

# A row whose seconds are not a command's own time but the moment a command
# of the set printed for an event ("EVENT SECONDS" on its output, as the
# engine runner does), taken from each of that command's runs.
add_event() { # name, row of the command, event
    add "$1" ""
    events[$last]="$2 $3"
}

# A command whose peak RSS GNU time notes on the way, one line a run.
add_with_rss() { # name, command
    local run="$2"
    [ -x /usr/bin/time ] && run="/usr/bin/time -f %M -a -o '$root/rss.${#names[@]}' $run"
    add "$1" "$run"
    tovanel_rows+=("$last")
}

# A tovanel-cli copy; with a baseline that knows its options, its row follows,
# and $last stays the current build's row.
add_tovanel() { # name, arguments after "copy", [environment, e.g. TOVANEL_CATALOG=off]
    add_with_rss "$1" "env ${3:-} '$cli' copy $2"
    [ -n "$baseline" ] && [ -z "${3:-}" ] && baseline_knows "$2" || return 0
    local row=$last
    add_with_rss "$1 (baseline)" "env ${3:-} '$baseline' copy $2"
    baseline_pairs+=("$row $last")
    last=$row
}

# Jobs run side by side in one engine (see bench/engine_runner/main.cpp).
add_runner() { add_with_rss "$1" "'$runner' $2"; }

cold=0   # 1: drop the page cache before every run
enter="" # shell text every timed command starts with (joins the throttled group)
pin=""   # the same, keeping it on the CPUs of BENCH_CPUS
[ -z "$cpus" ] || pin="taskset -cp '$cpus' \$\$ >/dev/null && "

prepare() {
    rm -rf "$work/dst" "$work/dst2" "${scratch[@]}" "$TOVANEL_DATA_DIR"
    mkdir -p "$TOVANEL_DATA_DIR"
    sync
    if [ "$cold" = 1 ]; then echo 3 > /proc/sys/vm/drop_caches; fi
}

# Seconds (with fractions) of one run of command $1, its sync included.
time_once() {
    prepare
    local start end
    start=$(now_ns)
    local status=0
    bash -c "$pin$enter$1 && sync" >"$root/stdout" 2>"$root/stderr" || status=$?
    # 130: the command saw the same Ctrl-C as this script, which now cleans up.
    [ "$status" = 130 ] && exit 130
    [ "$status" = 0 ] || { echo "bench: failed ($status): $1" >&2; cat "$root/stderr" >&2; exit 1; }
    end=$(now_ns)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.4f\n", ns / 1e9}'
}

# The seconds the run just made of row $1's command printed for the events
# of the rows that take theirs from it.
take_events() {
    local row from event
    for row in "${!events[@]}"; do
        read -r from event <<< "${events[$row]}"
        [ "$from" = "$1" ] || continue
        awk -v e="$event" '$1 == e {print $2; found = 1} END {exit !found}' "$root/stdout" >> "$root/times.$row" ||
            { echo "bench: no '$event' printed by: ${commands[$1]}" >&2; exit 1; }
    done
}

# Every command once a round, the order rotated every round so that no command
# always goes first (cold start) or last (machine drift). Leaves "median min
# max" of each row's seconds in $root/stats.N.
measure() {
    local round i k n=${#names[@]}
    rm -f "$root"/times.* "$root"/rss.* "$root"/stats.*
    load_before=$(load)
    for round in $(seq 1 "$runs"); do
        for k in $(seq 0 $((n - 1))); do
            i=$(((k + round) % n))
            [ -n "${commands[$i]}" ] || continue # an event row
            time_once "${commands[$i]}" >> "$root/times.$i"
            take_events "$i"
        done
        printf '.' >&2
    done
    printf '\n' >&2
    load_after=$(load)
    for i in $(seq 0 $((n - 1))); do
        sort -g "$root/times.$i" | awk '{a[NR] = $1}
            END {m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print m, a[1], a[NR]}' \
            > "$root/stats.$i"
    done
}

seconds() { awk '{print $1}' "$root/stats.$1"; }
# Throughput of command $1 over that of $2 (the same bytes: their times inverted).
speed_ratio() { awk -v a="$(seconds "$1")" -v b="$(seconds "$2")" 'BEGIN {printf "%.2f", b / a}'; }
# Time of command $1 over that of $2.
time_ratio() { awk -v a="$(seconds "$1")" -v b="$(seconds "$2")" 'BEGIN {printf "%.2f", a / b}'; }

# ----------------------------------------------------------------- results --

summary_rows=() rss_rows=()

# target_row COMPARISON FIGURE OP LIMIT [UNIT]: a summary row, met when FIGURE OP LIMIT.
target_row() {
    local unit=${5-x} result
    result=$(awk -v f="$2" -v op="$3" -v t="$4" 'BEGIN {ok = op == ">=" ? f >= t : f <= t; print ok ? "met" : "MISSED"}')
    summary_rows+=("$set|$1|$2$unit|$3 $4$unit|$result")
}
note_row() { summary_rows+=("$set|$1|${2:-}|${3:-}|${4:-}"); }
# time_target COMPARISON A B LIMIT WHY: the row "time of A / time of B <= LIMIT",
# or, when A was not measured (empty), a note that it was skipped and WHY.
time_target() {
    if [ -n "$2" ]; then
        target_row "$1" "$(time_ratio "$2" "$3")" "<=" "$4"
    else
        note_row "$1" "" "<= $4x" "skipped: $5"
    fi
}

# With a baseline: the time of each tovanel-cli command over the baseline's
# (unchanged or better; 5 % for the noise of one run).
baseline_targets() {
    local pair row base
    for pair in "${baseline_pairs[@]}"; do
        read -r row base <<< "$pair"
        target_row "baseline: ${names[$row]#tovanel-cli }, time" "$(time_ratio "$row" "$base")" "<=" 1.05
    done
}

# The medians of the data set just measured, and its peak RSS rows.
print_times() { # files bytes how
    local i
    printf '\n%s: %s files, %s MB, %s; medians of %s rounds, each run with its sync\n' \
        "$set" "$1" "$(($2 / 1000000))" "$3" "$runs"
    printf '  load average %s before the rounds, %s after\n' "$load_before" "$load_after"
    printf '  %-46s %9s %8s %9s\n' "command" "seconds" "spread" "MB/s"
    for i in "${!names[@]}"; do
        awk -v name="${names[$i]}" -v b="$2" '{printf "  %-46s %9.2f %7.0f%% %9.1f\n", name, $1, ($3 - $2) / $1 * 100, b / 1e6 / $1}' \
            "$root/stats.$i"
    done
    for i in "${tovanel_rows[@]}"; do
        [ -f "$root/rss.$i" ] || continue
        rss_rows+=("$set|$1|${names[$i]}|$(awk '/^[0-9]+$/ && $1 > m {m = $1} END {printf "%.1f", m / 1024}' "$root/rss.$i")")
    done
}

# ------------------------------------------------------------ measurements --

run_local_set() {
    local info files bytes copy cp verify sums rsync="" openssl=""
    work="$root/$set" src="$root/$set/src"
    echo "== $set: making data" >&2
    case "$set" in
    LARGE) make_large "$src" ;;
    SMALL) make_small "$src" ;;
    CARD) make_card "$src" ;;
    esac
    sync
    info=$(describe "$src") files=${info% *} bytes=${info#* }
    cold=$drop_all enter=""

    new_rows
    # mirror keeps the folder tree, as cp -r and rsync do.
    add_tovanel "tovanel-cli copy" "'$src' '$work/dst' --sort mirror"; copy=$last
    add "cp -r" "cp -r '$src' '$work/dst'"; cp=$last
    add_tovanel "tovanel-cli copy --verify" "'$src' '$work/dst' --sort mirror --verify"; verify=$last
    add "cp -r + sha256sum both" "cp -r '$src' '$work/dst' && $(checksums sha256sum "$src") && $(checksums sha256sum "$work/dst")"
    sums=$last
    if have rsync; then add "rsync -a" "rsync -a '$src/' '$work/dst/'"; rsync=$last; fi
    local hidden=""
    if [ "$set" = CARD ]; then
        hide_clip_names "$src" "$work/hidden"
        add_tovanel "tovanel-cli copy, no clip facts" "'$work/hidden' '$work/dst' --sort mirror"; hidden=$last
    fi
    # Every verified copy goes into the catalog, off the copy's path: what it costs.
    local uncatalogued="" second=""
    if [ "$set" = CARD ] || [ "$set" = SMALL ]; then
        add_tovanel "tovanel-cli copy --verify, no catalog" "'$src' '$work/dst' --sort mirror --verify" TOVANEL_CATALOG=off
        uncatalogued=$last
    fi
    if [ "$set" = CARD ]; then
        add_tovanel "tovanel-cli copy --verify --second-read" "'$src' '$work/dst' --sort mirror --verify --second-read"
        second=$last
    fi
    if have openssl; then
        add "cp -r + openssl both" \
            "cp -r '$src' '$work/dst' && $(checksums 'openssl dgst -sha256' "$src") && $(checksums 'openssl dgst -sha256' "$work/dst")"
        openssl=$last
    fi

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "$([ "$cold" = 1 ] && echo 'page cache dropped before every run' || echo 'source warm in the page cache')"

    local copy_target=0.95 verify_target=3.00
    [ "$set" = SMALL ] && copy_target=0.90 verify_target=2.00
    target_row "copy; sync vs cp -r; sync (speed)" "$(speed_ratio "$copy" "$cp")" ">=" "$copy_target"
    target_row "verify vs cp -r + sha256sum (speed)" "$(speed_ratio "$verify" "$sums")" ">=" "$verify_target"
    # Comparisons kept from the first benchmark; no issue sets their targets.
    [ -z "$rsync" ] || target_row "copy vs rsync -a (speed)" "$(speed_ratio "$copy" "$rsync")" ">=" 1.00
    [ -z "$openssl" ] || target_row "verify vs cp -r + openssl (speed)" "$(speed_ratio "$verify" "$openssl")" ">=" 1.00
    [ -z "$hidden" ] || target_row "clip facts: copy time / copy without facts" "$(time_ratio "$copy" "$hidden")" "<=" 1.02
    [ -z "$uncatalogued" ] || target_row "catalog: verify time / verify without catalog" "$(time_ratio "$verify" "$uncatalogued")" "<=" 1.02
    [ -z "$second" ] || note_row "second read: verify + second read time / verify time" "$(time_ratio "$second" "$verify")x" \
        "(no target)" "$(seconds "$second") s"
    rm -rf "$work"
}

run_clips() {
    local info files bytes copy quick_check thumbs full hidden frames
    if ! have ffmpeg || [ ! -x "$clip_bench" ]; then
        echo "CLIPS skipped: needs ffmpeg and $clip_bench"
        note_row "skipped: needs ffmpeg and tovanel-clip-bench"
        return
    fi
    work="$root/$set" src="$root/$set/src"
    echo "== $set: making clips (ffmpeg)" >&2
    make_clips "$src"
    hide_clip_names "$src" "$work/hidden"
    sync
    info=$(describe "$src") files=${info% *} bytes=${info#* }
    cold=$drop_all enter=""

    new_rows
    add_tovanel "tovanel-cli copy --verify" "'$src' '$work/dst' --sort mirror --verify"; copy=$last
    add_tovanel "... --picture-check quick" "'$src' '$work/dst' --sort mirror --verify --picture-check quick"
    quick_check=$last
    add "thumbnails of the clips" "'$clip_bench' thumbnails '$src'"; thumbs=$last
    add "full picture check" "'$clip_bench' check full '$src'"; full=$last
    add_tovanel "tovanel-cli copy --verify, no facts" "'$work/hidden' '$work/dst' --sort mirror --verify"; hidden=$last

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "$([ "$cold" = 1 ] && echo 'page cache dropped before every run' || echo 'source warm in the page cache')"

    frames=$((clips_count * clips_seconds * 25))
    note_row "quick check: added time / copy time" \
        "$(awk -v a="$(seconds "$quick_check")" -v b="$(seconds "$copy")" 'BEGIN {printf "%.2f", (a - b) / b}')x"
    note_row "thumbnails: time / copy time" "$(time_ratio "$thumbs" "$copy")x"
    note_row "full check: frames a second ($frames frames)" \
        "$(awk -v s="$(seconds "$full")" -v f="$frames" 'BEGIN {printf "%.0f", f / s}')"
    note_row "full check: time / copy time" "$(time_ratio "$full" "$copy")x"
    note_row "clip facts: copy time / copy without facts" "$(time_ratio "$copy" "$hidden")x"
    rm -rf "$work"
}

# A hashing pass over every file of a tree, as a user would type it.
checksums() { echo "(cd '$2' && find . -type f -print0 | xargs -0 $1) >/dev/null"; }

run_card_speed() {
    local why info files bytes copy verify cp backup inside outside check_file limit
    why=$(card_speed_unavailable)
    if [ -n "$why" ]; then
        echo "CARD-SPEED skipped: $why"
        note_row "skipped: $why"
        return
    fi
    work="$root/$set"
    echo "== $set: making the card image" >&2
    # The image is sparse: it takes the space of what is written into it.
    card_speed_setup "$work" "$([ "$quick" = 1 ] && echo 512M || echo 5G)"
    make_card "$card_mount/card"
    # Beside the card's tree, not in it: a file for checking the throttle.
    check_file="$card_mount/throttle-check.bin"
    random_file "$check_file" $(($([ "$quick" = 1 ] && echo 32 || echo 256) * MiB))
    card_speed_seal
    src="$card_mount/card"
    info=$(describe "$src") files=${info% *} bytes=${info#* }

    limit=$((card_mbps * 1000000))
    card_speed_throttle "$limit"
    inside=$(card_speed_read_rate "$check_file")
    outside=$(card_speed_read_rate "$check_file" outside)
    echo "CARD-SPEED throttle check: cat of $(($(stat -c %s "$check_file") / MiB)) MiB from the image: $inside MB/s" \
        "in the throttled group (limit $card_mbps MB/s), $outside MB/s outside it; loop device $card_loop" \
        "(direct I/O $(cat "/sys/block/${card_loop#/dev/}/loop/dio" 2>/dev/null || echo '?'))"
    note_row "throttle: plain cat in the group, MB/s" "$inside" "$card_mbps +-15%" \
        "$(awk -v r="$inside" -v l="$card_mbps" 'BEGIN {print (r >= l * 0.85 && r <= l * 1.15) ? "met" : "MISSED"}')"
    # Unless the disk under the image is well above the limit, the throttle is
    # not what paces the copies.
    target_row "disk under the image, no throttle, MB/s" "$outside" ">=" "$((2 * card_mbps))" ""

    cold=1 enter=$(card_speed_enter)
    new_rows
    backup=""
    add_tovanel "tovanel-cli copy" "'$src' '$work/dst' --sort mirror"; copy=$last
    add_tovanel "tovanel-cli copy --verify" "'$src' '$work/dst' --sort mirror --verify"; verify=$last
    add "cp -r" "cp -r '$src' '$work/dst'"; cp=$last
    if "$cli" copy --help 2>/dev/null | grep -q -- '--backup'; then
        add_tovanel "tovanel-cli copy --verify --backup" \
            "'$src' '$work/dst' --sort mirror --verify --backup '$work/dst2'"
        backup=$last
    fi
    local second=""
    if "$cli" copy --help 2>/dev/null | grep -q -- '--second-read'; then
        add_tovanel "tovanel-cli copy --verify --second-read" "'$src' '$work/dst' --sort mirror --verify --second-read"
        second=$last
    fi

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "reads limited to $card_mbps MB/s, page cache dropped before every run"

    target_row "copy --verify time / copy time" "$(time_ratio "$verify" "$copy")" "<=" 1.10
    target_row "copy time / cp -r time" "$(time_ratio "$copy" "$cp")" "<=" 1.05
    time_target "2-destination / 1-destination verify time" "$backup" "$verify" 1.15 "no --backup in 'copy --help' yet"
    [ -z "$second" ] || note_row "second read: verify + second read time / verify time" "$(time_ratio "$second" "$verify")x" \
        "(no target)" "$(seconds "$second") s"
    card_speed_teardown
    rm -rf "$work"
}

# Why a set of cards cannot run here (CARD-SPEED's reasons, and the runner);
# nothing when it can.
cards_unavailable() {
    local why
    why=$(card_speed_unavailable)
    [ -n "$why" ] || [ -x "$runner" ] || why="needs $runner (make build)"
    echo "$why"
}

# The sets with card images say why they are skipped, and fail this, where
# they cannot run.
cards_available() {
    local why
    why=$(cards_unavailable)
    [ -z "$why" ] && return 0
    echo "$set skipped: $why"
    note_row "skipped: $why"
    return 1
}

# card_image NAME: an image of the CARD tree with a file for checking the
# throttle beside the tree, its reads limited to the cards' rate; leaves
# $card_mount (the tree is $card_mount/card, the file $card_mount/throttle-check.bin).
card_image() {
    card_speed_setup "$work" "$([ "$quick" = 1 ] && echo 512M || echo 5G)" "$1"
    make_card "$card_mount/card"
    random_file "$card_mount/throttle-check.bin" $(($([ "$quick" = 1 ] && echo 32 || echo 256) * MiB))
    card_speed_seal
    card_speed_throttle $((card_mbps * 1000000))
}

# The cards' read limit, checked with a plain cat of each file at once.
check_read_throttle() { # file...
    local each
    local what="plain cat in the group, MB/s"
    [ $# = 1 ] || what="$# cats at once in the group, MB/s each"
    each=$(card_speed_read_together "$@")
    echo "$set throttle check: $what: $each (limit $card_mbps MB/s; $(($(stat -c %s "$1") / MiB)) MiB a file)"
    note_row "throttle: $what" "$each" "$card_mbps +-15%" \
        "$(awk -v r="$each" -v l="$card_mbps" 'BEGIN {print (r >= l * 0.85 && r <= l * 1.15) ? "met" : "MISSED"}')"
}

run_two_cards() {
    local info files bytes one two card_a card_b
    cards_available || return 0
    work="$root/$set"
    echo "== $set: making the two card images" >&2
    card_image card_a; card_a="$card_mount"
    card_image card_b; card_b="$card_mount"
    info=$(describe "$card_a/card") files=${info% *} bytes=${info#* }
    check_read_throttle "$card_a/throttle-check.bin" "$card_b/throttle-check.bin"

    cold=1 enter=$(card_speed_enter)
    new_rows
    add_runner "one card, verified" "--verify --job '$card_a/card' '$work/dst'"; one=$last
    add_runner "two cards at once, verified" \
        "--verify --job '$card_a/card' '$work/dst' --job '$card_b/card' '$work/dst2'"
    two=$last

    echo "== $set: $files files, $((bytes / MiB)) MiB a card, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "one card's files; reads limited to $card_mbps MB/s a card, page cache dropped before every run"

    target_row "both cards' time / one card's time" "$(time_ratio "$two" "$one")" "<=" 1.15
    card_speed_teardown
    rm -rf "$work"
}

run_cascade() {
    local info files bytes one both cascade released done_one written
    cards_available || return 0
    work="$root/$set"
    echo "== $set: making the card image and the slow drive" >&2
    card_image card
    local card="$card_mount"
    # Room for the card's files and the throttle check's.
    card_speed_setup "$work" "$([ "$quick" = 1 ] && echo 512M || echo 5G)" slow
    local slow="$card_mount"
    throttle_writes $((slow_mbps * 1000000))
    info=$(describe "$card/card") files=${info% *} bytes=${info#* }
    check_read_throttle "$card/throttle-check.bin"
    written=$(card_speed_write_rate "$card/throttle-check.bin" "$slow/throttle-check.bin")
    echo "$set throttle check: cp of $(($(stat -c %s "$card/throttle-check.bin") / MiB)) MiB to the slow drive" \
        "and sync in the throttled group: $written MB/s (limit $slow_mbps MB/s)"
    note_row "throttle: cp + sync to the slow drive, MB/s" "$written" "$slow_mbps +-15%" \
        "$(awk -v r="$written" -v l="$slow_mbps" 'BEGIN {print (r >= l * 0.85 && r <= l * 1.15) ? "met" : "MISSED"}')"

    cold=1 enter=$(card_speed_enter)
    new_rows
    scratch=("$slow/copy")
    add_runner "verified, main destination only" "--verify --job '$card/card' '$work/dst'"; one=$last
    add_event "... main destination done" "$one" completed.1; done_one=$last
    add_runner "verified with the backup" "--verify --job '$card/card' '$work/dst' '$slow/copy'"; both=$last
    add_runner "verified, backup, cascade" "--verify --cascade --job '$card/card' '$work/dst' '$slow/copy'"
    cascade=$last
    add_event "... card released" "$cascade" released.1; released=$last

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "card read at $card_mbps MB/s, backup written at $slow_mbps MB/s, page cache dropped before every run"

    target_row "card released / main destination done, time" "$(time_ratio "$released" "$done_one")" "<=" 1.10
    note_row "card held without cascade / with, time" "$(time_ratio "$both" "$released")x"
    card_speed_teardown
    rm -rf "$work"
}

ram_disk_teardown() {
    [ -z "$ram_mount" ] || unmount_patiently "$ram_mount"
    ram_mount=""
}

# One million copies in a catalog of the schema tovanel-cli builds: 1,000 rolls
# of 500 clips (an xxh128 and a SHA-256 each), every clip on RAID-A, nine in ten
# on SHUTTLE-3 and the tenth on LTO-0142 (not for one roll, which is then not
# safe to format), a dated check of every copy.
make_catalog() { # data folder, rolls, clips per roll
    local rolls=$2 per=$3 clips=$(($2 * $3))
    TOVANEL_DATA_DIR="$1" "$cli" rolls >/dev/null
    sqlite3 "$1/catalog.sqlite" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rolls)
INSERT INTO rolls (id, volume_uuid, volume_label, fingerprint, origin, first_imported_at)
  SELECT i, printf('%04X-%04X', i, i), printf('A%03d', i), printf('f%d', i), '', 1765876500000 + i * 60000 FROM n;
INSERT INTO drives (id, drive_key, volume_uuid, volume_label, serial)
  VALUES (1, 'uuid:R', 'R', 'RAID-A', ''), (2, 'uuid:S', 'S', 'SHUTTLE-3', ''), (3, 'uuid:L', 'L', 'LTO-0142', '');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $clips)
INSERT INTO clips (id, roll_id, path, name, size, content_id)
  SELECT i, (i - 1) / $per + 1, printf('DCIM/100/C%07d.MP4', i), printf('C%07d.MP4', i), 1000000 + i, i FROM n;
INSERT INTO clip_checksums (clip_id, algorithm, value) SELECT id, 'xxh128', printf('%032x', id) FROM clips;
INSERT INTO clip_checksums (clip_id, algorithm, value) SELECT id, 'sha256', printf('%064x', id * 7) FROM clips;
INSERT INTO copies (clip_id, drive_id, path, mount_point, verified_at, host, state)
  SELECT id, 1, '/media/RAID-A/' || path, '/media/RAID-A', 1765876600000, 'station-1', 'verified' FROM clips;
INSERT INTO copies (clip_id, drive_id, path, mount_point, verified_at, host, state)
  SELECT id, 2, '/media/SHUTTLE-3/' || path, '/media/SHUTTLE-3', 1765876700000, 'station-2', 'verified'
  FROM clips WHERE id % 10 <> 0;
INSERT INTO copies (clip_id, drive_id, path, mount_point, verified_at, host, state)
  SELECT id, 3, '/media/LTO-0142/' || path, '/media/LTO-0142', 1765876800000, 'station-1', 'verified'
  FROM clips WHERE id % 10 = 0 AND roll_id <> 7;
INSERT INTO checks (copy_id, checked_at, host, result) SELECT id, verified_at, host, 'verified' FROM copies;
COMMIT;
SQL
}

run_catalog() {
    if ! have sqlite3; then
        echo "CATALOG skipped: needs sqlite3"
        note_row "skipped: needs sqlite3"
        return
    fi
    local rolls=1000 per=500 data copies clip
    [ "$quick" = 1 ] && rolls=20 per=50
    work="$root/$set" data="$root/$set/data"
    mkdir -p "$data"
    echo "== $set: making a catalog ($rolls rolls of $per clips)" >&2
    make_catalog "$data" "$rolls" "$per"
    copies=$(sqlite3 "$data/catalog.sqlite" 'SELECT COUNT(*) FROM copies')
    clip=$((rolls * per / 2))
    cold=0 enter=""
    new_rows
    # The queries read the catalog; the copies' private data folder is not theirs.
    local env="TOVANEL_DATA_DIR='$data'"
    add "where NAME" "env $env '$cli' where $(printf 'C%07d.MP4' "$clip")"
    add "where CHECKSUM" "env $env '$cli' where $(printf '%032x' "$clip")"
    add "where PATH" "env $env '$cli' where /media/RAID-A/DCIM/100/$(printf 'C%07d.MP4' "$clip")"
    add "rolls" "env $env '$cli' rolls"
    add "rolls --json" "env $env '$cli' rolls --json"
    echo "== $set: $copies copies, $runs rounds" >&2
    measure
    print_times "$copies" "$(stat -c %s "$data/catalog.sqlite")" "a SQLite catalog of $copies copies (MB/s: of the catalog file)"
    local i
    for i in "${!names[@]}"; do
        note_row "${names[$i]}: seconds on $copies copies" "$(seconds "$i")" "(state the time)"
    done
    rm -rf "$work"
}

run_ram_disk() {
    local info files bytes cp copy xxh two sha openssl
    if [ "$(id -u)" != 0 ]; then
        echo "RAM-DISK skipped: needs root (mounting a tmpfs)"
        note_row "skipped: needs root (mounting a tmpfs)"
        return
    fi
    work="$root/$set"
    mkdir -p "$work"
    # The source and two copies of it, with room to spare.
    mount -t tmpfs -o "size=$([ "$quick" = 1 ] && echo 256M || echo 7G)" tmpfs "$work"
    ram_mount="$work"
    src="$work/src"
    echo "== $set: making data" >&2
    make_large "$src"
    info=$(describe "$src") files=${info% *} bytes=${info#* }

    cold=0 enter=""
    new_rows
    add "cp -r" "cp -r '$src' '$work/dst'"; cp=$last
    add_tovanel "tovanel-cli copy" "'$src' '$work/dst' --sort mirror"; copy=$last
    add_tovanel "tovanel-cli copy --verify xxh128" "'$src' '$work/dst' --sort mirror --verify --hash xxh128"; xxh=$last
    add_tovanel "tovanel-cli ... xxh128 --backup" \
        "'$src' '$work/dst' --sort mirror --verify --hash xxh128 --backup '$work/dst2'"
    two=$last
    add_tovanel "tovanel-cli copy --verify (SHA-256)" "'$src' '$work/dst' --sort mirror --verify"; sha=$last
    openssl=""
    if have openssl; then
        add "openssl dgst -sha256 of the source" "$(checksums 'openssl dgst -sha256' "$src")"; openssl=$last
    fi

    echo "== $set: $files files, $((bytes / MiB)) MiB, $runs rounds" >&2
    measure
    print_times "$files" "$bytes" "tmpfs to the same tmpfs"

    target_row "copy time / cp -r time" "$(time_ratio "$copy" "$cp")" "<=" 0.90
    target_row "verify (xxh128) time / cp -r time" "$(time_ratio "$xxh" "$cp")" "<=" 1.30
    target_row "2-destination / 1-destination (xxh128) time" "$(time_ratio "$two" "$xxh")" "<=" 1.60
    time_target "verify (SHA-256) / openssl of source, time" "${openssl:+$sha}" "$openssl" 1.15 "openssl is not installed"
    ram_disk_teardown
    rm -rf "$work"
}

# -------------------------------------------------------------------- main --

cores=$(nproc)
echo "tovanel-cli benchmark: $("$cli" --version 2>/dev/null || echo "$cli"), $cores cores, $(uname -sr)"
[ -z "$baseline" ] || echo "baseline: $baseline ($("$baseline" --version 2>/dev/null || echo '?')), timed in the same rounds"
echo "data under $root ($(df -PT "$root" | awk 'NR == 2 {print $2}')); load average at start: $(load)"
[ "$quick" = 1 ] && echo "QUICK MODE: tiny data and $runs rounds; a smoke test, the figures mean nothing"
[ -z "$cpus" ] || echo "every timed command runs on CPUs $cpus only (BENCH_CPUS)"
awk -v l="$(cut -d' ' -f1 /proc/loadavg)" -v c="$cores" 'BEGIN {exit !(l > c / 2)}' &&
    echo "the machine is busy (load above half its cores): the figures are noisy"
[ -x /usr/bin/time ] || echo "GNU time (/usr/bin/time) is not installed: no peak RSS"
have rsync || echo "rsync is not installed: its row is left out"

for set in $datasets; do
    new_rows
    case "$set" in
    CARD-SPEED) run_card_speed ;;
    RAM-DISK) run_ram_disk ;;
    CATALOG) run_catalog ;;
    CLIPS) run_clips ;;
    TWO-CARDS) run_two_cards ;;
    CASCADE) run_cascade ;;
    *) run_local_set ;;
    esac
    baseline_targets
done

echo
echo "Summary: speed = Tovanel's throughput / the other's; time = Tovanel's time / the other's (medians, same run)"
printf '  %-10s %-42s %9s  %-10s %s\n' "data" "comparison" "figure" "target" "result"
for row in "${summary_rows[@]}"; do
    IFS='|' read -r data what figure target result <<< "$row"
    printf '  %-10s %-42s %9s  %-10s %s\n' "$data" "$what" "$figure" "$target" "$result"
done
if [ ${#rss_rows[@]} -gt 0 ]; then
    echo
    echo "Peak RSS of tovanel-cli and the engine runner (largest of its runs)"
    printf '  %-10s %8s  %-46s %9s\n' "data" "files" "command" "MiB"
    for row in "${rss_rows[@]}"; do
        IFS='|' read -r data files name mib <<< "$row"
        printf '  %-10s %8s  %-46s %9s\n' "$data" "$files" "$name" "$mib"
    done
fi
echo "load average at end: $(load)"
