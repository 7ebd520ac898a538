#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;

namespace dazz {

// The phone layout's page stack: full-screen pages pushed under route names, the tab
// scaffold as the first one ("/"). Esc and the back button go back: the top overlay (sheet,
// drawer) closes first, then the top page; on the first page the signed-in navigator's back
// rule (the exit hint) applies. Lives with the signed-in tree; UI thread.
class MobileNavigator final : public QWidget
{
    Q_OBJECT
public:
    // The first page's route name.
    static QString rootRoute() { return QStringLiteral("/"); }

    explicit MobileNavigator(QWidget *firstPage, QWidget *parent = nullptr);

    // The navigator that shows `widget`, or null.
    static MobileNavigator *of(const QWidget *widget);

    // Takes ownership of `page` and shows it above the others under `name`.
    void push(QWidget *page, const QString &name);
    // Removes the top page (never the first one).
    void pop();
    // Pops until the page named `name` is on top (or only the first page is left).
    void popUntil(const QString &name);
    // Puts `page` in place of the top page.
    void replaceTop(QWidget *page, const QString &name);

    QStringList routeNames() const;
    QWidget *topPage() const;
    // The page `widget` stands on, or null.
    QWidget *pageOf(const QWidget *widget) const;

    // What Esc does: closes the top overlay, else pops, else asks the signed-in navigator.
    void goBack();

Q_SIGNALS:
    void topChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void removeTop();

    QStackedWidget *m_pages;
    QList<QString> m_names;
};

} // namespace dazz
