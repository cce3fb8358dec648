// The yardstick of the start-up benchmark: a bare Qt window of the main window's client size
// and font, with nothing in it.

#include <QApplication>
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
    window.show();
    return QApplication::exec();
}
