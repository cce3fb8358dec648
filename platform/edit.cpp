#include "platform/edit.h"

#include "platform/handler_guard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include <limits>

namespace platform {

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

void TEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (!OnKeyPress || commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event); // composing only: the preedit text shows
        return;
    }
    // The committed text is taken as if its characters were typed one after another: each
    // is judged against the field as the characters before it left it, a swallowed one is
    // dropped and the others go in. (A surrogate pair goes in only when both halves pass.)
    // What the commit was to replace is replaced only by the first character that goes in,
    // so a commit swallowed whole changes nothing.
    int replacementStart = event->replacementStart();
    int replacementLength = event->replacementLength();
    for (qsizetype i = 0; i < commit.size(); ++i) {
        const qsizetype length
            = commit[i].isHighSurrogate() && i + 1 < commit.size() && commit[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = commit.mid(i, length);
        bool passes = true;
        for (QChar unit : character)
            passes = Passes(unit.unicode()) && passes;
        i += length - 1;
        if (!passes)
            continue;
        QInputMethodEvent piece;
        piece.setCommitString(character, replacementStart, replacementLength);
        QLineEdit::inputMethodEvent(&piece);
        replacementStart = 0;
        replacementLength = 0;
    }
    // Whatever the input method is composing next still shows.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&rest);
    event->accept();
}

} // namespace platform
