#pragma once
// What the links over one descriptor (a tty, a TCP socket) share: the
// descriptor, its closing and the text of the last failure.

#include "ledgra/Transport.h"
#include "platform/FdIO.h"

class FdTransport : public ITransport {
public:
    void Close() override { FFd.Reset(); }

    bool IsOpen() const override { return FFd.Valid(); }

    QString LastError() const override { return FError; }

protected:
    // Opens a closed link before an exchange: 0 or Open's result code.
    int EnsureOpen() { return FFd.Valid() ? 0 : Open(); }

    Platform::UniqueFd FFd;
    QString FError;
};
