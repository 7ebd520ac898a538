#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The text files app/l10n/app_<lang>.json as the generator sees them: parsing, the checks
// that fail the build, and the C++ sources made from them. Plain C++, runs on the build host.
namespace dazz::l10n_gen {

enum class ParamType
{
    Int,
    Double,
    String,
    Number,
    Value,
};

struct Param
{
    std::string name;
    ParamType type = ParamType::String;
    bool decimal = false; // written with the language's grouping and decimal separators
    bool operator==(const Param &) const = default;
};

struct Choice;

struct Node
{
    enum class Kind
    {
        Text,
        Arg,
        Setting,
        Choice,
    };
    Kind kind = Kind::Text;
    std::string text; // the literal, the parameter name or the setting name (UTF-8)
    std::shared_ptr<Choice> choice;
};

using Message = std::vector<Node>;

struct Choice
{
    bool plural = true;
    std::string arg;
    std::vector<std::pair<std::string, Message>> forms; // plural forms or select cases
    bool reducedForms = false; // a plural that deliberately gives fewer forms
};

struct Entry
{
    std::vector<Param> params;
    Message message;
    bool untranslated = false;
};

struct Language
{
    std::string code;
    std::string fileName;
    std::map<std::string, Entry> entries;
};

// Reads one language file; problems are appended to `errors` as "<file>: <key>: what".
Language parseLanguage(const std::string &code,
                       const std::string &fileName,
                       const std::string &json,
                       std::vector<std::string> &errors);

// The checks that fail the build. `languages` starts with English, the reference.
std::vector<std::string> validate(const std::vector<Language> &languages);

int untranslatedCount(const Language &language);

struct GeneratedFile
{
    std::string name;
    std::string content;
};

// The header, the methods and one table per language.
std::vector<GeneratedFile> generate(const std::vector<Language> &languages);

} // namespace dazz::l10n_gen
