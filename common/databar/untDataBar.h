#pragma once
// GS1 DataBar symbols as matrices of modules: the omnidirectional family
// (omnidirectional, truncated, stacked, stacked omnidirectional), Limited
// and Expanded (single row or stacked). Pure; no Qt, so the fuzz target
// links it bare.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DataBar {

enum class Type {
    Omnidirectional,
    Truncated,
    Stacked,
    StackedOmnidirectional,
    Expanded,
    ExpandedStacked,
    Limited,
};

// Why data was refused.
enum class Error {
    None,
    BadDigits,       // not 13 digits (or 14 with a right check digit)
    BadChar,         // a character Expanded cannot carry
    TooLong,         // more data than the largest Expanded symbol holds
    BadElement,      // "(AI)data" text with an empty or non-numeric AI, or no data
    BadLeadingDigit, // Limited: the item number starts with a digit above 1
};

// One module a cell, rows top to bottom, no quiet zone.
struct Symbol {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> modules; // width * height, 1 dark

    bool At(int x, int y) const {
        return modules[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0;
    }
};

struct Encoded {
    std::optional<Symbol> symbol;
    Error error = Error::None;
};

// The omnidirectional family and Limited take the item number: 13 digits,
// or 14 whose last is their check digit; Limited only those whose first
// digit is 0 or 1. Expanded takes an element string:
// "(01)04012345678901(10)AB-12" with each AI in brackets, or the plain text
// to carry; its stacked form puts segmentsPerRow segments (an even number
// from 2 to 20) in a row.
Encoded Encode(Type type, std::string_view data, int segmentsPerRow = 4);

// The widths of `elements` bars and spaces of n modules in all, none wider
// than maxWidth, numbered in the order of the symbology; with needNarrow,
// one at least is a single module. Exposed for the tests.
std::vector<int> Widths(int value, int n, int elements, int maxWidth, bool needNarrow);
int ValueOfWidths(const std::vector<int>& widths, int maxWidth, bool needNarrow);

} // namespace DataBar
