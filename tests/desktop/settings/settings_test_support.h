/*
 * Sets up what settings tests share: a user's database, preferences, localized texts and a window
 * that can carry overlays. SetUp builds these from the database upwards, and TearDown removes the
 * window before the account preferences and the database under it. Kits are inserted and rows read
 * back with plain SQL, so a test sees what was stored and not what a service reports. A separate
 * function photographs a finished widget in both themes.
 */
#pragma once

#include <memory>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

#include "auth_page_fixture.h"
#include "dazz_build_paths.h"
#include "desktop/start_up/theme_seam.h"
#include "in_memory_preferences.h"
#include "l10n/app_localizations.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "repo_test_database.h"
#include "services/account_preferences.h"
#include "utils/dazz_shared_preferences.h"
#include "widget_helpers.h"

namespace dazz::test {

// Every event with all its parameters: "name key=value ...".
class EventLog final : public AnalyticsSink
{
public:
    void start() override {}

    // Parameters keep their given order: "saved" with count 3 and ok true becomes "saved count=3
    // ok=true". A value of none of the three tested types leaves just "key=".
    void track(QString name, AnalyticsParameters parameters) override
    {
        QString line = name;
        for (const auto &[key, value] : parameters) {
            line += QStringLiteral(" ") + key + QStringLiteral("=");
            if (const auto *text = std::get_if<QString>(&value))
                line += *text;
            else if (const auto *number = std::get_if<qint64>(&value))
                line += QString::number(*number);
            else if (const auto *flag = std::get_if<bool>(&value))
                line += *flag ? QStringLiteral("true") : QStringLiteral("false");
        }
        events.append(line);
    }

    QCoro::Task<> flush() override { co_return; }

    // The events named `name`.
    QStringList named(const QString &name) const
    {
        QStringList found;
        for (const QString &event : events) {
            // The added space keeps a name from matching a longer one that starts with it: "tab"
            // finds "tab id=1" but not "tab_open id=1". The equality covers events without
            // parameters.
            if (event == name || event.startsWith(name + QStringLiteral(" ")))
                found.append(event);
        }
        return found;
    }

    QStringList events;
};

// `out` must outlive the task. It is written once the awaited task has finished, so an optional
// that is still empty means no result has arrived yet.
template <typename T>
QCoro::Task<> captureResult(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await std::move(task);
}

// A user's database, the device preferences and the account preferences over them, the texts
// and a window with a root overlay layer and a snack bar host.
class SettingsTestBase : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_locale.install();
        m_locale.initialize();
        applyAppTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()), false);
        runTask(m_preferences.initialize());
        // The id "abc" must match the row key that storedDefault() reads.
        m_account = std::make_unique<AccountPreferences>(
            m_db, m_preferences, QStringLiteral("abc"), m_clock, [] {
                return std::optional<QString>();
            });
        m_account->initialize();
        // Tests start with USD already stored as the default, so a change of currency is a change
        // from a known value.
        runTask(m_account->setDefaultCurrency(Currency::fromCode(QStringLiteral("USD"))));
        settle();
        m_window = std::make_unique<QWidget>();
        m_layout = new QVBoxLayout(m_window.get());
        m_layout->setContentsMargins(0, 0, 0, 0);
        // Both are owned by the window through their parent, so no pointer is kept and resetting
        // m_window frees them.
        new OverlayLayer(m_window.get());
        new SnackBarHost(m_window.get(), &m_clock);
        m_window->resize(1100, 800);
    }

    void TearDown() override
    {
        // Widgets placed in the window may still use the account preferences, so they go first.
        // The check on m_account matters when SetUp stopped early, because TearDown runs even
        // then.
        m_window.reset();
        if (m_account)
            m_account->dispose();
        m_account.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    // A kit with or without a price, and with its own currency when one is given.
    void addKit(const QString &id, bool withPrice, const QString &currency = {})
    {
        // Column and value fragments must be filled together. With a price the statement ends in
        // "currency, cost) VALUES (..., ?, 12.5)"; without one both are empty and the counts still
        // agree.
        const QString columns = withPrice ? QStringLiteral(", cost") : QString();
        const QString values = withPrice ? QStringLiteral(", 12.5") : QString();
        exec(QStringLiteral("INSERT INTO projects (id, isWishList, drillType, "
                            "fullOrPartialDrillType, status, currency%1) VALUES (?, 0, 'Square', "
                            "'Full', 'started', ?%2)")
                 .arg(columns, values),
             {id, currency.isEmpty() ? SqlValue() : SqlValue(currency)});
    }

    // id=currency for every kit, by id.
    QStringList kitCurrencies()
    {
        // A kit without a currency shows as "id=", the same as one whose currency is an empty
        // text.
        QStringList out;
        const auto rows =
            runTask(m_db->getAll(QStringLiteral("SELECT id, currency FROM projects ORDER BY id")));
        for (const auto &row : rows)
            out.append(row.value(QStringLiteral("id")).text().value_or(QString()) + u'='
                       + row.value(QStringLiteral("currency")).text().value_or(QString()));
        return out;
    }

    // Returns the raw text of the preferences row, not a currency code. It is empty both when
    // there is no row and when the row holds no text.
    std::optional<QString> storedDefault()
    {
        const auto row = runTask(m_db->getOptional(
            QStringLiteral("SELECT data FROM configuration WHERE id = 'abc:preferences'")));
        return row ? row->value(QStringLiteral("data")).text() : std::nullopt;
    }

    void showWindow()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        settle();
    }

    // Read through the lambda below whenever the service asks, so a test picks a language by
    // setting this. The second callback offers just "en", whatever the machine uses.
    std::optional<QString> m_language;
    LocaleService m_locale{[this] { return m_language; },
                           [] { return QStringList{QStringLiteral("en")}; }};
    LogCapture m_logs;
    // Members are built in declaration order, so m_store has to stand above m_preferences, and
    // m_events above m_analytics.
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    std::unique_ptr<AccountPreferences> m_account;
    EventLog m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout *m_layout = nullptr;
};

// Writes `widget` as `<name>_<light|dark>_<lang>.png` into the screenshots folder.
inline void writeSettingsScreenshot(QWidget &widget,
                                    const QString &name,
                                    const QString &language,
                                    const std::function<void()> &settleAll)
{
    // mkpath also creates missing parents and accepts a folder that already exists.
    QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        applyAppTheme(*application, dark);
        widget.update();
        settleAll();
        // transitions (a popover's fade) end where they are going
        for (QVariantAnimation *animation : widget.findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->totalDuration());
        // Jumping the animations to their end changes what is painted, so the widget has to settle
        // once more before the grab.
        settleAll();
        const QString path = QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u'/' + name
                             + (dark ? QStringLiteral("_dark_") : QStringLiteral("_light_"))
                             + language + QStringLiteral(".png");
        // A failed save is reported without leaving the function, so the other theme is still
        // written and the light theme is still restored.
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    }
    // The theme belongs to the whole application and would otherwise stay dark for the tests that
    // follow.
    applyAppTheme(*application, false);
}

} // namespace dazz::test
