/*
 * Keeps the editor's text boxes and the controller's field texts equal in both directions. bind()
 * loads a box and sends its changes to the controller, while the filledTexts() subscription brings
 * a text set by the controller back through fill(). One array entry per field, indexed by the
 * enum's value, holds the box and its connection, so a field follows one box at a time. dispose()
 * cuts both directions.
 */
#include "desktop/editor/project_editor_text_bindings.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "blocs/project_editor_controller.h"
#include "l10n/app_localizations.h"

namespace dazz {

std::optional<QString> projectFieldErrorText(const AppLocalizations &l10n,
                                             std::optional<ProjectFieldError> error)
{
    if (!error)
        return std::nullopt;
    switch (*error) {
    case ProjectFieldError::Required:
        return l10n.pleaseEnterProjectName();
    case ProjectFieldError::InvalidNumber:
        return l10n.invalidFieldValue();
    case ProjectFieldError::InvalidUrl:
        return l10n.invalidUrlFormatting();
    }
    // Reached only by a value outside the cases above. With no default case, a compiler can warn
    // when a new error kind has no text.
    return std::nullopt;
}

ProjectEditorTextBindings::ProjectEditorTextBindings(ProjectEditorController &controller)
    : m_controller(controller)
{
    // Listening starts before any box is bound; a fill for a field without a box does nothing.
    m_fills = m_controller.filledTexts().listen([this](ProjectTextField field) { fill(field); });
}

ProjectEditorTextBindings::~ProjectEditorTextBindings()
{
    dispose();
}

ProjectEditorTextBindings::Binding &ProjectEditorTextBindings::rebind(ProjectTextField field,
                                                                      QWidget *edit)
{
    Binding &binding = m_bindings[static_cast<std::size_t>(field)];
    // Without this the earlier box would go on writing into the same field. On a field's first
    // binding the connection is empty and the call has no effect.
    QObject::disconnect(binding.connection);
    binding.box = edit;
    return binding;
}

void ProjectEditorTextBindings::bind(ProjectTextField field, QLineEdit *edit)
{
    Binding &binding = rebind(field, edit);
    // Set before the connection is made, so loading the box does not reach the controller as an
    // edit.
    edit->setText(m_controller.textOf(field));
    // every change of the text, typed, pasted or cleared; a move of the cursor is none
    binding.connection =
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, field](const QString &text) {
            m_controller.setText(field, text);
        });
}

void ProjectEditorTextBindings::bind(ProjectTextField field, QPlainTextEdit *edit)
{
    Binding &binding = rebind(field, edit);
    edit->setPlainText(m_controller.textOf(field));
    // This signal carries no text, unlike the line edit's, so the box is asked for it.
    binding.connection =
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, field, edit] {
            m_controller.setText(field, edit->toPlainText());
        });
}

QWidget *ProjectEditorTextBindings::box(ProjectTextField field) const
{
    // Also null once the box has been deleted, as the entry holds a QPointer.
    return m_bindings[static_cast<std::size_t>(field)].box;
}

void ProjectEditorTextBindings::fill(ProjectTextField field)
{
    QWidget *const widget = box(field);
    const QString &text = m_controller.textOf(field);
    // setting the box runs its binding, which finds the controller's text unchanged
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // Setting even an equal text would move the cursor and drop the selection and the undo
        // steps, hence the comparison.
        if (line->text() != text)
            line->setText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (plain->toPlainText() != text)
            plain->setPlainText(text);
    }
}

// Runs again from the destructor if the owner has called it before; the connections are then
// already cut and the boxes cleared.
void ProjectEditorTextBindings::dispose()
{
    m_fills.cancel();
    for (Binding &binding : m_bindings) {
        QObject::disconnect(binding.connection);
        binding.box.clear();
    }
}

} // namespace dazz
