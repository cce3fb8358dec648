#!/usr/bin/env bash
# The run command installs only what building and running take, and a plain configure works
# without any test package: GoogleTest, Google Benchmark and xcb-damage are hidden from CMake
# here. Configure then names what is missing in one line, and the test command's setting
# makes the same configure fail. The run and test commands share one build configuration,
# and the run command without a display says how to get one instead of building.
# Usage: run_command_test.sh <source dir>
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

run_packages=$("$source_dir/tools/install-deps.sh" --list)
test_packages=$("$source_dir/tools/install-deps.sh" --tests --list)
for p in libgtest-dev libbenchmark-dev clang-format xvfb openbox xdotool unrtf poppler-utils \
  libreoffice-writer-nogui cups printer-driver-cups-pdf binutils-mingw-w64-x86-64 lintian \
  desktop-file-utils appstream; do
  grep -qx "$p" <<<"$run_packages" && fail "the run command installs the test package $p"
  grep -qx "$p" <<<"$test_packages" || fail "the test command does not install $p"
done
for p in cmake g++ qt6-base-dev fonts-wine dpkg-dev help2man; do
  grep -qx "$p" <<<"$run_packages" || fail "the run command does not install $p"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Every pkg-config file but xcb-damage's.
mkdir "$scratch/pc"
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] && [ "$(basename "$pc")" != xcb-damage.pc ] && ln -sf "$pc" "$scratch/pc/"
  done
done
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

PKG_CONFIG_LIBDIR=$scratch/pc cmake -S "$source_dir" -B "$scratch/plain" "${hidden[@]}" >"$scratch/plain.log" 2>&1 \
  || { cat "$scratch/plain.log" >&2; fail "the program does not configure without the test packages"; }
grep -q "^tarvolin:" "$scratch/plain/Makefile" || fail "the configured tree has no tarvolin target"
grep -q "^tarvolin_cli:" "$scratch/plain/Makefile" || fail "the configured tree has no tarvolin_cli target"
grep -q "^tarvolin_engine_tests:\|^tarvolin_engine_bench:" "$scratch/plain/Makefile" \
  && fail "tests or benchmarks are configured without their packages"
missing=$(grep -c "Not building" "$scratch/plain.log" || true)
[ "$missing" = 1 ] || fail "configure should say once what it leaves out, said it $missing times"
grep "Not building" "$scratch/plain.log" | grep -q "GoogleTest.*Google Benchmark.*xcb-damage" \
  || fail "configure does not name every missing package: $(grep 'Not building' "$scratch/plain.log")"

PKG_CONFIG_LIBDIR=$scratch/pc cmake -S "$source_dir" -B "$scratch/required" "${hidden[@]}" \
  -DTARVOLIN_REQUIRE_TESTS=ON >"$scratch/required.log" 2>&1 \
  && fail "with TARVOLIN_REQUIRE_TESTS configure passes although the test packages are missing"
grep -q "Not building the tests and the benchmarks" "$scratch/required.log" \
  || { cat "$scratch/required.log" >&2; fail "the required configure fails for another reason"; }
grep -qx './tools/build.sh test' "$source_dir/tools/test.sh" || fail "the test command does not build for the tests"
grep -qx './tools/build.sh run' "$source_dir/tools/run.sh" || fail "the run command does not build for running"

# The run and test commands build in one configuration: whichever comes second compiles and
# links every file it shares with the first with the same flags, so it rebuilds nothing.
TARVOLIN_BUILD_DIR=$scratch/shared TARVOLIN_CONFIGURE_ONLY=1 "$source_dir/tools/build.sh" run \
  >"$scratch/shared.log" 2>&1 || { cat "$scratch/shared.log" >&2; fail "the run command's configure fails"; }
flags() { (cd "$scratch/shared" && find . -path ./tests -prune -o -path ./bench -prune -o \( -name flags.make -o -name link.txt \) -print0 | sort -z | xargs -0 cat); }
flags >"$scratch/run.flags"
grep -q -- -Werror "$scratch/run.flags" || fail "the run command does not build with warnings as errors as the test command does"
# The test command's configure, here with its packages hidden, fails at its check after
# generating nothing; with them shown it generates the same flags.
TARVOLIN_BUILD_DIR=$scratch/shared TARVOLIN_CONFIGURE_ONLY=1 "$source_dir/tools/build.sh" test \
  >"$scratch/shared.log" 2>&1 || { cat "$scratch/shared.log" >&2; fail "the test command's configure fails"; }
flags >"$scratch/test.flags"
diff "$scratch/run.flags" "$scratch/test.flags" >&2 || fail "the run and test commands compile with different flags (above)"

# Without a display the run command says what to do, before it builds anything.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$source_dir/tools/run.sh" >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" = 1 ] || fail "run.sh without a display ended with status $status: $(cat "$scratch/err")"
grep -q "needs a display" "$scratch/err" && grep -q "xvfb-run" "$scratch/err" \
  || fail "run.sh without a display said: $(cat "$scratch/out" "$scratch/err")"
! grep -qi "cmake\|Building\|install" "$scratch/out" || fail "run.sh without a display went on: $(cat "$scratch/out")"
echo "The run command's packages and a plain configure need no test package; the test command requires them; both build in one configuration; the run command asks for a display."
