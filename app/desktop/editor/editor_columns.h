#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "blocs/project_editor_fields.h"
#include "desktop/editor/editor_context.h"
#include "desktop/editor/editor_image_slot.h"
#include "services/kit_autofill/kit_autofill_types.h"
#include "utils/subscription.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace dazz {

class AppLocalizations;
class EditorImageSlot;
class StarRating;

// A text field's label; the shop fields read as a shop's in wishlist mode. None for the notes.
QString editorFieldLabel(const AppLocalizations &l10n, ProjectTextField field, bool wishlist);
// The autofill field a text field's label marks, if any.
std::optional<KitAutofillField> editorAutofillFieldOf(ProjectTextField field);

// One of the editor's text boxes under its label, with an optional currency prefix inside it
// and its error text (at most two lines) under it. Bound to the controller's field text.
class EditorTextField final : public QWidget
{
    Q_OBJECT
public:
    EditorTextField(const EditorContext &context,
                    ProjectTextField field,
                    bool withPrefix,
                    QWidget *parent = nullptr);

    ProjectTextField field() const { return m_field; }

    QLabel *label() const { return m_label; }

    QLineEdit *lineEdit() const { return m_line; }

    QPlainTextEdit *textEdit() const { return m_text; }

    QLabel *errorLabel() const { return m_error; }

    QLabel *prefix() const { return m_prefix; }

    QWidget *box() const;

    void setLabelText(const QString &label);
    void setError(const std::optional<QString> &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePrefix();

    ProjectTextField m_field;
    QLabel *m_label;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_prefix = nullptr;
    QLabel *m_error;
    Subscription m_currency;
};

// The three columns' contents; every text field in field order for validation.
struct EditorColumns
{
    QWidget *left = nullptr;
    QWidget *middle = nullptr;
    QWidget *right = nullptr;
    EditorImageSlot *imageSlot = nullptr;
    std::array<EditorTextField *, kProjectTextFieldCount> fields{};
    QWidget *abandonedRow = nullptr;
    QWidget *tagsRow = nullptr; // shown while the tags flag is on
};

// Builds the columns; the right one stays empty while a new wishlist item is added. The tags
// row is built when the person's tags can be stored at all; the caller shows or hides it.
EditorColumns buildEditorColumns(const EditorContext &context,
                                 const ImageSlotActions &imageActions,
                                 bool showsDetails,
                                 bool tagsAvailable);

} // namespace dazz
