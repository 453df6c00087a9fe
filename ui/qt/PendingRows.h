#pragma once
// The result lists with appended rows that they have not shown yet. A list hears of
// every appended row at once but takes them in only here, at the next pump or when the
// event loop is about to wait: one step for all the rows appended in between, and no
// cost at all for a pump when nothing was appended.
#include <vector>

namespace ui {

class ResultListView;

class PendingRows {
public:
    // `view` has rows to take in; adding it again before the next flush changes nothing.
    void add(ResultListView& view);
    // Forgets `view` (it is going).
    void remove(const ResultListView& view);
    // Every view added takes in its rows.
    void flush();

private:
    std::vector<ResultListView*> views_;
};

} // namespace ui
