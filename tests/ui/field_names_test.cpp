// What assistive technology hears for the main window's input fields: each field by its
// own label, not by the group box around all three.

#include "tests/support/main_form_fixture.h"

#include "platform/edit.h"
#include "ui/main_form.h"

#include <QAccessible>
#include <QTest>

class FieldNamesTest : public test_support::MainFormFixture {
    Q_OBJECT

private slots:
    void eachFieldIsNamedByItsLabel()
    {
        const QList<QPair<platform::TEdit*, QString>> fields = {
            {form_->Edit1, QStringLiteral("1st Number in Sequence")},
            {form_->Edit2, QStringLiteral("2nd Number in Sequence")},
            {form_->Edit3, QStringLiteral("Sequence Length")},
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
#include "field_names_test.moc"
