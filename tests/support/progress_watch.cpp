#include "progress_watch.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

ProgressWatch::ProgressWatch(std::function<bool(const QString& label)> cancelWhen) : cancelWhen_(std::move(cancelWhen))
{
    qApp->installEventFilter(this);
    watch_.Start([this] { return Poll(); });
}

ProgressWatch::~ProgressWatch()
{
    qApp->removeEventFilter(this);
}

bool ProgressWatch::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(object)) {
            ++shown;
            windowModal = dialog->windowModality() == Qt::WindowModal;
            parent = dialog->parentWidget();
            Record(dialog);
        }
    }
    return false;
}

void ProgressWatch::Record(QProgressDialog* dialog)
{
    const QString label = dialog->labelText();
    if (labels.isEmpty() || labels.last() != label)
        labels << label;
}

bool ProgressWatch::Poll()
{
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return false;
    Record(dialog);
    busyCursorOverDialog = busyCursorOverDialog || QApplication::overrideCursor() != nullptr;
    value = dialog->value();
    maximum = dialog->maximum();
    auto* cancel = dialog->findChild<QPushButton*>();
    cancelOffered = cancel != nullptr && cancel->isVisible();
    if (!cancelWhen_ || !cancel || !cancelWhen_(dialog->labelText()))
        return false;
    QTest::mouseClick(cancel, Qt::LeftButton);
    cancelled = true;
    return true;
}
