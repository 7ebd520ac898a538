#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>

#include "desktop/editor/editor_context.h"
#include "desktop/editor/editor_controls.h"
#include "mobile/photos/mobile_camera.h"
#include "models/currency.h"
#include "models/project.h"
#include "utils/subscription.h"
#include "widgets/picture_input.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class PhotoThumbnail;

// How the phone editor takes pictures, days and currencies in. An empty one is the system's
// (withSystemInput); tests replace them.
struct MobileEditorInput
{
    // "Choose from albums".
    std::function<QCoro::Task<ImagePickResult>(QWidget *from)> album;
    // "Take Photo": the device's camera (takeImageFromCamera).
    CameraSource camera;
    // The crop page of the cover at the kit's proportions: the cropped file, or none.
    std::function<QCoro::Task<std::optional<QString>>(
        QWidget *from, QString url, std::optional<PictureDimensions> dimensions)>
        crop;
    // The platform's date picker: the picked day, or none when it was dismissed.
    std::function<QCoro::Task<std::optional<QDate>>(
        QWidget *from, QDate initial, QDate first, QDate last)>
        pickDate;
    // The currency picker sheet "Currency of this kit": the chosen currency, or none.
    std::function<QCoro::Task<std::optional<Currency>>(
        QWidget *from, Currency defaultCurrency, Currency current, QList<Currency> used)>
        pickCurrency;
};

// `input` with the system's pickers in the places left empty.
MobileEditorInput withSystemInput(MobileEditorInput input, LocaleService &locale);

// The small currency button in front of the price: the currency's symbol in bold and a
// drop-down arrow in the currency accent, on that colour at 10 %. One button for assistive
// tools, named "Currency of this kit: <English name>. Change".
class KitCurrencyButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit KitCurrencyButton(QWidget *parent = nullptr);

    void setCurrency(const Currency &currency, const AppLocalizations &l10n);

    const Currency &currency() const { return m_currency; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Currency m_currency;
};

// The picture source sheet's content: "Take Photo" and "Choose from albums"; a tap pops the
// sheet with kFromCamera or kFromAlbums.
class PictureSourceSheet final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFromCamera = 0;
    static constexpr int kFromAlbums = 1;

    explicit PictureSourceSheet(const AppLocalizations &l10n, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
};

// The cover block: "Set Image" while there is none, a spinner while one uploads, else the
// cover at 80 x 80 with "Change" and, when cropping is offered, "Crop". Follows the
// controller's picture state.
class MobileCoverBlock final : public QWidget
{
    Q_OBJECT
public:
    MobileCoverBlock(const EditorContext &context,
                     std::function<void()> chooseSource,
                     QWidget *parent = nullptr);

    // None hides the Crop button.
    void setCrop(std::function<void()> crop);

    QPushButton *setImageButton() const { return m_setImage; }

    QPushButton *changeButton() const { return m_change; }

    QPushButton *cropButton() const { return m_crop; }

    PhotoThumbnail *thumbnail() const { return m_thumbnail; }

private:
    void render();

    EditorContext m_context;
    std::function<void()> m_cropAction;
    QPushButton *m_setImage;
    QWidget *m_setHolder = nullptr;
    QWidget *m_busy;
    QWidget *m_picture;
    PhotoThumbnail *m_thumbnail;
    QPushButton *m_change;
    QPushButton *m_crop;
    Subscription m_stateFollow;
    Subscription m_urlFollow;
};

// A drop-down over one value of the edited kit: `titles` in order, the shown entry following
// the edited kit; a pick replaces the edited kit by `write` of it.
class MobileKitDropdown final : public QComboBox
{
    Q_OBJECT
public:
    MobileKitDropdown(const EditorContext &context,
                      std::function<int(const Project &)> read,
                      std::function<Project(const Project &, int)> write,
                      QWidget *parent = nullptr);

    // Keeps the shown entry.
    void setTitles(const QStringList &titles);

private:
    Subscription m_follow;
};

// The unit beside width and height: cm or in; a pick keeps the numbers as they are.
MobileKitDropdown *mobileUnitDropdown(const EditorContext &context, QWidget *parent);
// The six drill types by their fixed English titles.
MobileKitDropdown *mobileDrillTypeDropdown(const EditorContext &context, QWidget *parent);
// Full or Partial, by their stored names.
MobileKitDropdown *mobileCoverageDropdown(const EditorContext &context, QWidget *parent);

using MobileDayPicker = std::function<QCoro::Task<std::optional<QDate>>(
    QWidget *from, QDate initial, QDate first, QDate last)>;

// One date of the edited kit: its label over the date (or a grey "Not set"), a clear button
// while one is set and a calendar mark. A tap opens the day picker from 1 August 2015 to
// 1 January 2101 on the date (today when none); a picked day is written, a dismissed picker
// changes nothing.
class MobileDateTile final : public QWidget
{
    Q_OBJECT
public:
    MobileDateTile(const EditorContext &context,
                   std::function<QString(const AppLocalizations &)> label,
                   KitDateReader reader,
                   KitDateWriter writer,
                   MobileDayPicker pick,
                   QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }

    QLabel *value() const { return m_value; }

    QToolButton *clearButton() const { return m_clear; }

    void openPicker();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> pick();
    void render();

    EditorContext m_context;
    KitDateWriter m_writer;
    MobileDayPicker m_pick;
    QLabel *m_title;
    QLabel *m_value;
    QToolButton *m_clear;
    std::optional<LocalDateTime> m_date;
    bool m_picking = false;
    Subscription m_follow;
};

} // namespace dazz
