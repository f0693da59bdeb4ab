#!/bin/sh
# Kill trials: the text import (10,000 lines into a book of 3,000 entries, and into an empty book,
# which it fills with the indexes built after the rows), the restore (a backup
# of 8,000 entries over that book, over and over), the print-data save (a layout of 200 objects
# and 3 pictures, over and over), the backup into a folder of the user's (over an older backup
# there) followed by the restore of it, the delete of every entry of the book, and the appended
# outputs into a folder of the user's (the text export of the book and the search-result output of
# the selected rows, each over and over; the text export also appended through a symbolic link, to
# a file of two names, and, as user B, to a file of user A shared through their group in a sticky
# folder, and written over such a file: export-symlink, export-hardlink, export-shared,
# overwrite-shared; the shared ones need root) are killed with SIGKILL at a random moment, TRIALS times
# each. After each kill the next start's removal of temporaries runs, and the data folder is
# checked: nothing left under a temporary name (in the backup's and the outputs' folders too), the
# book whole and as it was before or after the operation, the safety copy and the sender table
# whole, the layout loading; a backup either incomplete (and so refused) or holding the live book,
# which restores whole; a book whose entries are deleted holding none of their text; an appended
# file, once the start has put back the killed run, holding its old contents and whole runs' lines
# alone (written over: the old contents or one whole run), with its links, owner, group and mode. One line per trial, then a summary per
# operation. Slow (several minutes); not part of test.sh. Three more of the text export, on request:
# overwrite-smallnotes (overwrite-shared with the writer's run-notes folder on a disk of 512 KB,
# smaller than the file, which this script mounts: root), append-during (another writer appends a
# line of its own every millisecond, as ">>" does) and append-after (another writer's ">>" after the
# kill, before the next start): every line of that writer's kept, and a cut run left only in a file
# the start left as it is and said so (counted "left"). Two more, root, on request:
# overwrite-damagednote (overwrite-shared whose killed run's note the check damages before the
# start: made 0644, cut to its first block or emptied; the old contents must then be the file's or
# a copy's the start kept and named, counted "kept") and append-writeonly (the export appended by B
# to a file of A's that B may write, not read: a cut run stays only where the start said where its
# bytes begin; every run the start could not take out, whole or cut, counted "left"). Three more,
# root, on request: overwrite-damagednote-otherdisk (overwrite-damagednote with the writer's
# run-notes folder on a tmpfs of its own, which this script mounts, so that the start copies the
# kept copy to the documents folder; the check kills that start at a random byte of what it writes,
# counted "killed starts", and starts again: one kept copy, whole), append-replugged and
# overwrite-replugged (the export appended to, or written over, a file on an ext4 image that this
# script plugs in through a loop device, each killed by the driver itself at a random byte of one of
# its first three runs; the check first plugs in a copy of the image made before the runs in its
# place, as a backup image of the stick, which a start must leave alone and wait, then plugs the
# stick in again through another loop device before the start, which must put the file back,
# counted "replugged"; new-replugged likewise, the export appended to a file on it that is not
# there, killed in the first run, which makes it). Three more, root, on request: overwrite-damagedownnote
# (overwrite-damagednote whose note stays the user's own and private, one byte of it changed, as a
# bad sector leaves it: the start tells it by the file it names, counted "named", and keeps the old
# contents in the documents folder under that file's name), append-tmpfs and overwrite-tmpfs (the
# export appended to, or written over, a file on a tmpfs that this script mounts; the check mounts
# it again, as a reboot does, before the start, which must tell the file gone, once, keep an
# overwrite's old contents in the documents folder and put nothing onto the new tmpfs, counted
# "gone"). Two more, root, on request, where exfatprogs and exfat-fuse are installed:
# append-exfat-replugged (append-replugged on an exFAT image that exfat-fuse mounts through its loop
# device, known again by its volume serial alone, its folder listed first when it is plugged in
# again, so that its files are numbered anew) and new-exfat-replugged (new-replugged there). Each
# trial of an output tells what the start met of the killed run (start=: its put-back, "cutback",
# "restored" or "removed", another outcome, or "notbegun" or "finished" where no run was under
# way), summed per operation.
#
#     tests/killtrials/kill-trials.sh [BUILD-FOLDER [TRIALS [OPERATIONS]]]
#                                     (build, 30, "import fill restore save backup deleteall export csvout update
#                                      update-second")
#
# The update of the program folder by the updater (10 files, the program and an executable in a
# subfolder among them) is killed so too, and then after each of its steps in turn (every rename,
# link, unlink and sync, as a power cut there would stop it): after each kill every file is old or
# new with its mode and the program there, and after the next start's settling of the update all
# are old or all new. update-second does the same with a second installation of the program, which
# shares the user's update folder and holds files of the same names: its start, once while the
# update runs (before the kill) and once after the kill, comes before the first installation's and
# must change nothing, in either installation or in the journal.
set -eu
build=$(cd "${1:-build}" && pwd)
trials=${2:-30}
operations=${3:-import fill restore save backup deleteall export csvout update update-second}
driver=$build/tests-bin/kill_trial_driver
bin=$build/bin
[ -x "$driver" ] || { echo "no $driver: build the target kill_trial_driver" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/tmp"
# Searchable by the shared file's users, whom the shared trials run as.
chmod 711 "$work"
chmod 700 "$work/run"
export QT_QPA_PLATFORM=offscreen
# The runtime and temporary folders of these runs alone, so that the start looks at nothing else's.
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"

"$driver" prepare "$work/template" >/dev/null 2>&1
seconds() { date +%s.%N; }
# The kill window of an operation that runs once: as long as one run takes.
timed() {
    cp -a "$work/template" "$work/timed"
    start=$(seconds)
    "$driver" "$1" "$work/timed" "$bin" >/dev/null 2>&1 || true
    echo "$(seconds) - $start" | bc
    rm -rf "$work/timed"
}

# The update stopped after each of its steps: rename 1, 2, ... until the update ends before the
# step, then link, unlink and sync; checked as operation $1.
update_points() {
    points=0 pok=0 pbad=0 counts=""
    for kind in rename link unlink sync; do
        n=1
        while :; do
            rm -rf "$work/t"
            cp -a "$work/template" "$work/t"
            # (in a subshell that waits for it, so that the shell's word of the kill goes nowhere)
            out=$( ("$driver" update "$work/t" "$bin" "$kind" "$n"; true) 2>/dev/null) || true
            case $out in *"not reached"*) break ;; esac
            line=$("$driver" check "$work/t" "$bin" "$1" 0 2>/dev/null) || true
            echo "$1 after $kind $n: $line"
            case $line in ok*) pok=$((pok + 1)) ;; *) pbad=$((pbad + 1)) ;; esac
            n=$((n + 1))
        done
        counts="$counts $kind $((n - 1)),"
        points=$((points + n - 1))
    done
    echo "== $1 stopped at each step:${counts%,}: $points points, $pok ok, $pbad failed"
    failed=$((failed + pbad))
}

failed=0
for op in $operations; do
    case $op in
        import|fill|backup|deleteall) window=$(timed "$op") ;;
        update|update-second) window=$(timed "$op") ;;
        *) window=2.5 ;;  # a second and more of runs after the start of the process
    esac
    when="kill window ${window}s"
    case $op in *-replugged) when="killed inside a run" ;; esac
    ok=0 bad=0 found=0 removed=0 old=0 new=0 dollar=0 incomplete=0 left=0 kept=0 named=0 gone=0 killedstart=0 replugged=0 putback=0 met=""
    for trial in $(seq "$trials"); do
        rm -rf "$work/t"
        cp -a "$work/template" "$work/t"
        case $op in
            overwrite-smallnotes)
                mkdir -p "$work/t/user/OutputRuns"
                mount -t tmpfs -o size=512k,mode=0700 smallnotes "$work/t/user/OutputRuns" ;;
            overwrite-damagednote-otherdisk)
                mkdir -p "$work/t/user/OutputRuns"
                mount -t tmpfs -o size=64m,mode=0700 othernotes "$work/t/user/OutputRuns" ;;
            *-exfat-replugged) mount.exfat-fuse "$(losetup --find --show "$work/t/exstick.img")" "$work/t/exstick" >/dev/null ;;
            *-replugged) mount -o loop "$work/t/stick.img" "$work/t/stick" ;;
            *-tmpfs)
                mount -t tmpfs -o size=64m tmpfsout "$work/t/ram"
                cp -a "$work/t/ram-files/." "$work/t/ram/" ;;
        esac
        "$driver" "$op" "$work/t" "$bin" >"$work/op.log" 2>&1 &
        pid=$!
        delay=$(awk -v n="$(od -An -N2 -tu2 /dev/urandom)" -v w="$window" 'BEGIN { printf "%.3f", n / 65536 * w }')
        if [ "$op" = update-second ]; then
            # The second installation starts while the update runs; its start waits for the update.
            half=$(echo "$delay / 2" | bc -l)
            sleep "$half"
            "$driver" second-start "$work/t" "$bin" >"$work/second.log" 2>&1 &
            second=$!
            sleep "$half"
        elif [ "${op%-replugged}" != "$op" ]; then
            # The driver kills itself inside a run, at the byte it tells.
            wait "$pid" 2>/dev/null || true
            delay=$(head -n 1 "$work/op.log")
        else
            sleep "$delay"
        fi
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        secondfail=""
        if [ "$op" = update-second ] && ! wait "$second"; then
            secondfail=" | the second installation's start during the update: $(tr '\n' ' ' <"$work/second.log")"
        fi
        line=$("$driver" check "$work/t" "$bin" "$op" "$pid" 2>/dev/null) || true
        [ -n "$secondfail" ] && line="FAIL ${line#ok}$secondfail"
        case $op in
            overwrite-smallnotes|overwrite-damagednote-otherdisk) umount "$work/t/user/OutputRuns" ;;
            *-exfat-replugged)
                umount "$work/t/exstick"
                losetup -j "$work/t/exstick.img" | cut -d: -f1 | xargs -r -n 1 losetup -d ;;
            *-replugged) umount "$work/t/stick" ;;
            *-tmpfs) umount "$work/t/ram" ;;
        esac
        case $op in *-replugged) echo "$op $trial killed in $delay: $line" ;; *) echo "$op $trial after ${delay}s: $line" ;; esac
        case $line in ok*) ok=$((ok + 1)) ;; *) bad=$((bad + 1)) ;; esac
        n=$(echo "$line" | sed -n 's/.* found=\([0-9]*\).*/\1/p'); [ -n "$n" ] && [ "$n" -gt 0 ] && found=$((found + 1))
        n=$(echo "$line" | sed -n 's/.* removed=\([0-9]*\).*/\1/p'); removed=$((removed + ${n:-0}))
        n=$(echo "$line" | sed -n 's/.* dollar=\([0-9]*\).*/\1/p'); dollar=$((dollar + ${n:-0}))
        # The state's parts, between slashes: "/replugged/kept/new/2/".
        state=/$(echo "$line" | sed -n 's/.* state=\([^ ]*\).*/\1/p')/
        case $state in /settled/*) ;; */old/*|*/whole/*) old=$((old + 1)) ;; */new/*) new=$((new + 1)) ;; esac
        case $state in */left/*|*/told/*) left=$((left + 1)) ;; esac
        case $state in */kept/*) kept=$((kept + 1)) ;; esac
        case $state in */named/*) named=$((named + 1)) ;; esac
        case $state in */gone/*) gone=$((gone + 1)) ;; esac
        case $state in */killedstart/*) killedstart=$((killedstart + 1)) ;; esac
        case $state in */replugged/*) replugged=$((replugged + 1)) ;; esac
        case $state in */incomplete/*) incomplete=$((incomplete + 1)) ;; esac
        # What the start met of the killed run: a put-back, another outcome, or no run under way.
        n=$(echo "$line" | sed -n 's/.* start=\([^ ]*\).*/\1/p')
        [ -n "$n" ] && met="$met $n"
        case $state/$n in /replugged/*/cutback|/replugged/*/restored|/replugged/*/removed) putback=$((putback + 1)) ;; esac
    done
    met=$(echo "$met" | tr ' ' '\n' | grep . | sort | uniq -c | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
    echo "== $op: $trials trials, $when: $ok ok, $bad failed; $found left temporaries, $removed removed at the next start;" \
         "book old/whole $old, new $new; \$\$ copies $dollar; backups incomplete $incomplete; left as they were (told) $left; old contents kept aside (told) $kept;" \
         "told by the file its damaged note names $named; gone with their tmpfs (told) $gone;" \
         "killed starts $killedstart; replugged $replugged, put back after it $putback${met:+; the start met: $met}"
    failed=$((failed + bad))
    case $op in update|update-second) update_points "$op" ;; esac
done
[ "$failed" -eq 0 ]
