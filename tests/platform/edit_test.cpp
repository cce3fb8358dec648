// TEdit alone: what its handler judges, and what the field does with the rest.
#include "platform/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <limits>

class EditTest : public QObject {
    Q_OBJECT

private slots:
    // No limit of its own: a paste far beyond QLineEdit's default of 32767 stays whole.
    void noLengthLimit()
    {
        TEdit edit;
        QCOMPARE(edit.maxLength(), std::numeric_limits<int>::max());
        const QString longText(100000, u'7');
        QApplication::clipboard()->setText(longText);
        edit.paste();
        QCOMPARE(edit.text().size(), longText.size());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
