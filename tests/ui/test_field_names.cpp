// What assistive technology hears for the main window's input fields: each field by its
// own label, not by the group box around all three.

#include "platform/application_title.h"
#include "platform/edit.h"
#include "ui/main_form.h"

#include <QAccessible>
#include <QTest>

class FieldNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetApplicationTitle(QStringLiteral("Tarvolin")); }

    void eachFieldIsNamedByItsLabel()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QPair<TEdit*, QString>> fields = {
            {form.Edit1, QStringLiteral("1st Number in Sequence")},
            {form.Edit2, QStringLiteral("2nd Number in Sequence")},
            {form.Edit3, QStringLiteral("Sequence Length")},
        };
        for (const auto& [field, name] : fields) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->role(), QAccessible::EditableText);
            QCOMPARE(accessible->text(QAccessible::Name), name);
        }
    }
};

QTEST_MAIN(FieldNamesTest)
#include "test_field_names.moc"
