#pragma once

#include "ui_main_form.h"

#include "engine/compute_checks.h"
#include "platform/form.h"
#include "platform/print_dialog.h"
#include "platform/save_dialog.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace ui {

// The main window: the three input fields, the display option, the result pane and the
// command buttons. Its controls come from main_form.ui as members of the generated base;
// the handlers are bound in BindHandlers.
class TForm1 : public platform::TForm, public Ui_TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner = nullptr);

    platform::TSaveDialog SaveDialog1;
    platform::TPrintDialog PrintDialog1;

    void Button1Click(); // Compute
    void Edit1KeyPress(QObject* Sender, char16_t& Key);
    // Appends one report block for the current field texts and display option.
    void DisplayResults(QObject* Sender, const QString& Astring);
    // The same for a result text in ASCII (what a Compute makes), which the pane keeps as is.
    void DisplayResults(QObject* Sender, const QByteArray& Astring);
    void FormCreate();
    void Edit3KeyPress(QObject* Sender, char16_t& Key);
    void Button2Click(); // Exit
    void Button4Click(); // Save
    void Button5Click(); // Print
    void Button3Click(); // About
    void Button6Click(); // Clear

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BindHandlers();
    void Compute(QObject* Sender, const engine::ComputeRequest& request);
    // The report block's lines at the end of the pane; insertResult inserts the result line.
    void WriteReportBlock(const std::function<void(platform::TRichEdit& pane)>& insertResult);

    bool focusedAtStart_ = false;
};

// The main window of the running program.
extern TForm1* Form1;

} // namespace ui
