#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;

namespace dazz {

// How a page comes in and goes: at once, or sliding up from below the bottom edge (and back
// down when it goes), in 300 ms.
enum class PageTransition
{
    None,
    SlideUp,
};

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

    static constexpr int kSlideMs = 300;

    // Takes ownership of `page` and shows it above the others under `name`.
    void push(QWidget *page, const QString &name, PageTransition transition = PageTransition::None);
    // Removes the top page (never the first one), the way it came in.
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
    // Moves `moving` from one full height below its place (0) to its place (1) or back, over
    // `still`, which shows under it until the motion ends.
    void slide(QWidget *moving, QWidget *still, bool in);
    void finishSlide();

    QStackedWidget *m_pages;
    QList<QString> m_names;
    QList<PageTransition> m_transitions;
    QPointer<QVariantAnimation> m_slide;
};

} // namespace dazz
