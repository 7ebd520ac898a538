// A keystroke in the colours picker over the shipped catalogues: from the search field's new
// text to a laid-out view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>

#include "desktop/kit_colours/colors_picker_dialog.h"
#include "desktop/kit_colours/colors_picker_view.h"
#include "l10n/locale_service.h"
#include "repos/custom_colors_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "time_tracking_fakes.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A repository that stays empty: reads return the default-constructed members, lookups find
// nothing and writes are dropped. This leaves the picker with the catalogue colours alone.
class NoCustomColors final : public CustomColorsRepository
{
public:
    const CustomColors &customColors() const override { return m_colors; }

    Subject<CustomColors> &customColorsStream() override { return m_stream; }

    std::optional<ColorCodeItem> colorById(const QString &) const override { return {}; }

    ColorCodeItem
    addNewCustomColor(std::optional<std::uint32_t>, QString, std::optional<QString>) override
    {
        // Hands back a default item without storing or publishing it, so m_colors stays as it was.
        return {};
    }

    void updateCustomColor(std::optional<std::uint32_t>,
                           QString,
                           const QString &,
                           std::optional<QString>) override
    {}

    void dispose() override {}

private:
    CustomColors m_colors;
    Subject<CustomColors> m_stream;
};

void BM_PickerKeystroke(benchmark::State &state)
{
    ColorCodesService colors;
    QCoro::waitFor(colors.colorsFuture());
    NoCustomColors custom;
    test::FakeWorkLogRepository projects;
    LocaleService locale([] { return std::optional<QString>(u"en"_s); });
    locale.initialize();
    // The struct takes the addresses of the locals above. They are declared before the dialog and
    // so outlive it, which a change of order here would break.
    ColorsPickerServices services{
        &custom, &projects, &colors, nullptr, &AnalyticsManager::instance(), &locale};
    ColorsPickerDialog dialog(services, u"kit"_s, {});
    dialog.resize(820, 760);
    dialog.show();
    QCoreApplication::processEvents();
    // Neighbouring texts differ, also on the wrap from empty back to "re". This matters because
    // QLineEdit emits textChanged only when the text really changes; a repeated text would time
    // almost nothing.
    const QString texts[] = {u"re"_s, u"red"_s, u"r"_s, QString()};
    std::size_t next = 0;
    for (auto _ : state) {
        dialog.searchField()->setText(texts[next++ % std::size(texts)]);
        // Asked for inside the loop, so work the view does to answer it counts towards the
        // keystroke.
        benchmark::DoNotOptimize(dialog.view()->contentHeight());
    }
}

BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin. It replaces
    // a value already set in the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // Applied before a dialog exists, so styling the application isn't part of the timing.
    dazz::applyTheme(app, dazz::appThemeLight());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
