#pragma once

#include <QWidget>

// Base of the program's windows: the button-face background, placement on first
// showing, and children that follow the bottom edge.
//
// A child whose dynamic property "align" is "bottom" is kept at the bottom of the client
// area across its full width, with its own height; other children keep their geometry.
//
// Enter (either key) on a focused push button presses it, as Space does. No button is a
// default button: Enter anywhere else presses nothing.
class TForm : public QWidget {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Where a window of this outer size goes on first showing: centred on the desktop
    // (the rectangle spanning all screens), never left of or above its top-left corner.
    static QPoint DesktopCentre(const QRect& desktop, const QSize& outerSize);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Places the window when it is shown for the first time.
    virtual void PlaceOnFirstShow();

private:
    void AlignChildren();
    // Presses the focused push button for Enter; false when the key is left to others.
    bool PressFocusedButton(const QKeyEvent& event);

    bool shown_ = false;
};
