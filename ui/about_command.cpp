// The About command: shows the About box without waiting for it.

#include "main_form.h"

#include "about_box.h"
#include "platform/handler_guard.h"

void TForm1::Button3Click()
{
    RunGuarded([] {
        if (AboutBox)
            AboutBox->Show();
    });
}
