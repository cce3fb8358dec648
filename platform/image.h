#pragma once

#include <QPixmap>
#include <QWidget>

namespace platform {

// A picture box: shows one picture from its top-left corner, either at the picture's own
// size (cut off by the box) or stretched to the box, optionally keeping its proportions.
// It paints no background of its own, so transparent pixels show whatever lies beneath.
// A picture named by its file is read only when it is first drawn or asked for, so a window
// that is built but not yet shown decodes none of its pictures.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ Picture)
    Q_PROPERTY(QString pictureFile READ PictureFile WRITE SetPictureFile)
    Q_PROPERTY(bool stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool proportional READ Proportional WRITE SetProportional)

public:
    explicit TImage(QWidget* parent = nullptr);

    QPixmap Picture() const;

    QString PictureFile() const { return pictureFile_; }
    void SetPictureFile(const QString& fileName);
    // Whether the picture is in memory: false while a named file has not been read yet.
    bool PictureDecoded() const { return decoded_; }

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

    bool Proportional() const { return proportional_; }
    void SetProportional(bool proportional);

    // Where the picture is drawn inside the box, in the box's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decoded from pictureFile_ at first need.
    mutable QPixmap picture_;
    QString pictureFile_;
    mutable bool decoded_ = true;
    bool stretch_ = false;
    bool proportional_ = false;
};

} // namespace platform
