#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include "blocs/project_editor_fields.h"
#include "models/project_enums.h"
#include "services/kit_autofill/kit_autofill_types.h"
#include "utils/owner_guard.h"

namespace dazz {

class KitAutofillPages;
class ProjectEditorController;

// Writes autofill results into the kit editor's form without overwriting what the user entered,
// remembers what it wrote (the marked fields follow the user's later edits), fetches and sets
// the cover, and takes a fill back. Owned by KitAutofillController; the editor outlives it.
// UI thread.
class KitAutofillForm
{
public:
    // `coverEnded` is told when a cover fill ends while still current.
    KitAutofillForm(ProjectEditorController &editor,
                    std::shared_ptr<KitAutofillPages> pages,
                    QString coverFolder,
                    std::function<void()> coverEnded);

    // Writes what the take rules allow; gives the fields written now. Starts the cover fill
    // when the fields carry a cover address.
    QSet<KitAutofillField> apply(const KitAutofillFields &fields);
    // Follows the user's edits; true when the marked fields changed.
    bool editorChanged();
    // Empties or resets every marked field and clears the fill state.
    void takeBack();

    // Makes a cover fill under way stale.
    void dropCoverRun() { ++m_coverRun; }

    void clearSkipped() { m_skipped.clear(); }

    void dispose() { m_disposed = true; }

    // The field's value text, as filled values and outcome reports hold it.
    QString valueOf(KitAutofillField field) const;
    // Filled values, plus one while a cover download is under way.
    int details() const;

    const QSet<KitAutofillField> &marked() const { return m_marked; }

    const QMap<KitAutofillField, QString> &filledValues() const { return m_filled; }

    const QSet<KitAutofillField> &skipped() const { return m_skipped; }

    bool coverLoading() const { return m_coverLoading; }

    // "30" for a whole number, else the shortest decimal text ("30.5").
    static QString numberText(double value);

private:
    // The take rule: the form places are empty (trimmed), or the field is still marked.
    bool takes(std::initializer_list<ProjectTextField> places, KitAutofillField field) const;
    bool priceAllowed(const QString &currency) const;
    SizeMeasureUnit formUnit() const;
    void writeSize();
    QCoro::Task<> fillCover(QString url);

    ProjectEditorController &m_editor;
    std::shared_ptr<KitAutofillPages> m_pages;
    QString m_coverFolder;
    std::function<void()> m_coverEnded;
    QSet<KitAutofillField> m_marked;
    QMap<KitAutofillField, QString> m_filled;
    QSet<KitAutofillField> m_skipped;
    std::optional<KitAutofillSize> m_cm;
    std::optional<KitAutofillSize> m_in;
    SizeMeasureUnit m_sizeUnit = SizeMeasureUnit::Cm;
    bool m_currencyPicked = false;
    bool m_coverLoading = false;
    bool m_coverUploading = false;
    int m_coverRun = 0;
    bool m_applying = false;
    bool m_disposed = false;
    DrillType m_initialShape;
    FullOrPartialDrillType m_initialCoverage;
    LifeToken m_life;
};

} // namespace dazz
