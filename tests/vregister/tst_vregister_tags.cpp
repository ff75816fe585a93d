// Fiscal tags on the virtual register: every tag is checked against the
// format's table (number, type, length) before the receipt takes it, a
// refused one leaves the receipt without it, structures hold only their own
// members within their length, and the descriptions come from the same
// table. What the receipt took is read back from its document in the
// archive, in the order sent.

#include "tests/vregister/ReceiptBench.h"

namespace {

// Each slot builds its own TReceiptBench and runs step strings of the form
// Method:Name=Value;Name=Value through Steps or Call, comparing the returned result code with kOk
// or an RC value. singleTag and structure open a receipt with kItem first, then send one tag or
// build a structure with FNBeginSTLVTag, FNAddTag and a send. After that, CloseAndTagLines closes
// the receipt and returns the document's lines for the given tag numbers. description reads type,
// length and name back from the driver after FNGetTagDescription. tagAsTlv compares the hex that
// GetTagAsTLV leaves in TLVDataHex.
const int kOk = 0;
const int kBadTag = int(RC::FnBadTag);
const int kTooLarge = int(RC::FnTlvTooLarge);
const int kForbidden = int(RC::FnForbiddenTags);

} // namespace

class TestVRegisterTags : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singleTag_data();
    void singleTag();
    void structure_data();
    void structure();
    void description_data();
    void description();
    void tagAsTlv_data();
    void tagAsTlv();
    void attributesOfTheDocument();
};

// One tag sent to the document (or, with "Operation", to the item) of an
// open receipt: its code, and the line its document shows (none when it was
// refused).
void TestVRegisterTags::singleTag_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    const QString str = QStringLiteral("FNSendTag:TagNumber=%1;TagType=7;TagValueStr=%2");
    QTest::newRow("string") << str.arg(1008).arg("a@b.ru") << kOk
                            << "ТЕЛ. ИЛИ ЭЛ. АДР. ПОКУПАТЕЛЯ (1008): a@b.ru";
    QTest::newRow("string at its length")
        << str.arg(1008).arg(QString(64, 'x')) << kOk
        << "ТЕЛ. ИЛИ ЭЛ. АДР. ПОКУПАТЕЛЯ (1008): " + QString(64, 'x');
    QTest::newRow("string past its length")
        << str.arg(1008).arg(QString(65, 'x')) << kTooLarge << "";
    // The length property keeps the value of an earlier tag; a string has
    // its own.
    QTest::newRow("string, the length property aside")
        << "FNSendTag:TagNumber=1192;TagType=7;TagValueStr=ДОП-1;TagValueLength=20" << kOk
        << "ДОП. РЕКВИЗИТ ЧЕКА (1192): ДОП-1";
    QTest::newRow("no such tag") << str.arg(9999).arg("x") << kBadTag << "";
    QTest::newRow("tag 0") << str.arg(0).arg("x") << kBadTag << "";
    // Tag 1008 is a string, so sending it as TagType=0 with an integer is a bad tag: the type has
    // to match the table.
    QTest::newRow("string as a byte")
        << "FNSendTag:TagNumber=1008;TagType=0;TagValueInt=1" << kBadTag << "";
    QTest::newRow("byte of the item")
        << "FNSendTagOperation:TagNumber=1222;TagType=0;TagValueInt=36" << kOk
        << "ПРИЗН. АГЕНТА ПО ПРЕДМ. РАСЧ. (1222): 36";
    // 256 needs a second byte and gets kTooLarge, while -1 below is a bad tag for a byte.
    QTest::newRow("byte past 255")
        << "FNSendTagOperation:TagNumber=1222;TagType=0;TagValueInt=256" << kTooLarge << "";
    QTest::newRow("negative byte")
        << "FNSendTagOperation:TagNumber=1222;TagType=0;TagValueInt=-1" << kBadTag << "";
    // -1 is taken here as unsigned 32 bits: all ones reads back as 4294967295, that is 2^32 - 1.
    QTest::newRow("32 bits unsigned") << "FNSendTag:TagNumber=1038;TagType=2;TagValueInt=-1" << kOk
                                      << "РЕКВИЗИТ 1038 (1038): 4294967295";
    QTest::newRow("VLN in digits")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueVLN=1234;TagValueLength=6" << kOk
        << "СУММА БЕЗНАЛ. ОПЛАТЫ (1082): 1234";
    // E803 read least significant byte first is 0x03E8 = 1000.
    QTest::newRow("VLN in bytes, least significant first")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueBin=E803;TagValueLength=2" << kOk
        << "СУММА БЕЗНАЛ. ОПЛАТЫ (1082): 1000";
    // 281474976710656 is 2^48 and needs seven bytes, one more than the six that tag 1082 allows.
    QTest::newRow("VLN past its length")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueVLN=281474976710656;TagValueLength=6"
        << kTooLarge << "";
    // 65536 is 2^16 and needs three bytes, more than the two that TagValueLength names, although
    // the tag itself allows six.
    QTest::newRow("VLN past the length given")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueVLN=65536;TagValueLength=2" << kTooLarge
        << "";
    QTest::newRow("VLN of no digits")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueVLN=12a;TagValueLength=6" << kBadTag << "";
    // A length of 7 exceeds the tag's 6, so even the value 1 is refused.
    QTest::newRow("length past the tag's")
        << "FNSendTag:TagNumber=1082;TagType=3;TagValueVLN=1;TagValueLength=7" << kTooLarge << "";
    // A date alone is taken as midnight of that day.
    QTest::newRow("time") << "FNSendTag:TagNumber=1178;TagType=6;TagValueDateTime=2024-03-05" << kOk
                          << "ДАТА КОРРЕКТИРУЕМОГО РАСЧЕТА (1178): 05.03.2024 00:00";
    // Type 4 is accepted for tag 1023, whose table type is 11 (see description_data).
    QTest::newRow("FVLN by either code")
        << "FNSendTagOperation:TagNumber=1023;TagType=4;TagValueFVLND=1.5" << kOk
        << "РЕКВИЗИТ 1023 (1023): 1.5";
    // 66 hex digits make 33 bytes of value.
    QTest::newRow("bytes past their length")
        << "FNSendTagOperation:TagNumber=1162;TagType=9;TagValueBin=" + QString(66, '0')
        << kTooLarge << "";
    // A structure (TagType=8) cannot go through FNSendTag; it has to be begun with FNBeginSTLVTag
    // and sent with FNSendSTLVTag.
    QTest::newRow("a structure by the tag method")
        << "FNSendTag:TagNumber=1256;TagType=8" << kBadTag << "";
}

void TestVRegisterTags::singleTag() {
    QFETCH(QString, step);
    QFETCH(int, code);
    QFETCH(QString, line);
    TReceiptBench b;
    QCOMPARE(b.Steps({kItem}), 0);
    QCOMPARE(b.Steps({step}), code);
    // Takes the digits between "TagNumber=" and the next ';':
    // "FNSendTag:TagNumber=1008;TagType=7;..." gives 1008.
    const int tag =
        step.section(QLatin1String("TagNumber="), 1).section(QLatin1Char(';'), 0, 0).toInt();
    // The document's own tags of a number (the shift's, the quantity) stay
    // beside the one sent.
    const QStringList lines = b.CloseAndTagLines({tag});
    // An empty expectation requires that no line of that number appears at all, while a filled one
    // only has to be among the lines.
    if (line.isEmpty())
        QCOMPARE(lines, QStringList());
    else
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
}

// A structure built member by member: the codes of the steps, and the lines
// of the document that carry its tags.
void TestVRegisterTags::structure_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("lines");
    const QString add = QStringLiteral("FNAddTag:TagNumber=%1;TagType=7;TagValueStr=%2");
    QTest::newRow("members in the order sent")
        << QStringList{"FNBeginSTLVTag:TagNumber=1256", add.arg(1254).arg("Москва"),
                       add.arg(1227).arg("Иванов"), "FNSendSTLVTag:TagNumber=1256"}
        << QList<int>{kOk, kOk, kOk, kOk}
        << QStringList{"СВЕДЕНИЯ О ПОКУПАТЕЛЕ (1256)", "АДР. ПОКУПАТЕЛЯ (1254): Москва",
                       "НАИМ. ПОКУПАТЕЛЯ (1227): Иванов"};
    // 1008 is not a member of 1256 and gets kForbidden; 1227 after it is still added, and the
    // structure is still sent.
    QTest::newRow("a member of another structure refused, the rest sent")
        << QStringList{"FNBeginSTLVTag:TagNumber=1256", add.arg(1008).arg("a@b.ru"),
                       add.arg(1227).arg("Иванов"), "FNSendSTLVTag:TagNumber=1256"}
        << QList<int>{kOk, kForbidden, kOk, kOk}
        << QStringList{"СВЕДЕНИЯ О ПОКУПАТЕЛЕ (1256)", "НАИМ. ПОКУПАТЕЛЯ (1227): Иванов"};
    // 300 does not fit in the byte of 1271, so only 1272 ends up inside structure 1270.
    QTest::newRow("a bad member refused")
        << QStringList{"FNBeginSTLVTag:TagNumber=1270",
                       "FNAddTag:TagNumber=1271;TagType=0;TagValueInt=300",
                       add.arg(1272).arg("данные"), "FNSendSTLVTag:TagNumber=1270"}
        << QList<int>{kOk, kTooLarge, kOk, kOk}
        << QStringList{"ОПЕРАЦ. РЕКВИЗИТ ЧЕКА (1270)", "ДАННЫЕ ОПЕРАЦИИ (1272): данные"};
    QTest::newRow("no such structure")
        << QStringList{"FNBeginSTLVTag:TagNumber=1008"} << QList<int>{kBadTag} << QStringList{};
    QTest::newRow("empty structure not sent")
        << QStringList{"FNBeginSTLVTag:TagNumber=1256", "FNSendSTLVTag:TagNumber=1256"}
        << QList<int>{kOk, int(RC::FnMissingData)} << QStringList{};
    // The send must name the structure that was begun; under 1261 it is refused, and 1256 never
    // reaches the document.
    QTest::newRow("sent under another number")
        << QStringList{"FNBeginSTLVTag:TagNumber=1256", add.arg(1227).arg("Иванов"),
                       "FNSendSTLVTag:TagNumber=1261"}
        << QList<int>{kOk, kOk, kBadTag} << QStringList{};
    QTest::newRow("member without a structure")
        << QStringList{add.arg(1227).arg("Иванов")} << QList<int>{int(RC::WrongAction)}
        << QStringList{};
    // The agent's data hold 512 bytes: 22 phones of 19 characters and their
    // headers take 506, a 23rd does not fit.
    QStringList phones{"FNBeginSTLVTag:TagNumber=1223"};
    QList<int> codes{kOk};
    for (int i = 0; i < 23; ++i) {
        // Each phone is the 14 characters "+7900000000000" plus i zero-padded to five digits (i =
        // 7 adds "00007"). With a 2-byte number and a 2-byte length, each member takes 23 bytes.
        phones << add.arg(1075).arg(QStringLiteral("+7900000000000%1").arg(i, 5, 10, QChar('0')));
        codes << (i < 22 ? kOk : kTooLarge);
    }
    // This structure goes to the item through FNSendSTLVTagOperation; the other rows send theirs
    // to the document.
    phones << "FNSendSTLVTagOperation:TagNumber=1223";
    codes << kOk;
    QStringList lines{"ДАННЫЕ АГЕНТА (1223)"};
    for (int i = 0; i < 22; ++i)
        lines << QStringLiteral("ТЕЛ. ОП. ПЕРЕВОДА (1075): +7900000000000%1")
                     .arg(i, 5, 10, QChar('0'));
    QTest::newRow("structure past its length") << phones << codes << lines;
}

void TestVRegisterTags::structure() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, lines);
    TReceiptBench b;
    QCOMPARE(b.Steps({kItem}), 0);
    QList<int> got;
    // Each step runs as its own Steps call, so every code is recorded and a refused step does not
    // keep the later ones from running.
    for (const QString& step : steps)
        got << b.Steps({step});
    QCOMPARE(got, codes);
    // The numbers cover every tag any row uses, and the comparison is exact. Refused members must
    // therefore be absent, and lines must follow the order header, then members as sent.
    QCOMPARE(b.CloseAndTagLines({1256, 1254, 1227, 1008, 1270, 1271, 1272, 1223, 1075}), lines);
}

void TestVRegisterTags::description_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("name");
    QTest::newRow("string") << 1008 << kOk << 7 << 64 << "Телефон или электронный адрес покупателя";
    QTest::newRow("VLN") << 1082 << kOk << 3 << 6 << "Сумма оплаты безналичными";
    QTest::newRow("FVLN") << 1023 << kOk << 11 << 8 << "Количество предмета расчета";
    QTest::newRow("time") << 1273 << kOk << 6 << 4 << "Дата, время операции";
    QTest::newRow("structure") << 1235 << kOk << 8 << 560 << "Сведения об оплате безналичными";
    QTest::newRow("no such tag") << 1500 << kBadTag << 0 << 0 << "";
}

void TestVRegisterTags::description() {
    QFETCH(int, tag);
    QFETCH(int, code);
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(QString, name);
    TReceiptBench b;
    QCOMPARE(b.Call("FNGetTagDescription", {"TagNumber=" + QString::number(tag)}), code);
    // On a failed lookup the driver's type, length and name are not checked.
    if (code)
        return;
    QCOMPARE(b.drv.TagType(), type);
    QCOMPARE(b.drv.TagValueLength(), length);
    QCOMPARE(b.drv.TagDescription(), name);
}

// GetTagAsTLV encodes a tag as its document carries it (number and length
// little-endian, strings in code page 866), or the structure begun.
void TestVRegisterTags::tagAsTlv_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("hex");
    // 3C08 is 0x083C = 2108, 0100 is length 1, and 0A is the value 10.
    QTest::newRow("byte") << QStringList{"GetTagAsTLV:TagNumber=2108;TagType=0;TagValueInt=10"}
                          << kOk << "3C0801000A";
    // FF03 is 1023, with length 2; 1.5 becomes 01 for one decimal place, then 0F, which is 15.
    QTest::newRow("FVLN") << QStringList{"GetTagAsTLV:TagNumber=1023;TagType=11;TagValueFVLND=1.5"}
                          << kOk << "FF030200010F";
    // я is EF in code page 866, followed by 40 and 62 for @ and b.
    QTest::newRow("string in 866")
        << QStringList{"GetTagAsTLV:TagNumber=1008;TagType=7;TagValueStr=я@b"} << kOk
        << "F0030300EF4062";
    // 0B05 is 1291, with length 0A00 = 10; the members 0D05 0100 01 and 0E05 0100 03 take five
    // bytes each.
    QTest::newRow("structure begun")
        << QStringList{"FNBeginSTLVTag:TagNumber=1291",
                       "FNAddTag:TagNumber=1293;TagType=3;TagValueVLN=1;TagValueBin=",
                       "FNAddTag:TagNumber=1294;TagType=3;TagValueVLN=3",
                       "GetTagAsTLV:TagNumber=1291;TagType=8"}
        << kOk << "0B050A000D050100010E05010003";
    QTest::newRow("no structure begun")
        << QStringList{"GetTagAsTLV:TagNumber=1291;TagType=8"} << int(RC::WrongAction) << "";
    QTest::newRow("no such tag") << QStringList{"GetTagAsTLV:TagNumber=1500;TagType=0"} << kBadTag
                                 << "";
}

void TestVRegisterTags::tagAsTlv() {
    QFETCH(QStringList, steps);
    QFETCH(int, code);
    QFETCH(QString, hex);
    TReceiptBench b;
    QCOMPARE(b.Steps(steps), code);
    if (code == 0)
        QCOMPARE(b.drv.TLVDataHex(), hex);
}

// The e-mails and the user attribute go to the receipt's document in the
// order sent; a user attribute too long leaves none; none goes without a
// receipt.
void TestVRegisterTags::attributesOfTheDocument() {
    TReceiptBench b;
    // No receipt is open yet, so the customer e-mail is refused.
    QCOMPARE(b.Call("FNSendCustomerEmail", {"CustomerEmail=+71234567890"}), int(RC::FnWrongState));
    QCOMPARE(b.Steps({kItem, "FNSendSenderEmail:EmailAddress=shop@example.com",
                      "FNSendCustomerEmail:CustomerEmail=+71234567890",
                      "FNSendUserAttribute:UserAttributeName=Цвет;UserAttributeValue=синий"}),
             0);
    // The 65-character name is refused, and the expected lines still hold the attribute sent
    // before it.
    QCOMPARE(b.Call("FNSendUserAttribute", {"UserAttributeName=" + QString(65, 'x')}), kTooLarge);
    // 1084 is the header of the user attribute, with 1085 and 1086 as its members; it follows the
    // two e-mails in the order they were sent.
    QCOMPARE(b.CloseAndTagLines({1117, 1008, 1084, 1085, 1086}),
             QStringList({"АДР. ЭЛ. ПОЧТЫ ОТПРАВИТЕЛЯ (1117): shop@example.com",
                          "ТЕЛ. ИЛИ ЭЛ. АДР. ПОКУПАТЕЛЯ (1008): +71234567890",
                          "ДОП. РЕКВИЗИТ ПОЛЬЗ. (1084)", "НАИМ. ДОП. РЕКВИЗИТА ПОЛЬЗ. (1085): Цвет",
                          "ЗНАЧ. ДОП. РЕКВИЗИТА ПОЛЬЗ. (1086): синий"}));
}

// Each slot and each data row runs on a bench of its own, so no receipt carries over between rows.
QTEST_MAIN(TestVRegisterTags)
#include "tst_vregister_tags.moc"
