#pragma once

#include "VeltruneSetup/panels/FolderPicker.h"

namespace veltrune::test {

// Hands the panel's completion to the test, which answers (or cancels by never calling it).
class FakeFolderPicker final : public FolderPicker {
public:
    FakeFolderPicker() { FolderPicker::install(this); }
    ~FakeFolderPicker() override { FolderPicker::install(nullptr); }
    FakeFolderPicker(const FakeFolderPicker&) = delete;
    FakeFolderPicker& operator=(const FakeFolderPicker&) = delete;

    void choose(QWidget*, Chosen chosen) override {
        ++opened;
        pending = std::move(chosen);
    }
    int opened = 0;
    Chosen pending;
};

} // namespace veltrune::test
