#include "main_form.h"

#include "ui_main_form.h"

#include "platform/edit.h"
#include "platform/handler_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner) : TForm(owner, owner ? Qt::Window : Qt::WindowFlags())
{
    // Every control but the result pane takes the window's font.
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(11);
    setFont(windowFont);

    Ui_TForm1 layout;
    layout.setupUi(this);
    GroupBox1 = layout.GroupBox1;
    GroupBox2 = layout.GroupBox2;
    GroupBox3 = layout.GroupBox3;
    Edit1 = layout.Edit1;
    Edit2 = layout.Edit2;
    Edit3 = layout.Edit3;
    Label1 = layout.Label1;
    Label2 = layout.Label2;
    Label3 = layout.Label3;
    RadioGroup1 = layout.RadioGroup1;
    Button2 = layout.Button2;
    Button3 = layout.Button3;
    Button4 = layout.Button4;
    Button5 = layout.Button5;
    RESolution = layout.RESolution;
    Button1 = layout.Button1;
    Button6 = layout.Button6;
    RadioGroup1->TakeItemsIntoTabChain();

    // Labels fit their text: where the installed face is wider than the one the layout was
    // measured with, a label grows to the right rather than cut its text.
    for (QLabel* label : {Label1, Label2, Label3})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());

    // The layout file holds widgets only; the dialogs' settings are set here. The default
    // extension goes to Qt without "*." (Qt would otherwise make names such as "a.*.rtf").
    SaveDialog1.DefaultExt = QStringLiteral("rtf");
    SaveDialog1.Filter = QStringLiteral("Rich Text File (RTF)|*.rtf");

    // Key-press bindings are not signals, so the layout cannot hold them; they are bound
    // here, by name, in one place.
    Edit1->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit1KeyPress(sender, key); };
    Edit2->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit1KeyPress(sender, key); };
    Edit3->OnKeyPress = [this](QObject* sender, char16_t& key) { Edit3KeyPress(sender, key); };

    FormCreate();
}

void TForm1::FormCreate()
{
    RESolution->LinesClear();
}

void TForm1::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (!focusedAtStart_) {
        focusedAtStart_ = true;
        Edit1->setFocus(Qt::TabFocusReason);
        Edit1->selectAll();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window, by any route, ends the program with no question asked.
    event->accept();
    QApplication::quit();
}

void TForm1::Button2Click()
{
    RunGuarded([this] { close(); });
}

void TForm1::Button6Click()
{
    RunGuarded([this] { RESolution->LinesClear(); });
}
