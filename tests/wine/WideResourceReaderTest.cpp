/*
 * Checks how WideResourceReader turns a wide WNet enumeration into platform::NetResource records
 * with UTF-8 texts, with no real network behind it. A scripted enumeration stands in for the
 * system: the fixture wraps it in a callback, the reader calls that, and the test reads the
 * converted records back out of a plain byte buffer. Position is kept in the scripted enumeration,
 * so successive calls within one test continue where the last successful one ended. Count and size
 * are in-out arguments and have to be set again before a repeated request.
 */
#include "platform/NetResource.h"
#include "platform/win32/WideResourceReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>
#include <winnetwk.h>

namespace {

using platform::win32::WideResourceReader;

// One scripted record. The texts are borrowed pointers, so a std::wstring behind one must live
// until the last read; a null text stays a null pointer in the output.
struct WideRecord {
    DWORD displayType;
    const wchar_t* remoteName;
    const wchar_t* comment;
};

// A wide WNet enumeration over a list of records, laid out as WNetEnumResourceW does.
struct WideEnumeration {
    std::vector<WideRecord> records;
    // Index of the first record not yet delivered. It moves only on success, so a request that
    // failed for lack of room can be repeated with a larger buffer.
    std::size_t next = 0;
    std::vector<DWORD> countsAsked;
    std::vector<DWORD> sizesOffered;

    std::uint32_t read(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) {
        // Both arguments are noted on entry, before the code below overwrites them with results.
        countsAsked.push_back(count);
        sizesOffered.push_back(bufferSize);
        if (next == records.size()) return ERROR_NO_MORE_ITEMS;
        std::size_t n = 0;
        std::size_t used = 0;
        while (n < count && next + n < records.size()) {
            // Whole records are counted first, because the texts start behind the last structure
            // and their place is unknown until n is settled.
            const std::size_t need = bytes(records[next + n]);
            if (used + need > bufferSize) break;
            used += need;
            ++n;
        }
        // Not even one record fits, or none was asked for. The caller learns the size the next
        // record needs, and the position stays put.
        if (n == 0) {
            bufferSize = static_cast<std::uint32_t>(bytes(records[next]));
            return ERROR_MORE_DATA;
        }
        // The pointer counts wchar_t units, so the byte size of the n structures is divided by the
        // size of one unit.
        auto* texts = static_cast<wchar_t*>(buffer) + n * sizeof(NETRESOURCEW) / sizeof(wchar_t);
        for (std::size_t i = 0; i < n; ++i) {
            const WideRecord& r = records[next + i];
            NETRESOURCEW out{};
            out.dwScope = RESOURCE_GLOBALNET;
            out.dwDisplayType = r.displayType;
            out.lpRemoteName = place(r.remoteName, texts);
            out.lpComment = place(r.comment, texts);
            // Copying bytes makes no demand on the alignment of the caller's buffer.
            std::memcpy(static_cast<unsigned char*>(buffer) + i * sizeof out, &out, sizeof out);
        }
        next += n;
        count = static_cast<std::uint32_t>(n);
        return NO_ERROR;
    }

    // Space for one record: the structure plus its texts with their terminators. A name of three
    // characters and no comment takes sizeof(NETRESOURCEW) + 4 * sizeof(wchar_t).
    static std::size_t bytes(const WideRecord& r) {
        auto text = [](const wchar_t* t) { return t ? (wcslen(t) + 1) * sizeof(wchar_t) : 0; };
        return sizeof(NETRESOURCEW) + text(r.remoteName) + text(r.comment);
    }
    // Copies the text to `at` and moves `at` behind the terminator, so the next text follows
    // directly.
    static wchar_t* place(const wchar_t* text, wchar_t*& at) {
        if (!text) return nullptr;
        wchar_t* placed = at;
        wcscpy(at, text);
        at += wcslen(text) + 1;
        return placed;
    }
};

struct ReaderFixture : ::testing::Test {
    WideEnumeration wide;
    WideResourceReader reader{[this](std::uint32_t& count, void* buffer, std::uint32_t& size) {
        return wide.read(count, buffer, size);
    }};
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1888);

    // Copies only the structure: its text pointers still lead into `buffer` and are good until
    // that is resized or filled again.
    platform::NetResource record(std::size_t index) const {
        platform::NetResource r;
        std::memcpy(&r, buffer.data() + index * sizeof r, sizeof r);
        return r;
    }
};

TEST_F(ReaderFixture, HandsOverRecordsWithUtf8TextsInTheCallersBuffer) {
    // The second record has no texts and checks that null pointers come through as null, not as
    // empty strings.
    wide.records = {{RESOURCEDISPLAYTYPE_SERVER, L"\\\\\u0421\u0415\u0420\u0412\u0415\u0420", L"\u0411\u0443\u0445\u0433\u0430\u043b\u0442\u0435\u0440\u0438\u044f"},
                    {RESOURCEDISPLAYTYPE_DOMAIN, nullptr, nullptr}};
    std::uint32_t count = 2000;
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(reader.enumResource(count, buffer.data(), size), NO_ERROR);
    ASSERT_EQ(count, 2u);
    const platform::NetResource server = record(0);
    EXPECT_EQ(server.dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);
    EXPECT_STREQ(server.lpRemoteName, "\\\\СЕРВЕР");
    EXPECT_STREQ(server.lpComment, "Бухгалтерия");
    EXPECT_EQ(server.lpLocalName, nullptr);
    EXPECT_EQ(server.lpProvider, nullptr);
    // The texts lie inside the caller's buffer, behind the records.
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    EXPECT_GE(server.lpRemoteName, begin + 2 * sizeof(platform::NetResource));
    EXPECT_LT(server.lpComment, begin + buffer.size());
    const platform::NetResource domain = record(1);
    EXPECT_EQ(domain.dwDisplayType, RESOURCEDISPLAYTYPE_DOMAIN);
    EXPECT_EQ(domain.lpRemoteName, nullptr);
    EXPECT_EQ(domain.lpComment, nullptr);

    count = 2000;
    size = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(reader.enumResource(count, buffer.data(), size), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(count, 0u);
}

TEST_F(ReaderFixture, AsksTheSystemForAsManyRecordsAsTheCallerWants) {
    wide.records = {{RESOURCEDISPLAYTYPE_SERVER, L"\\\\A", nullptr}, {RESOURCEDISPLAYTYPE_SERVER, L"\\\\B", nullptr}};
    for (const char* expected : {"\\\\A", "\\\\B"}) {
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        ASSERT_EQ(reader.enumResource(count, buffer.data(), size), NO_ERROR);
        ASSERT_EQ(count, 1u);
        EXPECT_STREQ(record(0).lpRemoteName, expected);
    }
    // The count reaches the system unchanged, and two requests made exactly two system calls.
    EXPECT_EQ(wide.countsAsked, (std::vector<DWORD>{1, 1}));
}

TEST_F(ReaderFixture, ARecordTooBigForTheCallerIsKeptForItsNextRequest) {
    const std::wstring longName = L"\\\\HOST\\" + std::wstring(1000, L'\u0416'); // two UTF-8 bytes each
    wide.records = {{RESOURCEDISPLAYTYPE_SHARE, longName.c_str(), nullptr}};
    std::uint32_t count = 1;
    std::uint32_t size = 1888;
    ASSERT_EQ(reader.enumResource(count, buffer.data(), size), ERROR_MORE_DATA);
    EXPECT_EQ(count, 0u);
    // The name has 7 ASCII characters and 1000 two-byte ones, then the terminator: 2008 bytes
    // behind the structure.
    EXPECT_EQ(size, sizeof(platform::NetResource) + 7 + 2000 + 1);

    buffer.resize(size);
    count = 1;
    // The scripted enumeration has already moved past this record, so asking it again would give
    // ERROR_NO_MORE_ITEMS. The name must come from what the reader kept.
    ASSERT_EQ(reader.enumResource(count, buffer.data(), size), NO_ERROR);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::string(record(0).lpRemoteName).size(), 7u + 2000u);
}

TEST_F(ReaderFixture, GrowsItsOwnBufferWhenTheSystemAsksForMore) {
    const std::wstring longComment(20000, L'c'); // more than the 16 KB to begin with
    // The comment alone needs 20001 wide units, 40002 bytes, so the first offer is answered with
    // ERROR_MORE_DATA and the reader has to ask again.
    wide.records = {{RESOURCEDISPLAYTYPE_SERVER, L"\\\\BIG", longComment.c_str()}};
    buffer.resize(64000);
    std::uint32_t count = 2000;
    std::uint32_t size = 64000;
    ASSERT_EQ(reader.enumResource(count, buffer.data(), size), NO_ERROR);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::string(record(0).lpComment), std::string(20000, 'c'));
    EXPECT_GT(wide.sizesOffered.back(), 16u * 1024);
}

TEST_F(ReaderFixture, PassesFailuresOn) {
    // This callback leaves the count at 5, so the zero expected below must come from the reader
    // itself.
    WideResourceReader failing([](std::uint32_t&, void*, std::uint32_t&) -> std::uint32_t { return ERROR_BAD_NETPATH; });
    std::uint32_t count = 5;
    std::uint32_t size = 1888;
    EXPECT_EQ(failing.enumResource(count, buffer.data(), size), ERROR_BAD_NETPATH);
    EXPECT_EQ(count, 0u);
}

} // namespace
