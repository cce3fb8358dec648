#pragma once

// The panes whose RTF the report tests write and read back: report blocks with user edits,
// Unicode and RTF's own escapes, blanks after control words, fonts and colour, code page 1252
// and what lies beyond it, an empty pane, lone surrogates.

#include "tests/support/pane_fixture.h"

#include <QList>
#include <QString>

struct Fixture {
    QString name;
    QList<test_support::Insertion> insertions;
};

QList<Fixture> Fixtures();

// One QtTest row per fixture, in an int column "index".
void AddFixtureRows();
