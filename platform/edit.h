#pragma once

#include <QLineEdit>

#include <functional>

namespace platform {

// A single-line edit whose key-press handler judges every typed character (one UTF-16
// code unit) before the field receives it; setting the character to 0 swallows it.
// Characters an input method commits (a dead key's accented letter) are judged the same
// way. Keys that produce no character (arrows, Delete, Home, and keys whose text is a
// control code: Delete's U+007F, Ctrl+letter) are not shown to the handler and keep their
// ordinary effect; backspace is a typed character. Text that arrives by other ways (the
// context menu's paste) is not filtered. The field has no length limit of its own.
class TEdit : public QLineEdit {
    Q_OBJECT

public:
    using KeyPressHandler = std::function<void(QObject* sender, char16_t& key)>;

    explicit TEdit(QWidget* parent = nullptr);

    KeyPressHandler OnKeyPress;

    // The position where the selection starts: the caret when nothing is selected.
    int SelStart() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Runs the handler on one character; false when it was swallowed.
    bool Passes(char16_t character);
};

} // namespace platform
