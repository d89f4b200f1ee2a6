#!/usr/bin/env bash
# Installs the Debian 12 packages the Halvera family needs to build, run and test.
# Idempotent: packages already present are left alone and nothing is fetched when all are there.
# Works as root; otherwise uses sudo.
set -euo pipefail

PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev clang-format
    clang-tidy
    # Qt 6 and the editor component
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-webengine-dev
    qt6-svg-dev qt6-image-formats-plugins libqscintilla2-qt6-dev libgl-dev libvulkan-dev
    # data access: unixODBC and the drivers the workbench and its tests use
    unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql odbc-mdbtools
    mdbtools mdbtools-dev libsqlite3-dev sqlite3
    # archives, XML, spreadsheets
    libzip-dev libdeflate-dev libssl-dev zip unzip 7zip libarchive-tools libxml2-dev libxml2-utils libxlsxwriter-dev
    # images (WMF and EMF rendering and the fonts they draw text with; the thumbnail benchmark's
    # peer)
    libwmf-bin libwmf-dev libemf2svg-dev gsfonts libvips-tools
    # running windows without a display, fonts, screenshots
    xvfb xauth fonts-dejavu-core
    # the desktop: themed icons for the toolbars, checkers of the installed desktop entry and
    # metainfo
    breeze-icon-theme desktop-file-utils appstream
    # test peers: database server, readers of what we write
    postgresql postgresql-client python3 python3-xlrd python3-openpyxl poppler-utils
    libreoffice-calc-nogui
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#PACKAGES[@]} packages are installed"
    exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
fi

echo "install-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: done"
