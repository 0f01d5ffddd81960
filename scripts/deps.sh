#!/bin/sh
# Installs the Debian packages that building and testing Zel needs, when they
# are missing. Runs as root (or through sudo when it is available).
set -e
packages="cmake ninja-build g++ libboost-dev libboost-thread-dev libgtest-dev libgmock-dev libbenchmark-dev pkgconf clang-format"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
as_root=""
[ "$(id -u)" -ne 0 ] && as_root="sudo"
echo "installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
