#!/usr/bin/env bash
# Installs the engine into a temporary prefix and uses it as a host would, with nothing of the source or build
# tree in reach: each installed header compiles alone against the installed include folder, no supporting header
# is installed that no host header reaches, and the host example (examples/host, copied out of the tree) is built
# with find_package(VelkSurface) and with pkg-config, loads libVelkSurface.so from the prefix and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)
tools/install-deps.sh pkg-config
cxx=${CXX:-c++}

cmake -S . -B build -G Ninja -DVELK_WERROR=ON -DVELK_SANITIZE=OFF >/dev/null
cmake --build build --target VelkSurface VelkSurfaceRes

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install build --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
read -ra cflags <<< "$(pkg-config --cflags VelkSurface)"
read -ra libs <<< "$(pkg-config --libs VelkSurface)"
include_dir=$(realpath "$prefix/include/VelkSurface")
fail() { echo "install check: $*" >&2; exit 1; }

# Installed libraries carry no search path of their own: the engine opens its resource library beside itself.
for lib in "$prefix"/lib/*.so*; do
    if readelf -d "$lib" | grep -qE '\((RPATH|RUNPATH)\)'; then fail "$lib has a built-in search path"; fi
done

# Each header alone, with the installed folder as the only include path.
mapfile -t installed < <(cd "$include_dir" && find . -name '*.h' | sed 's|^\./||' | sort)
for header in "${installed[@]}"; do
    printf '#include "%s"\n' "$header" > "$work/alone.cpp"
    "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only "${cflags[@]}" "$work/alone.cpp" ||
        fail "$header does not compile alone against the installed headers (cmake/VelkSurfaceHeaders.cmake)"
done
echo "install check: ${#installed[@]} installed headers compile alone"

# Internal headers stay internal: every installed header is a host header or is reached from one.
roots=()
for header in "${installed[@]}"; do [[ $header != */* ]] && roots+=("$header"); done
while read -r kind header; do [ "$kind" = host ] && roots+=("$header"); done < <(cmake -P cmake/VelkSurfaceHeaders.cmake)
printf '#include "%s"\n' "${roots[@]}" > "$work/roots.cpp"
"$cxx" -std=c++20 "${cflags[@]}" -MM -MT roots "$work/roots.cpp" | tr -s "\\\\ " '\n' | grep '\.h$' |
    xargs realpath | sed "s|^$include_dir/||" | sort -u > "$work/reached.txt"
for header in "${installed[@]}"; do
    grep -qxF "$header" "$work/reached.txt" || fail "$header is installed but no host header includes it"
done

# The host example against the prefix only; its commands must not name the source or build tree.
cp -r examples/host "$work/host"
cmake -S "$work/host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/host-build" >/dev/null
if ninja -C "$work/host-build" -t commands velk_host | grep -qF "$repo"; then
    fail "the host example's build names the source or build tree"
fi
host=$work/host-build/velk_host
engine=$(env -u LD_LIBRARY_PATH ldd "$host" | awk '$1 ~ /^libVelkSurface\.so/ {print $3}')
[[ -n $engine && $(realpath "$engine") == "$(realpath "$prefix")"/* ]] ||
    fail "the host example loads libVelkSurface.so from '$engine', not from the prefix"
env -u LD_LIBRARY_PATH "$host" || fail "the host example failed"

# Without the resource library beside the installed engine the progress title must go missing, so the text
# above came from the installed one.
mv "$prefix/lib/libVelkSurfaceRes.so" "$work/"
if env -u LD_LIBRARY_PATH "$host" >/dev/null; then fail "the host example passes without the resource library"; fi
mv "$work/libVelkSurfaceRes.so" "$prefix/lib/"

# The same host through pkg-config.
"$cxx" -std=c++20 -Wall -Wextra -Werror "${cflags[@]}" "$work/host/velk_host.cpp" -o "$work/velk_host_pc" \
    "${libs[@]}" -Wl,-rpath,"$prefix/lib"
env -u LD_LIBRARY_PATH "$work/velk_host_pc" >/dev/null || fail "the host example built with pkg-config failed"
echo "install check: the host example builds and runs against $prefix only"

# The smoke host (every export of the surface and TIN handles, one road) against the prefix as well.
"$cxx" -std=c++20 -Wall -Wextra -Werror "${cflags[@]}" tests/host/VelkSmokeHost.cpp tests/host/VelkSmokeHostExports.cpp \
    -o "$work/velk_smoke_host" "${libs[@]}" -Wl,-rpath,"$prefix/lib"
env -u LD_LIBRARY_PATH "$work/velk_smoke_host" >/dev/null || fail "the smoke host failed against the prefix"
echo "install check: the smoke host links every export and runs against $prefix only"
