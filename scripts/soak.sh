#!/usr/bin/env bash
# The long soak: a duplex batch of numbered chart sheets from the simulated scanner (ScannerDevice,
# a process of its own, as a real scanner is) through tovexscan and the maker's driver (one
# tovexscan for the batches, the driver open from one batch to the next, as a capture
# application keeps it), with a fault about every 50 sheets (chosen from the seed, scheduled on
# its sheet through scannerctl: a jam, a double feed, the cover opened, a stalled read, the
# cable pulled, the lamp gone dark, the stop key).
# The scanner is fed continuously (scan-ahead: the driver keeps the scanner in batch mode, one
# calibration a batch); --sheet-by-sheet scans each sheet as a scan of its own, at the scanner's
# pace for that. After each fault the harness clears it as a person does: it counts the sheets
# left in the tray (`tray`), puts every sheet the scanner took from it without both its pages in
# the batch's folder back under those there (`refeed N`, in the order they were taken) and starts
# the next batch (a line to tovexscan's input), until the feeder is empty. Every 50
# sheets it samples the resident memory (at that moment, and the least and the most since the
# sample before), CPU time, threads and open files of tovexscan and ScannerDevice and the named
# objects in the machine's runtime folder. At the end soak_account
# checks that every sheet came once as a front and once as a back (a faulted sheet after its
# fault), no page file partial or repeated, and every fault with its code and text; the report
# (report.md and report.json in the soak's folder) gives sheets per minute, CPU seconds per sheet
# of each process, the faults and their codes, and every sample.
#
#   bash scripts/soak.sh [--sheets N] [--mode grey|bitonal|colour] [--dpi DPI] [--seed S]
#                        [--folder DIR] [--sheet-by-sheet]
#
# Defaults: 1000 sheets, grey, 150 dpi, seed 1, the folder soaks/<date>-<time>. The build
# (build/soak, release, at most TOVEX_SOAK_JOBS jobs, 4 by default) and the install are quiet.
# Every child runs in a process group of its own, which the script stops on any way out; a child
# also gets SIGTERM when the script itself is killed. A fault the harness cannot clear ends the
# soak with one line naming the sheet and the fault, and the report written so far.
set -euo pipefail
cd "$(dirname "$0")/.."

sheets=1000 mode=grey dpi=150 seed=1 folder="" scan_ahead=1
usage() {
    sed -n 's/^#   //p' "$0" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    --sheets) sheets=${2:-} && shift ;;
    --mode) mode=${2:-} && shift ;;
    --dpi) dpi=${2:-} && shift ;;
    --seed) seed=${2:-} && shift ;;
    --folder) folder=${2:-} && shift ;;
    --sheet-by-sheet) scan_ahead=0 ;;
    -h | --help) usage ;;
    *) echo "soak.sh: unknown option $1" >&2 && usage ;;
    esac
    shift
done
for value in "$sheets" "$dpi" "$seed"; do
    case "$value" in
    '' | *[!0-9]*) echo "soak.sh: --sheets, --dpi and --seed take whole numbers" >&2 && usage ;;
    esac
done
if [ "$sheets" -lt 1 ] || [ "$sheets" -gt 100000 ]; then
    echo "soak.sh: --sheets takes 1 to 100000" >&2
    exit 2
fi
case "$mode" in grey | bitonal | colour) ;; *) echo "soak.sh: no mode $mode" >&2 && usage ;; esac

# --- The build and the soak's own machine. ---
build=build/soak
log="$(mktemp)"
quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "soak.sh: failed: $*" >&2
        exit 1
    fi
}
echo "Building the driver set ($build) ..." >&2
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVEX_BUILD_TESTS=ON
quietly cmake --build "$build" -j "${TOVEX_SOAK_JOBS:-4}" --target tovexscan tovexinstall Tovex \
    QorVSTarsin KLDV3150Wrapper KLDV3150 ScannerDevice stidevices scannerctl soak_account
bin="$PWD/$build/bin"

folder=${folder:-soaks/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
export TOVEX_ROOT="$folder/machine" TOVEX_RUNTIME_DIR="$folder/runtime"
mkdir -p "$TOVEX_ROOT" "$TOVEX_RUNTIME_DIR"
chmod 700 "$TOVEX_RUNTIME_DIR"
quietly "$bin/tovexinstall"

# --- Children: each in a process group of its own, with SIGTERM should the script die. ---
scanner_pid="" scan_pid=""
# shellcheck disable=SC2317 # run by the traps
stop_children() {
    for pid in $scan_pid $scanner_pid; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    for pid in $scan_pid $scanner_pid; do
        wait "$pid" 2>/dev/null || true
    done
    scan_pid="" scanner_pid=""
    rm -f "$log"
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# (Written out at each start, not as a function: a function in the background is a subshell of
# its own, whose process id is not the child's.)
child=(setsid setpriv --pdeathsig TERM --)

# The scanner, once it says it is ready (within a minute).
start_scanner() {
    local ready="$folder/scanner.ready"
    rm -f "$ready"
    mkfifo "$ready"
    "${child[@]}" "$bin/ScannerDevice" --full-speed --sheets "$sheets" >"$ready" 2>>"$folder/scanner.log" &
    scanner_pid=$!
    local line=""
    if ! read -r -t 60 line <"$ready" || [ "${line##* }" != ready ]; then
        rm -f "$ready"
        echo "soak.sh: the simulated scanner did not start" >&2
        exit 1
    fi
    rm -f "$ready"
}
ctl() {
    "$bin/scannerctl" "$@" >>"$folder/scannerctl.log" 2>&1
}
# The sheets left in the tray, as a person sees them.
sheets_in_tray() {
    local answer
    answer=$("$bin/scannerctl" tray 2>>"$folder/scannerctl.log") || return 1
    echo "$answer" >>"$folder/scannerctl.log"
    case "${answer#tray }" in '' | *[!0-9]*) return 1 ;; esac
    echo "${answer#tray }"
}
# A person pressing the stop key, which a scanner's error waits for, held for a second as a hand
# holds it: the virtual scanner reads the keys every 300 ms and clears its error when it finds
# the stop with the path clear, and the next batch's start forgets a press it has not read yet
# (a `press stop`, one key poll long, could come and go between the fault's clearing and the
# next batch of the same tovexscan, which then met the error still in force).
press_stop() {
    ctl stop on && sleep 1 && ctl stop off
}

# --- The faults. ---
# kind | lines | code | text | what a person does
# The stop key ends its batch with no error after the page in work (a sheet picked behind it is
# put back). The lamp goes dark as its sheet is picked, which the pages do not show (the
# scanner measures its light only on the reference sheet): the person presses the stop key on
# the same sheet, closes the capture application and starts it again (a tovexscan of its own),
# and its next batch finds the lamp at its calibration before any sheet is picked. In the same
# tovexscan it would not: a second continuous batch of the same mode skips the calibration while
# the stored shading holds and the lamp's status says lit, as a dark lamp's does. The new
# tovexscan's virtual scanner lights the lamp as it starts and then takes it as warm, so the
# warm-up does not measure it (switching the scanner off and on first changes nothing): the edge
# search fails with 179 and the batch ends as with a locked carriage, -4431 and its diagnostic,
# cleared by mending the lamp and the stop key. Both end a batch between two sheets, so they are
# planned only with two sheets or more behind theirs.
jam_text="Paper jammed in scanner; clear paper and push STOP button."
cover_text="The scanner cover or upper unit is open. Remove jammed paper, and push STOP button."
double_text="A double paper-feed has occured. Please check the document and the scanned image on the display and scan the document again."
lamp_text="Scanner hardware problem: E36"
kinds=("jam" "double feed" "cover open" "stall" "unplug" "lamp dark" "stop key")
# The control lines that put the fault on sheet $2.
fault_lines() {
    case "$1" in
    jam) echo "jam@$2" ;; "double feed") echo "double-feed@$2" ;; "cover open") echo "cover open@$2" ;;
    stall) echo "stall 1@$2" ;; unplug) echo "unplug@$2" ;;
    "lamp dark") echo "lamp dark@$2" && echo "press stop@$2" ;;
    "stop key") echo "press stop@$2" ;;
    esac
}
fault_code() {
    case "$1" in
    jam | stall) echo -4426 ;; "double feed") echo -4619 ;; "cover open") echo -4429 ;;
    unplug) echo -4432 ;; "lamp dark") echo -4431 ;; "stop key") echo 0 ;;
    esac
}
fault_text() {
    case "$1" in
    jam | stall) echo "$jam_text" ;; "double feed") echo "$double_text" ;;
    "cover open") echo "$cover_text" ;; unplug) echo "ISIS error" ;; "lamp dark") echo "$lamp_text" ;;
    "stop key") echo "" ;;
    esac
}
# Ends its batch between two sheets, and may take none.
between_sheets() {
    [ "$1" = "stop key" ] || [ "$1" = "lamp dark" ]
}
# Cleared as a person clears it; false when the scanner does not come back.
clear_fault() {
    case "$1" in
    jam) ctl jam off && press_stop ;;
    "cover open") ctl cover close && press_stop ;;
    "double feed" | stall) press_stop ;;
    "lamp dark") ctl lamp ok && press_stop ;;
    "stop key") ;;
    unplug)
        ctl plug || return 1
        local waited=0
        until "$bin/stidevices" 2>/dev/null | grep -q "^VARKON Tovex USB"; do
            waited=$((waited + 1))
            [ "$waited" -le 30 ] || return 1
            sleep 1
        done
        ;;
    esac
}

# --- Samples: every 50 sheets (and at the start and the end), one JSON object a line. ---
samples="$folder/samples.jsonl"
: >"$samples"
# A process's resident memory in KiB; fails when it has gone.
resident_kib() {
    awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null
}
# Besides what the process holds at the moment, the least it held at the looks taken since the
# sample before (`low`: what it keeps, without the pages under way) and the most (`peak`). A
# process started since then ("since_start") had only part of the 50 sheets for them.
process_json() {
    local pid=$1 since_start=$2
    if [ -z "$pid" ] || [ ! -r "/proc/$pid/status" ]; then
        echo null
        return
    fi
    local rss least peak threads files ticks
    rss=$(resident_kib "$pid" || echo 0)
    least=${lowest[$pid]:-${rss:-0}}
    [ "${rss:-0}" -ge "$least" ] || least=${rss:-0}
    # The most it held since the sample before (or its start), and the count starts anew.
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    echo 5 2>/dev/null >"/proc/$pid/clear_refs" || true
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    files=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    printf '{"rss_kib": %s, "low_rss_kib": %s, "low_looks": %s, "peak_rss_kib": %s, ' \
        "${rss:-0}" "$least" "${looks[$pid]:-0}" "${peak:-0}"
    printf '"since_start": %s, "waiting_rss_kib": %s, ' "$since_start" "${waiting[$pid]:-null}"
    printf '"waiting_after": %s, ' "$([ -n "${waiting_after[$pid]:-}" ] && echo "\"${waiting_after[$pid]}\"" || echo null)"
    printf '"threads": %s, ' "${threads:-0}"
    printf '"open_files": %s, "cpu_s": %s}' "$files" "$(awk -v t="${ticks:-0}" \
        -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", t / hz}')"
}
# tovexscan's process id: the child of time(1), while it runs.
scan_program() {
    [ -n "$scan_pid" ] && cut -d" " -f1 2>/dev/null <"/proc/$scan_pid/task/$scan_pid/children"
}
# The least resident memory of each process since the sample before, by process id.
declare -A lowest=() looks=()
look_at() {
    local pid=$1 key="" value="" rest
    [ -n "$pid" ] || return 0
    { while read -r key value rest; do [ "$key" != VmRSS: ] || break; done <"/proc/$pid/status"; } \
        2>/dev/null || return 0
    [ "$key" = VmRSS: ] || return 0
    looks[$pid]=$((${looks[$pid]:-0} + 1))
    [ -n "${lowest[$pid]:-}" ] && [ "${lowest[$pid]}" -le "$value" ] || lowest[$pid]=$value
}
# tovexscan's resident memory as it waits for the next batch, every page of the batch written and
# the driver idle, after the fault's clearing: what it keeps. The last look since the sample
# before, and the fault that ended the batch before it (`ended_by`), by process id.
declare -A waiting=() waiting_after=()
ended_by=""
look_while_waiting() {
    local pid value
    pid=$(scan_program || true)
    [ -n "$pid" ] || return 0
    value=$(resident_kib "$pid") || return 0
    [ -z "$value" ] || waiting[$pid]=$value waiting_after[$pid]=$ended_by
}
# The processes sampled before (whose lows and peaks count from that sample on).
sampled_pids=""
sample() {
    local named scan
    named=$(find "$TOVEX_RUNTIME_DIR" -maxdepth 1 -name 'object-*' | wc -l)
    scan=$(scan_program || true)
    since_start() {
        [[ -n "$1" && " $sampled_pids " == *" $1 "* ]] && echo false || echo true
    }
    printf '{"sheets": %d, "seconds": %d, "tovexscan": %s, "ScannerDevice": %s, "named_objects": %d}\n' \
        "$1" "$(($(date +%s) - started))" "$(process_json "$scan" "$(since_start "$scan")")" \
        "$(process_json "$scanner_pid" "$(since_start "$scanner_pid")")" "$named" >>"$samples"
    sampled_pids="$scan $scanner_pid"
    lowest=() looks=() waiting=() waiting_after=()
}

# --- The run. ---
faults="$folder/faults.tsv"
: >"$faults"
RANDOM=$seed
feed_order=()
for ((sheet = 1; sheet <= sheets; sheet++)); do feed_order+=("$sheet"); done
picked=0 batch=0
planned_kind="" planned_pick=0
# A dark lamp's row after its stop: the next batch finds the lamp; the sheets the stop left.
lamp_found_next=0 lamp_left=()
plan_next_fault() {
    planned_kind="" planned_pick=$((picked + 25 + RANDOM % 50))
    # Only where sheets are left for it.
    [ "$planned_pick" -le "${#feed_order[@]}" ] || return 0
    local kind=${kinds[$((RANDOM % ${#kinds[@]}))]}
    if between_sheets "$kind" && [ $((planned_pick + 2)) -gt "${#feed_order[@]}" ]; then
        return 0
    fi
    planned_kind=$kind
    local line
    while read -r line; do
        ctl "$line" || {
            echo "soak.sh: the scanner refused the $planned_kind on sheet $planned_pick ($line)" >&2
            exit 1
        }
    done < <(fault_lines "$planned_kind" "$planned_pick")
}
started=$(date +%s)
start_scanner
sample 0
plan_next_fault
pages_seen=0 next_sample=50
echo "Soaking $sheets sheets (seed $seed, $mode, $dpi dpi) into $folder ..." >&2
# tovexscan as a capture application runs, the driver open from one batch to the next: it scans
# a batch into the folder it is given, says "end of batch N: CODE" (its exit code for that batch
# alone) and reads the next folder's page names from its input. One runs from the first batch
# to the last, but for the lamp gone dark (below). Under time(1), which writes its CPU seconds:
# tovexscan is its child. Each has its own output, errors and time (tovexscan-N.*).
scan_input="$folder/tovexscan.in" scans=0 scan_batch=0
mkfifo "$scan_input"
start_scan() {
    scans=$((scans + 1)) scan_batch=1
    scan_output="$folder/tovexscan-$scans.out" scan_errors="$folder/tovexscan-$scans.err"
    "${child[@]}" /usr/bin/time -f "%U %S" -o "$folder/tovexscan-$scans.time" "$bin/tovexscan" \
        --model "Varkon Tovex" --connection "STI - 0000" --source duplex --mode "$mode" \
        --resolution "$dpi" --set 0x14C7=1 --set "0x050D=$scan_ahead" --more-batches \
        --output "$1" scan <"$scan_input" >"$scan_output" 2>"$scan_errors" &
    scan_pid=$!
    # Opened for reading and writing, which does not wait for tovexscan to open its end; closed,
    # it ends tovexscan's input.
    exec 7<>"$scan_input"
}
# The end of its input ends tovexscan, which closes the driver (within a minute, or it is
# stopped).
end_scan() {
    exec 7>&-
    local waited=0
    while kill -0 "$scan_pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
        waited=$((waited + 1))
        sleep 0.2
    done
    kill -TERM -- "-$scan_pid" 2>/dev/null || true
    wait "$scan_pid" 2>/dev/null || true
    scan_pid=""
}
new_scan=1
while :; do
    batch=$((batch + 1))
    pages="$folder/batch-$(printf %03d "$batch")"
    mkdir -p "$pages"
    [ "$batch" -eq 1 ] || look_while_waiting
    if [ "$new_scan" -eq 1 ]; then
        [ -z "$scan_pid" ] || end_scan
        start_scan "$pages/page-%04d.tif"
        new_scan=0 errors_before=0
    else
        scan_batch=$((scan_batch + 1))
        errors_before=$(wc -l <"$scan_errors")
        echo "$pages/page-%04d.tif" >&7
    fi
    # Sampled while it scans, every 50 sheets of page files.
    scanning=1
    until end=$(grep "^end of batch $scan_batch: " "$scan_output"); do
        if ! kill -0 "$scan_pid" 2>/dev/null; then
            scanning=0
            break
        fi
        written=$(find "$pages" -name 'page-*.tif' | wc -l)
        if [ $(((pages_seen + written) / 2)) -ge "$next_sample" ]; then
            sample $(((pages_seen + written) / 2))
            next_sample=$((next_sample + 50))
        fi
        look_at "$scanner_pid"
        look_at "$(scan_program || true)"
        sleep 0.2
    done
    written=$(find "$pages" -name 'page-*.tif' | wc -l)
    pages_seen=$((pages_seen + written))
    end_line=$(tail -n "+$((errors_before + 1))" "$scan_errors" | grep '^tovexscan: ' | tail -n 1 || true)
    if [ "$scanning" -eq 0 ]; then
        echo "soak.sh: tovexscan ended in batch $batch${end_line:+: $end_line}" >&2
        break
    fi
    status=${end##*: } ended_by=${planned_kind:-none}
    if ! in_tray=$(sheets_in_tray); then
        echo "soak.sh: the scanner did not say how many sheets are left in its tray" >&2
        break
    fi
    # The stop key ends a batch as an empty feeder does, with sheets left in the tray.
    stopped=0
    if { [ "$status" -eq 0 ] || [ "$status" -eq 4 ]; } && [ "$in_tray" -gt 0 ] &&
        [ "$lamp_found_next" -eq 0 ] && between_sheets "${planned_kind:-none}"; then
        stopped=1
    fi
    if [ "$stopped" -eq 0 ] && { [ "$status" -eq 0 ] || [ "$status" -eq 4 ]; }; then
        # The feeder is empty: every sheet is picked.
        [ -z "$planned_kind" ] || echo "soak.sh: the $planned_kind planned on sheet $planned_pick never came" >&2
        if [ -n "$planned_kind" ]; then
            sheet=${feed_order[$((planned_pick - 1))]}
            printf '%d\t%s\t%s\t%s\t%s\t0\t\n' "$batch" "$planned_kind" "$sheet" \
                "$(fault_code "$planned_kind")" "$(fault_text "$planned_kind")" >>"$faults"
        fi
        break
    fi
    if [ -z "$planned_kind" ]; then
        echo "soak.sh: batch $batch ended with no fault planned: $end_line" >&2
        break
    fi
    code=$(sed -n 's/.* (\(-\{0,1\}[0-9]*\))$/\1/p' <<<"$end_line")
    text=$(sed -n 's/^tovexscan: [^:]*: \(.*\) (-\{0,1\}[0-9]*)$/\1/p' <<<"$end_line")
    # The sheets the scanner took from the tray in this batch without both their pages in its
    # folder: the faulted ones, and under continuous feeding those in the path with them (the
    # sheet picked behind a double feed, the sheet read when a stall comes with the next, the
    # sheet picked behind the one a stop key ends on).
    taken_total=$((${#feed_order[@]} - in_tray))
    if ! whole=$("$bin/soak_account" --dpi "$dpi" --shown "$pages"); then
        echo "soak.sh: the pages of batch $batch cannot be read" >&2
        break
    fi
    shown=" $(tr '\n' ' ' <<<"$whole")"
    taken=()
    for ((index = picked; index < taken_total; index++)); do
        [[ "$shown" == *" ${feed_order[$index]} "* ]] || taken+=("${feed_order[$index]}")
    done
    if [ "$planned_kind" = "lamp dark" ] && [ "$lamp_found_next" -eq 0 ]; then
        # The stop the person pressed as the lamp went dark: what it left goes back, and the
        # next batch finds the lamp.
        echo "  batch $batch: $written pages, then the stop key as the lamp went dark on sheet $planned_pick${taken[*]:+ (put back: ${taken[*]})}" >&2
        if [ "$stopped" -eq 0 ]; then
            echo "soak.sh: the stop key after the dark lamp on sheet $planned_pick did not end batch $batch: $end_line" >&2
            break
        fi
        picked=$taken_total
        lamp_left=("${taken[@]}")
        for sheet in "${taken[@]}"; do
            ctl refeed "$sheet"
            feed_order+=("$sheet")
        done
        lamp_found_next=1 new_scan=1
        continue
    fi
    if [ "$lamp_found_next" -eq 1 ]; then
        taken=("${lamp_left[@]}" "${taken[@]}")
        lamp_found_next=0 lamp_left=()
    fi
    between=""
    between_sheets "$planned_kind" && between=$'\tbetween'
    printf '%d\t%s\t%s\t%s\t%s\t%s\t%s%s\n' "$batch" "$planned_kind" "$(
        IFS=,
        echo "${taken[*]}"
    )" "$(fault_code "$planned_kind")" "$(fault_text "$planned_kind")" "${code:-0}" "$text" \
        "$between" >>"$faults"
    echo "  batch $batch: $written pages, then the $planned_kind on sheet ${taken[*]:-$planned_pick}: ${code:-0} $text" >&2
    if ! clear_fault "$planned_kind"; then
        echo "soak.sh: the $planned_kind on sheet ${taken[*]} could not be cleared: the scanner did not come back" >&2
        break
    fi
    picked=$taken_total
    for sheet in "${taken[@]}"; do
        ctl refeed "$sheet"
        feed_order+=("$sheet")
    done
    plan_next_fault
done
finished=$(date +%s)
look_while_waiting
sample "$((pages_seen / 2))"
[ -z "$scan_pid" ] || end_scan
stop_children
trap - EXIT
# What the run left in the machine's runtime folder once every process has ended.
find "$TOVEX_RUNTIME_DIR" -mindepth 1 >"$folder/left.txt"

# --- The account and the report. ---
account_status=0
folders=()
for ((b = 1; b <= batch; b++)); do folders+=("$folder/batch-$(printf %03d "$b")"); done
"$bin/soak_account" --sheets "$sheets" --dpi "$dpi" --faults "$faults" "${folders[@]}" \
    >"$folder/account.txt" || account_status=$?
seconds=$((finished - started))
[ "$seconds" -gt 0 ] || seconds=1
resources_status=0
args=("$folder" "$sheets" "$mode" "$dpi" "$seed" "$seconds" "$account_status")
python3 - "${args[@]}" <<'EOF' || resources_status=$?
import json, platform, subprocess, sys, datetime, os
folder, sheets, mode, dpi, seed, seconds, account = sys.argv[1:]
sheets, seconds, account = int(sheets), int(seconds), int(account)
samples = [json.loads(line) for line in open(os.path.join(folder, "samples.jsonl")) if line.strip()]
faults = []
for line in open(os.path.join(folder, "faults.tsv")):
    fields = line.rstrip("\n").split("\t")
    if len(fields) in (7, 8):
        faults.append({"batch": int(fields[0]), "kind": fields[1], "sheets": fields[2],
                       "expected_code": int(fields[3]), "expected_text": fields[4],
                       "code": int(fields[5] or 0), "text": fields[6]})
account_lines = open(os.path.join(folder, "account.txt")).read().splitlines()
left = [line for line in open(os.path.join(folder, "left.txt")).read().splitlines()
        if os.path.basename(line).startswith("object-")]
# Flat: from the first sample at 100 sheets on, no sample of the resident memory a process kept
# or of the named objects more than 5 % above that sample's. What a process holds at one moment
# swings by the pages under way (a page's device lines alone are 1.7 MB at 150 dpi grey in the
# scanner, more than 5 %), and so does the most (a double-fed pair is a longer page). What
# ScannerDevice kept is the least it held in the 50 sheets before the sample; what tovexscan
# kept, what it held as it last waited for the next batch in them (a window with no batch's end
# has none): its least over a window in which no batch ended is the quietest moment of a
# pipeline that never stood still, 1 to 3.5 MB above what it holds waiting, so the two do not
# compare. What either keeps for every sheet, batch, connection or replug raises both as much
# as the rest. A figure from only part of the sheets (the process started since the sample
# before), or a least from fewer than 10 looks (2 s: the last sample, after the last batch),
# does not count. The peaks' growth is given beside it.
def growth(values):
    values = [v for v in values if v is not None]
    if len(values) < 2 or values[0] == 0:
        return 0.0
    return max(values) / values[0] - 1
# The figures of each process's whole windows from 100 sheets on, a list a process: a window in
# which a process started (tovexscan again after the lamp went dark) begins the next list. A
# process can only keep what it did itself, so each is judged from its own first figure. What
# tovexscan holds waiting depends on the fault that ended the batch before (about 1 MB more
# after a jam than after a cover opened, a stall or a pull, the same in every run), so its
# waiting figures are judged against the first after the same fault.
def whole_windows(name, key):
    processes, lists = [], {}
    for s in samples:
        process = s.get(name)
        if not process or process.get("since_start", True):
            processes, lists = processes + list(lists.values()), {}
            continue
        if s["sheets"] >= 100 and (key != "low_rss_kib" or process.get("low_looks", 0) >= 10):
            after = process.get("waiting_after") if key == "waiting_rss_kib" else None
            lists.setdefault(after, []).append(process.get(key))
    return processes + list(lists.values())
def growth_of_each(processes):
    return max((growth(values) for values in processes), default=0.0)
later = [s for s in samples if s["sheets"] >= 100]
growths = {
    "tovexscan RSS": growth_of_each(whole_windows("tovexscan", "waiting_rss_kib")),
    "ScannerDevice RSS": growth_of_each(whole_windows("ScannerDevice", "low_rss_kib")),
    "named objects": growth([s["named_objects"] or None for s in later]),
}
peak_growths = {
    "tovexscan": growth_of_each(whole_windows("tovexscan", "peak_rss_kib")),
    "ScannerDevice": growth_of_each(whole_windows("ScannerDevice", "peak_rss_kib")),
}
flat = all(g <= 0.05 for g in growths.values())
last_scanner = [s["ScannerDevice"] for s in samples if s.get("ScannerDevice")]
scanner_cpu = last_scanner[-1]["cpu_s"] if last_scanner else 0
def cpu_of_scans():
    # tovexscan's CPU time: each process as time(1) counted it at its end.
    total = 0.0
    for name in sorted(os.listdir(folder)):
        if name.startswith("tovexscan-") and name.endswith(".time"):
            # time(1) puts "Command exited with non-zero status N" before them after a failed
            # batch.
            fields = open(os.path.join(folder, name)).read().split()
            if len(fields) >= 2:
                total += float(fields[-2]) + float(fields[-1])
    return total
scan_cpu = cpu_of_scans()
machine = f"{platform.node()}, {os.cpu_count()} cores, {platform.platform()}"
report = {
    "date": datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"),
    "machine": machine, "sheets": sheets, "mode": mode, "dpi": int(dpi), "seed": int(seed),
    "seconds": seconds, "sheets_per_minute": round(sheets * 60 / seconds, 1),
    "cpu_seconds_per_sheet": {"tovexscan": round(scan_cpu / sheets, 3),
                              "ScannerDevice": round(scanner_cpu / sheets, 3)},
    "faults": faults, "samples": samples,
    "accounted": account == 0, "account": account_lines,
    "growth_after_100_sheets": {k: round(v, 4) for k, v in growths.items()}, "flat": flat,
    "peak_growth_after_100_sheets": {k: round(v, 4) for k, v in peak_growths.items()},
    "named_objects_left": left,
}
json.dump(report, open(os.path.join(folder, "report.json"), "w"), indent=1)
with open(os.path.join(folder, "report.md"), "w") as md:
    md.write(f"# Soak of {sheets} sheets ({mode}, {dpi} dpi, seed {seed})\n\n")
    md.write(f"{report['date']} on {machine}.\n\n")
    md.write(f"- {report['sheets_per_minute']} sheets per minute ({seconds} s)\n")
    md.write(f"- CPU seconds per sheet: tovexscan {report['cpu_seconds_per_sheet']['tovexscan']}, "
             f"ScannerDevice {report['cpu_seconds_per_sheet']['ScannerDevice']}\n")
    md.write(f"- account: {'every sheet accounted for' if account == 0 else 'DEPARTURES'}"
             f" ({account_lines[-1] if account_lines else 'no account'})\n")
    md.write("- growth after the first 100 sheets: " +
             ", ".join(f"{k} {v * 100:.1f} %" for k, v in growths.items()) +
             (" (flat)" if flat else " (NOT FLAT: more than 5 %)") + "; of the peaks: " +
             ", ".join(f"{k} {v * 100:.1f} %" for k, v in peak_growths.items()) + "\n")
    md.write(f"- named objects left after the last close: {len(left)}\n\n")
    md.write("| batch | fault | sheets | code | expected |\n|---|---|---|---|---|\n")
    for f in faults:
        md.write(f"| {f['batch']} | {f['kind']} | {f['sheets']} | {f['code']} {f['text']} | "
                 f"{f['expected_code']} {f['expected_text']} |\n")
    md.write("\nRSS is what a process held at the sample, low and peak the least and the most it "
             "held since the sample before (marked * when the process started since then), "
             "waiting what tovexscan held as it last waited for the next batch since then; "
             "tovexscan is judged on that, ScannerDevice on its low.\n")
    md.write("\n| sheets | s | tovexscan RSS KiB | low | peak | waiting | threads | files | "
             "ScannerDevice RSS KiB | low | peak | threads | files | named objects |\n"
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
    def window(p, key):
        if key not in p:
            return "-"
        return f"{p[key]}{'*' if p.get('since_start') else ''}"
    for s in samples:
        t, d = s.get("tovexscan") or {}, s.get("ScannerDevice") or {}
        md.write(f"| {s['sheets']} | {s['seconds']} | {t.get('rss_kib', '-')} | "
                 f"{window(t, 'low_rss_kib')} | {window(t, 'peak_rss_kib')} | "
                 f"{t.get('waiting_rss_kib') or '-'} | {t.get('threads', '-')} | {t.get('open_files', '-')} | "
                 f"{d.get('rss_kib', '-')} | {window(d, 'low_rss_kib')} | "
                 f"{window(d, 'peak_rss_kib')} | {d.get('threads', '-')} | "
                 f"{d.get('open_files', '-')} | {s['named_objects']} |\n")
    if account:
        md.write("\n## Departures\n\n" + "".join(f"- {l}\n" for l in account_lines[:-1]))
sys.exit(0 if flat and not left else 3)
EOF
cat "$folder/report.md"
if [ "$account_status" -ne 0 ]; then
    echo "soak.sh: the account does not hold ($folder/account.txt)" >&2
    exit 1
fi
if [ "$resources_status" -ne 0 ]; then
    echo "soak.sh: resources not flat, or named objects left ($folder/report.md)" >&2
    exit 1
fi
