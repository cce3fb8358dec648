#include "platform/radio_group.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QRadioButton>

namespace platform {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {}

void TRadioGroup::SetItems(const QStringList& items)
{
    // The index may be set before the items exist (a layout sets both): keep it.
    const int selected = group_->buttons().isEmpty() ? pendingIndex_ : ItemIndex();
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_.at(i), this);
        button->setObjectName(objectName() + QStringLiteral("Item") + QString::number(i));
        group_->addButton(button, i);
        button->installEventFilter(this);
        button->show();
    }
    SetItemIndex(selected);
    ArrangeButtons();
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    pendingIndex_ = index;
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Tab stops on the selected item only: an item entered from the keyboard hands the
    // focus on to the selected one.
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QAbstractButton* checked = group_->checkedButton();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && checked && checked != watched)
            checked->setFocus(reason);
    }
    return QGroupBox::eventFilter(watched, event);
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton*>(group_->button(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons()
{
    const auto buttons = group_->buttons();
    if (buttons.isEmpty())
        return;
    // The items share the height below the caption evenly, in one column.
    const int captionHeight = QFontMetrics(font()).height();
    const int top = captionHeight + 2;
    const int itemHeight = qMax(1, (height() - top - 4) / int(buttons.size()));
    for (int i = 0; i < buttons.size(); ++i)
        group_->button(i)->setGeometry(8, top + i * itemHeight, width() - 10, itemHeight);
}

void TRadioGroup::TakeItemsIntoTabChain()
{
    // Qt ignores tab-order requests for a widget that takes no focus, such as the group:
    // the items go after the last focusable widget before it.
    QWidget* previous = previousInFocusChain();
    while (previous != this && !(previous->focusPolicy() & Qt::TabFocus))
        previous = previous->previousInFocusChain();
    if (previous == this)
        return;
    for (QAbstractButton* button : group_->buttons()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

} // namespace platform
