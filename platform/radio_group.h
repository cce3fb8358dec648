#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace platform {

// A group box of radio buttons in one column, one of which is selected; the selection is
// read as an item index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ Items WRITE SetItems)
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex)

public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);

    // The selected item, or -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);

    QRadioButton* Button(int index) const;

    // Puts the items into the tab chain in the group's own place, where a layout's tab
    // order placed the group (the items are made by the group, after that order was set).
    void TakeItemsIntoTabChain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrangeButtons();

    QStringList items_;
    QButtonGroup* group_;
    int pendingIndex_ = -1;
};

} // namespace platform
