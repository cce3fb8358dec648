#include "pane_fixture.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>

std::unique_ptr<QTextDocument> BuildPane(const QList<Insertion>& insertions)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(PaneFamily, PanePoints));
    QTextCursor cursor(document.get());
    for (const Insertion& insertion : insertions) {
        QTextCharFormat format;
        if (insertion.points > 0)
            format.setFontPointSize(insertion.points);
        if (!insertion.family.isEmpty())
            format.setFontFamilies({insertion.family});
        if (insertion.colour.isValid())
            format.setForeground(insertion.colour);
        cursor.insertText(insertion.text, format);
    }
    return document;
}

QList<Paragraph> ExpectedParagraphs(const QList<Insertion>& insertions)
{
    QList<Paragraph> paragraphs(1);
    for (const Insertion& insertion : insertions) {
        CharLook look;
        if (insertion.points > 0)
            look.points = insertion.points;
        if (!insertion.family.isEmpty())
            look.family = insertion.family;
        if (insertion.colour.isValid())
            look.colour = insertion.colour.name();
        const QString& text = insertion.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                Paragraph next;
                next.mark = look; // a new line takes the format its break was inserted with
                paragraphs.append(next);
                continue;
            }
            paragraphs.last().text += text[i];
            paragraphs.last().looks.append(look);
        }
    }
    return paragraphs;
}

QString Describe(const CharLook& look)
{
    return QStringLiteral("%1 %2pt%3")
        .arg(look.family)
        .arg(look.points)
        .arg(look.colour.isEmpty() ? QString() : QStringLiteral(" ") + look.colour);
}
