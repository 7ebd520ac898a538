#pragma once

class QWidget;

namespace dazz {

class ColorCodesService;
class LocaleService;
class Project;
class UserScope;

// The viewer page of `kit` over the signed-in user's objects, with its photos, colours and
// work-log pages. `scope`, `locale` and `colors` (may be null: no colours page) outlive it.
QWidget *mobileProjectViewerPage(UserScope &scope,
                                 LocaleService &locale,
                                 const ColorCodesService *colors,
                                 const Project &kit);

} // namespace dazz
