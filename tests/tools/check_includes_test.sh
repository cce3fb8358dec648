#!/usr/bin/env bash
# tools/check-includes.sh fails on a scratch tree with one broken include of each kind, naming
# each by file and line, passes on the same tree once they are gone, and passes on this tree.
# Usage: check_includes_test.sh <source dir>
set -euo pipefail
source_dir=$1
checker=$source_dir/tools/check-includes.sh
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"/{engine,layout,report,textview,cli,ui}
# report/'s core is what its CMakeLists.txt names before the library with Qt Gui.
cat >"$tree/report/CMakeLists.txt" <<'CMAKE'
add_library(tarvolin_report_core STATIC rtf_stream.cpp rtf_stream.h)
add_library(tarvolin_report STATIC rtf_writer.cpp)
CMAKE
printf '#pragma once\n' >"$tree/engine/terms.h"
printf '#pragma once\n' >"$tree/layout/lines.h"
printf '#pragma once\n' >"$tree/report/rtf_stream.h"
printf '#pragma once\n' >"$tree/textview/view.h"
# Allowed: the own folder from the root, a lower layer, the report core from cli/, generated files.
printf '#include "engine/terms.h"\n#include <vector>\n' >"$tree/engine/terms.cpp"
printf '#include "layout/lines.h"\n\n#include <QTextLayout>\n' >"$tree/layout/lines.cpp"
printf '#include "engine/terms.h"\n#include "report/rtf_stream.h"\n#include <QByteArray>\n' >"$tree/report/rtf_stream.cpp"
printf '#include "layout/lines.h"\n#include "report/rtf_stream.h"\n#include <QTextDocument>\n#include <QPrinter>\n' \
  >"$tree/report/rtf_writer.cpp"
printf '#include "report/rtf_stream.h"\n#include <QtCore/QString>\n' >"$tree/cli/main.cpp"
printf '#include "ui_main_form.h"\n#include "textview/view.h"\n#include <QWidget>\n#include "main_form.moc"\n' \
  >"$tree/ui/main_form.cpp"

"$checker" "$tree" >/dev/null 2>"$scratch/clean.err" || fail "a clean tree fails: $(cat "$scratch/clean.err")"

# One fault of each kind, each on a known line.
printf '#include "engine/terms.h"\n#include "terms.h"\n' >"$tree/engine/bare.cpp"
printf '#include "layout/lines.h"\n#include "../engine/terms.h"\n' >"$tree/layout/upward.cpp"
printf '#include "lines.h"\n' >"$tree/layout/own_folder.cpp"
printf '#include "support/missing.h"\n' >"$tree/ui/not_from_root.cpp"
printf '#include <vector>\n\n#include <QString>\n' >"$tree/engine/qt.cpp"
printf '#include "engine/terms.h"\n#include "layout/lines.h"\n' >"$tree/engine/other_folder.cpp"
printf '#include <QWidget>\n' >"$tree/layout/widget.cpp"
printf '#include "textview/view.h"\n' >"$tree/layout/textview.cpp"
printf '#include <QTextDocument>\n' >"$tree/report/rtf_stream_gui.cpp"
sed -i 's/rtf_stream.h)/rtf_stream.h rtf_stream_gui.cpp)/' "$tree/report/CMakeLists.txt"
printf '#include <QtGui/QFont>\n' >"$tree/cli/gui.cpp"
printf '#include <QApplication>\n' >"$tree/cli/widgets.cpp"
printf '#include "report/rtf_writer.h"\n' >"$tree/cli/report_gui.cpp"
printf '#pragma once\n' >"$tree/report/rtf_writer.h"

if "$checker" "$tree" >"$scratch/out" 2>"$scratch/err"; then
  fail "the checker passed a tree with broken includes"
fi
expect() {
  grep -qF -- "$1" "$scratch/err" || fail "not reported: $1 (got: $(cat "$scratch/err"))"
}
expect 'engine/bare.cpp:2: bare include "terms.h"'
expect 'layout/upward.cpp:2: upward include "../engine/terms.h"'
expect 'layout/own_folder.cpp:1: bare include "lines.h"'
expect 'ui/not_from_root.cpp:1: include "support/missing.h" is not a path from the root'
expect 'engine/qt.cpp:3: layering: engine/ may not include Qt Core (<QString>)'
expect 'engine/other_folder.cpp:2: layering: engine/ may not include "layout/lines.h"'
expect 'layout/widget.cpp:1: layering: layout/ may not include Qt Widgets (<QWidget>)'
expect 'layout/textview.cpp:1: layering: layout/ may not include "textview/view.h"'
expect 'report/rtf_stream_gui.cpp:1: layering: report/ may not include Qt Gui (<QTextDocument>)'
expect 'cli/gui.cpp:1: layering: cli/ may not include Qt Gui (<QtGui/QFont>)'
expect 'cli/widgets.cpp:1: layering: cli/ may not include Qt Widgets (<QApplication>)'
expect 'cli/report_gui.cpp:1: layering: cli/ may not include "report/rtf_writer.h"'
# Nothing else: the allowed includes of the clean tree stay unreported.
[ "$(grep -cE '^[a-z_/]+\.cpp:[0-9]+: ' "$scratch/err")" -eq 12 ] || fail "unexpected reports: $(cat "$scratch/err")"

"$checker" "$source_dir" >/dev/null 2>"$scratch/real.err" || fail "this tree fails: $(cat "$scratch/real.err")"
echo "check-includes: every kind of broken include is reported by file and line; this tree passes."
