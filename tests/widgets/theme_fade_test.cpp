/*
 * Exercises a theme switch that fades the old look out over a window which stays usable. Each test
 * hands run() a callback standing for the switch, then moves time by hand through m_clock and
 * reads the opacity of the picture lying over the window. Once the fade has run out, the posted
 * deletes must be delivered before the picture is expected to be gone. A window that was never
 * shown has to switch with no picture at all.
 */
#include "widgets/theme_fade.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "stepping_animation_driver.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

class ThemeFadeTest : public testing::Test
{
protected:
    ThemeFadeTest()
    {
        m_window.resize(320, 200);
        m_button->setGeometry(10, 10, 120, 40);
        m_field->setGeometry(10, 80, 200, 30);
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++m_clicks; });
    }

    void showWindow()
    {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_field->setFocus();
    }

    // Gives -1 when the picture carries no opacity effect, a value no expectation here accepts, so
    // a missing effect fails the test instead of passing as transparent.
    static double opacityOf(const QWidget *picture)
    {
        const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(picture->graphicsEffect());
        return effect ? effect->opacity() : -1;
    }

    // Objects released with deleteLater() live on until their DeferredDelete event is handled, and
    // no event loop runs between the steps, so the tests deliver these events themselves.
    static void deliverDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::SteppingAnimationDriver m_clock;
    // Declared before the button and the field, which take it as parent and are deleted by it.
    QWidget m_window;
    QPushButton *m_button = new QPushButton(u"Press"_s, &m_window);
    QLineEdit *m_field = new QLineEdit(&m_window);
    int m_clicks = 0;
};

TEST_F(ThemeFadeTest, OldLookFadesOverTheLiveWindowFor200Milliseconds)
{
    showWindow();
    ThemeFade fade(m_window);
    bool switched = false;
    fade.run([&switched] { switched = true; });

    EXPECT_TRUE(switched);
    QWidget *picture = fade.picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), m_window.rect());
    m_clock.step(0);
    EXPECT_NEAR(opacityOf(picture), 1.0, 0.02);
    m_clock.step(100);
    EXPECT_NEAR(opacityOf(picture), 0.5, 0.05);

    // the window under the picture already answers: typing reaches the field that had the
    // focus, a click lands on the button
    EXPECT_EQ(QApplication::focusWidget(), m_field);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_O);
    QTest::keyClick(m_window.windowHandle(), Qt::Key_K);
    EXPECT_EQ(m_field->text(), u"ok"_s);
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, m_button->geometry().center());
    EXPECT_EQ(m_clicks, 1);

    m_clock.step(100);
    deliverDeletes();
    EXPECT_EQ(fade.picture(), nullptr);
    EXPECT_EQ(m_window.findChild<QWidget *>(u"themeFade"_s), nullptr);
}

TEST_F(ThemeFadeTest, SwitchDuringAFadeKeepsOnePictureAndStartsAgain)
{
    showWindow();
    ThemeFade fade(m_window);
    fade.run([] {});
    m_clock.step(150);
    fade.run([] {});
    deliverDeletes();

    EXPECT_EQ(m_window.findChildren<QWidget *>(u"themeFade"_s).size(), 1);
    QWidget *picture = fade.picture();
    ASSERT_NE(picture, nullptr);
    // 250 ms after the first run() but 100 ms after the second: half opacity shows that the time
    // counts from the second switch, as the first fade would be over by now.
    m_clock.step(100);
    EXPECT_NEAR(opacityOf(picture), 0.5, 0.05);
    m_clock.step(100);
    deliverDeletes();
    EXPECT_EQ(fade.picture(), nullptr);
}

TEST_F(ThemeFadeTest, HiddenWindowJustSwitches)
{
    ThemeFade fade(m_window);
    bool switched = false;
    fade.run([&switched] { switched = true; });
    EXPECT_TRUE(switched);
    EXPECT_EQ(fade.picture(), nullptr);
}

} // namespace
