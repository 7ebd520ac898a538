#include "l10n_gen/l10n_model.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "l10n/message_codes.h"

namespace dazz::l10n_gen {
namespace {

using Json = nlohmann::ordered_json;
namespace codes = dazz::l10n::codes;

const std::set<std::string> &categoryNames()
{
    static const std::set<std::string> names(std::begin(codes::kCategoryNames),
                                             std::end(codes::kCategoryNames));
    return names;
}

int indexOf(const char *const *first, const char *const *last, const std::string &name)
{
    const auto *found = std::find(first, last, name);
    return found == last ? -1 : static_cast<int>(found - first);
}

int categoryIndex(const std::string &name)
{
    return indexOf(std::begin(codes::kCategoryNames), std::end(codes::kCategoryNames), name);
}

int settingIndex(const std::string &name)
{
    return indexOf(std::begin(codes::kSettingNames), std::end(codes::kSettingNames), name);
}

class MessageParser
{
public:
    MessageParser(std::string where, std::vector<std::string> &errors)
        : m_where(std::move(where))
        , m_errors(errors)
    {}

    Message parse(const Json &json)
    {
        Message message;
        if (json.is_string()) {
            message.push_back(Node{Node::Kind::Text, json.get<std::string>(), nullptr});
            return message;
        }
        if (!json.is_array()) {
            fail("a text must be a string or a list of pieces");
            return message;
        }
        for (const Json &piece : json)
            message.push_back(parsePiece(piece));
        return message;
    }

private:
    Node parsePiece(const Json &piece)
    {
        if (piece.is_string())
            return Node{Node::Kind::Text, piece.get<std::string>(), nullptr};
        if (piece.is_object() && piece.contains("arg") && piece["arg"].is_string())
            return Node{Node::Kind::Arg, piece["arg"].get<std::string>(), nullptr};
        if (piece.is_object() && piece.contains("setting") && piece["setting"].is_string())
            return Node{Node::Kind::Setting, piece["setting"].get<std::string>(), nullptr};
        const bool plural = piece.is_object() && piece.contains("plural");
        const bool select = piece.is_object() && piece.contains("select");
        const char *formsKey = plural ? "forms" : "cases";
        if ((plural || select) && piece[plural ? "plural" : "select"].is_string()
            && piece.contains(formsKey) && piece[formsKey].is_object()) {
            auto choice = std::make_shared<Choice>();
            choice->plural = plural;
            choice->arg = piece[plural ? "plural" : "select"].get<std::string>();
            choice->reducedForms = piece.value("reducedForms", false);
            for (const auto &[name, form] : piece[formsKey].items())
                choice->forms.emplace_back(name, parse(form));
            return Node{Node::Kind::Choice, {}, std::move(choice)};
        }
        fail("unknown piece " + piece.dump());
        return Node{};
    }

    void fail(const std::string &what) { m_errors.push_back(m_where + ": " + what); }

    std::string m_where;
    std::vector<std::string> &m_errors;
};

ParamType parseType(const std::string &name, bool &ok)
{
    ok = true;
    if (name == "int")
        return ParamType::Int;
    if (name == "double")
        return ParamType::Double;
    if (name == "String")
        return ParamType::String;
    if (name == "number")
        return ParamType::Number;
    if (name == "value")
        return ParamType::Value;
    ok = false;
    return ParamType::String;
}

bool isNumeric(ParamType type)
{
    return type == ParamType::Int || type == ParamType::Double || type == ParamType::Number;
}

bool hasPlural(const Message &message)
{
    return std::any_of(message.begin(), message.end(), [](const Node &node) {
        if (node.kind != Node::Kind::Choice)
            return false;
        if (node.choice->plural)
            return true;
        return std::any_of(node.choice->forms.begin(),
                           node.choice->forms.end(),
                           [](const auto &form) { return hasPlural(form.second); });
    });
}

// Decodes UTF-8; returns false on a malformed sequence.
bool decodeUtf8(const std::string &text, std::u32string &out)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (byte < 0x80) {
            length = 1;
            code = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out.push_back(code);
        i += length;
    }
    return true;
}

class EntryChecker
{
public:
    EntryChecker(std::string where, const Entry &entry, std::vector<std::string> &errors)
        : m_where(std::move(where))
        , m_entry(entry)
        , m_errors(errors)
    {}

    void check(const Message &message)
    {
        for (const Node &node : message) {
            switch (node.kind) {
            case Node::Kind::Text:
                checkText(node.text);
                break;
            case Node::Kind::Arg:
                if (!param(node.text))
                    fail("unknown parameter \"" + node.text + "\"");
                break;
            case Node::Kind::Setting:
                if (settingIndex(node.text) < 0)
                    fail("unknown setting \"" + node.text + "\"");
                break;
            case Node::Kind::Choice:
                checkChoice(*node.choice);
                break;
            }
        }
    }

private:
    const Param *param(const std::string &name) const
    {
        for (const Param &p : m_entry.params)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    void checkText(const std::string &text)
    {
        std::u32string decoded;
        if (!decodeUtf8(text, decoded)) {
            fail("text is not valid UTF-8");
            return;
        }
        for (const char32_t c : decoded) {
            if (c >= codes::kReservedFirst && c <= codes::kReservedLast)
                fail("text holds a reserved private-use character");
            else if (c < 0x20 && c != U'\n')
                fail("text holds a control character");
        }
    }

    void checkChoice(const Choice &choice)
    {
        const Param *p = param(choice.arg);
        const char *kind = choice.plural ? "plural" : "select";
        if (!p)
            fail(std::string(kind) + " on unknown parameter \"" + choice.arg + "\"");
        else if (choice.plural && !isNumeric(p->type))
            fail("plural on the non-numeric parameter \"" + choice.arg + "\"");
        bool hasOther = false;
        for (const auto &[name, form] : choice.forms) {
            hasOther = hasOther || name == "other";
            if (choice.plural && categoryNames().count(name) == 0)
                fail("unknown plural form \"" + name + "\"");
            if (!choice.plural && name.empty())
                fail("empty select case name");
            check(form);
        }
        if (!hasOther)
            fail(std::string(kind) + " on \"" + choice.arg + "\" lacks the \"other\" form");
    }

    void fail(const std::string &what) { m_errors.push_back(m_where + ": " + what); }

    std::string m_where;
    const Entry &m_entry;
    std::vector<std::string> &m_errors;
};

std::string describe(const std::vector<Param> &params)
{
    static const char *const typeNames[] = {"int", "double", "String", "number", "value"};
    std::string out = "(";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i)
            out += ", ";
        out += params[i].name + " " + typeNames[static_cast<int>(params[i].type)];
        if (params[i].decimal)
            out += " decimal";
    }
    return out + ")";
}

void checkUkrainianPlurals(const std::string &where,
                           const Message &message,
                           std::vector<std::string> &errors)
{
    for (const Node &node : message) {
        if (node.kind != Node::Kind::Choice)
            continue;
        const Choice &choice = *node.choice;
        if (choice.plural && !choice.reducedForms) {
            for (const char *needed : {"one", "few", "many"}) {
                const bool present = std::any_of(choice.forms.begin(),
                                                 choice.forms.end(),
                                                 [&](const auto &f) { return f.first == needed; });
                if (!present)
                    errors.push_back(where + ": Ukrainian plural on \"" + choice.arg
                                     + "\" lacks the \"" + needed + "\" form");
            }
        }
        for (const auto &form : choice.forms)
            checkUkrainianPlurals(where, form.second, errors);
    }
}

// ---------------------------------------------------------------- code emission

const std::set<std::string> &cppKeywords()
{
    static const std::set<std::string> words = {
        "alignas",  "alignof",  "and",      "asm",      "auto",      "bool",      "break",
        "case",     "catch",    "char",     "class",    "const",     "continue",  "default",
        "delete",   "do",       "double",   "else",     "enum",      "explicit",  "export",
        "extern",   "false",    "float",    "for",      "friend",    "goto",      "if",
        "inline",   "int",      "long",     "mutable",  "namespace", "new",       "noexcept",
        "not",      "nullptr",  "operator", "or",       "private",   "protected", "public",
        "register", "return",   "short",    "signed",   "sizeof",    "static",    "struct",
        "switch",   "template", "this",     "throw",    "true",      "try",       "typedef",
        "typeid",   "typename", "union",    "unsigned", "using",     "virtual",   "void",
        "volatile", "while",    "xor",      "emit",     "signals",   "slots"};
    return words;
}

std::string methodName(const std::string &key)
{
    return cppKeywords().count(key) ? key + "Text" : key;
}

std::string className(const std::string &code)
{
    std::string name = code;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::string cppParamType(ParamType type)
{
    switch (type) {
    case ParamType::Int:
        return "int";
    case ParamType::Double:
    case ParamType::Number:
        return "double";
    case ParamType::String:
        return "const QString &";
    case ParamType::Value:
        return "const QVariant &";
    }
    return "int";
}

std::string signature(const std::string &key, const std::vector<Param> &params, bool qualified)
{
    std::string out =
        "QString " + std::string(qualified ? "AppLocalizations::" : "") + methodName(key) + "(";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i)
            out += ", ";
        const std::string type = cppParamType(params[i].type);
        out += type + (type.back() == '&' ? "" : " ") + params[i].name;
    }
    return out + ") const";
}

std::string argExpression(const Param &param)
{
    const std::string decimal = param.decimal ? "true" : "false";
    switch (param.type) {
    case ParamType::Int:
        return "l10n::Arg::integer(" + param.name + ", " + decimal + ")";
    case ParamType::Double:
    case ParamType::Number:
        return "l10n::Arg::real(" + param.name + ", " + decimal + ")";
    case ParamType::String:
        return "l10n::Arg::text(" + param.name + ")";
    case ParamType::Value:
        return "l10n::Arg::value(" + param.name + ")";
    }
    return {};
}

class Encoder
{
public:
    explicit Encoder(const Entry &entry)
        : m_entry(entry)
    {}

    std::u32string encode(const Message &message)
    {
        std::u32string out;
        append(message, out);
        return out;
    }

private:
    char32_t paramCode(const std::string &name) const
    {
        for (size_t i = 0; i < m_entry.params.size(); ++i)
            if (m_entry.params[i].name == name)
                return codes::kBase + static_cast<char32_t>(i);
        return codes::kBase;
    }

    void append(const Message &message, std::u32string &out)
    {
        for (const Node &node : message) {
            switch (node.kind) {
            case Node::Kind::Text:
                decodeUtf8(node.text, out);
                break;
            case Node::Kind::Arg:
                out += codes::kArg;
                out += paramCode(node.text);
                break;
            case Node::Kind::Setting:
                out += codes::kSetting;
                out += codes::kBase + static_cast<char32_t>(settingIndex(node.text));
                break;
            case Node::Kind::Choice: {
                const Choice &choice = *node.choice;
                out += choice.plural ? codes::kPlural : codes::kSelect;
                out += paramCode(choice.arg);
                for (const auto &[name, form] : choice.forms) {
                    if (choice.plural) {
                        out += codes::kForm;
                        out += codes::kBase + static_cast<char32_t>(categoryIndex(name));
                    } else {
                        out += codes::kCase;
                        decodeUtf8(name, out);
                        out += codes::kCaseNameEnd;
                    }
                    append(form, out);
                }
                out += codes::kEnd;
                break;
            }
            }
        }
    }

    const Entry &m_entry;
};

std::string cppLiteral(const std::u32string &text)
{
    std::string out = "u\"";
    char buffer[16];
    for (const char32_t c : text) {
        if (c == U'\n') {
            out += "\\n";
        } else if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

const char *const kBanner =
    "// Generated by dazz_l10n_gen from app/l10n/app_<lang>.json. Do not edit.\n";

std::string header(const std::vector<Language> &languages)
{
    const Language &english = languages.front();
    std::ostringstream out;
    out << kBanner << "#pragma once\n\n#include <QString>\n#include <QVariant>\n\n"
        << "namespace dazz {\nnamespace l10n {\nstruct Arg;\nstruct LanguageTable;\n}\n\n"
        << "// The texts of one language: a getter per plain text, a method per text with\n"
        << "// parameters (taken in the order of the key tables). UI thread only.\n"
        << "class AppLocalizations\n{\npublic:\n"
        << "    AppLocalizations(const AppLocalizations &) = delete;\n"
        << "    AppLocalizations &operator=(const AppLocalizations &) = delete;\n"
        << "    virtual ~AppLocalizations() = 0;\n\n"
        << "    // The language code that chooses plural forms and number formats.\n"
        << "    const QString &localeName() const { return m_localeName; }\n\n";
    for (const auto &[key, entry] : english.entries)
        out << "    " << signature(key, entry.params, false) << ";\n";
    out << "\nprotected:\n"
        << "    AppLocalizations(QString localeName, const l10n::LanguageTable &table);\n\n"
        << "private:\n"
        << "    QString render(int key, const l10n::Arg *args = nullptr, int count = 0) const;\n\n"
        << "    QString m_localeName;\n    const l10n::LanguageTable *m_table;\n};\n";
    for (const Language &language : languages) {
        const std::string name = "AppLocalizations" + className(language.code);
        out << "\nclass " << name << " final : public AppLocalizations\n{\npublic:\n    " << name
            << "();\n};\n";
    }
    out << "\n} // namespace dazz\n";
    return out.str();
}

std::string tablesHeader(const std::vector<Language> &languages)
{
    std::ostringstream out;
    out << kBanner << "#pragma once\n\nnamespace dazz::l10n {\nstruct LanguageTable;\n\n";
    for (const Language &language : languages)
        out << "const LanguageTable &table" << className(language.code) << "();\n";
    out << "\n} // namespace dazz::l10n\n";
    return out.str();
}

std::string methods(const std::vector<Language> &languages)
{
    const Language &english = languages.front();
    std::ostringstream out;
    out << kBanner << "#include \"l10n/app_localizations.h\"\n\n"
        << "#include \"l10n/app_localizations_tables.h\"\n#include \"l10n/message_format.h\"\n\n"
        << "namespace dazz {\n\n"
        << "AppLocalizations::AppLocalizations(QString localeName, const l10n::LanguageTable "
           "&table)\n    : m_localeName(std::move(localeName))\n    , m_table(&table)\n{\n}\n\n"
        << "AppLocalizations::~AppLocalizations() = default;\n\n"
        << "QString AppLocalizations::render(int key, const l10n::Arg *args, int count) const\n"
        << "{\n    return l10n::renderMessage(*m_table, key, args, count);\n}\n";
    for (const Language &language : languages) {
        const std::string name = "AppLocalizations" + className(language.code);
        out << "\n"
            << name << "::" << name << "()\n    : AppLocalizations(QStringLiteral(\""
            << language.code << "\"), l10n::table" << className(language.code) << "())\n{\n}\n";
    }
    int index = 0;
    for (const auto &[key, entry] : english.entries) {
        out << "\n" << signature(key, entry.params, true) << "\n{\n";
        if (entry.params.empty()) {
            out << "    return render(" << index << ");\n";
        } else {
            out << "    const l10n::Arg args[] = {";
            for (size_t i = 0; i < entry.params.size(); ++i)
                out << (i ? ", " : "") << argExpression(entry.params[i]);
            out << "};\n    return render(" << index << ", args, " << entry.params.size() << ");\n";
        }
        out << "}\n";
        ++index;
    }
    out << "\n} // namespace dazz\n";
    return out.str();
}

std::string table(const Language &language, const Language &english)
{
    std::ostringstream out;
    out << kBanner << "#include \"l10n/app_localizations_tables.h\"\n"
        << "#include \"l10n/message_format.h\"\n\nnamespace dazz::l10n {\nnamespace {\n\n"
        << "const char16_t *const kTexts" << className(language.code) << "[] = {\n";
    for (const auto &[key, reference] : english.entries) {
        const Entry &entry = language.entries.at(key);
        Encoder encoder(reference);
        out << "    " << cppLiteral(encoder.encode(entry.message)) << ", // " << key << "\n";
    }
    out << "};\n\n} // namespace\n\nconst LanguageTable &table" << className(language.code)
        << "()\n{\n    static const LanguageTable table{Language::" << className(language.code)
        << ", kTexts" << className(language.code) << ", " << english.entries.size()
        << "};\n    return table;\n}\n\n"
        << "} // namespace dazz::l10n\n";
    return out.str();
}

} // namespace

Language parseLanguage(const std::string &code,
                       const std::string &fileName,
                       const std::string &json,
                       std::vector<std::string> &errors)
{
    Language language{code, fileName, {}};
    Json doc;
    try {
        doc = Json::parse(json);
    } catch (const Json::exception &e) {
        errors.push_back(fileName + ": not valid JSON: " + e.what());
        return language;
    }
    if (!doc.is_object() || !doc.contains("texts") || !doc["texts"].is_object()) {
        errors.push_back(fileName + ": no \"texts\" object");
        return language;
    }
    if (doc.value("locale", std::string()) != code)
        errors.push_back(fileName + ": \"locale\" is not \"" + code + "\"");
    for (const auto &[key, value] : doc["texts"].items()) {
        const std::string where = fileName + ": " + key;
        if (!value.is_object() || !value.contains("text")) {
            errors.push_back(where + ": an entry needs a \"text\"");
            continue;
        }
        Entry entry;
        for (const Json &p : value.value("params", Json::array())) {
            bool ok = false;
            Param param;
            param.name = p.value("name", std::string());
            param.type = parseType(p.value("type", std::string()), ok);
            param.decimal = p.value("format", std::string()) == "decimal";
            if (!ok || param.name.empty())
                errors.push_back(where + ": bad parameter " + p.dump());
            entry.params.push_back(param);
        }
        MessageParser parser(where, errors);
        entry.message = parser.parse(value["text"]);
        entry.untranslated = value.value("untranslated", false);
        language.entries.emplace(key, std::move(entry));
    }
    return language;
}

std::vector<std::string> validate(const std::vector<Language> &languages)
{
    std::vector<std::string> errors;
    if (languages.empty())
        return {"no languages"};
    const Language &english = languages.front();
    for (const Language &language : languages) {
        for (const auto &[key, entry] : language.entries) {
            const std::string where = language.fileName + ": " + key;
            EntryChecker(where, entry, errors).check(entry.message);
            const auto reference = english.entries.find(key);
            if (reference == english.entries.end()) {
                errors.push_back(where + ": key not in " + english.fileName);
                continue;
            }
            if (entry.params != reference->second.params)
                errors.push_back(where + ": parameters " + describe(entry.params) + " differ from "
                                 + describe(reference->second.params));
            if (language.code == "uk" && hasPlural(reference->second.message))
                checkUkrainianPlurals(where, entry.message, errors);
        }
        for (const auto &[key, entry] : english.entries)
            if (language.entries.count(key) == 0)
                errors.push_back(language.fileName + ": missing key " + key);
    }
    return errors;
}

int untranslatedCount(const Language &language)
{
    return static_cast<int>(std::count_if(language.entries.begin(),
                                          language.entries.end(),
                                          [](const auto &e) { return e.second.untranslated; }));
}

std::vector<GeneratedFile> generate(const std::vector<Language> &languages)
{
    std::vector<GeneratedFile> files;
    files.push_back({"app_localizations.h", header(languages)});
    files.push_back({"app_localizations_tables.h", tablesHeader(languages)});
    files.push_back({"app_localizations.cpp", methods(languages)});
    for (const Language &language : languages)
        files.push_back(
            {"app_localizations_" + language.code + ".cpp", table(language, languages.front())});
    return files;
}

} // namespace dazz::l10n_gen
