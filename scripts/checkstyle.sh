#!/usr/bin/env bash
# Style checks over the files git tracks, run before the builds so that a style fault shows
# early. Each check prints its findings; the script ends with the number of findings and exits
# non-zero when there is one.
#
#   format    every .h and .cpp is formatted with the root .clang-format
#   logline   every "not offered yet" path logs the one line that SDKDriverBaseC::NotAvailable
#             writes, and no other wording of it
#   headers   every header compiles on its own, with the include roots of the code beside it;
#             a header that its own .cpp includes first is compiled alone by every build and
#             is left to the build (CHECKSTYLE_ALL_HEADERS=1 compiles those here too)
#   registers the low-level driver (lld/) and the simulator (sim/) name every controller
#             register from the register map (protocol/include/protocol/ControllerRegisters.h):
#             no bare hexadecimal number as a register argument or register-array index
#
# Usage: bash scripts/checkstyle.sh [check...]   (default: all)
#
# Needs no network. Only the header check needs CMake and the build's packages: it configures
# (never builds) build/checkstyle to read each folder's include roots from its compile commands.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${CHECKSTYLE_JOBS:-$(nproc)}
findings=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$findings" "$scratch"' EXIT

# One finding per line: "<file>[:<line>]: <what is wrong>".
finding() { printf '%s\n' "$*" >>"$findings"; }

# Tracked files that still exist in the working tree, NUL-separated.
tracked() {
    git ls-files -z -- "$@" | while IFS= read -r -d '' f; do
        [ -f "$f" ] && printf '%s\0' "$f"
    done
}

check_format() {
    if ! command -v clang-format >/dev/null; then
        finding "clang-format: not installed (bash scripts/install-deps.sh installs it)"
        return
    fi
    # clang-format reports "<file>:<line>:<col>: error: code should be clang-formatted".
    local status=0
    tracked '*.h' '*.cpp' | xargs -0 -r -P "$jobs" -n 40 clang-format --dry-run --Werror \
        2>"$scratch/format" || status=$?
    local violation='^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted'
    { grep -oE "$violation" "$scratch/format" || true; } | cut -d: -f1 | sort -u |
        while IFS= read -r f; do
            finding "$f: not formatted with the root .clang-format (clang-format -i $f)"
        done
    # A failure without a formatting finding: clang-format could not read a file or the
    # .clang-format; its own words tell which.
    if [ "$status" -ne 0 ] && ! grep -qE "$violation" "$scratch/format"; then
        head -5 "$scratch/format" | while IFS= read -r line; do finding "clang-format: $line"; done
    fi
}

# The one line a driver logs when something it does not offer yet is called; it throws -4433
# right after. SDKDriverBaseC::NotAvailable writes it, and every such path calls NotAvailable.
readonly not_offered_line='bad; called %s, which this driver does not offer yet'
# Other wordings of the same path, looked for in the string literals of the driver library.
not_offered_variants=(
    'not (yet )?implemented' 'unimplemented'
    'not yet supported' 'support(ed)? yet'
    'do(es)?(n.t| not) offer' 'not offered' 'offer(ed)? yet'
    'not yet available' 'available yet'
)
readonly driver_folders=(framework driver testdriver classlib)

check_logline() {
    local count
    count=$({ git grep -F -c -e "\"$not_offered_line\"" -- '*.h' '*.cpp' ':(exclude)tests' ||
        true; } | awk -F: '{ n += $NF } END { print n + 0 }')
    if [ "$count" -ne 1 ]; then
        finding "the \"not offered yet\" log line \"$not_offered_line\" appears $count times" \
            "in the code (outside tests), not once: only SDKDriverBaseC::NotAvailable writes it"
    fi
    local folders=() folder
    for folder in "${driver_folders[@]}"; do
        [ -d "$folder" ] && folders+=("$folder/*.h" "$folder/*.cpp")
    done
    [ ${#folders[@]} -eq 0 ] && return
    local variants
    variants=$(IFS='|' && echo "${not_offered_variants[*]}")
    {
        git grep -n -I -i -E "\"[^\"]*($variants)[^\"]*\"" -- "${folders[@]}" |
            grep -vF "\"$not_offered_line\"" || true
    } | while IFS= read -r hit; do
        local where=${hit%%:*} rest=${hit#*:}
        finding "$where:${rest%%:*}: another wording of the \"not offered yet\" path; call" \
            "NotAvailable(\"<operation>\"), which logs \"$not_offered_line\" and throws -4433"
    done
}

# Writes "<header>\t<include and define flags>" for every tracked header the build does not
# already compile alone: the flags of a translation unit in the header's folder, else below
# it, else in the nearest folder above. A .cpp that the build compiles and whose first include
# is its own header compiles that header alone at every build, so the header is left out here
# (unless CHECKSTYLE_ALL_HEADERS=1).
header_flags() {
    local commands=$1
    tracked '*.h' | tr '\0' '\n' >"$scratch/headers"
    # CMake writes one "command" line and then one "file" line per translation unit.
    awk -v root="$PWD/" -v all="${CHECKSTYLE_ALL_HEADERS:-0}" '
        function unquote(text) {
            sub(/^[^"]*"[a-z]+": "/, "", text)
            sub(/",?[[:space:]]*$/, "", text)
            return text
        }
        # The first #include of a source file, as written.
        function first_include(file,    line, found) {
            found = ""
            while ((getline line < file) > 0) {
                if (line ~ /^[[:space:]]*#[[:space:]]*include/) { found = line; break }
            }
            close(file)
            return found
        }
        FNR == NR { headers[++count] = $0; next }
        /"command":/ {
            # JSON escapes the shell escapes of quoted defines: \\\" stands for a plain quote.
            command = unquote($0)
            gsub(/\\\\\\"/, "\"", command)
            n = split(command, word, " ")
            flags = ""
            for (i = 1; i <= n; ++i) {
                if (word[i] ~ /^-(isystem|iquote)$/ && i < n) {
                    flags = flags " " word[i] " " word[i + 1]; ++i
                } else if (word[i] ~ /^-(I|isystem|iquote|D|U|std=)/) {
                    flags = flags " " word[i]
                }
            }
        }
        /"file":/ {
            file = unquote($0)
            if (index(file, root) == 1) {
                file = substr(file, length(root) + 1)
                folder = file; sub(/[^\/]*$/, "", folder)
                if (!(folder in here)) here[folder] = flags
                units[file] = flags
            }
        }
        END {
            for (h = 1; h <= count; ++h) {
                header = headers[h]
                twin = header; sub(/\.h$/, ".cpp", twin)
                name = header; sub(/^.*\//, "", name)
                if (all != 1 && (twin in units)) {
                    line = first_include(twin)
                    if (index(line, "/" name "\"") || index(line, "\"" name "\"")) continue
                }
                folder = header; sub(/[^\/]*$/, "", folder)
                chosen = ""
                if (folder in here) chosen = here[folder]
                while (chosen == "") {
                    for (file in units) {
                        if (index(file, folder) == 1) { chosen = units[file]; break }
                    }
                    if (chosen != "" || folder == "") break
                    sub(/[^\/]*\/$/, "", folder)
                }
                printf "%s\t%s\n", header, chosen
            }
        }' "$scratch/headers" "$commands"
}

# Compiles one header alone; on failure leaves its first errors in the scratch folder.
compile_header() {
    local header=${1%%$'\t'*} flags=${1#*$'\t'}
    local log
    log="$scratch/header.$(printf '%s' "$header" | tr '/' '_')"
    # shellcheck disable=SC2086  # the flags are words by design
    if ! printf '#include "%s"\n' "$PWD/$header" |
        ${CXX:-g++} -std=c++20 -fsyntax-only $flags -x c++ - >"$log" 2>&1; then
        { printf '%s\n' "$header"; grep -m 6 -E 'error|fatal' "$log"; } >"$log.failed"
    fi
    rm -f "$log"
}

check_headers() {
    local build=build/checkstyle
    if ! command -v cmake >/dev/null || ! command -v "${CXX:-g++}" >/dev/null; then
        finding "headers: cmake or ${CXX:-g++} not installed (bash scripts/install-deps.sh)"
        return
    fi
    # The configuration the test builds use, so that every translation unit listed here is
    # compiled by them.
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
    mkdir -p "$build"
    if ! cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
        >"$build/configure.log" 2>&1; then
        finding "headers: configuring $build failed; see $build/configure.log:"
        tail -5 "$build/configure.log" | while IFS= read -r line; do finding "    $line"; done
        return
    fi
    header_flags "$build/compile_commands.json" >"$scratch/flags"
    export -f compile_header
    export scratch
    # shellcheck disable=SC2016  # $1 is the argument xargs gives the inner shell
    xargs -d '\n' -r -P "$jobs" -n 1 bash -c 'compile_header "$1"' _ <"$scratch/flags"
    local failed
    for failed in "$scratch"/header.*.failed; do
        [ -f "$failed" ] || continue
        {
            read -r header
            finding "$header: does not compile on its own (add the includes it needs):"
            while IFS= read -r line; do finding "    ${line#"$PWD/"}"; done
        } <"$failed"
    done
}

# Calls that take a register number first (after a register image, for the free helpers),
# and the register arrays, in lld/ and sim/. A call's argument may start on the next line.
readonly register_folders=(lld sim)
readonly register_calls='Shadow|SetShadow|SetShadowMarked|SetAndWrite|Write|WriteField|Read|ReadRun|ReadValue|SetValue|SetAndWriteValue|WriteRun|Mark|Unmark|MainRegister|UsbRegister|AfeRegister|MainRegisterReadIndex|SetBits|SetBig|Big'

check_registers() {
    local folders=() folder
    for folder in "${register_folders[@]}"; do
        [ -d "$folder" ] && folders+=("$folder/*.h" "$folder/*.cpp")
    done
    [ ${#folders[@]} -eq 0 ] && return
    tracked "${folders[@]}" | REGISTER_CALLS="$register_calls" xargs -0 -r perl -e '
        my $calls = $ENV{REGISTER_CALLS};
        for my $file (@ARGV) {
            open(my $in, "<", $file) or next;
            local $/;
            my $text = <$in>;
            while ($text =~ /\b(?:$calls)\(\s*(?:(?:\*?\w+(?:->|\.)?\w*),\s*)?(0x[0-9A-Fa-f]+)\b|\b(?:r|main_|usb_|afe_|registers)\[\s*(0x[0-9A-Fa-f]+)\s*\]/g) {
                my $line = (substr($text, 0, $-[0]) =~ tr/\n//) + 1;
                my $number = defined $1 ? $1 : $2;
                print "$file:$line: bare register number $number; name it from protocol/ControllerRegisters.h\n";
            }
        }' >>"$findings"
}

checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(format logline headers registers)
for check in "${checks[@]}"; do
    case $check in
        format | logline | headers | registers) ;;
        *)
            echo "checkstyle: unknown check '$check' (format, logline, headers, registers)" >&2
            exit 2
            ;;
    esac
done
for check in "${checks[@]}"; do
    before=$(grep -c -v '^    ' "$findings" || true)
    "check_$check"
    after=$(grep -c -v '^    ' "$findings" || true)
    echo "checkstyle: $check: $((after - before)) finding(s)" >&2
done

if [ -s "$findings" ]; then
    echo >&2
    cat "$findings" >&2
    echo >&2
    echo "checkstyle: $(grep -c -v '^    ' "$findings") finding(s); the style is not kept" >&2
    exit 1
fi
echo "checkstyle: the style is kept" >&2
