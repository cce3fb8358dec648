#include "edit.h"

#include "handler_guard.h"

#include <QKeyEvent>

#include <limits>

namespace {

// Control codes that a key event carries as its text (U+007F for Delete, U+0016 for
// Ctrl+V under X11) stand for keys, not for characters; backspace alone counts as typed.
bool IsTypedCharacter(QChar c)
{
    return c.unicode() == u'\b' || c.category() != QChar::Other_Control;
}

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // QLineEdit cuts text at 32767 characters by default; the field itself sets no limit.
    setMaxLength(std::numeric_limits<int>::max());
}

int TEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TEdit::Passes(char16_t character)
{
    bool passes = true;
    RunGuarded([&] {
        char16_t key = character;
        OnKeyPress(this, key);
        passes = key != 0;
    });
    return passes;
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (OnKeyPress) {
        // A key yields one character; should it carry several, each is judged and the key
        // goes through only when none of them is swallowed.
        for (QChar c : text) {
            if (IsTypedCharacter(c) && !Passes(c.unicode())) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
