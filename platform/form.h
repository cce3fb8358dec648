#pragma once

#include <QWidget>

namespace platform {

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
    // The window's size with the window manager's frame, as far as that is known yet.
    QSize OuterSize() const;
    // Moves the window so that its outer frame's top-left corner stands at topLeft.
    void MoveFrameTo(const QPoint& topLeft);

private:
    void AlignChildren();
    // Presses the focused push button for Enter; false when the key is left to others.
    bool PressFocusedButton(const QKeyEvent& event);
    // Places the window again by the window manager's frame once that is known.
    void PlaceAgainWhenFramed();
    // The frame's widths around the client area: none while no window manager framed it.
    QMargins FrameMargins() const;

    bool shown_ = false;
};

} // namespace platform
