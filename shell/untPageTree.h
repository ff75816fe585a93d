#pragma once
// What the main window builds itself from: groups in the order of the group
// list, each a set of tabs. The program fills these tables
// (apps/tallytest/PageTree.cpp); the shell only reads them.

#include <span>

class QWidget;
class TPage;

using TPageFactory = TPage* (*)(QWidget* owner);
template <typename T> TPage* CreatePage(QWidget* owner) {
    return new T(owner);
}

struct TGroupDef {
    const char* caption;
    bool translated; // "Quenta" is a name, never translated
};

struct TTabDef {
    int group; // 1..groups.size(), in the order of the groups
    TPageFactory create;
};

struct TPageTree {
    std::span<const TGroupDef> groups;
    std::span<const TTabDef> tabs; // in tab order within each group
};
