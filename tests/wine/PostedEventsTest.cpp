// Application::post on Win32: what another thread posts runs on the window's thread,
// as a handler, from the next pump, once; what is still queued when the application
// goes is dropped.
#include "ui/win32/Win32Application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(Win32PostedEvents, RunOnTheWindowsThreadFromTheNextPump) {
    ui::win32::Win32Application app;
    const std::thread::id ui = std::this_thread::get_id();
    int runs = 0;
    std::thread::id ranOn;
    std::thread([&] {
        app.post([&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        });
    }).join();
    EXPECT_EQ(runs, 0);
    app.processMessages();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, ui);
    app.processMessages();
    EXPECT_EQ(runs, 1);
}

TEST(Win32PostedEvents, WhatIsStillQueuedWhenTheApplicationGoesIsDropped) {
    int runs = 0;
    {
        ui::win32::Win32Application app;
        app.post([&] { ++runs; });
    }
    EXPECT_EQ(runs, 0);
}

} // namespace
