#pragma once

#include "platform/form.h"
#include "platform/print_dialog.h"
#include "platform/save_dialog.h"

#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class TEdit;
class TRadioGroup;
class TRichEdit;

// The main window: the three input fields, the display option, the result pane and the
// command buttons. Its layout and button bindings come from main_form.ui.
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    TRichEdit* RESolution = nullptr;
    TSaveDialog SaveDialog1;
    TPrintDialog PrintDialog1;
    QPushButton* Button1 = nullptr;
    QPushButton* Button6 = nullptr;

public slots:
    void Button1Click(); // Compute
    void Edit1KeyPress(QObject* Sender, char16_t& Key);
    // Appends one report block for the current field texts and display option.
    void DisplayResults(QObject* Sender, const QString& Astring);
    void FormCreate();
    void Edit3KeyPress(QObject* Sender, char16_t& Key);
    void Button2Click(); // Exit
    void Button4Click(); // Save
    void Button5Click(); // Print
    void Button6Click(); // Clear
    void Button3Click(); // About

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool focusedAtStart_ = false;
};

// The main window of the running program.
extern TForm1* Form1;
