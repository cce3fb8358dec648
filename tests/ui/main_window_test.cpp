// The main window as laid out: controls, tab order, focus at start, the resize rule and
// the key filters of the three input fields.

#include "tests/support/event_loop_watch.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/skip_reasons.h"

#include "platform/edit.h"
#include "platform/radio_group.h"
#include "platform/rich_edit.h"
#include "ui/about_box.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Drives one real main window, form_ from the fixture, by synthetic mouse and key events and by
// direct handler calls, and compares what it shows with literal expectations. The table-driven
// cases take their rows from the slot of the same name ending in _data and find their controls by
// object name, so renaming a control breaks its row. Several cases read the state the window
// starts in (field texts, selected option, empty pane, focus) and so need a window that no earlier
// case has changed. Focus also carries meaning: the tab-order case sends each key to whatever
// widget the key before it reached.
class MainWindowTest : public test_support::MainFormFixture {
    Q_OBJECT

private:
    // The search goes through nested children too, so a field inside a group box is found from the
    // form. It gives null when no child has the name, so the result needs a check before use.
    QWidget* Control(const QString& name) const { return form_->findChild<QWidget*>(name); }

    // Tries one widget family after another, as qobject_cast gives null for a type that does not
    // match. The RadioGroup1 row expects a title, so that control has to match one of these casts;
    // a widget that matches none yields an empty string.
    static QString Caption(const QWidget* w)
    {
        if (auto* box = qobject_cast<const QGroupBox*>(w))
            return box->title();
        if (auto* label = qobject_cast<const QLabel*>(w))
            return label->text();
        // The cast is to the common button base, which covers push buttons and radio buttons
        // alike.
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text();
        if (auto* edit = qobject_cast<const QLineEdit*>(w))
            return edit->text();
        if (auto* pane = qobject_cast<const platform::TRichEdit*>(w))
            return pane->PlainText();
        return {};
    }

private slots:
    // The tag of each row is the object name of the control it describes; the test uses it for the
    // lookup. Geometries are relative to the named parent, not to the window.
    void layoutMatchesItsTable_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // This is compared with the parent's objectName, not with the window title, which is
        // checked elsewhere.
        const QString window = "Form1";
        QTest::newRow("GroupBox1") << window << QRect(0, 0, 129, 169) << "Input";
        QTest::newRow("Label1") << "GroupBox1" << QRect(3, 21, 116, 13) << "1st Number in Sequence";
        QTest::newRow("Edit1") << "GroupBox1" << QRect(3, 40, 121, 21) << "1";
        QTest::newRow("Label2") << "GroupBox1" << QRect(3, 67, 119, 13) << "2nd Number in Sequence";
        QTest::newRow("Edit2") << "GroupBox1" << QRect(3, 86, 121, 21) << "2";
        QTest::newRow("Label3") << "GroupBox1" << QRect(3, 113, 83, 13) << "Sequence Length";
        QTest::newRow("Edit3") << "GroupBox1" << QRect(2, 132, 121, 21) << "4";
        QTest::newRow("RadioGroup1") << window << QRect(0, 175, 129, 105) << "Display Options";
        QTest::newRow("GroupBox2") << window << QRect(135, 0, 440, 280) << "Result";
        QTest::newRow("RESolution") << "GroupBox2" << QRect(0, 14, 434, 258) << "";
        // The bar starts at 278 while the groups above it end at 280 (175 + 105, and 0 + 280), so
        // they overlap by two pixels. Its bottom, 278 + 40 = 318, is the window's height at start.
        QTest::newRow("GroupBox3") << window << QRect(0, 278, 576, 40) << "";
        QTest::newRow("Button2") << "GroupBox3" << QRect(489, 7, 75, 25) << "Exit";
        QTest::newRow("Button3") << "GroupBox3" << QRect(408, 7, 75, 25) << "About";
        QTest::newRow("Button4") << "GroupBox3" << QRect(327, 7, 75, 25) << "Save";
        QTest::newRow("Button5") << "GroupBox3" << QRect(246, 7, 75, 25) << "Print";
        QTest::newRow("Button1") << "GroupBox3" << QRect(17, 7, 75, 25) << "Compute";
        QTest::newRow("Button6") << "GroupBox3" << QRect(135, 8, 75, 25) << "Clear";
    }

    void layoutMatchesItsTable()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QWidget* control = Control(QTest::currentDataTag());
        // Ends the case here when the name is not found, before the pointer is dereferenced below.
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // A label fits its text: at least its laid-out width, wider only if the face needs it.
            QCOMPARE(label->pos(), geometry.topLeft());
            QCOMPARE(label->height(), geometry.height());
            QVERIFY(label->width() >= geometry.width());
            // Only two widths pass: the table's or the text's own. For Label1, laid out at 116, a
            // text that needs 121 must give 121; a width of 118 would fail.
            QVERIFY(label->width() == geometry.width() || label->width() == label->sizeHint().width());
            // Catches cut-off text: a label still 116 wide whose text needs 121 passes the line
            // above but fails here.
            QVERIFY(label->sizeHint().width() <= label->width());
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        QCOMPARE(Caption(control), caption);
        QVERIFY(control->isVisible());
        // The pane is left out because its font is set in points, not pixels; windowProperties
        // checks it.
        if (control != form_->RESolution) {
            QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(control->font().pixelSize(), 11);
        }
        // No access keys anywhere.
        QVERIFY(!caption.contains('&'));
    }

    void windowProperties()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tarvolin"));
        QCOMPARE(form_->size(), QSize(576, 318));
        QCOMPARE(form_->palette().color(QPalette::Window), form_->palette().color(QPalette::Button));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(form_->RESolution->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form_->RESolution->font().pointSize(), 8);
        // Long result lines are laid out without text shaping (twice as fast; see the bench).
        QVERIFY(form_->RESolution->font().styleStrategy() & QFont::PreferNoShaping);
        QCOMPARE(form_->RESolution->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form_->RadioGroup1->Items(), (QStringList {"ALL Numbers", "ODD Numbers Only", "EVEN Number Only"}));
        QCOMPARE(form_->RadioGroup1->ItemIndex(), 0);
        // No default button: Enter in a field presses nothing.
        for (QPushButton* button : form_->findChildren<QPushButton*>())
            QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    // The expected points fix the rounding as well as the centring. 1920 - 592 halves to 664, but
    // 1080 - 357 = 723 halves to 361.5 and must give 362. On the desktop that starts at -1280,
    // -1280 + 1549.5 = -269.5 + 539 = 269.5 must give 270, so a half goes up to the next pixel.
    void placedAtTheDesktopCentre()
    {
        QCOMPARE(platform::TForm::DesktopCentre(QRect(0, 0, 1920, 1080), QSize(592, 357)), QPoint(664, 362));
        QCOMPARE(platform::TForm::DesktopCentre(QRect(-1280, 0, 3200, 1024), QSize(101, 51)), QPoint(270, 487));
        // A window larger than the desktop stays at its top-left corner.
        QCOMPARE(platform::TForm::DesktopCentre(QRect(0, 0, 400, 300), QSize(592, 357)), QPoint(0, 0));
        // Uses the frame, title bar and borders included, and the area spanning all screens of the
        // virtual desktop, not the primary screen alone.
        QCOMPARE(form_->frameGeometry().topLeft(),
            platform::TForm::DesktopCentre(
                QGuiApplication::primaryScreen()->virtualGeometry(), form_->frameGeometry().size()));
    }

    void focusStartsInTheFirstFieldWithItsTextSelected()
    {
        QCOMPARE(QApplication::focusWidget(), form_->Edit1);
        QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("1"));
    }

    void tabOrderAndKeyboardSelection()
    {
        // The walk starts in Edit1, which has the focus at start, so the list begins with the
        // second stop and ends back at Edit1 after a full round. The radio group counts as one
        // stop, on its selected item.
        const QStringList expected = {"Edit2", "Edit3", "RadioGroup1Item0", "RESolution", "Button2", "Button3",
            "Button4", "Button5", "Button1", "Button6", "Edit1"};
        QStringList seen;
        for (int i = 0; i < expected.size(); ++i) {
            // The key goes to the widget that has the focus now, so a single wrong stop shifts the
            // names after it. The pane must pass Tab on as well, instead of taking it as text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, expected);
        // Edit1 was entered by Tab on the last step, so its text must be selected again.
        QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("1"));

        // Tab stops on the selected item of the radio group only, both ways.
        for (int item : {1, 2}) {
            // Item 0 was covered by the round above; here the stop has to move along with the
            // selection.
            form_->RadioGroup1->SetItemIndex(item);
            form_->Edit3->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form_->Edit3, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form_->RadioGroup1->Button(item));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form_->RESolution);
            QTest::keyClick(form_->RESolution, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), form_->RadioGroup1->Button(item));
        }

        // A field entered by Tab has its text selected; a mouse click only places the caret.
        form_->Edit2->setText("123");
        // Focus has to be elsewhere first, so that the Tab really enters Edit2.
        form_->Edit1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form_->Edit1, Qt::Key_Tab);
        QCOMPARE(form_->Edit2->selectedText(), QStringLiteral("123"));
        // Leaves Edit2 again before the click. Otherwise the click would land in a field that
        // already has the focus and would not test entering by mouse.
        form_->Edit1->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(form_->Edit2, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(QApplication::focusWidget(), form_->Edit2);
        QVERIFY(!form_->Edit2->hasSelectedText());
    }

    void resizeMovesOnlyTheButtonBar()
    {
        // Keyed by object name. Unnamed children share the empty key and overwrite one another
        // there, so the loop below skips them.
        QHash<QString, QRect> before;
        for (QWidget* w : form_->findChildren<QWidget*>())
            before.insert(w->objectName(), w->geometry());

        // One size larger and one smaller than the start. The bar's top must come out at 500 - 40
        // = 460 and then at 200 - 40 = 160. A minimum size on the window that stopped it shrinking
        // to 300 by 200 would fail here.
        for (const QSize size : {QSize(800, 500), QSize(300, 200)}) {
            form_->resize(size);
            QCOMPARE(form_->GroupBox3->geometry(), QRect(0, size.height() - 40, size.width(), 40));
            for (QWidget* w : form_->findChildren<QWidget*>()) {
                // Only direct children of the form are compared.
                if (w == form_->GroupBox3 || w->objectName().isEmpty() || w->parentWidget() != form_.get())
                    continue;
                QCOMPARE(w->geometry(), before.value(w->objectName()));
            }
            // The buttons keep their distances from the bar's left edge.
            QCOMPARE(form_->Button1->geometry(), QRect(17, 7, 75, 25));
            // At a width of 300 this button lies beyond the right edge of the bar, and it is still
            // expected to stay at 489 and not to move or shrink.
            QCOMPARE(form_->Button2->geometry(), QRect(489, 7, 75, 25));
        }
    }

    // selStart and selLength describe the field before the key, passes says whether the filter
    // lets the character through, and result is the text after it. A refused key leaves the text
    // as it was.
    void keyFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("typed"); // one character
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("result");
        // The character a Backspace key event carries; the filter sees it as a character, so it
        // has to be let through explicitly.
        const QString bs(QChar(8));
        QTest::newRow("minus into empty field") << "Edit1"
                                                << "" << 0 << 0 << "-" << true << "-";
        QTest::newRow("second minus") << "Edit1"
                                      << "-" << 1 << 0 << "-" << false << "-";
        QTest::newRow("second minus at start") << "Edit2"
                                               << "-" << 0 << 0 << "-" << false << "-";
        QTest::newRow("minus after digits") << "Edit1"
                                            << "25" << 2 << 0 << "-" << false << "25";
        QTest::newRow("minus at start") << "Edit1"
                                        << "25" << 0 << 0 << "-" << true << "-25";
        // The old minus is selected and would be replaced, but the key is refused all the same:
        // the rule looks at the whole text, selection included.
        QTest::newRow("minus over selection with minus") << "Edit1"
                                                         << "-25" << 0 << 3 << "-" << false << "-25";
        QTest::newRow("digit replaces selection") << "Edit1"
                                                  << "-25" << 0 << 3 << "7" << true << "7";
        QTest::newRow("minus replaces selection") << "Edit2"
                                                  << "25" << 0 << 2 << "-" << true << "-";
        // What counts is where the selection starts: at 0 the minus may replace it, at 1 it may
        // not.
        QTest::newRow("minus, selection not at 0") << "Edit2"
                                                   << "25" << 1 << 1 << "-" << false << "25";
        // Digits pass at any position, so the filter alone does not keep the text a valid number:
        // 3 typed before -5 gives 3-5.
        QTest::newRow("digit before minus") << "Edit1"
                                            << "-5" << 0 << 0 << "3" << true << "3-5";
        QTest::newRow("plus") << "Edit1"
                              << "5" << 1 << 0 << "+" << false << "5";
        QTest::newRow("dot") << "Edit2"
                             << "5" << 1 << 0 << "." << false << "5";
        QTest::newRow("comma") << "Edit3"
                               << "5" << 1 << 0 << "," << false << "5";
        QTest::newRow("blank") << "Edit1"
                               << "5" << 1 << 0 << " " << false << "5";
        QTest::newRow("letter") << "Edit3"
                                << "5" << 1 << 0 << "a" << false << "5";
        QTest::newRow("minus into length") << "Edit3"
                                           << "" << 0 << 0 << "-" << false << "";
        // Unicode classes this character as a digit, so a filter built on a general is-digit test
        // would let it through.
        QTest::newRow("non-ASCII digit") << "Edit1"
                                         << "" << 0 << 0 << QString(QChar(0x0663)) << false << "";
        QTest::newRow("leading zeros") << "Edit3"
                                       << "00" << 2 << 0 << "7" << true << "007";
        QTest::newRow("backspace") << "Edit3"
                                   << "45" << 2 << 0 << bs << true << "4";
        // The key passes the filter, and the field simply has nothing to delete.
        QTest::newRow("backspace in empty field") << "Edit2"
                                                  << "" << 0 << 0 << bs << true << "";
        QTest::newRow("control character") << "Edit1"
                                           << "5" << 1 << 0 << QString(QChar(0x16)) << false << "5";
    }

    void keyFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        QFETCH(QString, result);

        // The other number field holds a minus sign: the rule looks at the receiving field only.
        form_->Edit1->setText("-7");
        form_->Edit2->setText("-7");
        auto* edit = form_->findChild<platform::TEdit*>(field);
        // The order matters: entering a field can select its text, and setText drops any
        // selection, so the selection comes last. With a length of 0, setSelection only places the
        // caret at selStart.
        edit->setFocus();
        edit->setText(text);
        edit->setSelection(selStart, selLength);

        char16_t key = typed.at(0).unicode();
        // Edit1 and Edit2 share one handler, which allows a leading minus; Edit3 has its own,
        // which does not.
        if (field == "Edit3")
            form_->Edit3KeyPress(edit, key);
        else
            form_->Edit1KeyPress(edit, key);
        // The handler takes the key by reference and refuses it by setting it to 0.
        QCOMPARE(key, passes ? typed.at(0).unicode() : char16_t(0)); // unchanged or swallowed

        // The same character typed as a real key event reaches the field only when it passes.
        const Qt::Key qtKey = typed == QString(QChar(8)) ? Qt::Key_Backspace : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, typed);
        // sendEvent returns only after the field has handled the event, so the text can be read at
        // once.
        QApplication::sendEvent(edit, &press);
        QCOMPARE(edit->text(), result);
    }

    void keysWithoutCharacterAreNotFiltered()
    {
        form_->Edit1->setText("123");
        form_->Edit1->setFocus();
        form_->Edit1->setCursorPosition(3);
        QTest::keyClick(form_->Edit1, Qt::Key_Home);
        // Proves that both keys work: with the caret at the end, Delete changes nothing unless
        // Home has first moved it to 0.
        QTest::keyClick(form_->Edit1, Qt::Key_Delete);
        QCOMPARE(form_->Edit1->text(), QStringLiteral("23"));
        // Pasted text reaches the field unfiltered.
        form_->Edit3->setText("abc");
        QCOMPARE(form_->Edit3->text(), QStringLiteral("abc"));
    }

    // Each button runs its own handler, once: a binding that is lost, doubled or given to
    // another button shows here. Every modal window that opens is recorded and closed.
    void eachButtonRunsItsHandlerOnce_data()
    {
        QTest::addColumn<QString>("button");
        // This text also selects the expectations in the test, which compares it literally; a
        // reworded effect has to be changed there too.
        QTest::addColumn<QString>("effect");
        QTest::newRow("Compute") << "Button1"
                                 << "one more block";
        QTest::newRow("Clear") << "Button6"
                               << "empty pane";
        QTest::newRow("About") << "Button3"
                               << "About box";
        QTest::newRow("Save") << "Button4"
                              << "save dialog";
        QTest::newRow("Print") << "Button5"
                               << "print dialog";
        QTest::newRow("Exit") << "Button2"
                              << "closed";
    }

    void eachButtonRunsItsHandlerOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, effect);
        if (const QString why = test_support::WhyNoPrinting(); effect == "print dialog" && !why.isEmpty())
            QSKIP(qPrintable(why));
        // The box is a child of the form and is deleted with it. The global is pointed at it so
        // that the test can see whether the About button shows this very box.
        aboutBox_ = new ui::TAboutBox(form_.get());
        ui::AboutBox = aboutBox_;
        // Gives Clear something to remove and the other buttons something to leave alone. The
        // handler is called directly, so this block does not depend on the button's binding.
        form_->Button1Click(); // one block in the pane
        const QString oneBlock = form_->RESolution->PlainText();

        QStringList modals;
        test_support::EventLoopWatch watch;
        // Started before the click because a modal dialog runs its own event loop inside it: the
        // click returns only once the dialog is closed, which this callback does.
        watch.Start([&modals] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                const auto* box = qobject_cast<QMessageBox*>(dialog);
                // A message box is recorded by its text, any other dialog by its class name, which
                // the checks at the end rely on.
                modals << (box ? box->text() : QString::fromLatin1(dialog->metaObject()->className()));
                dialog->reject();
            }
            return false;
        });
        QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
        watch.Stop();

        const QString pane = form_->RESolution->PlainText();
        // The next block starts on the empty line that ends the one before.
        const QString expectedPane = effect == "one more block" ? oneBlock + oneBlock
                                   : effect == "empty pane"     ? QString()
                                                                : oneBlock;
        QCOMPARE(pane, expectedPane);
        // The About box must still be open after the click. Opened as a modal dialog, it would
        // have been recorded and rejected by the watch.
        QCOMPARE(aboutBox_->isVisible(), effect == "About box");
        QCOMPARE(form_->isVisible(), effect != "closed");
        // The lists must match exactly, so a Save bound twice shows as two entries; a Compute
        // bound twice shows above as a third block. For Print, a message that there is no printer
        // counts as its handler having run.
        if (effect == "save dialog")
            QCOMPARE(modals, QStringList {"QFileDialog"});
        else if (effect == "print dialog")
            QVERIFY2(modals == QStringList {"QPrintDialog"} || modals == QStringList {"There is no printer installed."},
                qPrintable(modals.join(" | ")));
        else
            QCOMPARE(modals, QStringList());
    }

    void choosingAnOptionDoesNothingUntilCompute()
    {
        QTest::mouseClick(form_->RadioGroup1->Button(2), Qt::LeftButton);
        QCOMPARE(form_->RadioGroup1->ItemIndex(), 2);
        // The pane starts empty, so any text here would have come from the click on the option.
        QCOMPARE(form_->RESolution->GetTextLen(), 0);
    }
};

// Supplies main with a QApplication and runs the private slots as test cases. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
