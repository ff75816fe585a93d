#pragma once
// Value lists whose items the driver receives as codes, shared by the pages
// that offer them; the texts go through Tr().

#include "platform/Translation.h"

#include <QComboBox>

struct TCodeItem {
    int code;
    const char* text;
};

// Measure units of an item (tag 2108).
inline constexpr TCodeItem kMeasureUnits[] = {
    {0, TrNoop("0. шт. или ед.")},
    {10, TrNoop("10. Грамм")},
    {11, TrNoop("11. Килограмм")},
    {12, TrNoop("12. Тонна")},
    {20, TrNoop("20. Сантиметр")},
    {21, TrNoop("21. Дециметр")},
    {22, TrNoop("22. Метр")},
    {30, TrNoop("30. Квадратный сантиметр")},
    {31, TrNoop("31. Квадратный дециметр")},
    {32, TrNoop("32. Квадратный метр")},
    {40, TrNoop("40. Миллилитр")},
    {41, TrNoop("41. Литр")},
    {42, TrNoop("42. Кубический метр")},
    {50, TrNoop("50. Киловатт час")},
    {51, TrNoop("51. Гигакалория")},
    {70, TrNoop("70. Сутки")},
    {71, TrNoop("71. Час")},
    {72, TrNoop("72. Минута")},
    {73, TrNoop("73. Секунда")},
    {80, TrNoop("80. Килобайт")},
    {81, TrNoop("81. Мегабайт")},
    {82, TrNoop("82. Гигабайт")},
    {83, TrNoop("83. Терабайт")},
    {255, TrNoop("255. Иное")},
};

// Fills a list with the items' texts, each with its code as the item's data.
template <std::size_t N> void FillCodeList(QComboBox* list, const TCodeItem (&items)[N]) {
    for (const TCodeItem& item : items)
        list->addItem(Tr(item.text), item.code);
}
