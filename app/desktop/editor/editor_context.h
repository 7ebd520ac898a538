#pragma once

#include <functional>

#include <QObject>
#include <QStringView>

namespace dazz {

class AppLocalizations;
class FeatureFlagSource;
class KitAutofillController;
class LocaleService;
class ProjectEditorController;
class ProjectEditorTextBindings;
class ProjectsFlow;
class ProjectsRepository;
class TagsRepository;

// What the editor's parts are built on; everything outlives the parts. UI thread.
struct EditorContext
{
    ProjectEditorController &controller;
    ProjectEditorTextBindings &bindings;
    LocaleService &locale;
    KitAutofillController *autofill = nullptr;
    const FeatureFlagSource *flags = nullptr; // null: every flag off
    ProjectsFlow *flow = nullptr;             // null: a kit cannot be opened from the editor
    // the tags field's stores; null: no tags field
    TagsRepository *tags = nullptr;
    ProjectsRepository *projects = nullptr;

    // Runs `apply` now and after every language change, while `receiver` lives.
    void onTexts(QObject *receiver, std::function<void(const AppLocalizations &)> apply) const;
    bool isOn(QStringView flag) const;
};

} // namespace dazz
