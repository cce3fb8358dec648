#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <memory>

// The pane's default character format.
inline const QString PaneFamily = QStringLiteral("Tahoma");
constexpr int PanePoints = 8;

// One insertion at the end of the pane, as the report writer or the user makes it. Unset
// properties (0, empty, invalid) are left out of the character format, as the pane does.
struct Insertion {
    QString text; // CR LF, CR or LF start a new line, U+2028 is Shift+Enter
    int points = 0;
    QString family {};
    QColor colour {};
};

// How a character looks once the default font fills in what its format leaves unset.
struct CharLook {
    int points = PanePoints;
    QString family = PaneFamily;
    QString colour; // "#rrggbb", or empty for the automatic colour
    bool operator==(const CharLook&) const = default;
};

// One line of the pane: its text, the look of each UTF-16 unit, and the look of its line
// break, which gives an empty line its height.
struct Paragraph {
    QString text;
    QList<CharLook> looks;
    CharLook mark;
};

// A document built as the pane builds its own: Tahoma 8 by default, text inserted at the end
// through a cursor with formats that set only what is asked.
std::unique_ptr<QTextDocument> BuildPane(const QList<Insertion>& insertions);

// What a faithful reader must find for those insertions, worked out from them alone.
QList<Paragraph> ExpectedParagraphs(const QList<Insertion>& insertions);

QString Describe(const CharLook& look);
