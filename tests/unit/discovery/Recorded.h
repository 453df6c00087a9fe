#pragma once
// Messages recorded from wsdd and avahi-daemon in network namespaces (recorded/), and
// the XML reader of the platform the tests run on.
#include "platform/discovery/XmlTree.h"

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; the test fails when it cannot be read.
std::string recorded(const std::string& name);
std::vector<std::uint8_t> recordedBytes(const std::string& name);
// The id of the recorded request `what` (ids.tsv).
std::string recordedId(const std::string& what);
// The body of a recorded HTTP answer.
std::string recordedBody(const std::string& name);

platform::XmlParser& testXmlParser();
// Whether the XML reader under test is Wine's stand-in for XmlLite, which lets some
// malformed documents pass and aborts on some truncated ones; Windows' own does not.
bool xmlReaderIsWines();
