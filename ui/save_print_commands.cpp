// Save and Print: the result pane leaves the program as an RTF file or printed pages.

#include "main_form.h"

#include "platform/handler_guard.h"
#include "platform/message_boxes.h"
#include "platform/rich_edit.h"

void TForm1::Button4Click()
{
    RunGuarded([this] {
        // Save reports every failure itself, naming the file, and never the cause.
        try {
            if (!SaveDialog1.Execute(this))
                return;
            RESolution->SaveToFile(SaveDialog1.FileName);
        } catch (...) {
            ShowInformation(QStringLiteral("Unable to save: ") + SaveDialog1.FileName);
        }
    });
}

void TForm1::Button5Click()
{
    // Print's failures, the print system's own messages, go to the general error report.
    RunGuarded([this] {
        if (!PrintDialog1.Execute(this))
            return;
        RESolution->Print(QStringLiteral("Fibonacci Sequence"));
    });
}
