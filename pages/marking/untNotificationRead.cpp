#include "pages/marking/untNotificationRead.h"

#include "driver/BinUtils.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "platform/Crc.h"

TReadNotification ReadWholeNotification(TDriver& d) {
    TReadNotification n;
    int size = 0;
    bool first = true;
    for (;;) {
        const int rc = d.FNReadNotificationBlock();
        // "No more data" ends the reading without a checksum.
        if (rc == int(RC::FnNoData))
            return n;
        TDriver::Check(rc);
        const QByteArray block = StringToBytes(d.DataBlock());
        if (first) {
            // A reading that does not start at the notification's beginning
            // collects nothing.
            if (d.DataOffset() != 0)
                return {};
            n.number = d.NotificationNumber();
            size = d.NotificationSize();
            first = false;
        }
        // An empty block counts as "no more data": the loop would not end.
        if (block.isEmpty())
            return n;
        n.data += block;
        // At least the size: a block that overshoots ends it as well.
        if (n.data.size() >= size)
            break;
    }
    // The checksum leaves out the third and fourth bytes, which hold it; a
    // notification too short to hold them has none.
    if (n.data.size() >= 4)
        n.checksum = CRCCITT16(n.data.first(2) + n.data.mid(4));
    return n;
}
