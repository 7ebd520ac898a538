#pragma once

#include <memory>

#include <QObject>

#include "styles/color_scheme_source.h"

namespace dazz {

// Whether the system asks for dark colours, kept up to date while the app runs, so the
// "System Default" theme follows it. Takes the source's readings on the UI thread (one given
// while it starts counts at once), and asks again when the platform announces a new look (a
// theme or palette change event). UI thread.
class SystemColorScheme final : public QObject
{
    Q_OBJECT
public:
    // `fallback`: the answer while the source states no preference.
    SystemColorScheme(std::unique_ptr<ColorSchemeSource> source,
                      bool fallback,
                      QObject *parent = nullptr);
    ~SystemColorScheme() override;

    bool prefersDark() const { return m_answer.value_or(m_fallback); }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(SchemeAnswer answer);

    std::unique_ptr<ColorSchemeSource> m_source;
    bool m_fallback;
    SchemeAnswer m_answer;
    bool m_refreshQueued = false;
};

} // namespace dazz
