#include "edit.h"

#include "handler_guard.h"

#include <QKeyEvent>

#include <limits>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // QLineEdit cuts text at 32767 characters by default; the field itself sets no limit.
    setMaxLength(std::numeric_limits<int>::max());
}

int TEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (OnKeyPress && !text.isEmpty()) {
        // A key yields one character; should an input method hand over several, each is
        // judged and the key goes through only when none of them is swallowed.
        bool swallowed = false;
        RunGuarded([&] {
            for (QChar c : text) {
                char16_t key = c.unicode();
                OnKeyPress(this, key);
                if (key == 0) {
                    swallowed = true;
                    break;
                }
            }
        });
        if (swallowed) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
