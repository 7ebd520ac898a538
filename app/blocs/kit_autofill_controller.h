#pragma once

#include <optional>

#include <QString>

namespace dazz {

// Where an autofill was started: the editor's paste shortcut or the link field's offer.
enum class KitAutofillSource
{
    Shortcut,
    KitLinkField,
};

// The editor fields an autofill can fill from a shop link.
enum class KitAutofillField
{
    Name,
    Artist,
    Shop,
    Link,
    Size,
    Shape,
    Coverage,
    Colors,
    Drills,
    Price,
    Cover,
};

// Fills a new kit's editor from a shop link. The editor owns it and disposes it before its
// own controller; the autofill feature provides the implementation. UI thread.
class KitAutofillController
{
public:
    virtual ~KitAutofillController() = default;
    // Ignored while a look-up runs or after dispose().
    virtual void start(const QString &text, KitAutofillSource source) = 0;
    // The editor stored the kit.
    virtual void onSaved() = 0;
    virtual void dispose() = 0;

    // The link in `text`: its first link-like word (trailing punctuation cut) when it has
    // blanks, else the whole text when it is a bare link; none otherwise.
    static std::optional<QString> linkIn(const QString &text);
};

} // namespace dazz
