#!/usr/bin/env bash
# Style checks over the files git tracks, run before the builds so that a style fault shows
# early. Each check prints its findings; the script ends with the number of findings and exits
# non-zero when there is one.
#
#   format    every .h and .cpp is formatted with the root .clang-format
#   purpose   every .h and .cpp opens with a // comment, every script (after its #! line) with
#             a # comment: what the file is for
#   logline   every "not offered yet" path logs the one line that SDKDriverBaseC::NotAvailable
#             writes, and no other wording of it
#   headers   every header compiles on its own, with the include roots of the code beside it;
#             a header that its own .cpp includes first is compiled alone by every build and
#             is left to the build (CHECKSTYLE_ALL_HEADERS=1 compiles those here too)
#   registers the low-level driver (lld/) and the simulator (sim/) name every controller
#             register from the register map (protocol/include/protocol/ControllerRegisters.h):
#             no bare hexadecimal number as a register argument or register-array index
#   layers    every include of a file in the tree and every build edge of a folder's
#             CMakeLists.txt is one that the table "Allowed dependencies" of
#             docs/architecture.md allows, and that table orders the framework's areas (no
#             cycle among them)
#   tagnumbers no constant for an ISIS tag number outside the one table,
#             framework/interface/IsisTagNumbers.h (tests keep their own literals)
#
# Usage: bash scripts/checkstyle.sh [check...]   (default: all of them)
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
# already compile alone: the flags of the translation units in the header's folder, else
# below it, else in the nearest folder above. A .cpp that the build compiles and whose first include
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
                # A folder whose units belong to several targets gives its headers every
                # include root of them, whatever order the build lists the units in.
                n = split(flags, word, " ")
                for (i = 1; i <= n; ++i) {
                    item = word[i]
                    if (item ~ /^-(isystem|iquote)$/ && i < n) item = item " " word[++i]
                    if (!((folder SUBSEP item) in inFolder)) {
                        inFolder[folder, item] = 1
                        here[folder] = here[folder] " " item
                    }
                }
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
                # A folder that this configuration compiles nothing of (the fuzz targets, built
                # by clang alone) takes every flag of the units below the nearest folder above
                # that has some, since its headers may lean on any of their include roots.
                while (chosen == "") {
                    split("", seen)
                    for (file in units) {
                        if (index(file, folder) != 1) continue
                        n = split(units[file], word, " ")
                        for (i = 1; i <= n; ++i) {
                            item = word[i]
                            if (item ~ /^-(isystem|iquote)$/ && i < n) item = item " " word[++i]
                            if (!(item in seen)) { seen[item] = 1; chosen = chosen " " item }
                        }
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
# and the register arrays, in lld/ and sim/. A call's argument may start on the next line. A
# first argument named like a register (kRegister..., kUsb...) is the register, not an image,
# so the number after it is a value.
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
            while ($text =~ /\b(?:$calls)\(\s*(?:(?!k[A-Z])(?:\*?\w+(?:->|\.)?\w*),\s*)?(0x[0-9A-Fa-f]+)\b|\b(?:r|main_|usb_|afe_|registers)\[\s*(0x[0-9A-Fa-f]+)\s*\]/g) {
                my $line = (substr($text, 0, $-[0]) =~ tr/\n//) + 1;
                my $number = defined $1 ? $1 : $2;
                print "$file:$line: bare register number $number; name it from protocol/ControllerRegisters.h\n";
            }
        }' >>"$findings"
}

# The dependency rules of docs/architecture.md ("Allowed dependencies"), one
# "<folder or area>\t<what it may use>" line per name a row allows.
layer_rules() {
    awk '
        /^### Allowed dependencies/ { inside = 1; next }
        inside && /^##/ { inside = 0 }
        inside && /^\| `[^`]+` \|/ {
            split($0, cell, "|")
            from = cell[2]; gsub(/[` ]/, "", from)
            printf "%s\t\n", from
            n = split(cell[3], used, ",")
            for (i = 1; i <= n; ++i) {
                to = used[i]; gsub(/[` ]/, "", to)
                if (to != "") printf "%s\t%s\n", from, to
            }
        }' "${1:-docs/architecture.md}"
}

check_layers() {
    local table=docs/architecture.md
    layer_rules "$table" >"$scratch/rules"
    if [ ! -s "$scratch/rules" ]; then
        finding "$table: no \"Allowed dependencies\" tables, so the layers cannot be checked"
        return
    fi
    # The framework's areas are ordered: a row that lets an area use one that (through other
    # rows) uses it back would make a cycle of the table itself.
    awk -F '\t' '$1 ~ /^framework\/./ && $2 ~ /^framework\/./ { print $1, $2 }' "$scratch/rules" |
        tsort >/dev/null 2>"$scratch/loop" || true
    if [ -s "$scratch/loop" ]; then
        finding "$table: the allowed dependencies of the framework's areas form a cycle:" \
            "$(sed -n 's/^tsort: \(framework\/.*\)$/\1/p' "$scratch/loop" | awk '!seen[$0]++' |
                tr '\n' ' ')"
    fi
    # Code, and the folders' build files; tests, benchmarks and the build's own files may use
    # every layer.
    local exempt=(':(exclude)tests' ':(exclude)bench' ':(exclude)cmake')
    tracked '*.h' '*.cpp' "${exempt[@]}" | tr '\0' '\n' >"$scratch/sources"
    tracked '*/CMakeLists.txt' "${exempt[@]}" | tr '\0' '\n' >"$scratch/buildfiles"
    awk -v table="$table" '
        # The folder or framework area a path lies in: "framework/tags/", "driver/"; the
        # virtual scanner'"'"'s and the renderer'"'"'s interface/ folders are units of their own
        # (their callers'"'"' contracts).
        function unit_of(path,    part, n) {
            n = split(path, part, "/")
            if (part[1] == "framework" && n > 2) return "framework/" part[2] "/"
            if (part[1] == "QorVScan" && part[2] == "interface" && n > 2) return "QorVScan/interface/"
            if (part[1] == "glyphbits" && part[2] == "interface" && n > 2) return "glyphbits/interface/"
            return part[1] "/"
        }
        function top_of(u) { sub(/\/.*$/, "/", u); return u }
        # Whether a row names the used unit or its folder.
        function names(row, to) { return (row SUBSEP to) in rule || (row SUBSEP top_of(to)) in rule }
        # Whether the unit may use the other: the same unit or folder (but for the framework,
        # whose areas have rows of their own), the row of the unit, or, for an area reaching out of
        # its folder, the row of the folder.
        function allowed(from, to) {
            if (from == to) return 1
            if (top_of(from) == top_of(to) && top_of(from) != "framework/") return 1
            if (names(from, to)) return 1
            return top_of(from) != top_of(to) && names(top_of(from), to)
        }
        function report(where, what, from, to) {
            printf "%s: %s: %s may not use %s (%s, Allowed dependencies)\n", where, what, from, to, table
        }
        FILENAME == ARGV[1] {
            if ($2 != "") rule[$1, $2] = 1
            next
        }
        FILENAME == ARGV[2] {
            # Every tail of a path, so that an include names it whatever root it is read from.
            # A stand-in is seen from outside only through its interface/ folder.
            path = $0; key = path
            contract = path ~ /^standins\/[^\/]+\/interface\//
            while (1) {
                u = unit_of(path)
                if (contract) in_contract[key] = 1
                if (index(" " candidates[key] " ", " " u " ") == 0)
                    candidates[key] = candidates[key] " " u
                if (index(key, "/") == 0) break
                sub(/^[^\/]*\//, "", key)
            }
            sources[++source_count] = path
            next
        }
        FILENAME == ARGV[3] { buildfiles[++build_count] = $0; next }
        END {
            for (s = 1; s <= source_count; ++s) {
                file = sources[s]; from = unit_of(file); line_number = 0
                while ((getline line < file) > 0) {
                    ++line_number
                    if (line !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/) continue
                    name = line; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
                    if (!(name in candidates)) continue
                    n = split(candidates[name], used, " ")
                    ok = 0; shown = ""
                    for (i = 1; i <= n; ++i) {
                        if (used[i] == from) { ok = 1; break }
                        if (allowed(from, used[i]) &&
                            (used[i] != "standins/" || (name in in_contract))) { ok = 1; break }
                        shown = shown (shown == "" ? "" : " or ") used[i]
                        if (used[i] == "standins/" && allowed(from, used[i]))
                            shown = shown " (not the interface/ folder of a stand-in)"
                    }
                    if (!ok) report(file ":" line_number, "#include \"" name "\"", from, shown)
                }
                close(file)
            }
            # Build files: which folder (or framework area, for a library whose include root
            # is interface/) defines each target, then the edges.
            for (b = 1; b <= build_count; ++b) {
                file = buildfiles[b]; text[b] = ""
                while ((getline line < file) > 0) {
                    sub(/#.*$/, "", line)
                    text[b] = text[b] " " line
                }
                close(file)
                folder = file; sub(/\/?CMakeLists\.txt$/, "", folder)
                home[b] = unit_of(folder "/x")
                rest = text[b]
                while (match(rest, /add_(library|executable)\([[:space:]]*[A-Za-z0-9_]+[^)]*\)/)) {
                    call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
                    name = call; sub(/^[^(]*\([[:space:]]*/, "", name); sub(/[^A-Za-z0-9_].*$/, "", name)
                    target[name] = home[b]
                }
            }
            for (b = 1; b <= build_count; ++b) {
                rest = text[b]
                while (match(rest, /target_include_directories\([[:space:]]*[A-Za-z0-9_]+[^)]*interface[^)]*\)/)) {
                    call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
                    name = call; sub(/^[^(]*\([[:space:]]*/, "", name); sub(/[^A-Za-z0-9_].*$/, "", name)
                    if ((target[name] == "framework/" || target[name] == "QorVScan/" ||
                         target[name] == "glyphbits/") &&
                        call ~ /CMAKE_CURRENT_SOURCE_DIR\}\/interface/)
                        target[name] = target[name] "interface/"
                }
            }
            for (b = 1; b <= build_count; ++b) {
                rest = text[b]; from = top_of(home[b])
                while (match(rest, /target_(link_libraries|include_directories|sources)\([^)]*\)/)) {
                    call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
                    n = split(call, word, /[][[:space:]()$<>{},:;"]+/)
                    for (i = 3; i <= n; ++i) {
                        to = ""
                        if (word[i] in target) to = target[word[i]]
                        if (word[i] ~ /^\/[A-Za-z]/ && call ~ ("PROJECT_SOURCE_DIR}" word[i])) {
                            path = substr(word[i], 2)
                            to = unit_of(path "/x")
                        }
                        if (to == "" || top_of(to) == from) continue
                        if (!allowed(from, to))
                            report(buildfiles[b], word[2] " uses " word[i], from, to)
                    }
                }
            }
        }' "$scratch/rules" "$scratch/sources" "$scratch/buildfiles" |
        sort -u | while IFS= read -r line; do finding "$line"; done
}

# The one table of ISIS tag numbers; a constant for a tag number anywhere else in the code is a
# second spelling of a number the table holds (or should hold).
readonly tag_table=framework/interface/IsisTagNumbers.h
# A constant whose name ends in Tag, TagId or Tag and a number (or a list named ...Tags/...TagIds),
# or is spelt as the maker spells a tag (TAG_..., ...TAG), given a number, or such a name
# defined as a number: "constexpr WORD ImageWidthTag = 256;", "constexpr WORD kTags[] = {256};",
# "constexpr WORD kTag292 = 292;", "constexpr WORD TAG_ZQ_DRIVER_POINTERTAG = 2169;",
# "#define TAG_QOR_BLANKSKIP 0x0701".
readonly tag_name='([A-Za-z0-9_]*(Tag|TAG)(Id|ID|[0-9]+)?(s|S|Ids|IDS)?|TAG_[A-Z0-9_]+)'
readonly tag_number='(0x[0-9A-Fa-f]+|[0-9]+)'
readonly tag_constant="^[[:space:]]*(static[[:space:]]+)?(inline[[:space:]]+)?constexpr[[:space:]]+(const[[:space:]]+)?(WORD|DWORD|LONG|UINT|int|unsigned|(std::)?uint16_t)[[:space:]]+$tag_name[[:space:]]*(\\[[^]]*\\])?[[:space:]]*=[[:space:]]*\\{?[[:space:]]*$tag_number"
readonly tag_define="^[[:space:]]*#[[:space:]]*define[[:space:]]+$tag_name[[:space:]]+\\(?[[:space:]]*$tag_number([^0-9A-Za-z_]|\$)"

check_tagnumbers() {
    # Tests hold their own literal numbers, so that a wrong table shows; the run-time module's
    # ordinals name its functions (SetContainerTag), not tags.
    {
        git grep -n -I -E -e "$tag_constant" -e "$tag_define" -- '*.h' '*.cpp' ':(exclude)tests' \
            ":(exclude)$tag_table" ':(exclude)framework/interface/IsisRuntimeOrdinals.h' || true
    } | while IFS= read -r hit; do
        local where=${hit%%:*} rest=${hit#*:}
        finding "$where:${rest%%:*}: a local constant for a tag number; name it from" \
            "$tag_table (IsisTag::...), adding the number there if it is new"
    done
}

# Every source file opens with the comment that says what it is for (docs/coding-style.md, "The
# top of a file"): its first line is a // comment; a script's first line after the #! line is
# a # comment.
check_purpose() {
    tracked '*.h' '*.cpp' | while IFS= read -r -d '' f; do
        IFS= read -r first <"$f" || first=
        case $first in
            //*) ;;
            *) finding "$f:1: does not open with a comment that says what the file is for" ;;
        esac
    done
    tracked '*.sh' | while IFS= read -r -d '' f; do
        local line
        line=$(sed -n '/^#!/!{p;q}' "$f")
        case $line in
            '#'*) ;;
            *) finding "$f: does not open with a comment that says what the script is for" ;;
        esac
    done
}

checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(format purpose logline headers layers tagnumbers registers)
for check in "${checks[@]}"; do
    case $check in
        format | purpose | logline | headers | layers | tagnumbers | registers) ;;
        *)
            echo "checkstyle: unknown check '$check'" \
                "(format, purpose, logline, headers, layers, tagnumbers, registers)" >&2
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
