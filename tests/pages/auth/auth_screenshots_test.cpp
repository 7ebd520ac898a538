/*
 * Renders four account pages to PNG files in light and dark themes and in two languages. One test
 * sets the language, then the theme, builds each page afresh under both, and hands it to a shared
 * step that lays it out, grabs it and writes it. The target directory must exist before the first
 * page is saved.
 */
#include <gmock/gmock.h>

#include <QDir>
#include <QImage>
#include <QPixmap>

#include "auth_page_fixture.h"
#include "pages/auth/change_password_page.h"
#include "pages/auth/delete_account_page.h"
#include "pages/auth/desktop_access_page.h"
#include "pages/auth/desktop_sign_in_page.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

class AuthScreenshotsTest : public dazz::test::AuthPageTest
{
protected:
    void save(QWidget &page, const QString &name, QSize size = {960, 720})
    {
        page.resize(size);
        page.show();
        dazz::test::settle();
        // the scroll area sets its bars after the layout's own posted events
        QCoreApplication::processEvents();
        // Bars that appear take room from the content, so the layout settles once more before the
        // grab.
        dazz::test::settle();
        const QImage image = page.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString path = m_dir.filePath(name + u".png"_s);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    QDir m_dir{QString::fromUtf8(DAZZ_SCREENSHOT_DIR)};
};

// Pictures of the account screens for people to look at; they assert nothing about pixels.
TEST_F(AuthScreenshotsTest, WritesEachPageInBothThemesAndTwoLanguages)
{
    ASSERT_TRUE(m_dir.mkpath(u"."_s));
    for (const QString &language : {u"en"_s, u"uk"_s}) {
        setLanguage(language);
        for (const bool dark : {false, true}) {
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            // With dark and uk the sign-in page lands in sign_in_dark_uk.png, so no combination
            // overwrites another.
            const QString suffix = u"_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, language);

            DesktopSignInPage signIn(m_actions, m_users, m_analytics, u"ada@example.com"_s);
            save(signIn, u"sign_in"_s + suffix);

            DesktopAccessPage access(m_actions, u"ada@example.com"_s, DesktopAccess::None);
            save(access, u"access"_s + suffix);

            ChangePasswordPage change(m_users);
            save(change, u"change_password"_s + suffix, {640, 480});

            DeleteAccountPage remove(m_actions, m_users, {12, 3, 40, 1});
            save(remove, u"delete_account"_s + suffix, {640, 720});
        }
    }
    // The theme is applied to the application object, which outlives this test.
    applyTheme(*qApp, appThemeLight());
}

} // namespace
