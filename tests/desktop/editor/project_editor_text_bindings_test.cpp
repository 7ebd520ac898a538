/*
 * Drives three real Qt text boxes against a real project editor controller and checks that text
 * moves both ways: typing in a box reaches the controller, and a fill made on the controller
 * reaches the box. The fixture binds the boxes before a test body runs, so its tests start with
 * the kit's name and cost already shown. Once the bindings are disposed, neither direction carries
 * text. A last test, without the fixture, checks how field errors are worded in six languages.
 */
#include "desktop/editor/project_editor_text_bindings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "blocs/project_editor_controller.h"
#include "editor_fakes.h"
#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "services/analytics_manager.h"
#include "time_tracking_fakes.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {
namespace {

class ProjectEditorTextBindingsTest : public testing::Test
{
protected:
    ProjectEditorTextBindingsTest()
    {
        const Project kit(DrillType::Square,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.documentID = u"k1"_s, .projectName = u"Kit"_s, .cost = 2.0});
        m_controller = std::make_unique<ProjectEditorController>(
            ProjectEditorServices{m_repository, m_photos, m_analytics, m_clock, nullptr},
            false,
            kit);
        m_bindings = std::make_unique<ProjectEditorTextBindings>(*m_controller);
        m_bindings->bind(ProjectTextField::ProjectName, &m_name);
        m_bindings->bind(ProjectTextField::Cost, &m_cost);
        m_bindings->bind(ProjectTextField::Notes, &m_notes);
    }

    test::FakeClock m_clock;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    test::EditorTestRepository m_repository;
    test::FakeEditorPhotos m_photos;
    QLineEdit m_name;
    QLineEdit m_cost;
    QPlainTextEdit m_notes;
    // Members are destroyed from the last one up, so the bindings go first, then the controller,
    // and the boxes after them. Declared above the boxes, the bindings would outlive the widgets
    // they were given pointers to.
    std::unique_ptr<ProjectEditorController> m_controller;
    std::unique_ptr<ProjectEditorTextBindings> m_bindings;
};

TEST_F(ProjectEditorTextBindingsTest, BoxesStartWithTheFieldTexts)
{
    EXPECT_EQ(m_name.text(), u"Kit"_s);
    EXPECT_EQ(m_cost.text(), u"2.0"_s);
    EXPECT_EQ(m_bindings->box(ProjectTextField::Cost), &m_cost);
    EXPECT_EQ(m_bindings->box(ProjectTextField::Width), nullptr);
}

TEST_F(ProjectEditorTextBindingsTest, EveryKeystrokeInCostUpdatesTheTotal)
{
    std::vector<double> totals;
    const Subscription listening =
        m_controller->totalCostStream().listen([&](double total) { totals.push_back(total); });
    m_cost.clear();
    QTest::keyClicks(&m_cost, u"12,5"_s);
    EXPECT_EQ(m_controller->textOf(ProjectTextField::Cost), u"12,5"_s);
    // Listening delivers the current total at once, hence the leading 2. Clearing gives 0, then
    // the four keys give 1, 12, 12 and 12.5: "12," still reads as 12, and the comma acts as the
    // decimal sign.
    EXPECT_THAT(totals, ElementsAre(2, 0, 1, 12, 12, 12.5));
    QTest::keyClicks(&m_notes, u"ab"_s);
    EXPECT_EQ(m_controller->textOf(ProjectTextField::Notes), u"ab"_s);
}

TEST_F(ProjectEditorTextBindingsTest, AFillShowsInItsBoxAndAnEqualFillLeavesItAlone)
{
    // Setting a QLineEdit's text moves its cursor to the end, so a cursor still at 1 shows that
    // the equal fill did not write to the box.
    m_name.setCursorPosition(1);
    QSignalSpy edits(&m_name, &QLineEdit::textChanged);
    m_controller->fillText(ProjectTextField::ProjectName, u"Kit"_s);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(m_name.cursorPosition(), 1);
    m_controller->fillText(ProjectTextField::ProjectName, u"Sunset Beach"_s);
    EXPECT_EQ(m_name.text(), u"Sunset Beach"_s);
    EXPECT_EQ(edits.count(), 1);
    m_controller->fillText(ProjectTextField::Notes, u"from the shop"_s);
    EXPECT_EQ(m_notes.toPlainText(), u"from the shop"_s);

    m_bindings->dispose();
    m_controller->fillText(ProjectTextField::ProjectName, u"Later"_s);
    EXPECT_EQ(m_name.text(), u"Sunset Beach"_s);
    m_name.setText(u"Typed"_s);
    EXPECT_EQ(m_controller->textOf(ProjectTextField::ProjectName), u"Later"_s);
}

TEST(ProjectFieldErrorTextTest, NumbersReadInvalidValueInEveryLanguage)
{
    for (const QString &language : {u"en"_s, u"de"_s, u"es"_s, u"fr"_s, u"nl"_s, u"uk"_s}) {
        SCOPED_TRACE(language.toStdString());
        const auto l10n = lookupAppLocalizations(language);
        // The number error is the same English text in all six languages, while the other two
        // errors follow the language.
        EXPECT_EQ(projectFieldErrorText(*l10n, ProjectFieldError::InvalidNumber),
                  u"Invalid Value"_s);
        EXPECT_EQ(projectFieldErrorText(*l10n, ProjectFieldError::Required),
                  l10n->pleaseEnterProjectName());
        EXPECT_EQ(projectFieldErrorText(*l10n, ProjectFieldError::InvalidUrl),
                  l10n->invalidUrlFormatting());
        EXPECT_EQ(projectFieldErrorText(*l10n, std::nullopt), std::nullopt);
    }
    EXPECT_EQ(projectFieldErrorText(*lookupAppLocalizations(u"de"_s), ProjectFieldError::Required),
              u"Bitte gib den Projektnamen ein"_s);
}

} // namespace
} // namespace dazz
