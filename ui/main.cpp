#include "main_form.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    return RunApplication(argc, argv, [] {
        Application->MainFormOnTaskBar = true;
        Application->SetTitle(QStringLiteral("Tarvolin"));
        Application->CreateForm(Form1);
    });
}
