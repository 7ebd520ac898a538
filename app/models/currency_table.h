#pragma once

#include <array>

// The built-in currency data, generated from the currency tables (currency_table.cpp).
namespace dazz::currency_table {

struct CurrencyRow
{
    const char16_t *code;
    const char16_t *name;   // English, as the pickers show it
    const char16_t *symbol; // display symbol, already made unambiguous
    int decimalDigits;
};

struct RegionRow
{
    const char16_t *region; // ISO 3166-1 alpha-2
    const char16_t *code;
};

struct CodeText
{
    const char16_t *code;
    const char16_t *text;
};

struct CodeDigits
{
    const char16_t *code;
    int decimalDigits;
};

extern const std::array<CurrencyRow, 156> kCurrencies; // in code order
extern const std::array<RegionRow, 245> kRegions;
// Short symbols of the formatting data for codes outside the table, as the data has them.
extern const std::array<CodeText, 12> kShortSymbolsOutsideTable;
// Decimal digits other than 2 for codes outside the table.
extern const std::array<CodeDigits, 16> kDigitsOutsideTable;

} // namespace dazz::currency_table
