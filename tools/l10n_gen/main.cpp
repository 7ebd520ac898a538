/*
 * Turns the language files named on the command line into C++ sources in the output folder.
 * Parsing gathers problems from all the files into one shared list, validation runs only if that
 * list is empty, and generation only if validation adds none. Exit code 2 means malformed
 * arguments, 1 a failed read, check or write.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "l10n_gen/l10n_model.h"

// dazz_l10n_gen <output folder> en=<file> de=<file> ...
// English comes first: it is the reference every other language is checked against.
int main(int argc, char **argv)
{
    using namespace dazz::l10n_gen;
    if (argc < 3) {
        std::cerr << "usage: dazz_l10n_gen <output folder> en=<file> [<code>=<file>...]\n";
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::vector<std::string> errors;
    std::vector<Language> languages;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=', so a path may contain more: de=a=b.json gives code de and file
        // a=b.json.
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "dazz_l10n_gen: expected <code>=<file>, got " << arg << "\n";
            return 2;
        }
        const std::string code = arg.substr(0, eq);
        const std::filesystem::path file = arg.substr(eq + 1);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "dazz_l10n_gen: cannot read " << file << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        languages.push_back(parseLanguage(code, file.filename().string(), text.str(), errors));
    }
    // The argument count check guarantees at least one parsed language, so front() is valid here.
    if (languages.front().code != "en")
        errors.push_back("the first language must be en");
    if (errors.empty())
        errors = validate(languages);
    // Nothing has been written yet, so a failed check leaves earlier output as it was.
    if (!errors.empty()) {
        for (const std::string &error : errors)
            std::cerr << "l10n error: " << error << "\n";
        return 1;
    }
    std::filesystem::create_directories(outDir);
    for (const GeneratedFile &file : generate(languages)) {
        const std::filesystem::path path = outDir / file.name;
        // Binary mode on both sides keeps line endings untranslated, so the comparison sees the
        // exact bytes written last time.
        std::ifstream old(path, std::ios::binary);
        std::ostringstream oldText;
        if (old)
            oldText << old.rdbuf();
        if (old && oldText.str() == file.content)
            continue; // unchanged files keep their time stamp, so nothing recompiles
        old.close();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.content;
        if (!out) {
            std::cerr << "dazz_l10n_gen: cannot write " << path << "\n";
            return 1;
        }
    }
    std::cout << "l10n: " << languages.front().entries.size() << " keys; untranslated:";
    for (const Language &language : languages)
        if (language.code != "en")
            std::cout << " " << language.code << " " << untranslatedCount(language);
    std::cout << "\n";
    return 0;
}
