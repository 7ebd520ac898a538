/*
 * Runs a callback at once and again when the language or the widget's palette changes. A helper
 * object owned by the widget holds the callback and filters the widget's events, so the following
 * ends with the widget.
 */
#include "widgets/follow_theme_and_language.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "l10n/locale_service.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "widgets/theme_rebuild.h"

namespace dazz {
namespace followtheme {

class Follower final : public QObject
{
public:
    Follower(QWidget *widget, const LocaleService &locale, std::function<void()> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        connect(&locale, &LocaleService::changed, this, [this] { m_apply(); });
        // This first run happens during construction, so what the callback uses must be ready
        // before `followThemeAndLanguage` is called.
        m_apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget)
            rebuildOnPaletteChange(m_widget, event, m_themeRebuild, [this] { m_apply(); });
        // The base filter returns false, so the widget still receives the event.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_widget;
    std::function<void()> m_apply;
    ThemeRebuild m_themeRebuild;
};

} // namespace followtheme

void followThemeAndLanguage(QWidget *widget,
                            const LocaleService &locale,
                            std::function<void()> apply)
{
    new followtheme::Follower(widget, locale, std::move(apply));
}

} // namespace dazz
