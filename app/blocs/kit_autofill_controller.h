#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "blocs/kit_autofill_form.h"
#include "services/kit_autofill/kit_autofill_types.h"
#include "utils/subject.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class KitAutofillApi;
class KitAutofillPages;
class ProjectEditorController;

// Why the bar shows a notice instead of its title.
enum class KitAutofillNotice
{
    NotALink,
    ShopPage,
    NoKitDetails,
    Unread,
    Offline,
    Limit,
};

struct KitAutofillIdle
{
    std::optional<KitAutofillNotice> notice;
    std::optional<QString> shop; // the shop filled from a shop's own page

    friend bool operator==(const KitAutofillIdle &, const KitAutofillIdle &) = default;
};

struct KitAutofillReading
{
    QString link; // without the scheme and "www."

    friend bool operator==(const KitAutofillReading &, const KitAutofillReading &) = default;
};

struct KitAutofillFilled
{
    std::optional<QString> shopName;
    int details = 0;                    // filled values, counting a cover still on its way
    QList<KitAutofillVersion> versions; // to choose from; empty: no choice
    std::optional<QString> coverUrl;

    friend bool operator==(const KitAutofillFilled &, const KitAutofillFilled &) = default;
};

using KitAutofillState = std::variant<KitAutofillIdle, KitAutofillReading, KitAutofillFilled>;

// What a controller is built on. The clock and analytics outlive it.
struct KitAutofillServices
{
    std::shared_ptr<KitAutofillApi> api;
    std::shared_ptr<KitAutofillPages> pages;
    AnalyticsManager &analytics;
    Clock &clock;
    QString coverFolder; // where downloaded covers are written; the temporary folder
};

// Fills a new kit's editor from a shop link: finds the link, runs the look-up with the
// backend, fetching the pages it plans, writes the result through KitAutofillForm, offers the
// kit's versions, undoes the fill and reports once per look-up what became of the filled
// fields. The editor view owns it and disposes it before its own controller; `changed` tells
// the views to render again. UI thread.
class KitAutofillController : public QObject
{
    Q_OBJECT

public:
    KitAutofillController(ProjectEditorController &editor, KitAutofillServices services);
    ~KitAutofillController() override;

    // Virtual so the editor's tests can watch what it starts, saves and ends.
    // Ignored while Reading or after dispose().
    virtual void start(const QString &text, KitAutofillSource source);
    virtual void onSaved();
    virtual void dispose();
    void cancel();
    void undo();
    void pickVersion(int index);
    void skipVersions();
    bool offersToRead(const QString &text) const;

    // The link in `text`: the first http(s) address when it has blanks (closing punctuation
    // cut), else the whole text when it is an address ("https://" added when it has no
    // scheme); none unless the host ends in a dot and two or more letters.
    static std::optional<QString> linkIn(const QString &text);

    const KitAutofillState &state() const { return m_state; }

    const QSet<KitAutofillField> &markedFields() const { return m_form.marked(); }

    const QString &linkText() const { return m_linkText; }

    void setLinkText(const QString &text) { m_linkText = text; }

    ProjectEditorController &editor() const { return m_editor; }

    // The picture of the bar's thumbnail for `coverUrl`: fetched once per address through the
    // shop fetcher (its policy and limits), with `thumbnailAddress`; none while it is on its
    // way or when it could not be had. `thumbnailReady` tells when one has come.
    std::optional<QString> thumbnailFile(const QString &coverUrl);
    // `coverUrl` with its query parameter "width", when it has one, set to "240".
    static QString thumbnailAddress(const QString &coverUrl);
    // The clock the controller was built on (the system clock when it has none): the views'
    // animation runs on it too.
    Clock &clock() const;

Q_SIGNALS:
    void changed();
    void thumbnailReady(const QString &coverUrl);
    // The fields a fill has just written (a result, the link of a failed look-up, a picked
    // version); may be empty.
    void fieldsFilled(const QSet<KitAutofillField> &fields);

protected:
    // For the editor's tests: a controller that never reads.
    explicit KitAutofillController(ProjectEditorController &editor);

private:
    QCoro::Task<> read(QString text, QString link, KitAutofillSource source, int run);
    void show(KitAutofillState state);
    void showFilled();
    void
    applyResult(const KitAutofillResult &result, const std::optional<QString> &lookupId, qint64 ms);
    void fail(KitAutofillFailure failure, const QString &link);
    QList<KitAutofillOutcomeField> outcomeFields() const;
    void sendOutcome(KitAutofillOutcomeResult result);
    void followEditor();
    QCoro::Task<> loadThumbnail(QString coverUrl);
    void applyFields(const KitAutofillFields &fields);

    ProjectEditorController &m_editor;
    std::shared_ptr<KitAutofillApi> m_api;
    std::shared_ptr<KitAutofillPages> m_pages;
    AnalyticsManager *m_analytics = nullptr;
    Clock *m_clock = nullptr;
    QString m_coverFolder;
    KitAutofillForm m_form;
    KitAutofillState m_state = KitAutofillIdle{};
    QString m_linkText;
    std::optional<QString> m_shopName;
    std::optional<QString> m_coverUrl;
    QHash<QString, std::optional<QString>> m_thumbnails; // cover address → file once asked
    QList<KitAutofillVersion> m_versions;
    std::optional<int> m_pickedVersion;
    std::optional<QString> m_lookupId;
    std::optional<QString> m_lastLink;
    bool m_reported = false;
    bool m_disposed = false;
    int m_run = 0;
    Subscription m_textSubscription;
    Subscription m_keptSubscription;
};

} // namespace dazz
