/*
 * Keeps tinted glyphs on buttons and labels in step with the theme. Each widget carries its own
 * glyph request as dynamic properties, and drawing works from those plus the applied theme.
 * Setting an icon stores the request, attaches one event filter and draws; later palette or style
 * events make that filter draw again.
 */
#include "styles/themed_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

#include "models/labels/status_colors.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

const char *const kName = "themedIconName";
const char *const kTone = "themedIconTone";
const char *const kSize = "themedIconSize";
const char *const kFollows = "themedIconFollows";

void draw(QWidget *target)
{
    const QString name = target->property(kName).toString();
    // An unset property reads as a null string, so widgets that never got a glyph are left alone;
    // an empty but non-null name goes on and clears a button's icon.
    if (name.isNull())
        return;
    const auto tone = static_cast<Tone>(target->property(kTone).toInt());
    const int size = target->property(kSize).toInt();
    if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setIcon(name.isEmpty() ? QIcon() : icon(name, tone, size));
        button->setIconSize(QSize(size, size));
    } else if (auto *label = qobject_cast<QLabel *>(target)) {
        label->setPixmap(iconPixmap(name, toneColor(tone), size, label->devicePixelRatioF()));
    }
}

// Draws its parent's glyph again after a new palette or style sheet, which is how a theme
// switch reaches every widget.
class ThemeFollower final : public QObject
{
public:
    explicit ThemeFollower(QWidget *target)
        : QObject(target)
    {
        // This mark keeps a second setThemedIcon() call from adding another filter, which would
        // draw twice per event.
        target->setProperty(kFollows, true);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            draw(static_cast<QWidget *>(watched));
        // False lets the widget still handle the change itself.
        return false;
    }
};

} // namespace

void setThemedIcon(QWidget *target, const QString &name, Tone tone, int size)
{
    // draw() takes its input from these properties, so they are set before it runs.
    target->setProperty(kName, name);
    target->setProperty(kTone, static_cast<int>(tone));
    target->setProperty(kSize, size);
    // The target is the follower's parent and deletes it.
    if (!target->property(kFollows).toBool())
        new ThemeFollower(target);
    draw(target);
}

void refreshThemedIcons(QWidget &root)
{
    draw(&root);
    for (QWidget *child : root.findChildren<QWidget *>())
        draw(child);
}

QColor mobileAccent()
{
    return QColor::fromRgba(
        roleArgb(accentColor(appliedTheme().colors.brightness == Brightness::Dark)));
}

} // namespace dazz
