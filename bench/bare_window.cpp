// The yardstick of the start-up benchmark: a bare Qt window of the main window's client size
// and font, with nothing in it. With --text it shows one line of text in that font, which
// costs the loading of the fonts that any window with text pays.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(576, 318);
    if (QApplication::arguments().contains(QStringLiteral("--text")))
        (new QLabel(QStringLiteral("1st Number in Sequence"), &window))->move(3, 21);
    window.show();
    return QApplication::exec();
}
