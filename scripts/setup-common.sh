# Shared by scripts/run and scripts/test: installs the Debian packages the build
# needs when any is missing, then configures and builds.
set -euo pipefail

QW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QW_PACKAGES=(qt6-base-dev qt6-svg-dev libfftw3-dev libgtest-dev libgmock-dev libbenchmark-dev
             fonts-dejavu-core fonts-liberation pkg-config ninja-build cmake g++ clang-format poppler-utils)

qw_install_packages() {
    local missing=()
    for p in "${QW_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# The number of parallel jobs: QW_JOBS when it is set, else the machine's cores.
qw_jobs() {
    if [ -n "${QW_JOBS:-}" ]; then
        if ! [[ "$QW_JOBS" =~ ^[1-9][0-9]*$ ]]; then
            echo "QW_JOBS must be a whole number above 0, not \"$QW_JOBS\"" >&2
            return 2
        fi
        echo "$QW_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

# qw_build <build-dir> [extra cmake arguments...]
# Configures and builds everything, tests and benchmarks included.
qw_build() {
    qw_configure_and_build all "$@"
}

# qw_build_program <build-dir> [extra cmake arguments...]
# Configures and builds only the program and the files it reads at run time.
qw_build_program() {
    qw_configure_and_build quenwick_program "$@"
}

qw_configure_and_build() {
    local target="$1" dir="$2"
    shift 2
    local jobs
    jobs="$(qw_jobs)"
    cmake -S "$QW_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs" --target "$target"
}
