#pragma once

#include <QLabel>
#include <QMargins>
#include <QString>

namespace dazz {

// The small upper-case heading above a group of rows, in the outline colour with wide
// letter spacing; the caller gives the padding around it.
class DesktopSectionHeading final : public QLabel
{
    Q_OBJECT
public:
    explicit DesktopSectionHeading(QMargins padding = {}, QWidget *parent = nullptr);

    // Shown in upper case whatever the case given.
    void setHeading(const QString &text);
};

} // namespace dazz
