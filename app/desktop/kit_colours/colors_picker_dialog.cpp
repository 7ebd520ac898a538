/*
 * Runs the colours picker as a loop: the search field and the list send what the user does to the
 * bloc, and its state listener calls render, which fills the labels and the model. Ticks therefore
 * change through the bloc, not in the widgets. Applying saves in a coroutine and closes the
 * overlay route on success, while cancelling closes it without saving. The functions at the end
 * gather the services and put the dialog on an overlay layer.
 */
#include "desktop/kit_colours/colors_picker_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/kit_colours/colors_picker_view.h"
#include "desktop/kit_colours/colour_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "services/analytics_manager.h"
#include "services/local_kit_symbols_store.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/service_registry.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {
// Both the frame's first size and the limit given to the overlay. The dialog's sizeHint repeats
// these numbers, so change them together.
constexpr QSize kMaxSize{820, 760};
constexpr int kColorsPickerDialogInset = 40;
} // namespace

// The custom colours, projects and colour codes are dereferenced here, and the locale and
// analytics later without a check, so none of them may be null. The symbols store is handed on as
// a pointer and may be.
ColorsPickerDialog::ColorsPickerDialog(const ColorsPickerServices &services,
                                       QString projectId,
                                       QStringList presentColorIds,
                                       QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_bloc(*services.customColors,
             std::move(projectId),
             *services.projects,
             *services.colorCodes,
             services.symbols,
             std::move(presentColorIds))
    , m_model(new ColorsPickerModel(this))
    , m_title(new QLabel(this))
    , m_search(new QLineEdit(this))
    , m_cancel(new QPushButton(this))
    , m_apply(new QPushButton(this))
    , m_view(new ColorsPickerView(*m_model, this))
{
    setObjectName(u"colorsPicker"_s);
    m_title->setObjectName(u"pickerTitle"_s);
    m_search->setObjectName(u"pickerSearch"_s);
    m_cancel->setObjectName(u"pickerCancel"_s);
    m_apply->setObjectName(u"pickerApply"_s);
    setTextRole(m_title, TextRole::TitleMedium);
    setFontWeight(m_title, 600);
    m_search->setFixedHeight(32);
    m_search->addAction(icon(u"search"_s, Tone::Muted, 16), QLineEdit::LeadingPosition);
    setButtonVariant(m_cancel, ButtonVariant::Outlined);
    setButtonVariant(m_apply, ButtonVariant::Primary);
    setMinimumSize(560, 480);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(10);
    header->addWidget(m_title);
    header->addWidget(m_search, 1);
    header->addWidget(m_cancel);
    header->addWidget(m_apply);
    QFrame *line = divider();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(line);
    auto *list = new QVBoxLayout;
    list->setContentsMargins(20, 8, 12, 0);
    list->addWidget(m_view);
    column->addLayout(list, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_bloc.onFilterTextChanged(text);
    });
    // a click on a tile leaves the cursor in the search, its code marked, so the next code
    // typed replaces it: colours are picked code after code without reaching for the field
    m_view->setFocusPolicy(Qt::TabFocus);
    // When the list already has the focus it keeps it, so someone moving through the tiles by
    // keyboard is not thrown back into the search.
    connect(m_view, &ColorsPickerView::tileClicked, this, [this](const QString &id) {
        m_bloc.onToggleColorPresence(id);
        if (!m_view->hasFocus()) {
            m_search->setFocus(Qt::OtherFocusReason);
            m_search->selectAll();
        }
    });
    // The row is turned into a name because the model leaves out empty sections: its row numbers
    // need not match positions in the bloc's state.
    connect(m_view, &ColorsPickerView::headerClicked, this, [this](int section) {
        m_bloc.onToggleSectionVisibility(m_model->sectionName(section));
    });
    connect(m_cancel, &QPushButton::clicked, this, &ColorsPickerDialog::cancel);
    connect(m_apply, &QPushButton::clicked, this, &ColorsPickerDialog::apply);
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(); });
    // The listener starts once the widgets are wired, and the render below shows the first state
    // whether or not listening reports it.
    m_state = m_bloc.listen([this](const ProjectColorsPickerState &) { render(); });
    render();
    m_search->setFocus();
}

ColorsPickerDialog::~ColorsPickerDialog()
{
    // The listener holds a bare this, so it is cancelled first: nothing the bloc emits while
    // closing can reach render.
    m_state.cancel();
    m_bloc.close();
}

// Receives the keys that the focused child ignored. Enter with Ctrl or Meta is tested before plain
// Enter, so it applies even from the search field.
void ColorsPickerDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift is left out, so capitals typed in the list still count as text.
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        cancel();
    } else if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        apply();
    } else if (enter && !command && m_search->hasFocus()) {
        // the search leaves Enter to its parent
        pickTyped();
    } else if (!command && m_view->hasFocus() && !text.isEmpty() && text.at(0).isPrint()) {
        // the list leaves typed keys to its parent: the next code replaces the last one
        m_search->setFocus(Qt::ShortcutFocusReason);
        // insert replaces the selection: with "310" in the field, typing 7 leaves "7" and not
        // "3107".
        m_search->selectAll();
        m_search->insert(text);
    } else {
        // The base class ignores the key so that it can travel on to the parent; returning here
        // skips the accept below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Runs for each new state and on a language change, so every translated text is set here and not
// in the constructor. Calling it again with an unchanged state does not reset the model. The title
// counts the whole selection, not the rows the filter shows.
void ColorsPickerDialog::render()
{
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_title->setText(l10n.pickColorsTitle(int(m_bloc.state().selectedColorIds.size())));
    m_search->setPlaceholderText(l10n.search());
    m_cancel->setText(l10n.cancel());
    m_apply->setText(l10n.apply());
    m_model->setState(m_bloc.state());
}

// An exact code wins over a lone remaining row. With 310 and 3100 shown, typing 310 picks the
// first; typing 31 picks nothing while both are shown, but picks 310 if it is the only row left.
void ColorsPickerDialog::pickTyped()
{
    const QString typed = m_search->text().trimmed();
    if (typed.isEmpty())
        return;
    QModelIndex match;
    QModelIndex last;
    int shown = 0;
    for (int s = 0; s < m_model->rowCount(); ++s) {
        const QModelIndex section = m_model->index(s, 0);
        for (int r = 0; r < m_model->rowCount(section); ++r) {
            last = m_model->index(r, 0, section);
            ++shown;
            // The first match is kept when two sections hold the same code; the loop goes on
            // because the count of rows is needed below.
            if (!match.isValid()
                && last.data(SwatchCodeRole).toString().compare(typed, Qt::CaseInsensitive) == 0)
                match = last;
        }
    }
    if (!match.isValid() && shown == 1)
        match = last;
    if (!match.isValid()) {
        // With several candidates the list takes over; with none the focus stays in the search so
        // the text can be corrected.
        if (shown > 0)
            m_view->setFocus(Qt::TabFocusReason);
        return;
    }
    // The id is copied out first, as the toggle can bring a new state into the model and the index
    // may not outlast that.
    const QString id = match.data(SwatchIdRole).toString();
    m_view->setCurrentColor(id);
    m_bloc.onToggleColorPresence(id);
    m_search->selectAll();
}

void ColorsPickerDialog::cancel()
{
    m_services.analytics->pickColorsCancel();
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->pop();
}

void ColorsPickerDialog::apply()
{
    // The button and the keyboard both lead here; a second request during a save is dropped. The
    // task runs up to its first wait within this call, so the flag is already up when apply
    // returns.
    if (m_applying)
        return;
    fireAndForget(applyTask(), u"apply picked colours"_s);
}

QCoro::Task<> ColorsPickerDialog::applyTask()
{
    m_applying = true;
    // The dialog can be destroyed during the save. The pointer then turns null, and no member may
    // be touched after the wait until it has been checked.
    const QPointer<ColorsPickerDialog> self(this);
    // Taken before the wait, so analytics reports the number selected when the save began, even if
    // ticks change meanwhile.
    const auto count = qint64(m_bloc.state().selectedColorIds.size());
    // The message is carried out of the catch so that success and failure both pass the check for
    // a living dialog first.
    std::optional<QString> failure;
    try {
        co_await m_bloc.persistProjectColorsPresence();
    } catch (const Error &e) {
        failure = e.message();
    }
    if (!self)
        co_return;
    // Lowered before the failure branch, so that apply works again after a failed save.
    m_applying = false;
    if (failure) {
        // the ticks stay; the user may try again or cancel
        logger().warning(u"picked colours not saved: %1"_s.arg(*failure));
        crashReporter()->recordError(*failure, QString(), u"picked colours not saved"_s);
        showSnackBar(this, m_services.locale->localizations().changeNotSaved());
        co_return;
    }
    m_services.analytics->pickColorsApply(count);
    if (OverlayRoute *route = OverlayRoute::of(this))
        route->pop();
}

ColorsPickerServices colorsPickerServicesFor(const ProjectColorsServices &kit,
                                             LocaleService &locale)
{
    ColorsPickerServices picker;
    picker.customColors = kit.customColors;
    picker.projects = kit.projects;
    picker.colorCodes = kit.colorCodes;
    ServiceRegistry &registry = serviceRegistry();
    // Without a registered store the pointer keeps its null default.
    if (registry.isRegistered<KitSymbolsStore>())
        picker.symbols = &registry.get<KitSymbolsStore>();
    picker.analytics = kit.analytics;
    picker.locale = &locale;
    return picker;
}

OverlayRoute *showDesktopColorsPicker(QWidget *from,
                                      const ColorsPickerServices &services,
                                      QStringList presentColorIds,
                                      QString projectId)
{
    // Returns null when there is no starting widget or no layer, before a dialog is made, so
    // nothing is left to free. Callers must expect it.
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        return nullptr;
    auto *dialog =
        new ColorsPickerDialog(services, std::move(projectId), std::move(presentColorIds));
    QFrame *frame = overlaySurface(u"colorsPickerDialog"_s, u"pageDialog"_s, dialog);
    // A host on the dialog's own frame, for the message applyTask shows when a save fails.
    new SnackBarHost(frame);
    frame->resize(kMaxSize);
    OverlayRoute *route = pushDialogOverlay(*layer,
                                            u"Colors Picker"_s,
                                            BarrierRule::Dismiss,
                                            frame,
                                            kMaxSize,
                                            kColorsPickerDialogInset);
    // The constructor asked for the focus before the dialog had its place in the layer, so it is
    // asked for again.
    dialog->searchField()->setFocus();
    return route;
}

} // namespace dazz
