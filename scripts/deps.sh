# Installs the named Debian packages that are not installed yet. Sourced by the other scripts.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ORVANE_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libcurl4-openssl-dev ca-certificates
                       libssl-dev libcli11-dev nlohmann-json3-dev libpugixml-dev libnetcdf-dev
                       libxml2-dev libgeographiclib-dev libzip-dev)
ORVANE_GUI_PACKAGES=(qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev fonts-dejavu-core
                     gmt-gshhg-low)
ORVANE_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev libboost-math-dev netcdf-bin gdal-bin openssl poppler-utils python3
                      "${ORVANE_GUI_PACKAGES[@]}")
