#!/usr/bin/env bash
# Builds the C and C++ libraries the browser build links, with Debian's emscripten, from Debian's
# own source packages, into build/web-deps (headers, static libraries, CMake and pkg-config files).
#
#   scripts/web-deps.sh          install what scripts/web-packages.txt lists, then build what
#                                changed; silent but for one line when nothing did
#   scripts/web-deps.sh --force  rebuild even when the source versions are unchanged
#   scripts/web-deps.sh --source-entry
#                                print the deb-src entry the sources would come from, and stop
#
# The versions built are those of the binary packages this machine's apt would install, so the
# browser build and the native build use the same releases. A stamp file keeps the versions of
# the last good build and the hash of this script (how they were built); when both still match,
# nothing is fetched or built.
#
# The sources come through a private apt configuration: one deb-src entry copied from the
# machine's own Debian entry, with its own package lists, in a temporary folder that goes when
# the script ends (on failure too). The machine's entry is the first of sources.list.d's
# debian.sources (the deb822 form of Debian 12's installer) or else the first `deb` line of the
# classic sources.list, both where apt-config says they are (APT_CONFIG is heeded). Nothing under
# /etc/apt or /var/lib/apt is touched.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
prefix="$root/build/web-deps"
stamp="$prefix/versions.stamp"
force=0
entry_only=0
case "${1:-}" in
    "") ;;
    --force) force=1 ;;
    --source-entry) entry_only=1 ;;
    *) echo "usage: scripts/web-deps.sh [--force | --source-entry]" >&2; exit 2 ;;
esac

# source_entry OUT-FOLDER: writes the deb-src entry of the machine's Debian entry into
# OUT-FOLDER, as web-src.sources or web-src.list for the form it came in, and prints its path.
source_entry() {
    local list parts own
    eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
    own="${parts%/}/debian.sources"
    if [[ -f "$own" ]]; then
        # The first stanza that has deb among its Types, made deb-src only.
        awk 'BEGIN { RS = ""; ORS = "\n" } /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|\n|$)/ { print; exit }' "$own" |
            sed 's/^Types:.*/Types: deb-src/' > "$1/web-src.sources"
        [[ -s "$1/web-src.sources" ]] || { echo "web-deps: no deb entry in $own" >&2; return 1; }
        echo "$1/web-src.sources"
    elif [[ -f "$list" ]]; then
        # The first deb line, options, suite and components kept, made deb-src.
        sed -n '/cdrom:/d; s/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$list" | head -n 1 > "$1/web-src.list"
        [[ -s "$1/web-src.list" ]] || { echo "web-deps: no deb line in $list" >&2; return 1; }
        echo "$1/web-src.list"
    else
        echo "web-deps: no Debian entry to copy: neither $own nor $list" >&2
        return 1
    fi
}
if [[ $entry_only -eq 1 ]]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    entry=$(source_entry "$work") || exit 1
    cat "$entry"
    exit 0
fi

# Debian source package, the binary package whose version it follows, and how it is configured.
sources=(libsdl2 libsdl2-ttf freetype bullet libebur128 googletest)
declare -A binary_of=(
    [libsdl2]=libsdl2-dev [libsdl2-ttf]=libsdl2-ttf-dev [freetype]=libfreetype-dev
    [bullet]=libbullet-dev [libebur128]=libebur128-dev [googletest]=libgtest-dev
)

# --- packages the web build needs (its own list, not the normal setup's)
missing=()
while IFS= read -r line || [[ -n "$line" ]]; do
    pkg="${line%%#*}"
    pkg="${pkg//[[:space:]]/}"
    [[ -z "$pkg" ]] && continue
    status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
    [[ "$status" == ii* ]] || missing+=("$pkg")
done < scripts/web-packages.txt
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "web-deps: missing Debian packages: ${missing[*]}"
    if [[ "$(id -u)" -ne 0 ]]; then
        echo "web-deps: not root; install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- the source version of each, as the machine's apt knows it: the Source field's version when
# it names one, else the binary package's own (one apt-cache call for all of them)
declare -A version_of
binaries=()
for src in "${sources[@]}"; do
    binaries+=("${binary_of[$src]}")
done
while read -r binary version; do
    for src in "${sources[@]}"; do
        if [[ "${binary_of[$src]}" == "$binary" ]]; then
            version_of[$src]=$version
        fi
    done
done < <(apt-cache show --no-all-versions "${binaries[@]}" 2> /dev/null | awk '
    /^Package: / { package = $2; version = ""; source = "" }
    /^Version: / { version = $2 }
    /^Source: .*\(/ { source = $0; sub(/.*\(/, "", source); sub(/\).*/, "", source) }
    /^$/ && package != "" { print package, (source != "" ? source : version); package = "" }
    END { if (package != "") print package, (source != "" ? source : version) }')
# How the libraries are built is part of what is wanted: a change to this script builds again.
wanted="recipe $(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)"$'\n'
for src in "${sources[@]}"; do
    [[ -n "${version_of[$src]:-}" ]] || { echo "web-deps: apt knows no package ${binary_of[$src]}" >&2; exit 1; }
    wanted+="$src ${version_of[$src]}"$'\n'
done
if [[ $force -eq 0 && -f "$stamp" && "$(cat "$stamp")"$'\n' == "$wanted" ]]; then
    echo "web-deps: up to date in build/web-deps"
    exit 0
fi

# --- a private apt with one deb-src entry, removed however the script ends
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
entry=$(source_entry "$work") || exit 1
mkdir -p "$work/lists/partial" "$work/parts" "$work/download" "$work/src"
apt_private=(
    -o "Dir::Etc::SourceList=$entry"
    -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
)
echo "web-deps: fetching the source package lists"
apt-get "${apt_private[@]}" update -q > "$work/update.log" 2>&1 || { cat "$work/update.log" >&2; exit 1; }
pinned=()
for src in "${sources[@]}"; do
    pinned+=("$src=${version_of[$src]}")
done
echo "web-deps: downloading ${pinned[*]}"
(cd "$work/download" && apt-get "${apt_private[@]}" source --download-only -q "${pinned[@]}" > "$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; exit 1; }

# unpack SRC: dpkg-source applies Debian's patches; prints the unpacked folder
unpack() {
    local dsc
    dsc=$(ls "$work/download/$1"_*.dsc)
    dpkg-source --no-check -x "$dsc" "$work/src/$1" > /dev/null
    echo "$work/src/$1"
}

# --- build and install each into the prefix
rm -rf "$prefix"
mkdir -p "$prefix"
export NODE_PATH=/usr/share/nodejs
common=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_INSTALL_PREFIX=$prefix"
    "-DCMAKE_FIND_ROOT_PATH=$prefix"
    "-DCMAKE_PREFIX_PATH=$prefix"
    -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POLICY_DEFAULT_CMP0077=NEW
)
# build SRC CMAKE-ARGS...: configure, build and install one source package, its log kept back
# unless it fails
build() {
    local src=$1 dir log
    shift
    dir=$(unpack "$src")
    if declare -F "prepare_$src" > /dev/null; then
        "prepare_$src" "$dir"
    fi
    log="$work/$src.log"
    echo "web-deps: building $src ${version_of[$src]}"
    {
        emcmake cmake -S "$dir" -B "$dir/build-web" "${common[@]}" "$@" &&
            cmake --build "$dir/build-web" &&
            cmake --install "$dir/build-web"
    } > "$log" 2>&1 || { tail -n 80 "$log" >&2; echo "web-deps: $src failed (log above)" >&2; exit 1; }
}

# FreeType as the page uses it: SDL_ttf draws one TrueType font, cut without hinting (app/web/
# font_cut.py), antialiased. So the TrueType driver and the smooth renderer alone, without the
# bytecode interpreter, variations, bitmaps, colour layers, SVG and PostScript names: the other
# drivers and modules were a sixth of the page's wasm.
prepare_freetype() {
    local config="$1/include/freetype/config"
    cat > "$config/ftmodule.h" <<'MODULES'
/* The page's FreeType: TrueType outlines, antialiased (scripts/web-deps.sh). */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
    local option
    for option in FT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_ADOBE_GLYPH_LIST \
        FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK \
        FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_EMBEDDED_BITMAPS \
        TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES \
        TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING \
        TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF; do
        grep -q "^#define $option\b" "$config/ftoption.h" ||
            { echo "web-deps: FreeType's ftoption.h has no $option to turn off" >&2; exit 1; }
        sed -i "s|^#define $option\b.*|/* $option: off for the page */|" "$config/ftoption.h"
    done
}
build freetype "-DCMAKE_C_FLAGS_RELEASE=-Oz -DNDEBUG" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# No threads in the browser build (a program started with -pthread hung). Lean: the page draws
# through WebGL and converts a surface only when a text or a sprite is first made, so SDL's
# generated blitters for every pair of pixel formats, RLE and YUV go (SDL_LEAN_AND_MEAN), and so
# do the haptic, sensor, power, locale, URL, folder and shared-object parts the page never uses.
# The joystick stays: a gamepad plays the page through the browser's Gamepad API.
build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_JOYSTICK=ON -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_HIDAPI=OFF \
    -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOADSO=OFF \
    "-DCMAKE_C_FLAGS=-DSDL_LEAN_AND_MEAN=1"
build libsdl2-ttf \
    -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    "-DSDL2_DIR=$prefix/lib/cmake/SDL2" "-Dfreetype_DIR=$prefix/lib/cmake/freetype"
# Bullet and FreeType built for size: a physics step of the page's few bodies and a glyph drawn
# once into a cached text cost the frame nothing measurable either way.
build bullet "-DCMAKE_CXX_FLAGS_RELEASE=-Oz -DNDEBUG" \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DBULLET2_MULTITHREADING=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON \
    -DINSTALL_CMAKE_FILES=OFF
build libebur128 -DBUILD_STATIC_LIBS=ON -DENABLE_TESTS=OFF
# The browser build's exceptions are WebAssembly's own (cmake/web/web.cmake): the tests' library
# throws and catches the same way.
build googletest -Dgtest_disable_pthreads=ON -DCMAKE_CXX_FLAGS=-fwasm-exceptions

printf '%s' "$wanted" > "$stamp"
echo "web-deps: built into build/web-deps:"
sed 's/^/  /' "$stamp"
