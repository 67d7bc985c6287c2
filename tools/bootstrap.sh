# Shared by ./run and ./test: installs what a fresh Debian 12 machine lacks,
# then configures and builds. clang and its runtime libraries (fuzzer,
# sanitizers: libclang-rt-14-dev) serve the fuzz and sanitizer build of
# ./test. Sourced with the repository root as the
# working folder; BUILD_DIR may name another build folder.

# ./test times each phase (tools/phases.sh); ./run does not.
declare -F phase >/dev/null || phase() { :; }
phase install

PACKAGES=(g++ cmake ninja-build ccache pkg-config pandoc
          libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libmypaint-dev
          libicu-dev zlib1g-dev
          qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins qt6-qpa-plugins
          fonts-dejavu-core fonts-urw-base35 fontconfig locales xvfb xclip xdotool qhull-bin pngcheck imagemagick poppler-utils
          libxcb1-dev python3 mold curl socat abr2gbr stress-ng openbox
          clang libclang-rt-14-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A clone in another folder reuses what ccache holds: paths below the
# repository are hashed as relative ones.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# A miss is compiled without a run of the preprocessor first: the compiler's
# own list of the headers it read (-MD) keys the result instead.
export CCACHE_DEPEND=true

BUILD_DIR=${BUILD_DIR:-build}
phase configure
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-}
fi
phase build
cmake --build "$BUILD_DIR"
