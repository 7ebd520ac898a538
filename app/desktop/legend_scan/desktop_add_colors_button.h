#pragma once

#include <optional>

#include <QPointer>
#include <QPushButton>

namespace dazz {

class OverlayRoute;

// The kit colours' add button. Without legend scan it picks by hand at once; with it, it opens
// a menu of two ways (read from a legend photo, with an optional mark such as "New"; pick
// from the lists), and a second press closes the menu. UI thread.
class DesktopAddColorsButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit DesktopAddColorsButton(QWidget *parent = nullptr);

    void setScanEnabled(bool enabled);

    bool isScanEnabled() const { return m_scanEnabled; }

    void setMark(std::optional<QString> mark);

    const std::optional<QString> &mark() const { return m_mark; }

    bool isMenuOpen() const { return !m_menu.isNull(); }

    void render();

Q_SIGNALS:
    void pickByHand();
    void scan();

private:
    void press();
    QWidget *buildMenu();

    bool m_scanEnabled = false;
    std::optional<QString> m_mark;
    QPointer<OverlayRoute> m_menu;
};

} // namespace dazz
