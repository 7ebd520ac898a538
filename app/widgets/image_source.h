#pragma once

#include <optional>

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace dazz {

// Where kit rows and cards get their pictures: a pixmap for a URL at a size and pixel
// ratio when one is at hand, else none (the row paints its placeholder box) and, once it
// is, ready() with the URL so the views repaint the kits showing it. UI thread.
class ImageSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QPixmap> pixmap(const QString &url, QSize size, qreal ratio) = 0;

Q_SIGNALS:
    void ready(const QString &url);
};

} // namespace dazz
