/*
 * Checks that a page already on screen changes its texts when the language is switched, both the
 * title it sets itself and the button text that Qt sets. The page renders once in its constructor
 * and again on the service's changed() signal. Since render() reads the current localizations, the
 * service must be installed before the page is built.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A page as screens write it: texts set in render(), which runs again on changed().
class TitlePage final : public QWidget
{
public:
    explicit TitlePage(const LocaleService &locale)
        : m_title(new QLabel(this))
        , m_buttons(new QDialogButtonBox(QDialogButtonBox::Cancel, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_title);
        layout->addWidget(m_buttons);
        // With `this` as context the connection ends with the page, so the lambda cannot run on a
        // destroyed one.
        connect(&locale, &LocaleService::changed, this, [this] { render(); });
        render();
    }

    QString title() const { return m_title->text(); }

    QString cancelText() const { return m_buttons->button(QDialogButtonBox::Cancel)->text(); }

private:
    void render() { m_title->setText(currentLocalizations().canvasSizesButton()); }

    QLabel *m_title;
    QDialogButtonBox *m_buttons;
};

TEST(LanguageSwitchTest, OpenPageShowsTheNewLanguageAtOnce)
{
    LocaleService locale([] { return std::optional<QString>(u"en"_s); },
                         [] { return QStringList{u"en-US"_s}; });
    locale.install();
    locale.initialize();
    TitlePage page(locale);
    page.show();
    ASSERT_EQ(page.title(), u"Try canvas sizes"_s);
    // Kept for comparison, so the test needs no wording of Qt's own.
    const QString englishCancel = page.cancelText();

    locale.setLocale(u"uk"_s);
    QCoreApplication::sendPostedEvents(); // widgets without a native window get it posted

    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.title(),
              u"\u041f\u0440\u0438\u043c\u0456\u0440\u044f\u0442\u0438 "
              u"\u0440\u043e\u0437\u043c\u0456\u0440\u0438"_s);
    // Qt's own button follows through QEvent::LanguageChange
    EXPECT_NE(page.cancelText(), englishCancel);
    locale.setLocale(u"en"_s);
    EXPECT_EQ(page.title(), u"Try canvas sizes"_s);
    // The default QLocale belongs to the whole process, so later tests would inherit what this one
    // left.
    QLocale::setDefault(QLocale(u"en"_s));
}

} // namespace
} // namespace dazz
