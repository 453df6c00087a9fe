# shellcheck shell=bash
# What the Qt benchmarks share: the tree, a scratch folder, the offscreen screen and a
# compiler line for their small harnesses. Sourced, not run.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
readonly top

bench_fail() { echo "bench: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Compiles a harness the way the project's sources are compiled (C++20, -O2, warnings
# as errors). ARGS are passed on: sources, libraries, -o OUTPUT.
bench_compile() { # PKG_CONFIG_MODULES ARGS...
    local modules=$1
    shift
    # shellcheck disable=SC2046 # pkg-config prints separate flags
    g++ -std=c++20 -O2 -fPIC -Wall -Wextra -Werror -I"$top" $(pkg-config --cflags "$modules") "$@" \
        $(pkg-config --libs "$modules")
}

bench_median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
bench_max() { sort -g | tail -n 1; }
