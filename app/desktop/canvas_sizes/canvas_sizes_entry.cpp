#include "desktop/canvas_sizes/canvas_sizes_entry.h"

#include <qcorosignal.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "desktop/overlays/overlay_route.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<std::optional<QString>> chooseCanvasPictureFile(QWidget *from)
{
    // opened, not exec()'d: the window stays alive while the user picks
    QPointer<QFileDialog> dialog = new QFileDialog(from);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(u"*.jpg *.jpeg *.png *.gif *.webp *.heic *.heif *.bmp *.tif *.tiff"_s);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().first();
}

QCoro::Task<QStringList> pastedCanvasPictureFiles()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        co_return QStringList();
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        const QString path =
            QDir::temp().filePath(u"pasted_%1.png"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        if (image.isNull() || !image.save(path, "PNG")) {
            logger().error(u"Reading the clipboard failed: the image could not be written"_s);
            co_return QStringList();
        }
        co_return QStringList{path};
    }
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    co_return canvasImageFiles(paths);
}

namespace {

QCoro::Task<std::unique_ptr<CanvasSizesController>>
makeController(CanvasSizesSources sources, QString path, std::function<void()> failed)
{
    co_return co_await canvasSizesControllerFor(
        std::move(path), std::nullopt, std::move(sources), std::move(failed));
}

} // namespace

CanvasPictureSources desktopCanvasPictureSources(CanvasSizesSources sources)
{
    CanvasPictureSources s;
    s.chooseFile = &chooseCanvasPictureFile;
    s.pastedFiles = &pastedCanvasPictureFiles;
    s.cropPage = &wholePictureCropPage;
    s.controllerFor = [sources](QString path, std::function<void()> failed) {
        return makeController(sources, std::move(path), std::move(failed));
    };
    return s;
}

} // namespace dazz
