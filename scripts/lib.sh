# Helpers shared by scripts/test, scripts/demo, scripts/bench and scripts/screenshots.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build
JOBS=2

# What the project needs on a Debian 12 machine to build and test. The Windows program is
# 32-bit, so Wine needs its 32-bit half (wine32, from the i386 architecture).
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins
                googletest libgtest-dev fonts-liberation2 g++-mingw-w64-i686 wine wine64
                wine32:i386 clang libclang-rt-14-dev xvfb xauth openbox xdotool x11-utils
                imagemagick libxcb-xtest0-dev xfsprogs libfuse3-dev fuse3)

# Installs the Debian packages named that are not installed yet; never prompts. A package
# of another architecture (name:i386) enables that architecture first.
ensure_packages() {
    local missing=() foreign=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" && continue
        missing+=("$p")
        [[ $p == *:* ]] && foreign+=("${p#*:}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    for p in "${foreign[@]}"; do
        dpkg --print-foreign-architectures | grep -qx "$p" || "${sudo[@]}" dpkg --add-architecture "$p"
    done
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

# configure_native DIR [cmake options...]: configures a native build once; later runs
# only rebuild.
configure_native() {
    local dir=$1
    shift
    local werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja -DMIGRATOR_WERROR=$werror "$@" >/dev/null
    fi
}

build_native() {
    configure_native "$BUILD/native"
    cmake --build "$BUILD/native" -j $JOBS
}

# The Windows build: the 32-bit Migrador.exe and the Windows tests.
WINDOWS_BUILD=$BUILD/windows

# wine_env [PREFIX]: Wine's environment for the Windows build, in the prefix given (the
# tests' own by default).
wine_env() {
    export WINEPREFIX=${1:-$WINDOWS_BUILD/wineprefix} WINEDEBUG=-all
    # A prefix made while wine32 was missing has no 32-bit part and never gets one: 32-bit
    # programs fail in it ("could not load kernel32.dll"). It is made anew.
    if [ -d "$WINEPREFIX" ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
        wineserver -k 2>/dev/null
        rm -rf "$WINEPREFIX"
    fi
    # The first start of a prefix takes a while; it is made once, before anything is timed.
    # Its Wine processes are let end: they would serve the next program on the display they
    # were started with, or on none.
    if [ ! -d "$WINEPREFIX" ]; then
        # Wine makes the prefix's own folder, not the folders above it: on a fresh clone the
        # build folder is not there yet.
        mkdir -p "$(dirname "$WINEPREFIX")"
        timeout 300 wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}

# build_windows [DIR SOURCE TARGET]: cross-builds Migrador.exe and the Windows tests in
# $WINDOWS_BUILD; or, given them, only TARGET of the tree at SOURCE, in DIR.
build_windows() {
    local dir=${1:-$WINDOWS_BUILD} source=${2:-$ROOT} targets=() werror=OFF
    [ $# -ge 3 ] && targets=(--target "$3")
    [ "${CI:-}" = true ] && werror=ON
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$source" -B "$dir" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-i686.cmake" \
            -DMIGRATOR_WERROR=$werror >/dev/null || return 1
    fi
    cmake --build "$dir" -j $JOBS "${targets[@]}"
}

# virtual_display: an X server of our own (Xvfb, on a free display) with a window manager,
# so that windows get the focus as on a desktop; DISPLAY names it until the script ends.
VIRTUAL_PIDS=()
virtual_display() {
    local fifo number
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" >/dev/null 2>&1 &
    VIRTUAL_PIDS+=($!)
    read -r -t 30 number <"$fifo" || { rm -f "$fifo"; return 1; }
    rm -f "$fifo"
    export DISPLAY=:$number
    openbox >/dev/null 2>&1 &
    VIRTUAL_PIDS+=($!)
    # The window manager is ready once it owns the screen's selection.
    local i
    for ((i = 0; i < 50; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    # The clean-up must not decide the script's exit status: the servers it kills end by a
    # signal, which wait reports as a failure.
    trap 'kill "${VIRTUAL_PIDS[@]}" 2>/dev/null || true; wait "${VIRTUAL_PIDS[@]}" 2>/dev/null || true' EXIT
}

# lay_out_sample DIR [windows]: a sample installation of the suite in DIR, as the tool finds
# it at a customer: the three groups' executables (placeholders), six settings files in
# Windows-1252 with CRLF line ends, comments and other keys, and a database of a few MB in
# a folder with an accented name. The settings name the database by its full path; with
# "windows", by the path Wine gives the folder (Z: is the root), as on a customer's machine.
lay_out_sample() {
    local dir=$1 style=${2:-}
    rm -rf "$dir"
    mkdir -p "$dir/Talbrix/Database/Gestão" "$dir/Talbrix/Brenmoor" "$dir/Talbrix/Hulvern" \
        "$dir/Zorp" "$dir/Kestal"
    local exe
    for exe in Talbrix/Talbrix.exe Zorp/Zorp.exe Kestal/Ombrive.exe; do
        printf 'MZ placeholder for %s\n' "$exe" >"$dir/$exe"
    done
    {
        printf 'BANCO DE DADOS DE DEMONSTRACAO\n'
        head -c $((4 << 20)) /dev/urandom
    } >"$dir/Talbrix/Database/Gestão/BANCO.GDB"

    local database="$dir/Talbrix\\Database\\Gestão\\BANCO.GDB"
    if [ "$style" = windows ]; then
        database="Z:${dir//\//\\}\\Talbrix\\Database\\Gestão\\BANCO.GDB"
    fi
    settings_file "$dir/Talbrix/Quorvane.ini" <<EOT
; Configurações locais do retaguarda
[ConfiguracaoLocal]
Terminal=RETAGUARDA01
CaminhoBanco=$database
Usuario=SYSDBA
Dialeto=3

[Impressao]
Porta=LPT1
Modelo=Térmica 80 colunas
EOT
    settings_file "$dir/Talbrix/Brenmoor/Plessgard.ini" <<EOT
; Módulo da cozinha
[DADOS]
SERVIDOR=localhost
BASEDADOS=$database
[COZINHA]
IMPRESSORA=Cozinha quente
EOT
    settings_file "$dir/Talbrix/Hulvern/Hulvern.ini" <<EOT
[DADOS]
BASEDADOS=$database
PORTA=3050
; Servidor dos garçons
[SERVIDOR]
Porta=8085
EOT
    settings_file "$dir/Zorp/Quorvane.ini" <<EOT
[ConfiguracaoLocal]
CaminhoBanco=$database
Serie=1
[Emitente]
Razao=Comércio São João Ltda
EOT
    settings_file "$dir/Kestal/Quorvane.ini" <<EOT
; Ponto de venda - caixa 01
[ConfiguracaoLocal]
Caixa=01
CaminhoBanco=$database
EOT
    settings_file "$dir/Kestal/Trusket.ini" <<EOT
[ConfiguracaoLocal]
CaminhoBancoServer=$database
[ECF]
Porta=COM1
Velocidade=115200
EOT
}

# settings_file FILE: standard input (UTF-8, LF) as the suite writes its settings:
# Windows-1252 with CRLF.
settings_file() {
    sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1252 >"$1"
}
