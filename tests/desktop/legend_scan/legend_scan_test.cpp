// The legend scan dialog over a kit in the real local database: its steps and their keys,
// the check and its row sheets, each failure, and a whole scan read by the stand-in backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "account_api.h"
#include "blocs/legend_scan_cubit.h"
#include "blocs/project_colors_controller.h"
#include "desktop/legend_scan/desktop_add_colors_button.h"
#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_scan.h"
#include "desktop/legend_scan/legend_crop_view.h"
#include "desktop/legend_scan/legend_scan_entry.h"
#include "desktop/legend_scan/legend_scan_steps.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "layout_check.h"
#include "legend_pictures.h"
#include "log_capture.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repo_test_database.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository_powersync.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/local_kit_symbols_store.h"
#include "styles/icons.h"
#include "styles/sheet_spacing.h"
#include "time_tracking_fakes.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "widget_helpers.h"
#include "widgets/crop_editor.h"
#include "widgets/kit_symbol_swatch.h"

using namespace Qt::StringLiterals;
using testing::Contains;
using testing::Not;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// Answers by the end of the asked path: the DMC list gets the sample legend's codes and three
// fixed ones, while a path with another ending gets a header with no rows. A code outside that one
// list is therefore unknown to these tests, as Q77 and zz9 have to be.
AssetReader catalogueReader()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            QByteArray table = "id;code;name;hex\r\n";
            // Each legend line gets a colour worked out from its number, so different codes get
            // different colours. Code 154 gives 154 * 997 = 0x257C2, added to 0x203040 makes
            // 0x228802, written as #228802. The cut to six digits and the zero padding keep the
            // column in the form of a hex colour.
            for (const test::LegendLine &line : test::sampleLegend())
                table += line.code.toLatin1() + ";" + line.code.toLatin1() + ";Shade "
                         + line.code.toLatin1() + ";#"
                         + QByteArray::number(0x203040 + line.code.toInt() * 997, 16)
                               .right(6)
                               .rightJustified(6, '0')
                         + "\r\n";
            // The tests lean on these by number: 311 is the colour the kit starts with and 310 is
            // typed by hand as a listed code. Taking one out would change what the sheets offer.
            table += "310;310;Black;#000000\r\n311;311;Navy;#1A2A6C\r\n312;312;Blue;#2F5DA8\r\n";
            return table;
        }
        return "id;code;name;hex\r\n";
    };
}

// Counts the requests that have ended, so a test can wait for the fire-and-forget report.
class CountingHttpClient final : public HttpClient
{
public:
    // Keeps a reference to the inner client and doesn't own it, so the inner client has to be
    // declared first and outlive this one.
    explicit CountingHttpClient(HttpClient &inner)
        : m_inner(inner)
    {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // A request counts as ended in both outcomes, once its response is in or once it has
        // thrown. The exception goes on to the caller unchanged, so the scan sees the same failure
        // as without the counter.
        try {
            HttpResponse response = co_await m_inner.send(std::move(request));
            ++ended;
            co_return response;
        } catch (...) {
            ++ended;
            throw;
        }
    }

    // A request still under way is not in this number. A test that waits for a value has to count
    // each send it expects, such as the scan and its outcome report for 2.
    int ended = 0;

private:
    HttpClient &m_inner;
};

// A kit without stored symbols, for a scan with legend symbols on; keeps nothing.
class NoKitSymbols final : public KitSymbolsStore
{
public:
    QCoro::Task<KitSymbols> read(QString) override { co_return KitSymbols{}; }

    // Completes at once and drops the symbols, so a read after a put still answers with an empty
    // set.
    QCoro::Task<> put(QString, KitSymbols) override { co_return; }

    QCoro::Task<> remove(QString, QSet<QString>) override { co_return; }
};

// Runs the real dialog over a real local database, with the network, clipboard and file chooser
// replaced. SetUp stores one kit that already holds colour 311 and writes a legend picture to
// disk. open() shows the dialog with a fixed answer, readTo() takes it through pasting, cropping
// and reading, and m_result receives what the dialog returned once it has closed.
class LegendScanDialogTest : public test::RepoTestDatabase
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides m_db, which the repositories below are built
        // on.
        RepoTestDatabase::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
        // The colour lists are loaded to the end before the controller and the dialog use them.
        // Otherwise a code could look unknown just because its list was still on its way.
        test::runTask(m_colorCodes.colorsFuture());
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_stock = std::make_unique<PowerSyncDrillsStockRepository>(m_db);
        m_custom = std::make_unique<PowerSyncCustomColorsRepository>(u"user"_s, m_db);
        settle();
        // One colour, 311, is in the kit from the start. It is the row the check reports as
        // already there, and the one colour that must be left after the added ones are taken back.
        const Project kit(DrillType::Round,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.projectName = u"Harbour"_s,
                           .bagsRequired = QList<BagsRequiredRecord>{
                               BagsRequiredRecord(DrillType::Round, u"311"_s, 0)}});
        const auto stored = test::runTask(m_projects->insertProject(kit));
        settle();
        // The insert answers with a variant. Taking the Project out of it throws if the insert
        // gave anything else, so a failed insert ends the test here and not later with an empty
        // id.
        m_kitId = *std::get<Project>(stored).documentID();
        // The controller gets plain pointers to the repositories and services. They stay owned by
        // the fixture, which is why TearDown disposes of the controller before them.
        m_controller = ProjectColorsController::make({m_custom.get(),
                                                      m_stock.get(),
                                                      m_projects.get(),
                                                      &m_colorCodes,
                                                      &m_analytics,
                                                      &m_clock},
                                                     *m_projects->projectByDocumentId(m_kitId));
        m_controller->watchAll();
        m_window.resize(1100, 860);
        auto *column = new QVBoxLayout(&m_window);
        column->setContentsMargins(0, 0, 0, 0);
        // The page, the overlay layer and the snack bar host are all children of m_window, which
        // deletes them. The plain pointers kept to them are for access and must not be deleted.
        m_page = new QWidget(&m_window);
        column->addWidget(m_page);
        m_layer = new OverlayLayer(&m_window);
        new SnackBarHost(&m_window);
        // The picture goes through a real file because the dialog is handed paths, not images. The
        // file lies in a temporary directory that is removed together with the fixture.
        const QImage legend = test::renderLegend(test::sampleLegend());
        m_photo = m_files.filePath(u"legend.png"_s);
        ASSERT_TRUE(legend.save(m_photo));
        m_window.show();
    }

    // Takes things down in the reverse order of use: open dialogs and sheets first, then the
    // controller they work on, then the repositories under the controller, and the database last.
    // Another order would leave a user of something that is already gone.
    void TearDown() override
    {
        m_layer->popAll();
        test::settle();
        m_controller->dispose();
        m_controller.reset();
        m_custom->dispose();
        m_stock->dispose();
        m_projects->dispose();
        settle();
        // The repositories were built on m_db, so they are destroyed before the base closes the
        // database.
        m_custom.reset();
        m_stock.reset();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    // `deadlines` runs the scan's time limit.
    std::unique_ptr<LegendScanCubit>
    cubit(HttpClient &http, QString base, QString token, Clock &deadlines = systemClock())
    {
        // The controller is shared with the cubit, the API client is handed over, and the rest are
        // plain pointers to members of the fixture. A cubit must therefore not outlive the test
        // that made it.
        LegendScanServices services;
        services.colors = m_controller;
        services.customColors = m_custom.get();
        services.colorCodes = &m_colorCodes;
        services.analytics = &m_analytics;
        // The cubit's own clock stays the system clock even when a test passes its own
        // `deadlines`. That one goes to the API client alone, so stopping it holds back the time
        // limit and nothing else here.
        services.clock = &systemClock();
        services.symbols = m_symbols;
        // The token is captured by value because the client asks for it later, when this call's
        // parameter no longer exists. Both the token and the version come as finished tasks, so
        // neither can delay a request.
        services.api = std::make_unique<LegendScanApi>(
            http,
            deadlines,
            std::move(base),
            [token] { return test::readyTask(std::optional<QString>(token)); },
            [] { return test::readyTask(u"1.0"_s); });
        return std::make_unique<LegendScanCubit>(std::move(services),
                                                 LegendScanEntry::ColorsButton);
    }

    // The lambdas read m_clipboard and m_chosen at the moment the dialog asks. A test can change
    // them while the dialog is open and the next paste sees the new value.
    LegendScanPickers pickers()
    {
        LegendScanPickers out;
        out.pastedFiles = [this] { return test::readyTask(m_clipboard); };
        out.chooseFile = [this](QWidget *) { return test::readyTask(m_chosen); };
        return out;
    }

    // Opens the dialog over a scripted backend that answers `body` with `status`.
    LegendScanDialog *open(int status, Json body)
    {
        // The body is captured by value, as requests come after open() has returned. The same
        // answer goes to each request until another handler is set, so a report sent after the
        // scan gets it too.
        m_http.setHandler([status, body](const HttpRequest &) {
            return HttpResponse{status, {}, QByteArray::fromStdString(body.dump()), {}};
        });
        // Clears what an earlier dialog in the same test left, so that waiting for a value can't
        // succeed on the old one.
        m_result.reset();
        // The dialog's task lasts as long as the dialog does, so it can't be awaited here. It runs
        // on its own and writes its answer to m_result when it ends.
        fireAndForget(test::keepResult(
                          showDesktopLegendScan(
                              m_page, cubit(m_http, u"https://b"_s, u"t"_s), m_locale, pickers()),
                          &m_result),
                      u"test"_s);
        test::settle();
        // Gives null when the dialog did not open. A test that opens several closes each one
        // before the next, because this search would otherwise find the earlier dialog as well.
        return m_page->window()->findChild<LegendScanDialog *>();
    }

    // Clicks a button by its object name, as a user would. A failed assertion leaves just this
    // helper, not the test, so the checks after the call still run.
    void press(QWidget *dialog, const QString &name)
    {
        auto *button = test::child<QAbstractButton>(*dialog, name);
        ASSERT_NE(button, nullptr);
        // Checked before the click because a disabled button ignores the mouse: the test would go
        // on and fail somewhere else, with no hint of the reason.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
    }

    // The key goes to the given widget and not straight to the dialog, so passing a child shows
    // whether the dialog gets the key from wherever the focus is.
    void pasteKey(QWidget *target)
    {
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        test::settle();
    }

    // Pastes the legend, reads the whole picture and waits for the step after reading.
    void readTo(LegendScanDialog *dialog)
    {
        // Replaces whatever clipboard the test had set. The dialog has to be on its photo step at
        // this point, or the paste is ignored and the next assertion fails.
        m_clipboard = {m_photo};
        pasteKey(dialog);
        ASSERT_TRUE(std::holds_alternative<LegendScanCropping>(dialog->cubit().state()));
        press(dialog, u"legendReadColors"_s);
        // Cropping is waited out along with reading, because the picture is first encoded on a
        // worker and the step may not have changed right after the press. The wait ends on the
        // check or on a failure, so callers that need one of them assert it.
        pumpUntil([dialog] {
            return !std::holds_alternative<LegendScanReading>(dialog->cubit().state())
                   && !std::holds_alternative<LegendScanCropping>(dialog->cubit().state());
        });
        test::settle();
    }

    // The sheet of the review's row `index`, opened as a click on the row opens it.
    QWidget *openRowSheet(LegendScanDialog *dialog, int index)
    {
        // The index counts the rows in the order of the answer, so with checkAnswer() 3 is 33S and
        // 4 is Q77. The call throws if the dialog is not on the check step.
        dialog->findChild<DesktopLegendCheck *>()->openRow(
            std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[index]);
        test::settle();
        return m_window.findChild<QWidget *>(u"legendRowSheet"_s);
    }

    // Reads the kit from the repository again at each call, so it can be polled while a write is
    // under way.
    QStringList kitColors() const
    {
        QStringList ids;
        const auto kit = m_projects->projectByDocumentId(m_kitId);
        for (const auto &record : kit->bagsRequired())
            ids.append(record.colorId());
        return ids;
    }

    // Builds one row of a scan answer whose `read` text equals its code. Candidates are empty
    // unless given, and the box is the same for each row because these tests do not tell rows
    // apart by place.
    static Json rowOf(const char *code,
                      std::optional<const char *> mark = {},
                      std::vector<std::string> candidates = {})
    {
        Json row{{"code", code},
                 {"read", code},
                 {"candidates", candidates},
                 {"box", {0.05, 0.1, 0.9, 0.14}}};
        // Without a mark the key is left out altogether, which is how the answer describes a row
        // read without doubt.
        if (mark)
            row["mark"] = *mark;
        return row;
    }

    // Six rows, one for each way a row can turn out. 154, 224 and the corrected 503 are ready,
    // which makes "Add 3 colors"; 311 is already in the kit; 33S and Q77 make "CHECK THESE · 2".
    // Tests address rows by position, so a new row belongs at the end, and it changes these
    // counts.
    Json checkAnswer() const
    {
        return {{"status", "ok"},
                {"scanId", "s1"},
                {"rows",
                 {withSymbol(rowOf("154"), {{"char", "A"}}),
                  withSymbol(rowOf("224"), {{"outline", "M20 20L80 20L80 80L20 80Z"}}),
                  withSymbol(rowOf("311"), {{"char", "C"}}),
                  withSymbol(rowOf("33S", "check", {"335", "336"}), {{"char", "D"}}),
                  rowOf("Q77", "unknown"),
                  withSymbol(rowOf("503", "corrected"), {{"char", "F"}})}}};
    }

    // Sets the symbol's mark to null whatever the caller passed. A symbol in doubt can't be made
    // through here, so the test that needs one writes it into the finished answer.
    static Json withSymbol(Json row, Json symbol)
    {
        symbol["mark"] = nullptr; // read as it is
        row["symbol"] = std::move(symbol);
        return row;
    }

    // What the swatches under `where` draw over their colours: the characters, or "outline".
    static QStringList drawnSymbols(const QWidget &where)
    {
        // Visibility is judged relative to `where`, so a swatch hidden inside it is skipped even
        // if its parents are on screen or not yet shown. A swatch without a symbol is skipped too,
        // and a symbol with neither outline nor characters is listed as "?".
        QStringList drawn;
        for (const auto *swatch : where.findChildren<KitSymbolSwatch *>()) {
            if (!swatch->isVisibleTo(&where) || !swatch->symbol())
                continue;
            const KitSymbol &symbol = *swatch->symbol();
            drawn.append(symbol.outline ? u"outline"_s : symbol.character.value_or(u"?"_s));
        }
        // Sorted so that the layout's order doesn't matter to the comparison. Expected lists must
        // be in this order too: capital letters, then the word outline, then signs such as ■ with
        // higher code points.
        drawn.sort();
        return drawn;
    }

    // Reports English as the system language, so the English texts in the expectations hold unless
    // a test sets another locale.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    KitSymbolsStore *m_symbols = nullptr; // null: legend symbols are off
    ColorCodesService m_colorCodes{catalogueReader()};
    // Declared before m_analytics, which is built with a reference to it. Members are made in this
    // order and destroyed in reverse.
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    test::ScriptedHttpClient m_http;
    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    std::unique_ptr<PowerSyncDrillsStockRepository> m_stock;
    std::unique_ptr<PowerSyncCustomColorsRepository> m_custom;
    std::shared_ptr<ProjectColorsController> m_controller;
    QString m_kitId;
    QWidget m_window;
    QWidget *m_page = nullptr;
    OverlayLayer *m_layer = nullptr;
    QTemporaryDir m_files;
    QString m_photo;
    QStringList m_clipboard;
    std::optional<QString> m_chosen;
    // Two levels of optional: the outer one is empty until the dialog's task has ended, the inner
    // one is the task's own answer and may be empty as well. Tests check both before reading the
    // result.
    std::optional<std::optional<LegendScanResult>> m_result;
};

TEST_F(LegendScanDialogTest, PasteWorksOnlyOnThePhotoStep)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    ASSERT_NE(dialog, nullptr);
    // an empty clipboard says so and stays
    pasteKey(dialog);
    EXPECT_TRUE(std::holds_alternative<LegendScanTips>(dialog->cubit().state()));
    EXPECT_EQ(test::child<QLabel>(*dialog, u"legendPhotoMessage"_s)->text(),
              u"No image on the clipboard"_s);
    // a pressed button keeps the focus and the key still pastes
    m_clipboard = {m_photo, m_files.filePath(u"second.png"_s)};
    auto *choose = test::child<QPushButton>(*dialog, u"legendChooseFile"_s);
    choose->setFocus();
    pasteKey(choose);
    const auto *crop = std::get_if<LegendScanCropping>(&dialog->cubit().state());
    ASSERT_TRUE(crop);
    // Two files were on the clipboard and the first one is taken. The second is a bare name with
    // no file written for it, so choosing it would not pass unnoticed.
    EXPECT_EQ(crop->file, m_photo);
    // past the photo step Ctrl+V does nothing, from any child
    m_clipboard = {m_files.filePath(u"other.png"_s)};
    pasteKey(test::child<CropEditor>(*dialog, u"legendCropEditor"_s));
    EXPECT_EQ(std::get<LegendScanCropping>(dialog->cubit().state()).file, m_photo);
    // Esc: back to the photo step with no message
    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(std::holds_alternative<LegendScanTips>(dialog->cubit().state()));
    // The label is gone, not just empty, so the message about the empty clipboard from before
    // doesn't come back with the step.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"legendPhotoMessage"_s), nullptr);
}

// a name the icon table lacks draws an empty badge, which no other check would notice
TEST_F(LegendScanDialogTest, EveryFailureStepHasItsIcon)
{
    // The list is written out by hand, so a new problem is checked here once it has been added.
    const LegendScanProblem problems[] = {LegendScanProblem::TooSmall,
                                          LegendScanProblem::NothingFound,
                                          LegendScanProblem::Offline,
                                          LegendScanProblem::Server,
                                          LegendScanProblem::Limit,
                                          LegendScanProblem::BadImage};
    for (const LegendScanProblem problem : problems) {
        const QString name = LegendFailureInfo::of(currentLocalizations(), problem).icon;
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(iconCodePoint(name), 0U);
    }
    EXPECT_NE(iconCodePoint(u"upload"_s), 0U); // the photo step's drop area
}

TEST_F(LegendScanDialogTest, EachFailureOffersItsActions)
{
    // Each case opens a new dialog and ends by picking by hand, which closes it before the next
    // one. The "nothing" case answers ok without any rows, so it is the missing rows and not the
    // status that lead to the failure step.
    const struct
    {
        const char *name;
        int status;
        Json body;
        QString title;
        QStringList buttons; // main action last
    } cases[] = {
        {"limit", 429, {}, u"Too many scans for now"_s, {u"Try again"_s, u"Pick from the lists"_s}},
        {"server",
         500,
         {},
         u"Reading isn't available right now"_s,
         {u"Pick from the lists"_s, u"Try again"_s}},
        {"bad image",
         415,
         {},
         u"This photo can't be read"_s,
         {u"Pick from the lists"_s, u"Choose another photo"_s}},
        {"too small",
         200,
         {{"status", "too_small"}},
         u"The legend is too small in this photo"_s,
         {u"Pick from the lists"_s, u"Crop this photo"_s, u"Choose another photo"_s}},
        {"nothing",
         200,
         {{"status", "ok"}},
         u"No color codes found"_s,
         {u"Pick from the lists"_s, u"Choose another photo"_s, u"Turn or crop this photo"_s}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LegendScanDialog *dialog = open(c.status, c.body);
        readTo(dialog);
        ASSERT_TRUE(std::holds_alternative<LegendScanFailed>(dialog->cubit().state()));
        EXPECT_EQ(test::child<QLabel>(*dialog, u"legendFailureTitle"_s)->text(), c.title);
        QStringList shown;
        // Buttons are gathered in the order they were added, so the comparison covers their order
        // as well as their texts. The name filter leaves out other buttons of the step.
        for (auto *button :
             dialog->findChild<QWidget *>(u"legendFailureStep"_s)->findChildren<QPushButton *>()) {
            if (button->objectName().startsWith(u"legendFailureAction"_s))
                shown.append(button->text());
        }
        EXPECT_EQ(shown, c.buttons);
        pasteKey(dialog); // nothing past the photo step
        EXPECT_TRUE(std::holds_alternative<LegendScanFailed>(dialog->cubit().state()));
        // The button's name ends in the number of its action, so this finds the same action
        // wherever it stands in the row. Each failure above offers it.
        press(dialog,
              u"legendFailureAction%1"_s.arg(static_cast<int>(LegendFailureAction::PickByHand)));
        ASSERT_TRUE(m_result && *m_result);
        EXPECT_TRUE(std::holds_alternative<LegendScanPickByHand>(**m_result));
        test::settle();
    }
}

TEST_F(LegendScanDialogTest, ChecksSettlesAndAdds)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    ASSERT_TRUE(std::holds_alternative<LegendScanChecking>(dialog->cubit().state()));
    EXPECT_EQ(test::child<QLabel>(*dialog, u"legendScanSubtitle"_s)->text(),
              u"6 rows found · 1 is already in this kit"_s);
    auto *add = test::child<QPushButton>(*dialog, u"legendScanAdd"_s);
    // The three are 154, 224 and 503. The row already in the kit and the two rows to check are not
    // counted.
    EXPECT_EQ(add->text(), u"Add 3 colors"_s);
    EXPECT_EQ(test::child<QLabel>(*dialog, u"legendToCheckHeading"_s)->text(),
              u"CHECK THESE · 2"_s);

    // the row to check: its candidate settles it
    press(dialog, u"legendCandidate_335"_s);
    EXPECT_EQ(test::child<QLabel>(*dialog, u"legendToCheckHeading"_s)->text(),
              u"CHECK THESE · 1"_s);
    // the unknown code: made a custom colour in its sheet
    press(dialog, u"legendAddAsCustom"_s);
    auto *sheet = m_window.findChild<QWidget *>(u"legendCustomColorSheet"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(test::child<QLineEdit>(*sheet, u"legendCustomCode"_s)->text(), u"Q77"_s);
    QTest::keyClicks(test::child<QLineEdit>(*sheet, u"legendCustomName"_s), u"Harbour haze"_s);
    press(sheet, u"legendCustomPrimary"_s);
    dialog = m_window.findChild<LegendScanDialog *>();
    // With both rows settled the heading turns from what is left to check into what was checked,
    // and its number goes back up to 2.
    EXPECT_EQ(test::child<QLabel>(*dialog, u"legendToCheckHeading"_s)->text(), u"CHECKED · 2"_s);
    // 3 ready rows, plus 335 picked for 33S, plus the new custom colour for Q77, make 5.
    EXPECT_EQ(test::child<QPushButton>(*dialog, u"legendScanAdd"_s)->text(), u"Add 5 colors"_s);

    press(dialog, u"legendScanAdd"_s);
    pumpUntil([this] { return m_result.has_value(); });
    settle();
    ASSERT_TRUE(*m_result);
    const auto &added = std::get<LegendScanAdded>(**m_result).added;
    EXPECT_EQ(added.colors, 5);
    EXPECT_THAT(kitColors(), Contains(u"335"_s));
    // The outcome message is shown by the caller of the dialog and not by the dialog, so the test
    // makes that call itself.
    showLegendScanOutcome(m_page, **m_result, m_locale, [] {});
    auto *host = SnackBarHost::nearest(m_page);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"Added 5 colors from the legend"_s);
    QTest::mouseClick(host->actionButton(), Qt::LeftButton);
    // The snack bar's action takes the added colours out again. The wait ends when the kit holds
    // just 311, the colour it had before the scan.
    pumpUntil([this] { return kitColors() == QStringList{u"311"_s}; });
}

TEST_F(LegendScanDialogTest, EverySwatchShowsTheRowsLegendSymbol)
{
    NoKitSymbols symbols;
    // Set before open(), because the cubit is given this pointer when it is built and a later
    // change would not reach it.
    m_symbols = &symbols; // legend symbols are on
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    ASSERT_TRUE(std::holds_alternative<LegendScanChecking>(dialog->cubit().state()));
    auto *check = dialog->findChild<DesktopLegendCheck *>();
    ASSERT_NE(check, nullptr);
    // ready rows (A, the outline), the colour already in the kit (C) and the corrected row (F)
    EXPECT_EQ(drawnSymbols(*check), (QStringList{u"A"_s, u"C"_s, u"F"_s, u"outline"_s}));
    // the row sheet shows the typed code's colour with the row's symbol
    check->openRow(std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[3]);
    test::settle();
    auto *sheet = m_window.findChild<QWidget *>(u"legendRowSheet"_s);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(test::child<QLineEdit>(*sheet, u"legendRowCode"_s), u"335"_s);
    EXPECT_EQ(drawnSymbols(*sheet), QStringList{u"D"_s});
    // Closes the sheet without using the typed code, so the row is still open and its candidate
    // button is there to press.
    popRoute(sheet);
    test::settle();
    // settled, the row joins the others with its symbol
    press(dialog, u"legendCandidate_335"_s);
    // Looked up again because a pick builds a new check, which leaves the earlier pointer
    // dangling.
    check = dialog->findChild<DesktopLegendCheck *>();
    EXPECT_THAT(drawnSymbols(*check), Contains(u"D"_s));
}

// A symbol the reader doubts is neither drawn nor saved with its row: the ready row asks for it
// in the warning colour, and any ready row's symbol is set or taken away in its symbol sheet.
TEST_F(LegendScanDialogTest, AReadyRowsSymbolIsSetInItsSheet)
{
    Json answer = checkAnswer();
    // Replaces the sure symbol A of the first row, 154, with a B in doubt. It is written straight
    // into the answer because withSymbol() would clear the mark.
    answer["rows"][0]["symbol"] = {{"char", "B"}, {"mark", "check"}};
    LegendScanDialog *dialog = open(200, answer);
    readTo(dialog);
    // with legend symbols off a row has no symbol to set
    EXPECT_TRUE(m_window.findChildren<QToolButton *>(u"legendSymbolButton"_s).isEmpty());
    // Closes the first dialog, so that the next open() finds the new one.
    m_layer->popAll();
    test::settle();

    NoKitSymbols symbols;
    m_symbols = &symbols;
    dialog = open(200, answer);
    readTo(dialog);
    auto *check = dialog->findChild<DesktopLegendCheck *>();
    ASSERT_NE(check, nullptr);
    // The doubtful B of row 0 is missing, and so is the D of the row that is still open.
    EXPECT_EQ(drawnSymbols(*check), (QStringList{u"C"_s, u"F"_s, u"outline"_s}));
    // Searches from the window at each call, since a pick or a theme switch replaces the rows and
    // a kept pointer would dangle. Ready rows are numbered by name: 0 is 154 and 1 is 224. It
    // gives null when the row is not found.
    const auto symbolButton = [this](int row) {
        auto *dialogNow = m_window.findChild<LegendScanDialog *>();
        auto *line = test::child<QWidget>(*dialogNow, u"legendReadyRow%1"_s.arg(row));
        return line ? test::child<QToolButton>(*line, u"legendSymbolButton"_s) : nullptr;
    };
    ASSERT_NE(symbolButton(0), nullptr);
    EXPECT_TRUE(symbolButton(0)->property("inDoubt").toBool());
    EXPECT_EQ(symbolButton(0)->toolTip(),
              u"The photo does not show this symbol clearly. Check it."_s);
    EXPECT_FALSE(symbolButton(1)->property("inDoubt").toBool());
    EXPECT_EQ(symbolButton(1)->toolTip(), u"Change the symbol"_s);

    QTest::mouseClick(symbolButton(0), Qt::LeftButton);
    test::settle();
    auto *sheet = m_window.findChild<QWidget *>(u"legendSymbolSheet"_s);
    ASSERT_NE(sheet, nullptr);
    auto *field = test::child<QLineEdit>(*sheet, u"legendSymbolField"_s);
    EXPECT_EQ(field->text(), u"B"_s); // what the photo was read as, to start from
    field->clear();
    // An empty field can't be used as a symbol. Taking a symbol away has its own button.
    EXPECT_FALSE(test::child<QPushButton>(*sheet, u"legendSymbolUse"_s)->isEnabled());
    // typed as a keyboard layout or a character picker sends it (QTest::keyClicks takes ASCII)
    for (const QString &typed : {u" "_s, u"■"_s, u" "_s})
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, typed, Qt::NoModifier);
    // Of the three characters sent just ■ is left, as the blanks on both sides of it are dropped.
    EXPECT_EQ(test::child<QPushButton>(*sheet, u"legendSymbolUse"_s)->text(), u"Use ■"_s);
    // a theme change builds the step again: the open sheet still sets the symbol
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Switched there and back, so the step is built twice under the open sheet and the test goes
    // on in the light theme it began with.
    applyAppTheme(*application, true);
    test::settle();
    applyAppTheme(*application, false);
    test::settle();
    press(sheet, u"legendSymbolUse"_s);
    dialog = m_window.findChild<LegendScanDialog *>();
    check = dialog->findChild<DesktopLegendCheck *>();
    EXPECT_EQ(drawnSymbols(*check), (QStringList{u"C"_s, u"F"_s, u"outline"_s, u"■"_s}));
    EXPECT_FALSE(symbolButton(0)->property("inDoubt").toBool());
    EXPECT_EQ(std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[0].symbol(),
              (KitSymbol{1, u"■"_s, {}, {}}));

    // a sure symbol taken away
    QTest::mouseClick(symbolButton(1), Qt::LeftButton);
    test::settle();
    sheet = m_window.findChild<QWidget *>(u"legendSymbolSheet"_s);
    ASSERT_NE(sheet, nullptr);
    press(sheet, u"legendSymbolNone"_s);
    dialog = m_window.findChild<LegendScanDialog *>();
    check = dialog->findChild<DesktopLegendCheck *>();
    // The outline of 224 is gone, while the symbol set by hand on row 0 stays.
    EXPECT_EQ(drawnSymbols(*check), (QStringList{u"C"_s, u"F"_s, u"■"_s}));
    test::writeScreenshot(m_window, u"legend_scan_check_symbols"_s, u"en"_s);
}

TEST_F(LegendScanDialogTest, RowSheetTypesOrLeavesOut)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    QWidget *sheet = openRowSheet(dialog, 3);
    ASSERT_NE(sheet, nullptr);
    auto *primary = test::child<QPushButton>(*sheet, u"legendRowPrimary"_s);
    // The first candidate of 33S is chosen when the sheet opens, so the main button can be used
    // without typing.
    EXPECT_EQ(primary->text(), u"Use 335"_s);
    auto *code = test::child<QLineEdit>(*sheet, u"legendRowCode"_s);
    // The blanks around the code are dropped: the message names zz9 without them, and the main
    // button then offers a custom colour.
    QTest::keyClicks(code, u" zz9 "_s);
    EXPECT_EQ(test::child<QLabel>(*sheet, u"legendRowNotListed"_s)->text(),
              u"zz9 is not in your color lists."_s);
    EXPECT_EQ(primary->text(), u"Add as a custom color"_s);
    code->clear();
    // A blank inside the code is dropped too, so "31 0" is found as 310.
    QTest::keyClicks(code, u"31 0"_s);
    EXPECT_EQ(primary->text(), u"Use 310"_s);
    press(sheet, u"legendRowLeaveOut"_s);
    dialog = m_window.findChild<LegendScanDialog *>();
    EXPECT_EQ(std::get<LegendScanChecking>(dialog->cubit().state()).review->openCount(), 2);
}

// The selected option and the focused one each show: a keyboard user tabbing onto the
// selected option sees the focus arrive, and the selection stays told apart from the rest.
TEST_F(LegendScanDialogTest, RowSheetOptionsShowTheFocusAndTheSelectionApart)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    QWidget *sheet = openRowSheet(dialog, 3);
    ASSERT_NE(sheet, nullptr);
    // The options are the candidates of 33S, 335 and 336. The first is the selected one and the
    // second serves for comparison.
    const QList<QPushButton *> options =
        sheet->findChildren<QPushButton *>(QRegularExpression(u"^legendOption_"_s));
    ASSERT_GE(options.size(), 2);
    QPushButton *selected = options.front();
    ASSERT_TRUE(selected->isChecked());
    // the same text on both, so that only the look differs
    const auto look = [](QPushButton *option) {
        const QString text = option->text();
        option->setText(u"3064"_s);
        const QImage image = option->grab().toImage();
        option->setText(text);
        return image;
    };
    // The focus is put in the code field first, so the two reference pictures show an option
    // without focus. A sheet that opened with the focus on an option would spoil them.
    auto *code = test::child<QLineEdit>(*sheet, u"legendRowCode"_s);
    code->setFocus(Qt::OtherFocusReason);
    test::settle();
    const QImage selectedUnfocused = look(selected);
    const QImage otherUnfocused = look(options.at(1));
    EXPECT_NE(selectedUnfocused, otherUnfocused) << "the selection shows";
    // Focus is given with the Tab reason, as from a keyboard, because a style may draw the focus
    // differently after a mouse click.
    selected->setFocus(Qt::TabFocusReason);
    test::settle();
    ASSERT_TRUE(selected->hasFocus());
    EXPECT_NE(look(selected), selectedUnfocused) << "the focus shows on the selected option";
    options.at(1)->setFocus(Qt::TabFocusReason);
    test::settle();
    EXPECT_NE(look(options.at(1)), otherUnfocused) << "the focus shows on another option";
}

TEST_F(LegendScanDialogTest, EnterInTheCustomCodeMovesOnWithoutChoosing)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    const auto &checking = std::get<LegendScanChecking>(dialog->cubit().state());
    // Taken before the sheets are opened. The same number at the end shows that neither Enter
    // settled the row.
    const int open = checking.review->openCount();
    auto *check = dialog->findChild<DesktopLegendCheck *>();

    struct Case
    {
        const char *typed;
        const char *focused; // the control Enter moves to; the name is hidden for a known code
    };

    // Q77 is in no list, so a name is needed and Enter goes there. 310 is listed, so there is no
    // name to fill in and Enter goes to the button for leaving the row out.
    const Case cases[] = {{"Q77", "legendCustomName"}, {"310", "legendCustomLeaveOut"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        check->openCustomColor(checking.review->rows()[4], std::nullopt);
        test::settle();
        auto *sheet = m_window.findChild<QWidget *>(u"legendCustomColorSheet"_s);
        ASSERT_NE(sheet, nullptr);
        auto *code = test::child<QLineEdit>(*sheet, u"legendCustomCode"_s);
        code->setFocus();
        // The field opens filled with the row's code, so it is cleared before the case's own text
        // is typed.
        code->clear();
        QTest::keyClicks(code, QString::fromLatin1(c.typed));
        QTest::keyClick(code, Qt::Key_Return);
        test::settle();
        // Comparing with the same pointer also fails if the sheet was closed and another opened in
        // its place, which a check for any sheet would miss.
        ASSERT_EQ(m_window.findChild<QWidget *>(u"legendCustomColorSheet"_s), sheet)
            << "the sheet stays open";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focused);
        popRoute(sheet);
        test::settle();
    }
    dialog = m_window.findChild<LegendScanDialog *>();
    EXPECT_EQ(std::get<LegendScanChecking>(dialog->cubit().state()).review->openCount(), open);
}

// Both row sheets in the smallest window: the title, of two lines in German, stands clear of
// the row's picture under it, and the content wraps to the sheet's width rather than needing
// a sideways scroll (German's swatch hint did).
TEST_F(LegendScanDialogTest, RowSheetsKeepTheirTitleClearAndFitTheirWidth)
{
    // The size and the language are both set before the dialog opens, so its steps are laid out
    // for them from the start.
    m_window.resize(kDesktopMinimumWindowSize);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        SCOPED_TRACE(language.toStdString());
        m_locale.setLocale(language);
        test::settle();
        LegendScanDialog *dialog = open(200, checkAnswer());
        readTo(dialog);
        const auto &checking = std::get<LegendScanChecking>(dialog->cubit().state());
        auto *check = dialog->findChild<DesktopLegendCheck *>();
        for (const QString &name : {u"legendRowSheet"_s, u"legendCustomColorSheet"_s}) {
            SCOPED_TRACE(name.toStdString());
            if (name == u"legendRowSheet"_s)
                check->openRow(checking.review->rows()[3]);
            else
                check->openCustomColor(checking.review->rows()[4], std::nullopt);
            test::settle();
            auto *sheet = m_window.findChild<QWidget *>(name);
            ASSERT_NE(sheet, nullptr);
            const auto *title = test::child<QLabel>(*sheet, u"legendSheetTitle"_s);
            const auto *piece = test::child<QWidget>(*sheet, u"legendRowPiece"_s);
            // The lower edge of the title in the sheet's coordinates, whatever widgets lie between
            // them. A title at y 20 that is 48 high gives 68, and the row's picture must then
            // start at 68 plus kTitleBelow or lower.
            const int titleBottom = title->mapTo(sheet, QPoint(0, title->height())).y();
            EXPECT_GE(piece->mapTo(sheet, QPoint()).y() - titleBottom, SheetSpacing::kTitleBelow);
            EXPECT_EQ(test::layoutFaultReport(*sheet), "");
            EXPECT_EQ(test::textFaults(*sheet).join(u'\n').toStdString(), "");
            popRoute(sheet);
            test::settle();
        }
        m_layer->popAll();
        test::settle();
    }
    m_locale.setLocale(u"en"_s);
}

TEST_F(LegendScanDialogTest, CheckStacksBelow760Pixels)
{
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);
    const auto &checking = std::get<LegendScanChecking>(dialog->cubit().state());
    for (const int width : {759, 760}) {
        SCOPED_TRACE(width);
        // A check of its own, outside the dialog, so that its width can be set to the pixel. It
        // shares the image and the review of the open dialog and is gone at the end of each pass.
        DesktopLegendCheck check(checking.image, checking.review, {}, m_locale);
        check.resize(width, 600);
        check.show();
        test::settle();
        // 760 itself is already side by side, and 759 is the widest stacked check.
        EXPECT_EQ(check.isSideBySide(), width >= 760);
    }

    // The pairs mark the edges: 379 is the last width with one column and 380 the first with two.
    // Wide checks stop at four columns, and even 10 pixels get one, never zero.
    const struct
    {
        int width;
        int columns;
    } columns[] = {{379, 1}, {380, 2}, {760, 4}, {2000, 4}, {10, 1}};

    for (const auto &c : columns)
        EXPECT_EQ(DesktopLegendCheck::readyColumnsFor(c.width), c.columns) << c.width;
    // The body is not simply a fixed amount lower than the height given: 385 loses 125 to make
    // 260, while 627 loses 127 to make 500.
    EXPECT_EQ(LegendScanDialog::steppedBodyHeight(385), 260);
    EXPECT_EQ(LegendScanDialog::steppedBodyHeight(627), 500);
}

TEST_F(LegendScanDialogTest, TheCheckKeepsItsWidthsAfterAPickInTheSmallestWindow)
{
    m_window.resize(kDesktopMinimumWindowSize);
    LegendScanDialog *dialog = open(200, checkAnswer());
    readTo(dialog);

    struct Widths
    {
        int photo;
        int rows;
    };

    // Does its own checks at each call, so both the layout before the pick and the one after it
    // are covered. It looks the check up anew because the pick replaces it.
    const auto shown = [this] {
        auto *check = m_window.findChild<DesktopLegendCheck *>();
        auto *rows = test::child<QScrollArea>(*check, u"legendRows"_s);
        EXPECT_FALSE(rows->horizontalScrollBar()->isVisible()) << "nothing to scroll sideways";
        // Checked besides the scroll bar, since content can be wider than its view while the bar
        // is merely switched off.
        EXPECT_LE(rows->widget()->width(), rows->viewport()->width());
        EXPECT_EQ(test::layoutFaultReport(m_window), "");
        return Widths{test::child<QWidget>(*check, u"legendPhotoSide"_s)->width(), rows->width()};
    };
    const Widths before = shown();
    EXPECT_EQ(before.photo, 380);
    press(dialog, u"legendCandidate_335"_s);
    ASSERT_EQ(test::child<QLabel>(*dialog, u"legendToCheckHeading"_s)->text(),
              u"CHECK THESE · 1"_s);
    const Widths after = shown();
    EXPECT_EQ(after.photo, before.photo) << "the photo keeps its side";
    EXPECT_EQ(after.rows, before.rows) << "the rows keep their width";
}

// A pick builds a new check; a mouse user keeps their place in the rows.
TEST_F(LegendScanDialogTest, APickKeepsTheRowsWhereTheyWereScrolled)
{
    m_window.resize(kDesktopMinimumWindowSize);
    Json answer = checkAnswer();
    // Six more unknown codes make the rows longer than the smallest window can show, which gives
    // the test something to scroll.
    for (const char *code : {"Q70", "Q71", "Q72", "Q73", "Q74", "Q75"})
        answer["rows"].push_back(rowOf(code, "unknown"));
    LegendScanDialog *dialog = open(200, answer);
    readTo(dialog);
    const auto bar = [this] {
        auto *check = m_window.findChild<DesktopLegendCheck *>();
        return test::child<QScrollArea>(*check, u"legendRows"_s)->verticalScrollBar();
    };
    // With nothing to scroll the position would be 0 before and after, and the comparison below
    // would prove nothing.
    ASSERT_GT(bar()->maximum(), 0) << "the rows need scrolling";
    bar()->setValue(bar()->maximum());
    test::settle();
    const int before = bar()->value();
    // A QPointer turns null when its widget is deleted. This is how the test knows that the pick
    // really replaced the check and did not just update it.
    const QPointer<DesktopLegendCheck> old(m_window.findChild<DesktopLegendCheck *>());
    QWidget *inView = nullptr;
    // Keeps the last ready row that has a visible part at the bottom of the list. A row scrolled
    // out of view has an empty visible region and could not be clicked by a user.
    for (QWidget *row : old->findChildren<QWidget *>()) {
        if (row->objectName().startsWith(u"legendReadyRow"_s) && !row->visibleRegion().isEmpty())
            inView = row;
    }
    ASSERT_NE(inView, nullptr);
    QTest::mouseClick(inView, Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(old.isNull()) << "the pick built a new check";
    EXPECT_GT(bar()->value(), 0);
    // The new rows may be shorter than the old ones, so the old position is kept only as far as it
    // exists. From 600 with a new maximum of 540 the rows stand at 540.
    EXPECT_EQ(bar()->value(), std::min(before, bar()->maximum()));
}

TEST_F(LegendScanDialogTest, AddColorsButtonOffersTheScanWhenOn)
{
    DesktopAddColorsButton button(m_page);
    // at the right of the pane, as in the kit's colours pane
    button.move(m_window.width() - 180, 300);
    int picks = 0;
    int scans = 0;
    QObject::connect(&button, &DesktopAddColorsButton::pickByHand, [&picks] { ++picks; });
    QObject::connect(&button, &DesktopAddColorsButton::scan, [&scans] { ++scans; });
    button.show();
    // With the scan off there is nothing to choose between, so a press goes straight to picking by
    // hand and opens no menu.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(picks, 1);
    EXPECT_FALSE(button.isMenuOpen());
    button.setScanEnabled(true);
    button.setMark(u"New"_s);
    QTest::mouseClick(&button, Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(button.isMenuOpen());
    EXPECT_NE(m_window.findChild<QLabel *>(u"legendNewMark"_s), nullptr);
    {
        // below the button, its right edge on the button's, whole inside the window
        auto *menu = m_window.findChild<QWidget *>(u"addColorsMenu"_s);
        ASSERT_NE(menu, nullptr);
        // Both rectangles are taken in the window's coordinates, since the menu and the button
        // have different parents.
        const QRect shown(menu->mapTo(&m_window, QPoint(0, 0)), menu->size());
        const QRect anchor(button.mapTo(&m_window, QPoint(0, 0)), button.size());
        EXPECT_GE(shown.top(), anchor.bottom());
        EXPECT_TRUE(m_window.rect().contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_LT(shown.height(), 200) << "two rows, not stretched";
        const auto *card = menu->parentWidget() ? menu->parentWidget()->parentWidget() : nullptr;
        EXPECT_NE(qobject_cast<const DesktopPopoverCard *>(card), nullptr);
    }
    QTest::mouseClick(&button, Qt::LeftButton); // a second press closes it
    test::settle();
    EXPECT_FALSE(button.isMenuOpen());
    // The 1 is the pick from before the scan was turned on. Opening and closing the menu chose
    // nothing.
    EXPECT_EQ(picks + scans, 1);
    QTest::mouseClick(&button, Qt::LeftButton);
    test::settle();
    auto *scanWay = m_window.findChild<QPushButton *>(u"addColorsScanWay"_s);
    ASSERT_NE(scanWay, nullptr);
    QTest::mouseClick(scanWay, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(scans, 1);
}

// The colour of a glyph icon.
QColor glyphColor(const QIcon &icon, int size)
{
    return test::glyphColor(icon.pixmap(size).toImage());
}

TEST_F(LegendScanDialogTest, IconsFollowAThemeSwitch)
{
    // Made before the theme changes, because the test is about icons that already exist. One made
    // after the switch would have the right colour anyway.
    DesktopAddColorsButton button(m_page);
    button.show();
    LegendScanDialog *dialog = open(200, checkAnswer());
    ASSERT_NE(dialog, nullptr);
    m_clipboard = {m_photo};
    pasteKey(dialog); // the crop step keeps its parts across a switch
    const auto *close = test::child<QAbstractButton>(*dialog, u"legendScanClose"_s);
    const auto *turn = test::child<QAbstractButton>(*dialog, u"legendTurn"_s);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(turn, nullptr);
    // Dark comes first since the fixture starts in the light theme, so each of the two passes is a
    // real change.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(*qApp, dark);
        test::settle();
        // Read after the switch, so it is the ink of the theme now in force.
        const QColor ink = toneColor(Tone::Default);
        EXPECT_PRED2(test::nearColor, glyphColor(button.icon(), 18), ink);
        EXPECT_PRED2(test::nearColor, glyphColor(close->icon(), 20), ink);
        EXPECT_PRED2(test::nearColor, glyphColor(turn->icon(), 20), ink);
    }

    press(dialog, u"legendReadColors"_s);
    pumpUntil(
        [dialog] { return std::holds_alternative<LegendScanChecking>(dialog->cubit().state()); });
    dialog->findChild<DesktopLegendCheck *>()->openRow(
        std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[3]);
    test::settle();
    const auto *sheetClose = m_window.findChild<QAbstractButton *>(u"legendSheetClose"_s);
    ASSERT_NE(sheetClose, nullptr);
    applyAppTheme(*qApp, true);
    test::settle();
    // The sheet's icon and that of the dialog under it must both follow, including the one that is
    // covered.
    EXPECT_PRED2(test::nearColor, glyphColor(sheetClose->icon(), 20), toneColor(Tone::Default));
    EXPECT_PRED2(test::nearColor, glyphColor(close->icon(), 20), toneColor(Tone::Default));
    // The theme belongs to the application and not to the fixture, so it is put back for what runs
    // next.
    applyAppTheme(*qApp, false);
}

TEST_F(LegendScanDialogTest, ReadsARenderedLegendWithTheStandIn)
{
    test::BackendFixture backend;
    test::useFastPasswordHashing(backend);
    test::AccountApi accounts(backend);
    const auto account = accounts.signUp("reader@example.com");
    // The real reader takes as long as the machine needs (over a minute on a loaded 2-core
    // machine), so the scan's deadline runs on a clock that stands still.
    test::FakeClock deadlines;
    QNetworkAccessManager networkAccess;
    NetworkHttpClient network(networkAccess, deadlines);
    CountingHttpClient http(network);
    // a scan still running when the test ends early ends here, while `http` still counts it
    const auto endSendsFirst = qScopeGuard([&network] { network.close(); });
    // open() can't be used here, as it answers from m_http. The same steps are taken with a client
    // that reaches the running backend.
    m_result.reset();
    fireAndForget(
        test::keepResult(
            showDesktopLegendScan(
                m_page,
                cubit(http, backend.baseUrl(), QString::fromStdString(account.idToken), deadlines),
                m_locale,
                pickers()),
            &m_result),
        u"test"_s);
    test::settle();
    auto *dialog = m_window.findChild<LegendScanDialog *>();
    ASSERT_NE(dialog, nullptr);
    readTo(dialog);
    const auto *checking = std::get_if<LegendScanChecking>(&dialog->cubit().state());
    ASSERT_TRUE(checking) << stepOf(dialog->cubit().state()).toStdString();
    // every row read is a known code, ready to add (OCR may pass over one line)
    const auto ready = static_cast<int>(checking->review->ready().size());
    EXPECT_GE(ready, 19);
    // No row is left in doubt, unknown or already in the kit, so everything read can be added in
    // one press.
    EXPECT_EQ(checking->review->rows().size(), ready);
    press(dialog, u"legendScanAdd"_s);
    pumpUntil([this] { return m_result.has_value(); });
    ASSERT_TRUE(*m_result);
    EXPECT_EQ(std::get<LegendScanAdded>(**m_result).added.colors, ready);
    settle();
    // The added colours and the 311 that the kit began with: 20 ready rows would make 21.
    EXPECT_EQ(kitColors().size(), ready + 1);
    // the outcome report ends before the client goes
    pumpUntil([&http] { return http.ended == 2; });
}

TEST_F(LegendScanDialogTest, Screenshots)
{
    // legend symbols on: each ready row ends in its symbol button
    NoKitSymbols symbols;
    m_symbols = &symbols;
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        test::settle();
        // Still on the photo step, as nothing has been pasted yet.
        LegendScanDialog *dialog = open(200, checkAnswer());
        test::writeScreenshot(m_window, u"legend_scan_photo"_s, language);
        m_clipboard = {m_photo};
        pasteKey(dialog);
        test::writeScreenshot(m_window, u"legend_scan_crop"_s, language);
        // Without a handler the request stays pending, which holds the dialog on its reading step
        // long enough for the picture. The release below lets it go on.
        m_http.setHandler({}); // the answer waits
        press(dialog, u"legendReadColors"_s);
        // the picture is encoded on a worker before the request goes out
        pumpUntil([this] { return m_http.pendingCount() == 1; });
        test::settle();
        test::writeScreenshot(m_window, u"legend_scan_reading"_s, language);
        m_http.release(HttpResponse{200, {}, QByteArray::fromStdString(checkAnswer().dump()), {}});
        pumpUntil([dialog] {
            return std::holds_alternative<LegendScanChecking>(dialog->cubit().state());
        });
        test::settle();
        test::writeScreenshot(m_window, u"legend_scan_check"_s, language);
        dialog->findChild<DesktopLegendCheck *>()->openRow(
            std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[3]);
        test::settle();
        test::writeScreenshot(m_window, u"legend_scan_row_sheet"_s, language);
        // Each sheet is closed before the next opens, so a picture shows one sheet over the check.
        popRoute(m_window.findChild<QWidget *>(u"legendRowSheet"_s));
        test::settle();
        dialog->findChild<DesktopLegendCheck *>()->openCustomColor(
            std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[4], std::nullopt);
        test::settle();
        test::writeScreenshot(m_window, u"legend_scan_custom_sheet"_s, language);
        popRoute(m_window.findChild<QWidget *>(u"legendCustomColorSheet"_s));
        test::settle();
        dialog->findChild<DesktopLegendCheck *>()->openSymbol(
            std::get<LegendScanChecking>(dialog->cubit().state()).review->rows()[0]);
        test::settle();
        test::writeScreenshot(m_window, u"legend_scan_symbol_sheet"_s, language);
        m_layer->popAll();
        test::settle();
        // Sets a handler again, so this scan is answered at once with the failure and does not
        // wait like the one before.
        dialog = open(429, {});
        readTo(dialog);
        test::writeScreenshot(m_window, u"legend_scan_failed"_s, language);
        m_layer->popAll();
        test::settle();
        DesktopAddColorsButton button(m_page);
        button.setScanEnabled(true);
        button.setMark(currentLocalizations().legendScanNewBadge());
        button.move(24, 24);
        button.show();
        // the menu takes the theme's colours when it opens
        test::writeScreenshot(m_window, u"legend_add_colors_menu"_s, language, [&button] {
            // A menu still open from an earlier run of this callback is closed first. The next
            // press would otherwise close it, and the picture would show no menu.
            if (button.isMenuOpen()) {
                QTest::mouseClick(&button, Qt::LeftButton);
                test::settle();
            }
            QTest::mouseClick(&button, Qt::LeftButton);
            test::settle();
        });
        // Clears the layer while the button still exists, as the button is destroyed at the end of
        // this pass.
        m_layer->popAll();
        test::settle();
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz
