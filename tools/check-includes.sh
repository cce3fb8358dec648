#!/usr/bin/env bash
# Fails, naming file and line, on an include that breaks the house rules of CONTRIBUTING.md:
# a project header not named from the root ("result_text.h" for "engine/result_text.h"), an
# upward include (../), or one that crosses the folder table's layering (the engine including
# Qt or another folder, layout/ a widget or textview/, report/'s core Qt Gui, cli/ Qt Gui or
# Widgets, ...). Generated files (ui_*.h from uic, moc output) are exempt.
#   check-includes.sh [ROOT]   (default: this tree; outside a git checkout every file is read)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)
if [ ! -d "$qt_headers/QtCore" ]; then
  echo "check-includes.sh: Qt 6's headers not found (qtpaths6 --query QT_INSTALL_HEADERS)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . -path ./build -prune -o -path './build-*' -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0' | sort -z)
fi

# report/'s core: the files report/CMakeLists.txt names before the library that adds Qt Gui.
declare -A report_core=()
if [ -f report/CMakeLists.txt ]; then
  while read -r name; do
    report_core["report/$name"]=1
  done < <(sed '/add_library(tarvolin_report /,$d' report/CMakeLists.txt | grep -oE '[a-z0-9_]+\.(cpp|h)')
fi

# Sets module to the Qt module a Qt header belongs to ("Core", "Gui", "Widgets", ...), or
# to nothing for other headers.
declare -A module_of=()
qt_module() {
  local header=$1
  if [ -n "${module_of[$header]+set}" ]; then
    module=${module_of[$header]}
    return
  fi
  module=
  if [[ $header =~ ^Qt([A-Za-z]+)/ ]]; then
    module=${BASH_REMATCH[1]}
  elif [[ $header =~ ^Q ]]; then
    local dir
    for dir in "$qt_headers"/Qt*/; do
      if [ -e "$dir$header" ]; then
        module=$(basename "$dir")
        module=${module#Qt}
        break
      fi
    done
  fi
  module_of[$header]=$module
}

# Sets rules to what a file may include: project folders, then Qt modules ("-" for none).
# report/'s core is the "report_core" pseudo-folder; its headers are open to cli/.
rules_for() {
  case "$1" in
    engine/*) rules="engine|-" ;;
    layout/*) rules="layout|Core Gui" ;;
    report/*)
      if [ -n "${report_core[$1]+set}" ]; then
        rules="engine report_core|Core"
      else
        rules="engine layout report report_core|Core Gui PrintSupport"
      fi
      ;;
    textview/*) rules="layout textview|Core Gui Widgets" ;;
    platform/*) rules="engine layout report report_core textview platform|Core Gui Widgets PrintSupport" ;;
    cli/*) rules="engine report_core cli|Core" ;;
    resources/*) rules="resources|Core" ;;
    ui/*) rules="engine layout report report_core textview platform resources ui|*" ;;
    *) rules="*|*" ;;
  esac
}

failures=0
fail() {
  echo "$1:$2: $3" >&2
  failures=$((failures + 1))
}

for file in "${files[@]}"; do
  rules_for "$file"
  folders=${rules%%|*}
  modules=${rules#*|}
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
    kind=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}
    base=${name##*/}
    if [[ $base == ui_*.h || $base == moc_* || $base == *.moc ]]; then
      continue
    fi
    if [ "$kind" = '"' ]; then
      if [[ $name == ../* || $name == */../* || $name == ./* ]]; then
        fail "$file" "$line" "upward include \"$name\": name the header from the root"
        continue
      fi
      if [[ $name != */* ]]; then
        fail "$file" "$line" "bare include \"$name\": name its folder from the root"
        continue
      fi
      if [ ! -e "$name" ]; then
        fail "$file" "$line" "include \"$name\" is not a path from the root"
        continue
      fi
      [ "$folders" = '*' ] && continue
      folder=${name%%/*}
      if [ "$folder" = report ] && [ -n "${report_core[$name]+set}" ]; then
        folder=report_core
      fi
      if [[ " $folders " != *" $folder "* ]]; then
        fail "$file" "$line" "layering: ${file%%/*}/ may not include \"$name\""
      fi
    else
      [ "$modules" = '*' ] && continue
      qt_module "$name"
      [ -z "$module" ] && continue
      if [[ " $modules " != *" $module "* ]]; then
        fail "$file" "$line" "layering: ${file%%/*}/ may not include Qt $module (<$name>)"
      fi
    fi
  done <"$file"
done

if [ "$failures" -gt 0 ]; then
  echo "Includes: $failures break the rules above (CONTRIBUTING.md, Folders)." >&2
  exit 1
fi
echo "Includes: every project include names its folder from the root and keeps to the layering."
