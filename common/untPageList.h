#pragma once
// The pages of a frame in the order the frame added them: the test bench's
// pages and the wizard's steps. The list does not own them: every page is a
// widget of its frame and goes with it (the frame destroys the pages at the
// point its own teardown needs), and a page leaves its list as it is
// destroyed. A list that goes first leaves its pages unlisted.

#include <QList>
#include <QMetaObject>
#include <QObject>

template <class Page> class TPageList {
public:
    TPageList() = default;
    TPageList(const TPageList&) = delete;
    TPageList& operator=(const TPageList&) = delete;
    ~TPageList() { DetachAll(); }

    int Count() const { return int(FList.size()); }
    // The page at the index, or none outside the list.
    Page* Items(int index) const { return FList.value(index); }
    int IndexOf(const Page* page) const { return int(FList.indexOf(const_cast<Page*>(page))); }
    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }

    // The first page that is of the class or of a descendant, or -1 / none.
    int IndexByClass(const QMetaObject& cls) const {
        for (int i = 0; i < Count(); ++i)
            if (FList[i]->metaObject()->inherits(&cls))
                return i;
        return -1;
    }
    int IndexByClass(const char* className) const {
        if (!className || !*className)
            return -1;
        for (int i = 0; i < Count(); ++i)
            if (FList[i]->inherits(className))
                return i;
        return -1;
    }
    Page* PageByClass(const QMetaObject& cls) const { return Items(IndexByClass(cls)); }
    Page* PageByClass(const char* className) const { return Items(IndexByClass(className)); }
    template <typename T> T* PageByClass() const {
        return static_cast<T*>(PageByClass(T::staticMetaObject));
    }

    // Called by the page's SetOwner.
    void Insert(Page* page) {
        if (!FList.contains(page))
            FList.append(page);
    }
    void Remove(Page* page) { FList.removeAll(page); }
    // Moves a listed page to the index: pages built later keep the tree order.
    void Move(Page* page, int index) {
        const int from = IndexOf(page);
        if (from >= 0 && index >= 0 && index < Count())
            FList.move(from, index);
    }

protected:
    // A derived list calls this in its own destructor: a page's SetOwner
    // reaches the list through its derived type.
    void DetachAll() {
        while (!FList.isEmpty())
            FList.last()->SetOwner(nullptr);
    }

    QList<Page*> FList;
};
