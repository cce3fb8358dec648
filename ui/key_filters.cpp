// Key filters of the input fields: typing yields only what can form a whole number.
// They judge single characters; Compute checks whatever text the fields hold.

#include "main_form.h"

#include "platform/edit.h"

namespace {
constexpr char16_t Backspace = 8;
constexpr char16_t Minus = u'-';

bool IsDigit(char16_t key)
{
    return key >= u'0' && key <= u'9';
}
} // namespace

void TForm1::Edit1KeyPress(QObject* Sender, char16_t& Key)
{
    if (Key != Backspace && Key != Minus && !IsDigit(Key)) {
        Key = 0;
        return;
    }
    if (Key == Minus) {
        // One minus sign, and only at the very start of the receiving field.
        const auto* field = qobject_cast<TEdit*>(Sender);
        if (!field || field->text().contains(QLatin1Char('-')) || field->SelStart() != 0)
            Key = 0;
    }
}

void TForm1::Edit3KeyPress(QObject* /*Sender*/, char16_t& Key)
{
    if (Key != Backspace && !IsDigit(Key))
        Key = 0;
}
