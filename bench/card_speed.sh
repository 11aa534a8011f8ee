# shellcheck shell=bash
# Sourced by run.sh: the machinery of the sets that copy from cards and to
# slow drives (CARD-SPEED, TWO-CARDS, CASCADE). A card or a slow drive is an
# ext4 image on a loop device, and a block-I/O cgroup limits how fast the
# commands placed in it can read (or write) that device, so a copy is paced
# like one from a card in a reader (or to a shuttle drive). Everything made
# here is undone by card_speed_teardown, which run.sh calls after each set and
# on every exit (end, failure, Ctrl-C).

image_loops=()      # the loop devices made, in order
image_mounts=()     # where their images are mounted, in the same order
root_write_rules=() # devices whose writes are limited in the root group (cgroup v1)
card_loop=""        # the last image made: its loop device
card_mount=""       # and where it is mounted
card_cgroup=""      # the throttled group's folder
card_io_enabled=0   # 1 when this script switched the cgroup v2 io controller on

# Why these sets cannot run on this machine; nothing when they can.
card_speed_unavailable() {
    local tool
    [ "$(id -u)" = 0 ] || { echo "needs root (loop device, mount, cgroup, dropping the page cache)"; return; }
    for tool in losetup mkfs.ext4 mount umount mountpoint; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (make bench installs it)"; return; }
    done
    [ -w /sys/fs/cgroup/blkio/cgroup.procs ] && return # cgroup v1
    if [ -f /sys/fs/cgroup/cgroup.controllers ]; then   # cgroup v2
        grep -qw io /sys/fs/cgroup/cgroup.controllers && return
        echo "the cgroup v2 io controller is not available"
        return
    fi
    echo "no block-I/O cgroup controller (v1 blkio at /sys/fs/cgroup/blkio, or v2 io)"
}

# card_speed_setup FOLDER SIZE [NAME]: an empty ext4 file system of SIZE bytes
# (a sparse image FOLDER/NAME.img, NAME "card" unless told) mounted read-write
# at FOLDER/NAME; card_loop and card_mount name it until the next one.
card_speed_setup() {
    local work=$1 size=$2 name=${3:-card}
    mkdir -p "$work/$name"
    truncate -s "$size" "$work/$name.img"
    # Direct I/O keeps the image's blocks from being cached a second time under
    # the files' own pages, so dropping the cache leaves nothing behind. Where
    # the folder cannot do direct I/O (tmpfs) the device reads through the cache.
    card_loop=$(losetup -f --show --direct-io=on "$work/$name.img" 2>/dev/null) ||
        card_loop=$(losetup -f --show "$work/$name.img")
    image_loops+=("$card_loop")
    # A card reader reads ahead the kernel's default 128 KiB; the loop device
    # takes more (2.5 MiB here), and the throttle then falls well short of its
    # rate on big files (74 MB/s for 90 at 2.5 MiB, 56 at 8 MiB; 89 at 128 KiB).
    echo 128 > "/sys/block/${card_loop#/dev/}/queue/read_ahead_kb"
    # Lazy initialisation would keep writing to the image in the background
    # while the rounds are timed.
    mkfs.ext4 -q -F -L "${name^^}" -E lazy_itable_init=0,lazy_journal_init=0 "$card_loop"
    mount "$card_loop" "$work/$name"
    card_mount="$work/$name"
    image_mounts+=("$card_mount")
}

# card_speed_seal [FOLDER]: the data set on the image mounted at FOLDER (the
# last one unless told) must not change between runs (nor gain access times).
card_speed_seal() {
    sync
    mount -o remount,ro "${1:-$card_mount}"
}

device_of() { cat "/sys/block/${1#/dev/}/dev"; }

# The group the timed commands run in, made once per set.
throttle_group() {
    [ -z "$card_cgroup" ] || return 0
    if [ -d /sys/fs/cgroup/blkio ]; then
        card_cgroup=/sys/fs/cgroup/blkio/tovanel-bench.$$
    else
        if ! grep -qw io /sys/fs/cgroup/cgroup.subtree_control; then
            echo +io > /sys/fs/cgroup/cgroup.subtree_control
            card_io_enabled=1
        fi
        card_cgroup=/sys/fs/cgroup/tovanel-bench.$$
    fi
    mkdir "$card_cgroup"
}

# card_speed_throttle BYTES_PER_SECOND [LOOP]: reads from LOOP (the last image
# unless told) are limited to that rate in the throttled group; every device
# has a limit of its own.
card_speed_throttle() {
    local rate=$1 device
    device=$(device_of "${2:-$card_loop}")
    throttle_group
    if [ -d /sys/fs/cgroup/blkio ]; then
        echo "$device $rate" > "$card_cgroup/blkio.throttle.read_bps_device"
    else
        echo "$device rbps=$rate" > "$card_cgroup/io.max"
    fi
}

# throttle_writes BYTES_PER_SECOND [LOOP]: writes to LOOP (the last image
# unless told) are limited to that rate. With cgroup v1 the kernel's flusher
# threads write a file's pages back from the root group (only a process's own
# fsync or direct writes are its group's), so the root group gets the same
# limit: every write that reaches that device is paced, whoever makes it.
throttle_writes() {
    local rate=$1 device
    device=$(device_of "${2:-$card_loop}")
    throttle_group
    if [ -d /sys/fs/cgroup/blkio ]; then
        echo "$device $rate" > "$card_cgroup/blkio.throttle.write_bps_device"
        echo "$device $rate" > /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
        root_write_rules+=("$device")
    else
        # cgroup v2 charges a page's writeback to the group that dirtied it.
        echo "$device wbps=$rate" > "$card_cgroup/io.max"
    fi
}

# Shell text that moves the shell running a timed command into the throttled
# group; whatever it starts afterwards (threads included) stays there.
card_speed_enter() { echo "echo \$\$ > '$card_cgroup/cgroup.procs' && "; }

# card_speed_read_rate FILE [outside]: MB/s of a plain cat of FILE from the
# medium (page cache dropped first), inside the throttled group unless told.
card_speed_read_rate() {
    local file=$1 enter start end
    [ "${2:-}" = outside ] && enter="" || enter=$(card_speed_enter)
    sync
    echo 3 > /proc/sys/vm/drop_caches
    start=$(date +%s%N)
    bash -c "${enter}cat '$file' > /dev/null"
    end=$(date +%s%N)
    awk -v b="$(stat -c %s "$file")" -v ns=$((end - start)) 'BEGIN {printf "%.1f", b / 1e6 / (ns / 1e9)}'
}

# card_speed_write_rate FILE DESTINATION: MB/s of a plain cp of FILE to
# DESTINATION followed by sync, in the throttled group (FILE in the page
# cache first, so only the writing is timed); DESTINATION is removed after.
card_speed_write_rate() {
    local file=$1 destination=$2 start end
    cat "$file" > /dev/null
    sync
    start=$(date +%s%N)
    bash -c "$(card_speed_enter)cp '$file' '$destination' && sync"
    end=$(date +%s%N)
    rm -f "$destination"
    sync
    awk -v b="$(stat -c %s "$file")" -v ns=$((end - start)) 'BEGIN {printf "%.1f", b / 1e6 / (ns / 1e9)}'
}

# unmount_patiently FOLDER: unmounts the file system on FOLDER (run.sh's
# RAM-DISK set uses it too).
unmount_patiently() {
    # A command killed a moment ago may still hold files open.
    for _ in $(seq 50); do
        mountpoint -q "$1" || break
        umount "$1" 2>/dev/null && break
        sleep 0.1
    done
    if mountpoint -q "$1"; then echo "bench: $1 is still mounted" >&2; fi
    return 0
}

card_speed_teardown() {
    local pid device i
    if [ -n "$card_cgroup" ] && [ -d "$card_cgroup" ]; then
        # Only this script's own commands ever join the group: stop whatever an
        # interrupt left running there, or the group cannot be removed.
        for pid in $(cat "$card_cgroup/cgroup.procs" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
        for _ in $(seq 50); do
            [ -z "$(cat "$card_cgroup/cgroup.procs" 2>/dev/null)" ] && break
            sleep 0.1
        done
        rmdir "$card_cgroup" || echo "bench: could not remove the cgroup $card_cgroup" >&2
    fi
    card_cgroup=""
    if [ "$card_io_enabled" = 1 ]; then
        echo -io > /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || true
        card_io_enabled=0
    fi
    # The root group's limits go first (a limit of 0 removes one), so the
    # pages still to be written go out unpaced as the images are unmounted.
    for device in "${root_write_rules[@]}"; do
        echo "$device 0" > /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device 2>/dev/null ||
            echo "bench: could not lift the write limit on $device" >&2
    done
    root_write_rules=()
    for ((i = ${#image_mounts[@]} - 1; i >= 0; i--)); do unmount_patiently "${image_mounts[$i]}"; done
    for device in "${image_loops[@]}"; do
        losetup -d "$device" 2>/dev/null || echo "bench: could not detach $device" >&2
    done
    image_loops=() image_mounts=() card_loop="" card_mount=""
    return 0
}

# card_speed_read_together FILE...: MB/s at which each FILE is read while all
# of them are read at once (a plain cat each, page cache dropped first) in the
# throttled group: below the limit, something other than the limit paces
# several cards (the disk under the images).
card_speed_read_together() {
    local start end file bytes=0
    sync
    echo 3 > /proc/sys/vm/drop_caches
    start=$(date +%s%N)
    for file in "$@"; do
        bash -c "$(card_speed_enter)cat '$file' > /dev/null" &
        bytes=$((bytes + $(stat -c %s "$file")))
    done
    wait
    end=$(date +%s%N)
    awk -v b="$bytes" -v n=$# -v ns=$((end - start)) 'BEGIN {printf "%.1f", b / n / 1e6 / (ns / 1e9)}'
}
