/*
 * Draws named icons on buttons and labels and keeps the name, tone and size as properties of the
 * widget. refreshThemedIcons can therefore redraw a whole widget tree from these properties,
 * without help from whoever set the icons.
 */
#include "mobile/widgets/themed_icon.h"

#include <QAbstractButton>
#include <QLabel>

#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "utils/status_colors.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

const char *const kName = "themedIconName";
const char *const kTone = "themedIconTone";
const char *const kSize = "themedIconSize";

void draw(QWidget *target)
{
    // A widget without a stored name is skipped, which lets the refresh visit every widget.
    const QString name = target->property(kName).toString();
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

} // namespace

void setThemedIcon(QWidget *target, const QString &name, Tone tone, int size)
{
    target->setProperty(kName, name);
    target->setProperty(kTone, static_cast<int>(tone));
    target->setProperty(kSize, size);
    draw(target);
}

void refreshThemedIcons(QWidget &root)
{
    // findChildren covers descendants at any depth but not the root, so that is drawn on its own.
    draw(&root);
    for (QWidget *child : root.findChildren<QWidget *>())
        draw(child);
}

QColor mobileAccent()
{
    // Worked out from the theme applied at the time of the call; a colour kept by a caller does
    // not follow a theme switch.
    return QColor::fromRgba(
        roleArgb(accentColor(appliedTheme().colors.brightness == Brightness::Dark)));
}

} // namespace dazz
