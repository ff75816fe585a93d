#pragma once
// One whole sale notification read from the fiscal storage, block by block
// (FNReadNotificationBlock) until its size is collected.

#include <QByteArray>

class TDriver;

struct TReadNotification {
    int number = 0;
    int checksum = 0; // CRC-16/CCITT without the third and fourth bytes
    QByteArray data;
};

// "No more data" (and an empty block) ends the reading with what came so
// far; a first block that does not start the notification gives nothing. Any
// other failure raises the page's silent abort.
TReadNotification ReadWholeNotification(TDriver& d);
