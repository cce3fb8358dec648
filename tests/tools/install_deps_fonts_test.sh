#!/usr/bin/env bash
# The install script leaves the machine's font configuration to its packages: after it, every
# file under /etc/fonts belongs to a package (an earlier version's snippet is taken away), and
# Wine's faces have not joined every program's font list.
# Usage: install_deps_fonts_test.sh <source dir>
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source_dir/tools/install-deps.sh" --tests || fail "install-deps.sh fails"
# A link is fine when what it points to belongs to a package: fontconfig-config makes its own
# links in conf.d from its maintainer scripts.
while IFS= read -r -d '' file; do
  dpkg -S "$file" >/dev/null 2>&1 || dpkg -S "$(readlink -f "$file")" >/dev/null 2>&1 \
    || fail "$file belongs to no package: apt remove cannot take it away"
done < <(find /etc/fonts \( -type f -o -type l \) -print0)
for face in Symbol Wingdings Webdings Marlett; do
  ! fc-match -f '%{file}\n' "$face" | grep -q '^/usr/share/wine/' || fail "fc-match $face finds Wine's face system-wide"
done
echo "Nothing under /etc/fonts but what packages own; Wine's faces stay with the program."
