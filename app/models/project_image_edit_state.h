#pragma once

namespace dazz {

// The cover slot of an editor or viewer: empty, showing a picture, or a new picture on its way.
enum class ProjectImageEditState
{
    ImageNotSet,
    ImageSet,
    ImageUploading,
};

} // namespace dazz
