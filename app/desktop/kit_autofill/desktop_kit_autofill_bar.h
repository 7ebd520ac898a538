#pragma once

#include <memory>

#include <QFrame>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace dazz {

class Clock;
class KitAutofillController;
class LocaleService;
class TimerHandle;

// The reading animation: eleven cells that fill with drills over 2.6 s, again and again, on
// the injected clock.
class KitAutofillReadingDrills final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCells = 11;
    static constexpr std::chrono::milliseconds kRun{2600};

    explicit KitAutofillReadingDrills(Clock &clock, QWidget *parent = nullptr);
    ~KitAutofillReadingDrills() override;
    QSize sizeHint() const override;

    // The drills placed at the animation value t in [0, 1): floor(12 t), at most 11.
    static int placedAt(double t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    Clock &m_clock;
    std::chrono::nanoseconds m_start;
    std::unique_ptr<TimerHandle> m_timer;
};

// The strip under the kit editor's header through which a new kit is filled from a shop link.
// It has no state of its own: it shows the controller's state and renders again when the
// controller tells it to. UI thread.
class DesktopKitAutofillBar final : public QFrame
{
    Q_OBJECT

public:
    DesktopKitAutofillBar(KitAutofillController &autofill,
                          LocaleService &locale,
                          Clock &clock,
                          QWidget *parent = nullptr);

    // The "Ctrl+V" key cap in the link box; the phone layout, without a keyboard, has none.
    void setPasteKeyShown(bool shown);

private:
    void render();
    QWidget *idleBody();
    QWidget *readingBody();
    QWidget *filledBody();

    KitAutofillController &m_autofill;
    LocaleService &m_locale;
    Clock &m_clock;
    QWidget *m_body = nullptr;
    bool m_pasteKeyShown = true;
};

} // namespace dazz
