// The tests' XML reader on Windows: the adapter's own, over XmlLite.
#include "platform/win32/XmlLiteParser.h"
#include "tests/unit/discovery/Recorded.h"

#include <windows.h>

platform::XmlParser& testXmlParser() {
    static platform::win32::XmlLiteParser parser;
    return parser;
}

bool xmlReaderIsWines() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
