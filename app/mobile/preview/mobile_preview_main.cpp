// The phone-sized preview of the mobile layout: the app's start-up, sign-in and signed-in
// objects in a 390 x 844 window, with the mobile tab shell after sign-in. A development tool,
// never shipped.

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include "dazz_build_paths.h"
#include "mobile/mobile_layout.h"
#include "mobile/widgets/text_scale.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kPhoneSize{390, 844};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    int status = 0;
    {
        QWidget window;
        window.setObjectName(u"mobilePreviewWindow"_s);
        window.setFixedSize(kPhoneSize);
        // a phone's larger-text setting, for trying the layout with it (1.5: half as large again)
        bool scaled = false;
        const double scale = qEnvironmentVariable("DAZZ_TEXT_SCALE").toDouble(&scaled);
        if (scaled)
            dazz::setTextScale(window, scale);
        dazz::startAppModule(window,
                             nullptr,
                             DAZZ_PREVIEW_ASSETS_DIR,
                             std::move(arguments),
                             dazz::mobileSignedInLayout(&window));
        window.show();
        status = QApplication::exec();
        // the module's widgets and services go here, while the application is whole
    }
    return status;
}
