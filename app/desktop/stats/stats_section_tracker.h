#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

class QScrollBar;

namespace dazz {

// Holds one section of the statistics page and reports it, once, as seen: when part of it lies
// inside the window after the first layout, or after a scroll of the nearest scroll area.
class StatsSectionTracker final : public QWidget
{
    Q_OBJECT
public:
    using Viewed = std::function<void(const QString &section)>;

    StatsSectionTracker(QString name, QWidget *section, Viewed viewed, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }

    bool isViewed() const { return m_viewed; }

    QWidget *section() const { return m_section; }

    // Reports the section when part of it lies inside the window.
    void check();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void checkAfterFrame();

    QString m_name;
    QWidget *m_section;
    Viewed m_report;
    bool m_viewed = false;
    bool m_laidOut = false; // the first check after the first layout has run
    bool m_checkPending = false;
    QPointer<QScrollBar> m_scroll;
    QMetaObject::Connection m_scrolled;
};

} // namespace dazz
