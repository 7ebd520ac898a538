#pragma once

#include <QWidget>

namespace dazz {

// Five stars over a real-number rating: a star at or beyond the rating is empty, one under a
// fraction half filled. A click on star n (from 0) picks n + 1; a drag picks the position over
// the star size, rounded and held to 0 to 5. Shows what it is given; UI thread.
class StarRating final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStarCount = 5;

    explicit StarRating(QWidget *parent = nullptr);

    double rating() const { return m_rating; }

    void setRating(double rating);

    int starSize() const { return m_starSize; }

    // The side of one star in pixels (26 by default).
    void setStarSize(int pixels);
    // The whole rating a drag to `x` (in the widget) picks.
    int ratingAt(qreal x) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void ratingPicked(int rating);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double m_rating = 0;
    int m_starSize = 26;
    bool m_dragging = false;
    qreal m_pressX = 0;
};

} // namespace dazz
