# The pieces that several scripts of scripts/ share; sourced, never run on its own:
#   . "$(dirname "$0")/lib.sh"
# It sets root (the repository) and defines:
#   installed PACKAGE                 whether that Debian package is installed
#   install_missing PACKAGE...        installs those Debian packages that are not installed yet
#   listed_packages FILE              the packages a list such as scripts/packages-demo.txt names
#   configure_tree BUILD_DIR [ARG...] configures a build tree with Ninja (CMake arguments after)
#   run_tests_on_a_virtual_display TIMEOUT
#                                     runs the tests of the build tree in the current folder on a
#                                     virtual display: the typing suites one at a time
# shellcheck shell=bash

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages a list names: the first word of each line that is neither blank nor a comment.
listed_packages() {
  grep -v '^\s*#' "$1" | awk 'NF {print $1}'
}

# Whether the Debian package is installed.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs those of the named Debian packages that are not installed yet, with sudo unless run
# as root. A package named with an architecture (wine32:i386) has that architecture added to
# dpkg first.
install_missing() {
  local pkg arch native missing=() foreign=() sudo_cmd=()
  native=$(dpkg --print-architecture)
  for pkg in "$@"; do
    if ! installed "$pkg"; then
      missing+=("$pkg")
    fi
    if [[ $pkg == *:* ]]; then
      arch=${pkg##*:}
      if [ "$arch" != "$native" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        foreign+=("$arch")
      fi
    fi
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  for arch in "${foreign[@]}"; do
    echo "Adding the architecture $arch"
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
  done
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures BUILD_DIR for Ninja, of the RelWithDebInfo type unless an argument names another
# (the last -DCMAKE_BUILD_TYPE given counts); the further arguments go to CMake.
configure_tree() {
  local build=$1
  shift
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Runs the tests of the build tree in the current folder on a virtual display of their own, side
# by side but for those that type keys or bring windows to the front, which CTest runs alone
# (RUN_SERIAL: the build says which, CMakeLists.txt's vexa_typing_suites); TIMEOUT is each
# test's limit in seconds. Fails when a test fails.
run_tests_on_a_virtual_display() {
  bash "$root/scripts/with-virtual-display" \
    ctest --output-on-failure -j "$(nproc)" --timeout "$1"
}
