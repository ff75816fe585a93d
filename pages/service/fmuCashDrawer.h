#pragma once
// The page "Денежный ящик": opens a drawer.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmCashDrawer;
}

class TfmCashDrawer : public TPage {
    Q_OBJECT
public:
    explicit TfmCashDrawer(QWidget* parent = nullptr);
    ~TfmCashDrawer() override;

private:
    std::unique_ptr<Ui::TfmCashDrawer> ui;
};
