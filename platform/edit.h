#pragma once

#include <QLineEdit>

#include <functional>

// A single-line edit whose key-press handler judges every typed character (one UTF-16
// code unit) before the field receives it; setting the character to 0 swallows it.
// Keys that produce no character are not shown to the handler, and text that arrives
// by other ways (the context menu's paste) is not filtered. The field has no length limit
// of its own.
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
};
