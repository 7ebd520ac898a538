#include "widgets/theme_rebuild.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "styles/app_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

// A part that takes its colours when it is built, as the kit check's list does: each build
// sets style sheets on the part itself and on new children, which send it palette changes.
class BuiltPart final : public QWidget
{
public:
    BuiltPart() { build(); }

    int builds = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { build(); });
    }

private:
    void build()
    {
        ++builds;
        qDeleteAll(findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
        const QString text = cssColor(appliedTheme().colors.onSurface);
        setStyleSheet(
            u"BuiltPart { background: %1; }"_s.arg(cssColor(appliedTheme().colors.surface)));
        auto *label = new QLabel(u"Row"_s, this);
        label->setStyleSheet(u"color: %1;"_s.arg(text));
        label->show();
    }

    ThemeRebuild m_themeRebuild;
};

void turnTheEventLoop()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ThemeRebuildTest, APartIsRebuiltOncePerThemeSwitchAndNotByItsOwnStyleSheets)
{
    applyTheme(*qApp, appThemeLight());
    BuiltPart part;
    part.resize(200, 100);
    part.show();
    turnTheEventLoop();
    // its own style sheets do not make it build itself again and again
    EXPECT_EQ(part.builds, 1);

    applyTheme(*qApp, appThemeDark());
    turnTheEventLoop();
    EXPECT_EQ(part.builds, 2);

    // the same theme again changes nothing
    applyTheme(*qApp, appThemeDark());
    turnTheEventLoop();
    EXPECT_EQ(part.builds, 2);
    applyTheme(*qApp, appThemeLight());
    turnTheEventLoop();
    EXPECT_EQ(part.builds, 3);
}

} // namespace
