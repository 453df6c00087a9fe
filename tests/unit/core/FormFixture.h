/*
 * Builds a main window with its application and services for the form tests, and copies its result
 * list and message texts into plain string vectors.
 */
#pragma once
// A main window on the headless widget layer over in-memory fakes.
#include "app/TForm1.h"
#include "tests/fakes/FakeServices.h"
#include "ui/headless/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct FormHarness {
    // Pass false to change the fakes before the test calls FormCreate itself.
    explicit FormHarness(bool load = true) : form(app, fakes.services) {
        app.setTitle("Varnolet");
        Form1 = &form;
        if (load) form.FormCreate(form);
    }
    ~FormHarness() { Form1 = nullptr; }

    std::vector<std::string> results() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < form.ResList.count(); ++i) out.emplace_back(form.ResList.item(i));
        return out;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : app.boxes()) out.push_back(b.text);
        return out;
    }

    // Declared before form, which is constructed from them and destroyed first.
    fakes::FakeServices fakes;
    ui::HeadlessApplication app;
    TForm1 form;
};
