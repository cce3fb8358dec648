// Reading the document's text in place: ranges read in a pass and one-off reads against the
// document's own raw text.

#include "layout/document_text.h"
#include "tests/support/pane_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <random>

namespace {

// Ranges read in a pass and one-off reads give the document's own raw text, also where one
// fragment (text typed into the result line in its own format) joins pieces of the document's
// buffer that lie apart.
TEST(Reading, RangesReadAsTheDocumentHoldsThem)
{
    auto document = test_support::PaneDocument();
    test_support::AppendReportBlock(*document, test_support::ResultLine(60000));
    test_support::Append(*document, QStringLiteral("tail"), 11);
    {
        QTextCursor typing(document.get());
        typing.beginEditBlock();
        typing.setPosition(document->findBlockByNumber(9).position() + 300000);
        typing.insertText(QStringLiteral("typed"));
        typing.endEditBlock();
    }
    const QString raw = document->toRawText();
    const int length = document->characterCount() - 1;
    ASSERT_GT(length, 1 << 19);
    std::mt19937 random(3);
    layout::TextReader reader(*document);
    int from = 0;
    for (int read = 0; read < 300; ++read) {
        // Mostly in order, as a layout pass reads; now and then anywhere.
        if (test_support::Roll(random, 8) == 0)
            from = test_support::Roll(random, length);
        const int to = std::min(length, from + 1 + test_support::Roll(random, 1 << 14));
        const QString expected = raw.mid(from, to - from);
        ASSERT_EQ(reader.Read(from, to), expected) << from << ".." << to;
        ASSERT_EQ(layout::ReadText(*document, from, to), expected) << from << ".." << to;
        from = to < length ? to : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
