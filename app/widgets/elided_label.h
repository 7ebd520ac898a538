#pragma once

#include <QLabel>

namespace dazz {

// A one-line label that cuts its text with an ellipsis when it is narrower than the text;
// text() keeps the whole text. UI thread.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dazz
