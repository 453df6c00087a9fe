#pragma once
// An open enumeration over records fetched when it was opened: each request takes
// the next records that fit into the caller's buffer. What it keeps alive (a host's
// visit, the browse context) lives as long as the enumeration is open.
#include "platform/NetworkEnumeration.h"
#include "platform/ResourceBuffer.h"

#include <memory>
#include <vector>

namespace platform {

class RecordEnumeration final : public ResourceEnumeration {
public:
    explicit RecordEnumeration(std::vector<ResourceRecord> records, std::shared_ptr<const void> keepAlive = nullptr);
    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override;

private:
    std::vector<ResourceRecord> records_;
    std::size_t next_ = 0;
    std::shared_ptr<const void> keepAlive_;
};

} // namespace platform
