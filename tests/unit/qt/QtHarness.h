#pragma once
// The main window on the Qt back end over in-memory fakes, and helpers to answer the
// modal boxes it shows. Each harness makes its own Qt application.
#include "app/TForm1.h"
#include "tests/fakes/FakeServices.h"
#include "ui/qt/MessageDialog.h"
#include "ui/qt/QtApplication.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Lets GoogleTest print Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

struct QtHarness {
    // Builds the window and runs its load step; `shown` also shows it.
    explicit QtHarness(bool shown = true);
    ~QtHarness();
    QtHarness(const QtHarness&) = delete;
    QtHarness& operator=(const QtHarness&) = delete;

    ui::FormWindow& window() const;
    QWidget& widget(const ui::Control& control) const;
    template <typename W>
    W& widget(const ui::Control& control) const {
        return dynamic_cast<W&>(widget(control));
    }

    fakes::FakeServices fakes;
    std::unique_ptr<ui::QtApplication> app;
    std::unique_ptr<TForm1> form;
};

// Runs `action` once from the event loop, `delayMs` from now, unless destroyed first.
class Scheduled {
public:
    Scheduled(int delayMs, std::function<void()> action);

private:
    std::function<void()> action_;
    QTimer timer_;
};

// What a box showed when it was answered.
struct SeenBox {
    std::string title;
    std::string text;
    bool icon = false;
    QRect geometry;
};

// Answers every modal box that opens while it lives, from a timer (a box runs its own
// event loop), with `answer`, and keeps what each box showed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void(ui::MessageDialog&)> answer);
    const std::vector<SeenBox>& seen() const { return seen_; }

private:
    std::function<void(ui::MessageDialog&)> answer_;
    std::vector<SeenBox> seen_;
    QTimer timer_;
};

// Answers that press a key on the box, or click one of its buttons.
std::function<void(ui::MessageDialog&)> pressKey(Qt::Key key);
std::function<void(ui::MessageDialog&)> clickButton(QDialogButtonBox::StandardButton which);
