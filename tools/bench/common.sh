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

# Every server of the network the benchmarks run in (the hosts table and network that lab
# exec names) in table order, as "NAME ADDRESS SHARES_TABLE ROLE NAMESPACE" lines: NAME
# as a scan lists the server (a server announced by DNS-SD alone goes by its multicast
# DNS name, and WS-Discovery gives a domain member's name, both in lower case), NAMESPACE
# with the lab's prefix. bench_servers: those that let a guest in, "NAME ADDRESS
# SHARES_TABLE"; bench_searched_shares: the disk shares of a shares table that a search
# visits.
bench_network_servers() {
    local hosts network prefix
    # shellcheck disable=SC2016
    read -r hosts network prefix < <("$lab" exec bash -c 'echo "$VNLAB_HOSTS $VNLAB_NETWORK $VNLAB_PREFIX"')
    awk -F'\t' -v net="$network" -v prefix="$prefix" '!/^#/ && $7 == net && $5 ~ /^(master|member|login|modern)$/ {
        name = $1
        if ($9 ~ /(^|,)domain(,|$)/ || ($9 ~ /avahi/ && $9 !~ /wsdd/)) name = tolower(name)
        sub(/^vnlab-/, prefix, $2)
        print name, $3, $10, $5, $2
    }' "$hosts"
}
bench_servers() { bench_network_servers | awk '$4 != "login" { print $1, $2, $3 }'; }
bench_searched_shares() { awk -F'\t' '!/^#/ && $2 == "Disk" && $1 !~ /\$$/ { print $1 }' "$top/tools/lab/$1"; } # TABLE

# smbclient's recursive listing (`recurse; mask MASK; ls`) of each share, one smbclient
# per share inside the client namespace, each output headed by "share \\NAME\SHARE".
# TARGETS holds three words per share: \\NAME\SHARE, the server's address and the share.
# A share that smbclient cannot list shows up in the counts of bench_count_matches.
bench_list_shares() { # MASK TARGET...
    # shellcheck disable=SC2016
    "$lab" exec bash -c '
        mask=$1
        shift
        while (($# > 0)); do
            printf "share %s\n" "$1"
            smbclient -s "$VNLAB_SMB_CONF" "//$2/$3" -N -c "recurse; mask $mask; ls" 2>/dev/null
            shift 3
        done' - "$@"
}

# Per share of bench_list_shares' output: "\\NAME\SHARE matches folders". smbclient
# shows every folder (under a "\folder" heading) and the names that match the mask; the
# mask here is *.txt.
bench_count_matches() { # LISTING
    LC_ALL=C awk '
        /^share / { share = $2; order[++n] = share; matches[share] = 0; folders[share] = 1; next }
        /^\\/ { folders[share]++; next }
        match($0, /^  .*[^ ] +[A-Z]+ +[0-9]+  [A-Z][a-z][a-z] [A-Z][a-z][a-z] +[0-9]+ [0-9:]+ [0-9]+$/) {
            name = substr($0, 3)
            sub(/ +[A-Z]+ +[0-9]+  [A-Z][a-z][a-z] [A-Z][a-z][a-z] +[0-9]+ [0-9:]+ [0-9]+$/, "", name)
            if (name != "." && name != ".." && tolower(name) ~ /\.txt$/) matches[share]++
        }
        END { for (i = 1; i <= n; i++) print order[i], matches[order[i]], folders[order[i]] }
    ' "$1"
}

# Search targets for bench_list_shares: every searched share of every lab server of the
# client's network.
bench_search_targets() {
    local name address table share
    while read -r name address table; do
        for share in $(bench_searched_shares "$table"); do printf '%s\n' "\\\\$name\\$share" "$address" "$share"; done
    done < <(bench_servers)
}
