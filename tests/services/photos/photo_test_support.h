#pragma once

#include <optional>
#include <random>

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include "run_task.h"
#include "services/photos/photos_api.h"
#include "time_tracking_fakes.h"

namespace dazz::test {

using EventNames = RecordingAnalyticsSink;

// Runs an upload to its failure and hands back the exception.
inline PhotoUploadException uploadFailure(QCoro::Task<QString> task)
{
    try {
        runTask(std::move(task));
    } catch (const PhotoUploadException &e) {
        return e;
    }
    ADD_FAILURE() << "no PhotoUploadException";
    return {QStringLiteral("none"), std::nullopt, std::nullopt};
}

inline QCoro::Task<std::optional<QString>> fixedToken(std::optional<QString> token)
{
    co_return token;
}

// A picture that does not compress to nothing: random noise, so its JPEG runs to many chunks.
inline bool writeNoisyJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(int(random() % 256), int(random() % 256), int(random() % 256));
    }
    return image.save(path, "JPEG", 90);
}

} // namespace dazz::test
