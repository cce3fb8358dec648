#include "ui/about_box.h"

#include "platform/fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>

namespace ui {

TAboutBox* AboutBox = nullptr;

namespace {

// A fixed dialog frame: title and close button only; no minimize, maximize or help button.
constexpr Qt::WindowFlags DialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : platform::TForm(owner, DialogFrame)
{
    // Every control takes the window's font.
    setFont(platform::AboutBoxFont());

    setupUi(this);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    setFixedSize(size());
    // Closing only hides the box, and is never what ends the program.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);

    // The labels fit their text, one line of the font's height (a label's own size hint
    // adds a pixel). They fill no background, so the picture beneath shows around the text.
    // The picture is light whatever the palette, so the text is black on it: a dark colour
    // scheme's light text would vanish into the picture.
    for (QLabel* label : {ProductName, Version, Label1, Label2, Label4}) {
        const QFontMetrics metrics = label->fontMetrics();
        label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(colours);
    }
    // OK is the only control that takes the focus (labels, pictures and the panel take
    // none), and the window hands the focus to it.
    setFocusProxy(OKButton);

    // Hidden while the owner is minimized, like any window it owns.
    if (owner)
        owner->installEventFilter(this);
}

void TAboutBox::Show()
{
    hiddenWithOwner_ = false;
    // A window that appears does so in front; one already showing is brought there.
    if (isVisible())
        raise();
    else
        show();
    activateWindow();
}

void TAboutBox::OKButtonClick()
{
    close();
}

void TAboutBox::PlaceOnFirstShow()
{
    // Centred on the work area of the screen that shows the active window: the main
    // window, when the About button was pressed.
    if (!placementScreen_) {
        QWidget* active = QApplication::activeWindow();
        if ((!active || active == this) && parentWidget())
            active = parentWidget()->window();
        placementScreen_ = active ? active->screen() : QGuiApplication::primaryScreen();
    }
    if (placementScreen_)
        MoveFrameTo(DesktopCentre(placementScreen_->availableGeometry(), OuterSize()));
}

void TAboutBox::showEvent(QShowEvent* event)
{
    platform::TForm::showEvent(event);
    OKButton->setFocus(Qt::ActiveWindowFocusReason);
}

void TAboutBox::closeEvent(QCloseEvent* event)
{
    // Title bar close, Alt+F4 and OK all end here: the box hides and the program goes on.
    hiddenWithOwner_ = false;
    event->accept();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // A plain window has no dialog's default-button handling: Enter presses OK wherever
    // it arrives. Escape is left unhandled, so it does nothing: the box has no cancel.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OKButton->isEnabled()) {
        OKButton->click();
        return;
    }
    platform::TForm::keyPressEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::WindowStateChange) {
        if (parentWidget()->isMinimized()) {
            if (isVisible()) {
                hiddenWithOwner_ = true;
                hide();
            }
        } else if (hiddenWithOwner_) {
            hiddenWithOwner_ = false;
            show();
        }
    }
    return platform::TForm::eventFilter(watched, event);
}

} // namespace ui
