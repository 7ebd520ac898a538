/*
 * Writes pictures of the tag popover, its edit card and the tag filters in English and German, and
 * checks that an open popover takes on a new theme. SetUp() stores five tags and three kits that
 * the pictures share, and reopen() closes the current popover and builds a new one for m_kit. The
 * theme test instead keeps one popover open through its switches, since a new one would prove
 * nothing.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "dazz_build_paths.h"
#include "desktop/tags/tag_edit_card.h"
#include "desktop/tags/tag_filters.h"
#include "desktop_test_support.h"
#include "models/projects_filter_selections.h"
#include "scripted_http_client.h"
#include "services/feature_flags.h"
#include "services/person_tags.h"
#include "services/person_tags_scope.h"
#include "styles/style_properties.h"
#include "tags_desktop_fixture.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// The tag screens as a user sees them, for review: light, dark and German.
class TagsScreenshotsTest : public TagsDesktopTest
{
protected:
    void SetUp() override
    {
        // Comes first, because it makes the database and the projects repository used below.
        TagsDesktopTest::SetUp();
        syncTags({
            {{"id", "t1"}, {"label", "Ready to frame"}, {"color", "GREEN"}, {"position", 1}},
            {{"id", "t2"},
             {"label", "Gift"},
             {"color", "PINK"},
             {"position", 2},
             {"description", "For Anna's birthday"}},
            {{"id", "t3"}, {"label", "To destash"}, {"color", "ORANGE"}, {"position", 3}},
            {{"id", "t4"},
             {"label", "<b>Synced</b> label that is far too long to fit"},
             {"color", "PURPLE"},
             {"position", 4}},
            {{"id", "t5"}, {"label", "Christmas"}, {"color", "RED"}, {"position", 5}},
        });
        // Gift, t2, is row 1 and sits on two kits, so its edit card has both a note and a count to
        // show.
        m_kit = storedKit(u"Owl"_s, {u"t2"_s, u"t5"_s});
        storedKit(u"Fox"_s, {u"t2"_s});
        storedKit(u"Hen"_s, {});
    }

    void TearDown() override
    {
        // The language loops end on German, so English is put back before the fixture is taken
        // down.
        m_locale.setLocale(u"en"_s);
        TagsDesktopTest::TearDown();
    }

    // Opens the popover afresh (its icons take the theme of the moment), `typed` in its field.
    TagsPopover *reopen(const QString &typed)
    {
        m_layer->popAll();
        // popAll() may leave widgets waiting for deletion; this deletes them before the next
        // popover is built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TagsPopover *popover = open(*m_kit);
        if (!typed.isEmpty())
            type(popover, typed);
        // With the five tags listed, the highlight follows the pointer to row 1, so the pictures
        // show a highlighted row.
        QTest::mouseMove(popover->rows()->viewport(), rowPart(popover, 1, TagRowGeometry::rowRect));
        settle();
        return popover;
    }

    std::optional<Project> m_kit;
};

TEST_F(TagsScreenshotsTest, PopoverAndEditCard)
{
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        // Passed as a callback so that the popover is built when writeScreenshot() asks for it,
        // not once beforehand.
        writeScreenshot(m_window, u"tags_popover"_s, language, [this] { reopen(QString()); });
        writeScreenshot(m_window, u"tags_popover_create"_s, language, [this] { reopen(u"Sto"_s); });
        writeScreenshot(m_window, u"tags_edit_card"_s, language, [this] {
            TagsPopover *popover = reopen(QString());
            key(popover, Qt::Key_Down);
            QWidget *viewport = popover->rows()->viewport();
            QTest::mouseClick(
                viewport, Qt::LeftButton, {}, rowPart(popover, 1, TagRowGeometry::editRect));
            settle();
            // Checked inside the callback, so a click that missed fails the test instead of
            // leaving a picture without the card.
            EXPECT_NE(popover->editCard(), nullptr);
        });
    }
}

// A switch while the popover is open: what it set up for the first theme follows the second.
TEST_F(TagsScreenshotsTest, OpenPopoverFollowsAThemeSwitch)
{
    // Starts light, so that the loop's first step, to dark, is a real change.
    applyAppTheme(*qApp, false);
    TagsPopover *popover = reopen(QString());
    // reopen() reads m_kit, so the kit without tags has to replace the old one before the next
    // call.
    m_kit = storedKit(u"Bare"_s, {});
    popover = reopen(QString()); // nothing selected: the field shows its hint
    // the popover with a tag on the kit shows no hint; this one has none
    ASSERT_FALSE(popover->queryField()->placeholderText().isEmpty());
    auto *hintLine = popover->findChild<QLabel *>(u"tagsHintLine"_s);
    ASSERT_NE(hintLine, nullptr);
    // Goes there, back and there again: each step differs from the theme before it, both
    // directions are covered, and the run ends dark for the picture.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(*qApp, dark);
        settle();
        const ColorScheme &colors = appliedTheme().colors;
        EXPECT_EQ(popover->queryField()->palette().color(QPalette::PlaceholderText),
                  colors.outline);
        // QFontInfo tells the size of the font really in use, where QFont would tell the one asked
        // for.
        EXPECT_EQ(QFontInfo(hintLine->font()).pixelSize(), 11);
        EXPECT_EQ(hintLine->palette().color(QPalette::WindowText), colors.onSurfaceVariant);
        for (const QLabel *label : popover->findChildren<QLabel *>(u"tagKeyHintLabel"_s))
            EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 11);
        // the key caps' arrows and return glyph
        for (const QLabel *cap : popover->findChildren<QLabel *>(u"tagKeyCap"_s)) {
            // Caps without a picture have no glyph colour to measure.
            if (cap->pixmap().isNull())
                continue;
            EXPECT_PRED2(nearColor, glyphColor(cap->pixmap().toImage()), colors.onSurfaceVariant);
        }
    }
    // grab() takes the window as it stands, so animations are moved to their end to avoid a
    // half-faded popover.
    for (QVariantAnimation *animation : m_window.findChildren<QVariantAnimation *>())
        animation->setCurrentTime(animation->totalDuration()); // the popover's fade
    settle();
    const QString path =
        QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/tags_popover_switched_dark_en.png"_s;
    EXPECT_TRUE(m_window.grab().save(path));
    // The theme belongs to the application and outlives this test.
    applyAppTheme(*qApp, false);
}

TEST_F(TagsScreenshotsTest, SidebarListAndFilterBar)
{
    ScriptedHttpClient http;
    const auto flags = tagsFlags(http, true);
    PersonTags person(m_store.get(), flags.get());
    PersonTagsScope scope(m_store.get(), flags.get());
    RepositoryKitListSource source(*m_projects);
    FakeListPreferences preferences;
    ProjectsBloc bloc(source, person, preferences);
    bloc.watchAllStarted();
    settle();
    bloc.changeFilters([](ProjectsFilterSelections &s) { s.showKitsWithTags({u"t2"_s, u"t5"_s}); });

    // Declared after the bloc, source and scope, so it is destroyed before them and its widgets
    // don't outlive what they were given.
    QWidget panel;
    panel.resize(560, 380);
    setSurface(&panel, u"sidebar"_s);
    panel.setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(&panel);
    auto *list = new TagsFilterList(bloc, source, scope, m_locale);
    list->setFixedWidth(240);
    // Adding to the layout makes the panel the parent, which then deletes the list; the same goes
    // for the bar.
    row->addWidget(list, 0, Qt::AlignTop);
    auto *bar = new DesktopTagFilterBar(bloc, scope, m_locale);
    row->addWidget(bar, 1, Qt::AlignTop);
    panel.show();
    settle();
    for (const QString &language : {u"en"_s, u"de"_s}) {
        // The widgets stay up between languages, so the German picture also shows whether they
        // follow a switch.
        m_locale.setLocale(language);
        writeScreenshot(panel, u"tags_filters"_s, language);
    }
    // Closed while the panel and the sources still exist; settle() then lets the rest of its work
    // run out.
    bloc.close();
    settle();
}

} // namespace
} // namespace dazz::test
