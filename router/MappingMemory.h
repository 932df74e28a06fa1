#pragma once

#include <optional>

#include <QString>

#include "router/PortMapping.h"

// Where GamePortMapping keeps what it has mapped, so that a mapping a crash
// left behind is removed at the next start. The settings store implements it
// with the text below.
class MappingMemory
{
public:
    MappingMemory() = default;
    MappingMemory(const MappingMemory &) = delete;
    MappingMemory &operator=(const MappingMemory &) = delete;
    virtual ~MappingMemory() = default;

    virtual std::optional<PortMapping> recall() const = 0;
    virtual void remember(const PortMapping &mapping) = 0;
    virtual void forget() = 0;
};

// A mapping as one line of text, for a settings value, and back. What the
// removal needs survives the round trip; a text that is not one is nothing.
namespace MappingRecordText {

QString toText(const PortMapping &mapping);
std::optional<PortMapping> fromText(const QString &text);

} // namespace MappingRecordText
