#pragma once

// The compiled form of a text, shared by the generator (tools/l10n_gen) and the renderer.
// A text is a UTF-16 string; these private-use characters mark its structure, so literal
// pieces need no escaping. The generator refuses texts that contain this range itself.
//   arg:     kArg, kBase + parameter index
//   setting: kSetting, kBase + setting index
//   plural:  kPlural, kBase + parameter index, { kForm, kBase + category, body }..., kEnd
//   select:  kSelect, kBase + parameter index, { kCase, name, kCaseNameEnd, body }..., kEnd
namespace dazz::l10n::codes {

inline constexpr char16_t kArg = 0xE000;
inline constexpr char16_t kSetting = 0xE001;
inline constexpr char16_t kPlural = 0xE002;
inline constexpr char16_t kForm = 0xE003;
inline constexpr char16_t kEnd = 0xE004;
inline constexpr char16_t kSelect = 0xE005;
inline constexpr char16_t kCase = 0xE006;
inline constexpr char16_t kCaseNameEnd = 0xE007;
inline constexpr char16_t kBase = 0xE100;
inline constexpr char16_t kReservedFirst = 0xE000;
inline constexpr char16_t kReservedLast = 0xE1FF;

// Plural categories in the order of their codes.
inline constexpr const char *kCategoryNames[] = {"zero", "one", "two", "few", "many", "other"};

// Settings a text may name; the renderer fills them in from TextSettings.
inline constexpr const char *kSettingNames[] = {"websiteAddress", "supportEmail"};

} // namespace dazz::l10n::codes
