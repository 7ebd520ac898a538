#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include "blocs/project_editor_fields.h"
#include "desktop/editor/editor_columns.h"
#include "mobile/editor/mobile_editor_controls.h"
#include "services/kit_autofill/kit_autofill_types.h"
#include "services/project_editor_result.h"
#include "widgets/star_rating.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class FeatureFlagSource;
class KitAutofillController;
class LocaleService;
class MobileAppBar;
class MobileEditorSection;
class ProjectEditorController;
class ProjectEditorTextBindings;
class ProjectsFlow;
class ProjectsRepository;
class SnackBarHost;
class TagsRepository;

// What the phone editor reports to and reads; everything outlives the page.
struct ProjectEditorPageServices
{
    LocaleService &locale;
    ProjectsFlow *flow = nullptr;
    const FeatureFlagSource *flags = nullptr; // null: every flag off
    // the tags row's stores; null: no tags row
    TagsRepository *tags = nullptr;
    ProjectsRepository *projects = nullptr;
    MobileEditorInput input;
};

using EditorControllerFactory = std::function<std::unique_ptr<ProjectEditorController>()>;
using EditorAutofillFactory =
    std::function<std::unique_ptr<KitAutofillController>(ProjectEditorController &)>;

// The phone screen that adds or edits one kit or wishlist item: a title bar with close, save
// and (for a stored kit) a menu with Delete, then four collapsible sections, or the short
// form of a collection's very first kit. Everything shown follows the page's editor
// controller; the page lays out, guards the save, asks before deleting and hands one result
// to the projects flow, which closes it. A page that goes any other way (the back action)
// counts as one cancel. Owns the controllers and disposes them when it goes (autofill,
// controller, bindings). UI thread.
class ProjectEditorPage final : public QWidget
{
    Q_OBJECT
public:
    enum class Section
    {
        BasicInfo,
        Purchase,
        Details,
        Notes,
    };
    static constexpr int kSectionCount = 4;

    ProjectEditorPage(const EditorControllerFactory &makeController,
                      const EditorAutofillFactory &makeAutofill,
                      bool firstKit,
                      ProjectEditorPageServices services,
                      QWidget *parent = nullptr);
    ~ProjectEditorPage() override;

    ProjectEditorController &controller() const { return *m_controller; }

    KitAutofillController *autofill() const { return m_autofill.get(); }

    MobileAppBar *appBar() const { return m_bar; }

    QToolButton *closeButton() const { return m_close; }

    QToolButton *checkButton() const { return m_check; }

    // Null for a new kit.
    QToolButton *menuButton() const { return m_menu; }

    // The full-width Save of the first-kit form; null otherwise.
    QPushButton *saveButton() const { return m_save; }

    QPushButton *moreDetailsButton() const { return m_moreDetails; }

    bool isShort() const { return m_short; }

    // Null while the section is not built (the short form, Project Details of a new wishlist
    // item).
    MobileEditorSection *section(Section section) const;
    bool isSectionOpen(Section section) const;

    // The field's box of the form shown; null when not shown.
    EditorTextField *field(ProjectTextField field) const;

    MobileCoverBlock *coverBlock() const { return m_cover; }

    // The status chips of the first-kit form, in their order.
    const QList<QToolButton *> &statusChips() const { return m_statusChips; }

    KitCurrencyButton *currencyButton() const { return m_currency; }

    StarRating *stars() const { return m_stars; }

    SnackBarHost *messages() const { return m_messages; }

    bool isSaving() const { return m_saving; }

    // The check button's and the Save button's action; one save at a time.
    void requestSave();
    // The close button's action.
    void requestClose();
    // The menu's Delete: asks, then deletes.
    void requestDelete();
    // The picture source sheet of the cover block.
    void chooseCoverSource();
    void leaveShortForm();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> save();
    QCoro::Task<> remove();
    QCoro::Task<> chooseSource();
    QCoro::Task<> takePicture(bool camera);
    QCoro::Task<> crop();
    QCoro::Task<> pickCurrency();
    void build();
    void buildShortForm();
    void buildSections();
    QWidget *basicInfo(QWidget *parent, bool shortForm);
    QWidget *purchase(QWidget *parent);
    QWidget *details(QWidget *parent);
    QWidget *notes(QWidget *parent);
    EditorTextField *makeField(QWidget *parent, ProjectTextField field, bool prefix = false);
    QWidget *labeledRow(QWidget *parent,
                        std::function<QString(const AppLocalizations &)> label,
                        QWidget *control,
                        std::optional<KitAutofillField> marked = std::nullopt);
    void chainFocus();
    void onFilled(const QSet<KitAutofillField> &fields);
    void showFieldErrors(bool validate);
    void showSaveFailure(bool refused);
    void renderTexts();
    void reportCancel();
    void finish(const ProjectEditorResult &result);
    void applyCrop();
    bool flagOn(QStringView flag) const;

    std::unique_ptr<ProjectEditorController> m_controller;
    std::unique_ptr<ProjectEditorTextBindings> m_bindings;
    std::unique_ptr<KitAutofillController> m_autofill;
    ProjectEditorPageServices m_services;
    std::unique_ptr<EditorContext> m_context;
    bool m_firstKit;
    bool m_short;
    bool m_reported = false;
    bool m_saving = false;
    bool m_asking = false;
    bool m_validated = false;
    std::array<bool, kSectionCount> m_sectionOpen{};
    std::array<int, kSectionCount> m_autofillOpened{};
    std::array<QPointer<MobileEditorSection>, kSectionCount> m_sections{};
    std::array<QPointer<EditorTextField>, kProjectTextFieldCount> m_fields{};
    MobileAppBar *m_bar = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_check = nullptr;
    QToolButton *m_menu = nullptr;
    QVBoxLayout *m_form = nullptr;
    QPointer<QWidget> m_shortCard;
    QPointer<QPushButton> m_moreDetails;
    QPushButton *m_save = nullptr;
    QPointer<MobileCoverBlock> m_cover;
    QPointer<KitCurrencyButton> m_currency;
    QPointer<StarRating> m_stars;
    QList<QToolButton *> m_statusChips;
    // shows the edited kit's status on the first-kit form's chips
    std::function<void(const AppLocalizations &)> m_renderChips;
    SnackBarHost *m_messages = nullptr;
    Subscription m_currencyFollow;
    Subscription m_statusFollow;
};

// One section of the phone editor: a card whose header (icon, title, chevron) opens and
// closes its body.
class MobileEditorSection final : public QWidget
{
    Q_OBJECT
public:
    MobileEditorSection(const QString &objectName,
                        const QString &iconName,
                        QWidget *body,
                        QWidget *parent = nullptr);

    QToolButton *header() const { return m_header; }

    QWidget *body() const { return m_body; }

    bool isOpen() const { return m_open; }

    void setTitle(const QString &title);
    void setOpen(bool open);

Q_SIGNALS:
    // The user opened or closed it.
    void toggledByUser(bool open);

private:
    QToolButton *m_header;
    QLabel *m_chevron;
    QWidget *m_body;
    bool m_open = false;
};

} // namespace dazz
