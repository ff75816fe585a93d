// GS1 DataBar encoding. A data character is a set of odd and even elements
// (bars and spaces) whose widths are the value's place in the ordered list
// of all width sets allowed for its group; the finder patterns between the
// characters (in Limited, its check character) carry the check value.

#include "common/databar/untDataBar.h"

#include <algorithm>
#include <array>

namespace DataBar {

namespace {

long long Combinations(int n, int r) {
    if (r < 0 || n < r)
        return 0;
    r = std::min(r, n - r);
    long long c = 1;
    for (int i = 1; i <= r; ++i)
        c = c * (n - r + i) / i;
    return c;
}

// How many width sets start with `width` at `element` when n modules are
// left for the elements from it on. narrowSoFar: an earlier element, or this
// one, is a single module.
long long Completions(int n, int elements, int element, int width, int maxWidth, bool needNarrow,
                      bool narrowSoFar) {
    const int rest = elements - element - 1; // elements after this one
    long long count = Combinations(n - width - 1, rest - 1);
    if (needNarrow && !narrowSoFar && n - width - rest >= rest)
        count -= Combinations(n - width - rest - 1, rest - 1);
    if (rest > 1) {
        long long tooWide = 0;
        for (int widest = n - width - (rest - 1); widest > maxWidth; --widest)
            tooWide += Combinations(n - width - widest - 1, rest - 2);
        count -= tooWide * rest;
    } else if (n - width > maxWidth) {
        --count;
    }
    return count;
}

// ---- the omnidirectional family ------------------------------------------------

struct Group {
    int first;      // first value of the group
    int oddModules; // modules of the odd elements
    int oddWidest;  // widest odd element (the even ones: 9 - this)
    int oddTotal;   // width sets of the odd elements in use
    int evenTotal;  // width sets of the even elements in use
};

// The outer characters of the omnidirectional symbols: 16 modules.
constexpr Group kOuter[] = {
    {0, 12, 8, 161, 1},   {161, 10, 6, 80, 10}, {961, 8, 4, 31, 34},
    {2015, 6, 3, 10, 70}, {2715, 4, 1, 1, 126},
};
// The inner characters: 15 modules.
constexpr Group kInner[] = {
    {0, 5, 2, 4, 84}, {336, 7, 4, 20, 35}, {1036, 9, 6, 48, 10}, {1516, 11, 8, 81, 1}};
// The characters of Expanded: 17 modules.
constexpr Group kExpanded[] = {
    {0, 12, 7, 87, 4},     {348, 10, 5, 52, 20}, {1388, 8, 4, 30, 52},
    {2948, 6, 3, 10, 104}, {3988, 4, 1, 1, 204},
};

// The characters of Limited: 26 modules in seven odd and seven even
// elements.
constexpr Group kLimited[] = {
    {0, 17, 6, 6538, 28},        {183064, 13, 5, 875, 728},   {820064, 9, 3, 28, 6454},
    {1000776, 15, 5, 2415, 203}, {1491021, 11, 4, 203, 2408}, {1979845, 19, 8, 17094, 1},
    {1996939, 7, 1, 1, 16632},
};

template <std::size_t N> const Group& GroupOf(const Group (&table)[N], int value) {
    std::size_t g = 0;
    while (g + 1 < N && value >= table[g + 1].first)
        ++g;
    return table[g];
}

// A character of N odd and N even elements: odd, even, odd, even ... from
// element 1.
template <std::size_t N> using Elements = std::array<int, 2 * N>;
using Element8 = Elements<4>;

template <std::size_t N>
Elements<N> Interleave(const std::vector<int>& odd, const std::vector<int>& even) {
    Elements<N> e{};
    for (std::size_t i = 0; i < N; ++i) {
        e[2 * i] = odd[i];
        e[2 * i + 1] = even[i];
    }
    return e;
}

// An outer character (and every character of Expanded and Limited): the odd
// set's number is the high part of the value.
template <std::size_t N = 4>
Elements<N> OddMajor(const Group& g, int value, int modules, bool oddNeedsNarrow) {
    const int v = value - g.first;
    return Interleave<N>(
        Widths(v / g.evenTotal, g.oddModules, int(N), g.oddWidest, oddNeedsNarrow),
        Widths(v % g.evenTotal, modules - g.oddModules, int(N), 9 - g.oddWidest, !oddNeedsNarrow));
}

// An inner character: the even set's number is the high part.
Element8 EvenMajor(const Group& g, int value) {
    const int v = value - g.first;
    return Interleave<4>(Widths(v % g.oddTotal, g.oddModules, 4, g.oddWidest, true),
                         Widths(v / g.oddTotal, 15 - g.oddModules, 4, 9 - g.oddWidest, false));
}

// Finder patterns of the omnidirectional family, element 1 first.
constexpr int kOmniFinders[9][5] = {
    {3, 8, 2, 1, 1}, {3, 5, 5, 1, 1}, {3, 3, 7, 1, 1}, {3, 1, 9, 1, 1}, {2, 7, 4, 1, 1},
    {2, 5, 6, 1, 1}, {2, 3, 8, 1, 1}, {1, 5, 7, 1, 1}, {1, 3, 9, 1, 1},
};

// A row of elements, widths from the left; the first is a space when
// startDark is false.
struct Row {
    std::vector<int> widths;
    bool startDark = false;
    int height = 1;

    void Add(const int* w, int count, bool reversed) {
        for (int i = 0; i < count; ++i)
            widths.push_back(reversed ? w[count - 1 - i] : w[i]);
    }
    int Modules() const {
        int n = 0;
        for (const int w : widths)
            n += w;
        return n;
    }
    std::vector<std::uint8_t> Dots() const {
        std::vector<std::uint8_t> d;
        bool dark = startDark;
        for (const int w : widths) {
            d.insert(d.end(), std::size_t(w), dark ? 1 : 0);
            dark = !dark;
        }
        return d;
    }
};

// Rows stacked into a symbol. A separator (height 1 each, list of
// patterns) comes between them as given.
Symbol Stack(const std::vector<std::vector<std::uint8_t>>& lines, const std::vector<int>& heights) {
    Symbol s;
    for (const auto& l : lines)
        s.width = std::max(s.width, int(l.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (int h = 0; h < heights[i]; ++h) {
            std::vector<std::uint8_t> line = lines[i];
            line.resize(std::size_t(s.width), 0);
            s.modules.insert(s.modules.end(), line.begin(), line.end());
            ++s.height;
        }
    return s;
}

// The separator between two stacked rows: the complement of the row beside
// it, blank for four modules at each end so the rows stay apart.
std::vector<std::uint8_t> Separator(const std::vector<std::uint8_t>& row) {
    std::vector<std::uint8_t> s(row.size(), 0);
    for (std::size_t i = 4; i + 4 < row.size(); ++i)
        s[i] = row[i] ? 0 : 1;
    return s;
}

// Alternating modules, the middle row of a three-row separator.
std::vector<std::uint8_t> Checkered(std::size_t width) {
    std::vector<std::uint8_t> s(width, 0);
    for (std::size_t i = 5; i + 4 < width; i += 2)
        s[i] = 1;
    return s;
}

bool Digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int CheckDigit(std::string_view digits) {
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// The item number without its check digit, as a number.
std::optional<long long> ItemNumber(std::string_view data) {
    if (!Digits(data) || (data.size() != 13 && data.size() != 14))
        return std::nullopt;
    if (data.size() == 14 && data[13] - '0' != CheckDigit(data.substr(0, 13)))
        return std::nullopt;
    long long v = 0;
    for (std::size_t i = 0; i < 13; ++i)
        v = v * 10 + (data[i] - '0');
    return v;
}

// The weights of an omnidirectional character's elements for the check
// value (mod 79), element 1 first.
constexpr int kOmniWeights[8] = {1, 3, 9, 27, 2, 6, 18, 54};

int WeightedOmni(const Element8& e) {
    int sum = 0;
    for (std::size_t i = 0; i < 8; ++i)
        sum += e[i] * kOmniWeights[i];
    return sum;
}

Encoded EncodeOmni(Type type, std::string_view data) {
    const auto number = ItemNumber(data);
    if (!number)
        return {std::nullopt, Error::BadDigits};
    const long long left = *number / 4537077, right = *number % 4537077;
    const int v1 = int(left / 1597), v2 = int(left % 1597);
    const int v4 = int(right / 1597), v3 = int(right % 1597);
    const Element8 c1 = OddMajor(GroupOf(kOuter, v1), v1, 16, false);
    const Element8 c2 = EvenMajor(GroupOf(kInner, v2), v2);
    const Element8 c3 = EvenMajor(GroupOf(kInner, v3), v3);
    const Element8 c4 = OddMajor(GroupOf(kOuter, v4), v4, 16, false);
    int check =
        (WeightedOmni(c1) + 4 * WeightedOmni(c2) + 16 * WeightedOmni(c4) + 64 * WeightedOmni(c3)) %
        79;
    // Check values skip the finder pairs (0, 8) and (8, 0).
    if (check >= 8)
        ++check;
    if (check >= 72)
        ++check;
    const int* leftFinder = kOmniFinders[check / 9];
    const int* rightFinder = kOmniFinders[check % 9];
    static const int kGuard[2] = {1, 1};

    // The left half reads outward from its finder: character 1 from element
    // 1 rightward, character 2 mirrored; the right half is its mirror image.
    Row top, bottom;
    top.Add(kGuard, 2, false);
    top.Add(c1.data(), 8, false);
    top.Add(leftFinder, 5, false);
    top.Add(c2.data(), 8, true);
    Row whole = top;
    top.Add(kGuard, 2, false);
    bottom.startDark = true;
    bottom.Add(kGuard, 2, false);
    for (Row* r : {&whole, &bottom}) {
        r->Add(c3.data(), 8, false);
        r->Add(rightFinder, 5, true);
        r->Add(c4.data(), 8, true);
        r->Add(kGuard, 2, false);
    }
    switch (type) {
    case Type::Omnidirectional:
        return {Stack({whole.Dots()}, {33}), Error::None};
    case Type::Truncated:
        return {Stack({whole.Dots()}, {13}), Error::None};
    case Type::Stacked: {
        const auto t = top.Dots(), b = bottom.Dots();
        return {Stack({t, Separator(t), b}, {5, 1, 7}), Error::None};
    }
    default: {
        const auto t = top.Dots(), b = bottom.Dots();
        return {Stack({t, Separator(t), Checkered(t.size()), Separator(b), b}, {33, 1, 1, 1, 33}),
                Error::None};
    }
    }
}

// ---- Limited ----------------------------------------------------------------------

// The check characters of Limited, one for each check value 0..88: 14
// elements, 18 modules, element 1 first.
constexpr int kLimitedChecks[89][14] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 1, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 3, 1, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1},
    {1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 3, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1, 1}, {1, 2, 1, 1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 2, 1, 2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1},
    {1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1},
    {1, 1, 1, 2, 1, 2, 2, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 3, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 1},
    {1, 2, 1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1},
    {1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1}, {1, 2, 1, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1},
    {1, 3, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1, 1}, {1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1},
    {1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1, 1}, {1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1, 1}, {2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 2, 1, 1, 1}, {2, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1},
};

// One row, read left to right: guard, left character, check character,
// right character, guard, then five blank modules that are part of the
// symbol whatever margin the printer leaves.
Encoded EncodeLimited(std::string_view data) {
    const auto number = ItemNumber(data);
    if (!number)
        return {std::nullopt, Error::BadDigits};
    if (data[0] > '1')
        return {std::nullopt, Error::BadLeadingDigit};
    const int left = int(*number / 2013571), right = int(*number % 2013571);
    const auto character = [](int value) {
        return OddMajor<7>(GroupOf(kLimited, value), value, 26, false);
    };
    const Elements<7> c1 = character(left), c2 = character(right);
    // The check value weighs the elements of both characters by 3^k mod 89,
    // element 1 of the left character first.
    int check = 0, weight = 1;
    for (const auto* c : {&c1, &c2})
        for (const int width : *c) {
            check = (check + width * weight) % 89;
            weight = weight * 3 % 89;
        }
    static const int kGuard[2] = {1, 1};
    Row r;
    r.Add(kGuard, 2, false);
    r.Add(c1.data(), 14, false);
    r.Add(kLimitedChecks[check], 14, false);
    r.Add(c2.data(), 14, false);
    r.Add(kGuard, 2, false);
    r.widths.push_back(5);
    return {Stack({r.Dots()}, {10}), Error::None};
}

// ---- Expanded ---------------------------------------------------------------------

constexpr int kExpandedFinders[6][5] = {
    {1, 8, 4, 1, 1}, {3, 6, 4, 1, 1}, {3, 4, 6, 1, 1},
    {3, 2, 8, 1, 1}, {2, 6, 5, 1, 1}, {2, 2, 9, 1, 1},
};
// The finders of a symbol of 2..11 pairs (A = 0 ... F = 5).
const std::vector<int> kFinderSequences[] = {
    {0, 0},
    {0, 1, 1},
    {0, 2, 1, 3},
    {0, 4, 1, 3, 2},
    {0, 4, 1, 3, 3, 5},
    {0, 4, 1, 3, 4, 5, 5},
    {0, 0, 1, 1, 2, 2, 3, 3},
    {0, 0, 1, 1, 2, 2, 3, 4, 4},
    {0, 0, 1, 1, 2, 2, 3, 4, 5, 5},
    {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5},
};
constexpr int kMaxDataChars = 21;
constexpr char kFnc1 = '\x1D';

class Bits {
public:
    void Put(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back((value >> i) & 1U);
    }
    std::size_t Size() const { return bits_.size(); }
    int Value(std::size_t from, int count) const {
        int v = 0;
        for (int i = 0; i < count; ++i)
            v = v * 2 + bits_[from + std::size_t(i)];
        return v;
    }
    void SetBit(std::size_t at, bool on) { bits_[at] = on ? 1 : 0; }

private:
    std::vector<std::uint8_t> bits_;
};

// "(01)0401...(10)AB" to the element string, FNC1 after every element but
// the last; any other text as it is.
std::optional<std::string> ElementString(std::string_view data) {
    if (data.empty())
        return std::nullopt;
    if (data.front() != '(')
        return std::string(data);
    std::string out;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t close = data.find(')', at);
        if (data[at] != '(' || close == std::string_view::npos)
            return std::nullopt;
        const std::string_view ai = data.substr(at + 1, close - at - 1);
        if (ai.size() < 2 || ai.size() > 4 || !Digits(ai))
            return std::nullopt;
        std::size_t next = data.find('(', close);
        if (next == std::string_view::npos)
            next = data.size();
        const std::string_view value = data.substr(close + 1, next - close - 1);
        if (value.empty())
            return std::nullopt;
        if (!out.empty())
            out += kFnc1;
        out.append(ai);
        out.append(value);
        at = next;
    }
    return out;
}

// The general-purpose data: digit pairs while they last, then the
// ISO 646 set for the rest.
std::optional<Error> PutGeneral(Bits& b, const std::string& s, bool& numericAtEnd) {
    const auto digit = [](char c) { return (c >= '0' && c <= '9') || c == kFnc1; };
    const auto number = [](char c) { return c == kFnc1 ? 10 : c - '0'; };
    std::size_t i = 0;
    while (i + 1 < s.size() && digit(s[i]) && digit(s[i + 1]) &&
           !(s[i] == kFnc1 && s[i + 1] == kFnc1)) {
        b.Put(unsigned(11 * number(s[i]) + number(s[i + 1]) + 8), 7);
        i += 2;
    }
    if (i + 1 == s.size() && s[i] >= '0' && s[i] <= '9') {
        b.Put(unsigned(11 * number(s[i]) + 10 + 8), 7); // the last digit, then FNC1
        ++i;
    }
    numericAtEnd = i == s.size();
    if (numericAtEnd)
        return std::nullopt;
    b.Put(0, 4);       // to alphanumeric
    b.Put(0b00100, 5); // to ISO 646
    static const std::string_view kPunct = "!\"%&'()*+,-./:;<=>?_ ";
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            b.Put(unsigned(c - '0' + 5), 5);
        else if (c == kFnc1)
            b.Put(0b01111, 5);
        else if (c >= 'A' && c <= 'Z')
            b.Put(unsigned(64 + c - 'A'), 7);
        else if (c >= 'a' && c <= 'z')
            b.Put(unsigned(90 + c - 'a'), 7);
        else if (const auto p = kPunct.find(c); p != std::string_view::npos)
            b.Put(unsigned(232 + p), 8);
        else
            return Error::BadChar;
    }
    return std::nullopt;
}

int Power3Mod211(int exponent) {
    int v = 1;
    for (int i = 0; i < exponent; ++i)
        v = v * 3 % 211;
    return v;
}

Encoded EncodeExpanded(Type type, std::string_view data, int segmentsPerRow) {
    if (type == Type::ExpandedStacked &&
        (segmentsPerRow < 2 || segmentsPerRow > 20 || segmentsPerRow % 2))
        return {std::nullopt, Error::TooLong};
    const auto text = ElementString(data);
    if (!text)
        return {std::nullopt, Error::BadElement};
    if (text->size() > 100)
        return {std::nullopt, Error::TooLong};
    // Linkage flag 0, method "00" (general purpose), then the two bits of
    // the symbol's size, filled in once it is known.
    Bits b;
    b.Put(0, 3);
    b.Put(0, 2);
    bool numericAtEnd = false;
    if (const auto e = PutGeneral(b, *text, numericAtEnd))
        return {std::nullopt, *e};
    int chars = std::max(2, int((b.Size() + 11) / 12));
    if (chars > kMaxDataChars)
        return {std::nullopt, Error::TooLong};
    // Padding: a latch out of digits, then the pad pattern.
    const std::size_t total = std::size_t(chars) * 12;
    if (numericAtEnd && b.Size() + 4 <= total)
        b.Put(0, 4);
    while (b.Size() < total) {
        const int room = int(std::min<std::size_t>(5, total - b.Size()));
        b.Put(0b00100U >> (5 - room), room);
    }
    const int symbolChars = chars + 1;
    b.SetBit(3, symbolChars % 2 == 1);
    b.SetBit(4, symbolChars > 14);

    std::vector<int> values;
    for (int i = 0; i < chars; ++i)
        values.push_back(b.Value(std::size_t(i) * 12, 12));
    const int pairs = (symbolChars + 1) / 2;
    const std::vector<int>& finders = kFinderSequences[pairs - 2];
    const auto element = [](int value) {
        return OddMajor(GroupOf(kExpanded, value), value, 17, true);
    };
    // The check value weighs each data character by its place among the
    // finders.
    int checksum = 0;
    std::vector<Element8> symbols(static_cast<std::size_t>(symbolChars));
    for (int i = 0; i < chars; ++i) {
        const int place = i + 1; // 0 is the check character
        const int pair = place / 2;
        const int row = 4 * finders[std::size_t(pair)] + (pair % 2 ? 2 : 0) + place % 2 - 1;
        symbols[std::size_t(place)] = element(values[std::size_t(i)]);
        for (int k = 0; k < 8; ++k)
            checksum += symbols[std::size_t(place)][std::size_t(k)] * Power3Mod211(8 * row + k);
    }
    symbols[0] = element(211 * (symbolChars - 4) + checksum % 211);

    // Segments: a pair is a left character, its finder and a right one;
    // every second finder is mirrored.
    static const int kGuard[2] = {1, 1};
    const int perRow = type == Type::ExpandedStacked ? segmentsPerRow / 2 : pairs;
    std::vector<Row> rows;
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % perRow == 0) {
            rows.emplace_back();
            rows.back().Add(kGuard, 2, false);
        }
        Row& r = rows.back();
        r.Add(symbols[std::size_t(2 * pair)].data(), 8, false);
        r.Add(kExpandedFinders[finders[std::size_t(pair)]], 5, pair % 2 == 1);
        if (2 * pair + 1 < symbolChars)
            r.Add(symbols[std::size_t(2 * pair + 1)].data(), 8, true);
        if (pair % perRow == perRow - 1 || pair == pairs - 1)
            r.Add(kGuard, 2, false);
    }
    std::vector<std::vector<std::uint8_t>> lines;
    std::vector<int> heights;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto line = rows[i].Dots();
        if (i > 0) {
            const auto above = lines.back();
            lines.push_back(Separator(above));
            lines.push_back(Checkered(std::max(above.size(), line.size())));
            lines.push_back(Separator(line));
            heights.insert(heights.end(), {1, 1, 1});
        }
        lines.push_back(line);
        heights.push_back(34);
    }
    return {Stack(lines, heights), Error::None};
}

} // namespace

std::vector<int> Widths(int value, int n, int elements, int maxWidth, bool needNarrow) {
    std::vector<int> widths(std::size_t(elements), 0);
    bool narrow = false;
    long long v = value;
    int e = 0;
    for (; e < elements - 1; ++e) {
        int width = 1;
        // The widest this element can be leaves one module to each after it.
        for (; width < n - (elements - e - 1); ++width) {
            const long long count =
                Completions(n, elements, e, width, maxWidth, needNarrow, narrow || width == 1);
            if (v < count)
                break;
            v -= count;
        }
        narrow = narrow || width == 1;
        widths[std::size_t(e)] = width;
        n -= width;
    }
    widths[std::size_t(e)] = n;
    return widths;
}

int ValueOfWidths(const std::vector<int>& widths, int maxWidth, bool needNarrow) {
    int n = 0;
    for (const int w : widths)
        n += w;
    const int elements = int(widths.size());
    long long value = 0;
    bool narrow = false;
    for (int e = 0; e < elements - 1; ++e) {
        for (int width = 1; width < widths[std::size_t(e)]; ++width)
            value += Completions(n, elements, e, width, maxWidth, needNarrow, narrow || width == 1);
        narrow = narrow || widths[std::size_t(e)] == 1;
        n -= widths[std::size_t(e)];
    }
    return int(value);
}

Encoded Encode(Type type, std::string_view data, int segmentsPerRow) {
    switch (type) {
    case Type::Expanded:
    case Type::ExpandedStacked:
        return EncodeExpanded(type, data, segmentsPerRow);
    case Type::Limited:
        return EncodeLimited(data);
    default:
        return EncodeOmni(type, data);
    }
}

} // namespace DataBar
