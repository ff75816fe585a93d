#pragma once
// The marking-code parser: classifies a scanned product code by its length
// and form, walks the GS1 element string of a DataMatrix code (application
// identifiers and their data, variable data ended by GS, byte 1Dh) and cuts
// the product's GTIN out of it. Pure and allocation-free (GetGTIN allocates
// its result alone); no Qt, so the fuzz target links it bare.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace GS1 {

// Code kinds: a letter in the high byte, a number or letter in the low one.
// The same values are the driver's MarkingType codes.
enum Kind : std::uint16_t {
    KindEAN8 = 0x4508,       // "E", 8
    KindEAN13 = 0x450D,      // "E", 13
    KindITF14 = 0x490E,      // "I", 14
    KindFur = 0x5246,        // "R", "F"
    KindDataMatrix = 0x444D, // "D", "M"
};

// Results of parse_gs1.
enum Result : int {
    Ok = 0,
    BadAI = 1,       // a non-digit where an AI was expected, or an unknown AI
    BadVariable = 3, // a variable element with no data, or a code too long to index
    NotFur = 5,      // a 20-character code without its two hyphens
};

inline constexpr char kGS = '\x1D';
inline constexpr std::size_t kGTINLength = 14;
inline constexpr std::size_t kShortCodeLength = 29;

} // namespace GS1

// Where the main elements of a code lie. Positions are the index of the
// character after the AI's digits, minus 2.
struct TMarkingDesc {
    std::uint8_t hasAI01;
    std::uint8_t hasAI00;
    std::uint8_t hasAI21;
    std::uint8_t hasAI93;
    std::uint8_t hasAI91;
    std::uint8_t isShortCode;
    std::uint8_t hasAI17;
    std::uint16_t posAI91_93;
    std::uint16_t posAI92;
    std::uint16_t posAI01_00;
    std::uint16_t posAI17;
    std::uint16_t posAI21;
    std::uint16_t lenAI21;
    std::uint16_t posAI8005;
    std::uint16_t lenAI8005;
    std::uint16_t kind;
};

// Fills desc (cleared first) and returns a GS1::Result. Every read stays
// inside data[0, length); an element that reaches the end of the data ends
// the walk.
int parse_gs1(const unsigned char* data, std::size_t length, TMarkingDesc& desc);

// The 14-character GTIN of a DataMatrix marking code, or the empty text when
// the code has none (no AI 01 or 00, fewer than 14 characters after it).
std::string GetGTIN(std::string_view code);
