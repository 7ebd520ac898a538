#pragma once

#include <QWidget>

namespace dazz {

// Shown in the engine's view until the start-up screens take over.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(QWidget *parent = nullptr);
};

} // namespace dazz
