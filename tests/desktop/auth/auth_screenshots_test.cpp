#include <gmock/gmock.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include "auth_page_fixture.h"
#include "dazz_build_paths.h"
#include "desktop/auth/change_password_page.h"
#include "desktop/auth/delete_account_page.h"
#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/desktop_sign_in_page.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

// "_150" when the run scales by 1.5 (a second ctest run sets QT_SCALE_FACTOR), else "".
QString scaleSuffix()
{
    const qreal ratio = qApp->devicePixelRatio();
    return ratio == 1.0 ? QString() : u"_%1"_s.arg(qRound(ratio * 100));
}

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
        dazz::test::settle();
        const QImage image = page.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString path = m_dir.filePath(name + u".png"_s);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    QDir m_dir{QString::fromUtf8(DAZZ_SCREENSHOT_DIR)};
};

// The sign-in page with the two-line notice of a wrong password, in the three languages that
// stretch it most, both themes, the default window and a small one.
TEST_F(AuthScreenshotsTest, WritesTheSignInErrorInEachLanguageThemeAndSize)
{
    ASSERT_TRUE(m_dir.mkpath(u"."_s));
    m_actions.script[u"login"_s].error =
        std::make_exception_ptr(AuthException(u"wrong-password"_s));
    for (const QString &language : {u"en"_s, u"de"_s, u"uk"_s}) {
        setLanguage(language);
        for (const bool dark : {false, true}) {
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            const QString suffix =
                u"_%1_%2%3"_s.arg(dark ? u"dark"_s : u"light"_s, language, scaleSuffix());
            for (const QSize size : {QSize(960, 720), QSize(480, 400)}) {
                DesktopSignInPage page(m_actions, m_users, m_analytics, u"ada@example.com"_s);
                page.resize(size);
                page.show();
                // styled and laid out before typing, as a user meets it
                dazz::test::settle();
                QCoreApplication::processEvents();
                dazz::test::settle();
                QTest::keyClicks(page.findChild<QLineEdit *>(u"passwordEdit"_s), u"pw1234"_s);
                QTest::keyClick(page.findChild<QLineEdit *>(u"passwordEdit"_s), Qt::Key_Return);
                const QString name =
                    size.width() < 960 ? u"sign_in_error_small"_s : u"sign_in_error"_s;
                save(page, name + suffix, size);
            }
        }
    }
    m_actions.script.clear();
    setLanguage(u"en"_s);
    applyTheme(*qApp, appThemeLight());
}

// Pictures of the account screens for people to look at; they assert nothing about pixels.
TEST_F(AuthScreenshotsTest, WritesEachPageInBothThemesAndTwoLanguages)
{
    ASSERT_TRUE(m_dir.mkpath(u"."_s));
    if (!scaleSuffix().isEmpty())
        GTEST_SKIP() << "the other screens are pictured at 100 % only";
    for (const QString &language : {u"en"_s, u"uk"_s}) {
        setLanguage(language);
        for (const bool dark : {false, true}) {
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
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
    applyTheme(*qApp, appThemeLight());
}

} // namespace
