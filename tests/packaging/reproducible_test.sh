#!/usr/bin/env bash
# Two builds of this commit, cloned into two folders of different names and checked out at
# different times, give byte-identical packages (.deb and -dbgsym), and no file in them names
# either folder. Both build the programs in the configuration of the build under test; the
# compiler cache, where there is one, keeps the second build cheap: it serves an object only
# for equal input, and the search for the folders' names would find any path that came with
# one.
# Usage: reproducible_test.sh <source dir> <build dir>
set -euo pipefail
source_dir=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

commit=$(git -C "$source_dir" rev-parse HEAD)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
werror=$(sed -n 's/^TARVOLIN_WERROR:[A-Z]*=//p' "$build/CMakeCache.txt")
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the scratch folder are hashed relative to it.
  export CCACHE_BASEDIR=$scratch
fi

folders=("$scratch/a" "$scratch/second-build")
for folder in "${folders[@]}"; do
  git clone --quiet --shared --no-checkout "$source_dir" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  cmake -S "$folder" -B "$folder/build" -DCMAKE_BUILD_TYPE="$build_type" -DTARVOLIN_WERROR="$werror" \
    -DTARVOLIN_TESTS=OFF "${launcher[@]}" >"$folder.log" 2>&1 || { cat "$folder.log" >&2; fail "configure failed in $folder"; }
  cmake --build "$folder/build" -j2 >>"$folder.log" 2>&1 || { tail -50 "$folder.log" >&2; fail "the build failed in $folder"; }
  (cd "$folder/build" && cpack -B "$folder/out") >>"$folder.log" 2>&1 || { tail -50 "$folder.log" >&2; fail "cpack failed in $folder"; }
  # The second checkout's files are younger.
  sleep 1
done

first=$(cd "${folders[0]}/out" && ls -1 *.deb *.ddeb 2>/dev/null | sort)
second=$(cd "${folders[1]}/out" && ls -1 *.deb *.ddeb 2>/dev/null | sort)
[ -n "$first" ] || fail "no packages were built"
[ "$first" = "$second" ] || fail "the builds made different packages: $first / $second"
grep -q dbgsym <<<"$first" || fail "no -dbgsym package among: $first"
for package in $first; do
  cmp "${folders[0]}/out/$package" "${folders[1]}/out/$package" \
    || fail "$package differs between the two builds (diffoscope shows where)"
  dpkg-deb -x "${folders[0]}/out/$package" "$scratch/unpacked"
done
! grep -r -l -a -F -e "${folders[0]}" -e "${folders[1]}" "$scratch/unpacked" \
  || fail "the files above name a build folder"
echo "Two builds of $commit give the same $(wc -w <<<"$first") packages: $(echo $first)."
