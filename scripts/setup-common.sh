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

# qw_build <build-dir> [extra cmake arguments...]
qw_build() {
    local dir="$1"
    shift
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    cmake -S "$QW_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
}
