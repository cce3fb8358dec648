#include "platform/message_boxes.h"

#include "platform/application_title.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    // Parent on the active window so the box is modal over it and centred on it.
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void ShowInformation(const QString& text)
{
    ShowBox(QMessageBox::NoIcon, text);
}

QString GeneralErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowGeneralError(const QString& message)
{
    ShowBox(QMessageBox::Critical, GeneralErrorText(message));
}

} // namespace platform
