# shellcheck shell=bash
# What the network benchmarks share: the lab, the programs, timing. Sourced, not run.
# Each benchmark runs as root against the lab; when the lab is not up it is brought up
# for the benchmark and taken down afterwards.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
lab=$top/tools/lab/lab
readonly top lab

bench_fail() { echo "bench: $*" >&2; exit 1; }

# Re-runs the calling benchmark inside `lab run` when the lab is not up.
bench_need_lab() { # "$0" "$@" of the benchmark
    [[ $(id -u) -eq 0 ]] || bench_fail "needs root (the lab runs in network namespaces)"
    "$lab" status >/dev/null || exec "$lab" run "$@"
}

bench_need_scan() { # BUILD_DIR -> path of varnolet-scan
    [[ -x $1/varnolet-scan ]] || bench_fail "no $1/varnolet-scan: build it first (cmake --build $1 --target varnolet-scan)"
    echo "$1/varnolet-scan"
}

# Runs CMD and sets VAR to its wall time in seconds.
bench_time() { # VAR CMD...
    local -n bench_seconds=$1 # the caller's VAR
    shift
    local start=$EPOCHREALTIME
    "$@"
    # shellcheck disable=SC2034
    bench_seconds=$(awk -v a="${start/,/.}" -v b="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.3f", b - a }')
}

bench_median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

# The first of our runs (servers and caches cold) against the median of the later ones.
bench_cold_warm() { # TIME...
    local first=$1
    shift
    local warm
    warm=$(printf '%s\n' "$@" | bench_median)
    echo "cold: first round $first s, warm: median of the later rounds $warm s, cold/warm=$(bench_ratio "$first" "$warm")"
}

# The lab servers of the network the benchmarks run in (the hosts table and network that
# lab exec names), as "NAME ADDRESS" lines, and the disk shares that a search visits.
bench_servers() {
    local hosts network
    # shellcheck disable=SC2016
    read -r hosts network < <("$lab" exec bash -c 'echo "$VNLAB_HOSTS $VNLAB_NETWORK"')
    # A server announced by DNS-SD alone goes by its multicast DNS name, in lower case.
    awk -F'\t' -v net="$network" '!/^#/ && $7 == net && ($5 == "master" || $5 == "member" || $5 == "modern") {
        name = $1
        if ($9 ~ /avahi/ && $9 !~ /wsdd/) name = tolower(name)
        print name, $3
    }' "$hosts"
}
bench_searched_shares() { awk -F'\t' '!/^#/ && $2 == "Disk" && $1 !~ /\$$/ { print $1 }' "$top/tools/lab/shares.tsv"; }
