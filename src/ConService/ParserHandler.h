#pragma once

namespace conservice {

class ClientSlot;

// Receives every request a client sent: `length` bytes in the slot's buffer.
class ParserHandler {
public:
    virtual ~ParserHandler() = default;
    virtual void OnPacket(ClientSlot& slot, int length) = 0;
};

}  // namespace conservice
