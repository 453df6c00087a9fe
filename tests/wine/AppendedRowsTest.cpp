// The result list on Win32: rows appended where nothing pumps reach the list's window
// and are painted once it has not followed the model for a while, and that paint is
// all that happens: a handler waiting in the queue does not run in the middle of the
// appends.
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/win32/Win32Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

namespace {

TEST(Win32AppendedRows, ArePaintedWithoutAPumpAndNothingElseRuns) {
    ui::win32::Win32Application app;
    app.setTitle("Varnolet");
    ui::Form form("Form1");
    form.setCaption("AppendedRowsTest");
    form.setClientSize(300, 200);
    ui::ListBox list("ResList", &form);
    list.setBounds({8, 8, 280, 180});
    app.show(form);
    app.processMessages();
    HWND window = FindWindowW(nullptr, L"AppendedRowsTest");
    ASSERT_NE(window, nullptr);
    HWND box = FindWindowExW(window, nullptr, L"ListBox", nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(GetUpdateRect(box, nullptr, FALSE));

    bool handled = false;
    app.post([&] { handled = true; });
    // Longer than the list lets appended rows wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 3; ++i) list.add("\\\\BIG\\BIG\\flat\\file" + std::to_string(i) + ".txt");
    EXPECT_GE(SendMessageW(box, LB_GETCOUNT, 0, 0), 1);
    // Painted: nothing of the list is left to draw.
    EXPECT_FALSE(GetUpdateRect(box, nullptr, FALSE));
    EXPECT_FALSE(handled);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    app.processMessages();
    EXPECT_TRUE(handled);
    EXPECT_EQ(SendMessageW(box, LB_GETCOUNT, 0, 0), 3);
}

} // namespace
