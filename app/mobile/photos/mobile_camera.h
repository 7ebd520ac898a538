#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "utils/error.h"
#include "widgets/picture_input.h"

class QWidget;

namespace dazz {

class LocaleService;

// There is no camera to take a photo with.
class NoCameraError final : public Error
{
public:
    NoCameraError();
};

// A photo taken with a camera: its file, or none when the user cancelled. Failures throw
// (NoCameraError without a camera).
using CameraSource = std::function<QCoro::Task<std::optional<QString>>(QWidget *from)>;

// The device's camera: when the system lists a video input, a full-screen capture page over
// the window nearest `from` that writes the photo into the temporary folder; otherwise
// NoCameraError.
QCoro::Task<std::optional<QString>> takeImageFromCamera(QWidget *from);

// `camera` as a picture picker: the photo's file, nothing when cancelled, or the failure as
// the text to show ("No camera on this device." without a camera; other failures logged).
QCoro::Task<ImagePickResult>
pictureFromCamera(QWidget *from, CameraSource camera, const LocaleService *locale);

} // namespace dazz
