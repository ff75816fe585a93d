/*
 * Classifies a scanned product code and, for a DataMatrix code, walks its GS1 element string,
 * recording in TMarkingDesc where the main AIs start. parse_gs1 decides the kind from the length
 * first, and only lengths other than 8, 13, 14, 20 and 29 reach Walk. Walk reads the AI digits,
 * looks the AI up in kRules and skips its data according to the rule. GetGTIN runs parse_gs1 and
 * takes 14 characters, either from the start of a short code or right after AI 01 or 00.
 */
#include "common/gs1/untGS1.h"

#include <cstdint>
#include <limits>

namespace {

// Fixed data have exactly the rule's length and no GS after them. Variable data end at a GS or at
// the maximum. Rest data take everything up to the end of the code.
enum class Data : std::uint8_t { Fixed, Variable, Rest };

struct TAIRule {
    std::uint16_t ai;
    Data data;
    std::uint8_t length; // fixed length, or the variable data's maximum
};

// The known AIs and their data.
constexpr TAIRule kRules[] = {
    {0, Data::Fixed, 18},      {1, Data::Fixed, 14},      {2, Data::Fixed, 14},
    {10, Data::Variable, 20},  {11, Data::Fixed, 6},      {13, Data::Fixed, 6},
    {15, Data::Fixed, 6},      {17, Data::Variable, 6},   {21, Data::Variable, 20},
    {240, Data::Variable, 30}, {250, Data::Variable, 30}, {253, Data::Variable, 30},
    {30, Data::Variable, 8},   {37, Data::Variable, 8},   {402, Data::Fixed, 17},
    {410, Data::Fixed, 13},    {411, Data::Fixed, 13},    {412, Data::Fixed, 13},
    {413, Data::Fixed, 13},    {414, Data::Fixed, 13},    {7003, Data::Variable, 10},
    {8005, Data::Variable, 6}, {91, Data::Variable, 4},   {92, Data::Rest, 0},
    {93, Data::Rest, 0},       {94, Data::Fixed, 1},
};

const TAIRule* FindRule(unsigned ai) {
    for (const TAIRule& r : kRules)
        if (r.ai == ai)
            return &r;
    return nullptr;
}

// The number of digits of an AI by its first two.
unsigned AISize(unsigned firstTwo) {
    // For example, "240" starts with 24 and is read as three digits, "8005" as four, and "01" as
    // two.
    switch (firstTwo) {
    case 24:
    case 25:
    case 40:
    case 41:
        return 3;
    case 70:
    case 80:
        return 4;
    default:
        return 2;
    }
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The walk over the element string of a DataMatrix code.
int Walk(const unsigned char* data, std::size_t length, TMarkingDesc& desc) {
    std::size_t i = 0;
    unsigned value = 0;
    unsigned count = 0;
    unsigned firstTwo = 0;
    while (i < length) {
        const unsigned char c = data[i];
        if (!IsDigit(c))
            return GS1::BadAI;
        const unsigned digit = c - '0';
        // The first digit only starts a new AI. The AI is complete once count + 1 reaches the size
        // chosen by its first two digits.
        if (count == 0) {
            value = digit;
            count = 1;
            ++i;
            continue;
        }
        value = value * 10 + digit;
        if (count == 1)
            firstTwo = value;
        if (AISize(firstTwo) != count + 1) {
            ++count;
            ++i;
            continue;
        }
        // The AI is complete: its data start after this digit.
        const std::size_t start = i + 1;
        // start is one past the AI's last digit, so pos is start - 2: AI 01 at the very beginning
        // gives pos 0, and a three-digit AI there gives pos 1.
        const auto pos = static_cast<std::uint16_t>(start - 2);
        const TAIRule* rule = FindRule(value);
        if (!rule)
            return GS1::BadAI;
        // AIs 00 and 01 share one position field, as do 91 and 93, so a later one overwrites an
        // earlier one.
        switch (value) {
        case 1:
            desc.hasAI01 = 1;
            desc.posAI01_00 = pos;
            break;
        case 0:
            desc.hasAI00 = 1;
            desc.posAI01_00 = pos;
            break;
        case 17:
            desc.hasAI17 = 1;
            desc.posAI17 = pos;
            break;
        case 21:
            desc.hasAI21 = 1;
            desc.posAI21 = pos;
            break;
        case 91:
            desc.hasAI91 = 1;
            desc.posAI91_93 = pos;
            break;
        case 93:
            desc.hasAI93 = 1;
            desc.posAI91_93 = pos;
            break;
        case 92:
            desc.posAI92 = pos;
            break;
        case 8005:
            desc.posAI8005 = pos;
            break;
        default:
            break;
        }
        const std::size_t left = length - start;
        // AIs 92 and 93 take the rest of the code as their data, so nothing after them is checked.
        if (rule->data == Data::Rest)
            return GS1::Ok;
        if (rule->data == Data::Fixed) {
            // A fixed element cut short ends the walk at the end of the data.
            if (left <= rule->length)
                return GS1::Ok;
            // The next AI starts right after the fixed data; a GS there is not a digit and gives
            // BadAI.
            i = start + rule->length;
        } else {
            // Variable data up to the first GS, at most the maximum; the
            // maximum followed by a GS counts as ended by it.
            const std::size_t limit = left < rule->length ? left : std::size_t(rule->length);
            std::size_t n = 0;
            while (n < limit && data[start + n] != GS1::kGS)
                ++n;
            // A GS right after the AI is an empty element. An AI ending on the last character has
            // left and limit 0, and it is accepted.
            if (n == 0 && limit > 0)
                return GS1::BadVariable;
            if (value == 21)
                desc.lenAI21 = static_cast<std::uint16_t>(n);
            else if (value == 8005)
                desc.lenAI8005 = static_cast<std::uint16_t>(n);
            // Example: AI 10 followed by "ABC", a GS and more gives n = 3, and the next AI starts
            // at start + 4. Twenty characters with no GS make the next AI start right after them.
            const bool separated = n < left && data[start + n] == GS1::kGS;
            // The data reaching the end of the code ends the walk.
            if (start + n + (separated ? 1 : 0) >= length)
                return GS1::Ok;
            i = start + n + (separated ? 1 : 0);
        }
        value = 0;
        count = 0;
        firstTwo = 0;
    }
    return GS1::Ok;
}

} // namespace

int parse_gs1(const unsigned char* data, std::size_t length, TMarkingDesc& desc) {
    desc = TMarkingDesc{};
    // These lengths are classified by length alone; the data are not read, except for the two
    // hyphens of a 20-character code.
    switch (length) {
    case 8:
        desc.kind = GS1::KindEAN8;
        return GS1::Ok;
    case 13:
        desc.kind = GS1::KindEAN13;
        return GS1::Ok;
    case 14:
        desc.kind = GS1::KindITF14;
        return GS1::Ok;
    case 20:
        if (data[2] != '-' || data[9] != '-')
            return GS1::NotFur;
        desc.kind = GS1::KindFur;
        return GS1::Ok;
    case GS1::kShortCodeLength:
        desc.kind = GS1::KindDataMatrix;
        desc.isShortCode = 1;
        return GS1::Ok;
    default:
        break;
    }
    // The kind is set before the walk, so desc still says DataMatrix after a failed walk; an empty
    // code walks nothing and returns Ok.
    desc.kind = GS1::KindDataMatrix;
    // Positions are 16-bit: a code they cannot index is no marking code.
    if (length > std::numeric_limits<std::uint16_t>::max())
        return GS1::BadVariable;
    return Walk(data, length, desc);
}

std::string GetGTIN(std::string_view code) {
    // Shorter codes cannot carry a GTIN; codes of 8, 13, 14 or 20 characters parse to other kinds
    // and also give the empty text.
    if (code.size() < 8)
        return {};
    TMarkingDesc desc;
    const auto* bytes = reinterpret_cast<const unsigned char*>(code.data());
    if (parse_gs1(bytes, code.size(), desc) != GS1::Ok || desc.kind != GS1::KindDataMatrix)
        return {};
    if (desc.isShortCode)
        return std::string(code.substr(0, GS1::kGTINLength));
    if (!desc.hasAI01 && !desc.hasAI00)
        return {};
    // Example: "01" followed by a 14-digit GTIN at the start gives pos 0, so the GTIN is
    // characters 2 to 15.
    const std::size_t start = std::size_t(desc.posAI01_00) + 2;
    if (start + GS1::kGTINLength > code.size())
        return {};
    return std::string(code.substr(start, GS1::kGTINLength));
}
