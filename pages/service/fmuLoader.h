#pragma once
// The page "Загрузчик": the version of the register's boot loader.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmLoader;
}

class TfmLoader : public TPage {
    Q_OBJECT
public:
    explicit TfmLoader(QWidget* parent = nullptr);
    ~TfmLoader() override;

private:
    std::unique_ptr<Ui::TfmLoader> ui;
};
