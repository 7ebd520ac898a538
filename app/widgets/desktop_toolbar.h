#pragma once

#include <optional>

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;

namespace dazz {

// The bar at the top of a desktop page: title, an optional subtitle, and the page's actions
// at the right end, 10 px apart. 56 px high. The page owns the action widgets it adds.
class DesktopToolbar final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit DesktopToolbar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    // Puts the widget after the actions already there.
    void addAction(QWidget *action);

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_actions;
};

} // namespace dazz
