// The tests' XML reader on Linux: the adapter's own.
#include "platform/posix/discovery/LibxmlParser.h"
#include "tests/unit/discovery/Recorded.h"

platform::XmlParser& testXmlParser() {
    static platform::LibxmlParser parser;
    return parser;
}

bool xmlReaderIsWines() { return false; }
