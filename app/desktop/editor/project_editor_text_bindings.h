#pragma once

#include <array>
#include <optional>

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "blocs/project_editor_fields.h"
#include "utils/subscription.h"

class QLineEdit;
class QPlainTextEdit;

namespace dazz {

class AppLocalizations;
class ProjectEditorController;

// The text under a field's box for its error; none for none. A number that does not read
// shows "Invalid Value" in every language.
std::optional<QString> projectFieldErrorText(const AppLocalizations &l10n,
                                             std::optional<ProjectFieldError> error);

// Binds the editor's text boxes to the controller both ways: what the user types goes into the
// controller's field texts, and a text filled into the controller (kit autofill) shows in its
// box. The boxes keep their text, selection and focus; a fill touches a box only when its
// text differs. Owned by the editor view; the controller and the boxes must outlive it or
// dispose() must run first. UI thread.
class ProjectEditorTextBindings
{
public:
    explicit ProjectEditorTextBindings(ProjectEditorController &controller);
    ~ProjectEditorTextBindings();
    ProjectEditorTextBindings(const ProjectEditorTextBindings &) = delete;
    ProjectEditorTextBindings &operator=(const ProjectEditorTextBindings &) = delete;

    // Puts the field's current text into the box and follows it from then on.
    void bind(ProjectTextField field, QLineEdit *edit);
    void bind(ProjectTextField field, QPlainTextEdit *edit);

    // The box bound to the field (it takes the field's focus), or null.
    QWidget *box(ProjectTextField field) const;

    void dispose();

private:
    struct Binding
    {
        QPointer<QWidget> box;
        QMetaObject::Connection connection;
    };

    // Ends the field's earlier binding and records the new box.
    Binding &rebind(ProjectTextField field, QWidget *edit);
    void fill(ProjectTextField field);

    ProjectEditorController &m_controller;
    std::array<Binding, kProjectTextFieldCount> m_bindings;
    Subscription m_fills;
};

} // namespace dazz
