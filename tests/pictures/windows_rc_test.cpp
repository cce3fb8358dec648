// The Windows resource script as the build configures it, compiled by the MinGW resource
// compiler, must carry the icon MAINICON, the version record with the project's version
// and the manifest. The compiled .res file is read entry by entry.

#include "tests/pictures/picture_bytes.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

QString WindowsPath(const QString& name)
{
    return QStringLiteral(PICTURES_DIR "/windows/") + name;
}

// The resource type numbers Windows defines; FindEntry looks entries up by them.
constexpr int RtIcon = 3;
constexpr int RtGroupIcon = 14;
constexpr int RtVersion = 16;
constexpr int RtManifest = 24;

// A type or name in a .res header: a number, or a string.
struct ResId {
    // Stays -1 when the id is a string, so a lookup by type number cannot match such an entry.
    int number = -1;
    QString name;
};

struct ResEntry {
    ResId type, name;
    quint16 language = 0;
    QByteArray data;
};

// Rounds up to the next multiple of 4: 5 becomes 8, and 8 stays 8.
qsizetype Align4(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// Reads one id and moves the caller's offset past it, so that two calls in a row read the type and
// then the name. The word 0xffff announces a number in the next word, 4 bytes in all; otherwise
// the id is UTF-16 text up to a zero word. MAINICON takes 18 bytes, its closing zero included.
ResId ReadResId(const QByteArray& bytes, qsizetype& at)
{
    ResId id;
    if (ReadLe16(bytes, at) == 0xffff) {
        id.number = ReadLe16(bytes, at + 2);
        at += 4;
        return id;
    }
    while (at + 2 <= bytes.size() && ReadLe16(bytes, at) != 0) {
        id.name += QChar(ReadLe16(bytes, at));
        at += 2;
    }
    at += 2;
    return id;
}

// Splits the file into its entries, each a header followed by data. Both sizes are counted without
// padding, so the next entry is found by rounding up: a 32-byte header with 5 bytes of data at
// offset 32 ends at 69, and the next entry starts at 72.
QList<ResEntry> ReadRes(const QByteArray& bytes)
{
    QList<ResEntry> entries;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        const quint32 dataSize = ReadLe32(bytes, at);
        const quint32 headerSize = ReadLe32(bytes, at + 4);
        qsizetype field = at + 8;
        ResEntry entry;
        entry.type = ReadResId(bytes, field);
        entry.name = ReadResId(bytes, field);
        // A string id can end between 4-byte boundaries, while the fixed fields after it start on
        // one. With a numeric type and the name MAINICON the ids end 30 bytes into the entry, and
        // the fields start at 32.
        field = Align4(field);
        entry.language = ReadLe16(bytes, field + 6); // after DataVersion and MemoryFlags
        // The header size counts the two size words as well, so the data is measured from the
        // entry's start.
        entry.data = bytes.mid(at + headerSize, dataSize);
        if (dataSize > 0 || entry.type.number != 0) // the leading empty entry marks a 32-bit .res
            entries << entry;
        at = Align4(at + headerSize + dataSize);
    }
    return entries;
}

// Gives the first entry of that numeric type, or null. The pointer leads into the caller's list
// and holds only while that list is unchanged.
const ResEntry* FindEntry(const QList<ResEntry>& entries, int type)
{
    for (const ResEntry& e : entries)
        if (e.type.number == type)
            return &e;
    return nullptr;
}

// Walks a VS_VERSIONINFO tree: every node's path ("StringFileInfo/040904E4/FileVersion")
// mapped to its value bytes. Text values are UTF-16 with their closing zero.
void ReadVersionNode(
    const QByteArray& bytes, qsizetype at, qsizetype end, const QString& parent, QMap<QString, QByteArray>& out)
{
    // Each pass handles one sibling between at and end. The children lie inside their parent's
    // length, so the recursive call gets the parent's end as its limit.
    while (at + 6 < end) {
        const quint16 length = ReadLe16(bytes, at);
        const quint16 valueLength = ReadLe16(bytes, at + 2);
        const quint16 type = ReadLe16(bytes, at + 4); // 1: text, counted in characters
        // A length smaller than the three header words cannot be a node, and a length of 0 would
        // keep the loop on the same spot.
        if (length < 6)
            return;
        qsizetype field = at + 6;
        QString key;
        while (field + 2 <= end && ReadLe16(bytes, field) != 0) {
            key += QChar(ReadLe16(bytes, field));
            field += 2;
        }
        // Skips the key's closing zero, then the padding. Offsets count from the start of the
        // whole record, which is why the recursion passes the full byte array and not a slice.
        field = Align4(field + 2);
        // The text "1.0" with its closing zero has a value length of 4, which is 8 bytes.
        const qsizetype valueBytes = type == 1 ? valueLength * 2 : valueLength;
        const QString path = parent.isEmpty() ? key : parent + '/' + key;
        out.insert(path, bytes.mid(field, valueBytes));
        ReadVersionNode(bytes, Align4(field + valueBytes), at + length, path, out);
        at = Align4(at + length);
    }
}

// Builds the bytes a text value should have, low byte first whatever the host's byte order: "A"
// gives 41 00 00 00.
QByteArray Utf16z(const QString& text)
{
    QByteArray out;
    for (QChar c : text + QChar(0)) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

class PicturesWindowsRc : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    // Filled once by initTestCase and only read afterwards; the tests hold pointers into it.
    QList<ResEntry> entries_;

private slots:
    // Compiles the script and reads the result for all tests. A skip or failure here keeps the
    // test functions from running, so they can rely on entries_ being filled.
    void initTestCase()
    {
        const QString windres = QStandardPaths::findExecutable("x86_64-w64-mingw32-windres");
        if (windres.isEmpty())
            QSKIP("x86_64-w64-mingw32-windres is not installed");
        QVERIFY(work_.isValid());
        QStringList args {"-i", WINDOWS_RC, "-O", "res", "-o", work_.filePath("tarvolin.res")};
        // windres preprocesses with the MinGW C compiler; without one the host's
        // preprocessor does as well, the script having no includes.
        if (QStandardPaths::findExecutable("x86_64-w64-mingw32-gcc").isEmpty())
            args.prepend("--preprocessor=cpp");
        QProcess run;
        // Error output is merged in so that a failed run shows the compiler's own messages.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(windres, args);
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
        entries_ = ReadRes(ReadWholeFile(work_.filePath("tarvolin.res")));
        QVERIFY(!entries_.isEmpty());
    }

    // Follows the icon from its group to the image: the group must name MAINICON, its only entry
    // must give the id of the icon resource, and that resource must hold the same bytes as the
    // image in the .ico file.
    void iconIsMainIcon()
    {
        const IcoImage ico = ReadSingleIcoImage(ReadWholeFile(WindowsPath("mainicon.ico")));
        QVERIFY(!ico.data.isEmpty());

        const ResEntry* group = FindEntry(entries_, RtGroupIcon);
        QVERIFY(group);
        QCOMPARE(group->name.name, QString("MAINICON"));
        // GRPICONDIR: reserved, type 1, count; then 14-byte entries ending in the icon's id.
        const QByteArray& dir = group->data;
        // The header takes 6 bytes, so the first entry's width and height are at 6 and 7, its bit
        // count at 6 + 6 = 12 and its id at 6 + 12 = 18.
        QCOMPARE(ReadLe16(dir, 2), quint16(1));
        QCOMPARE(ReadLe16(dir, 4), quint16(1));
        QCOMPARE(quint8(dir[6]), quint8(48));
        QCOMPARE(quint8(dir[7]), quint8(48));
        QCOMPARE(ReadLe16(dir, 12), quint16(24));
        const int iconId = ReadLe16(dir, 18);

        const ResEntry* icon = FindEntry(entries_, RtIcon);
        QVERIFY(icon);
        QCOMPARE(icon->name.number, iconId);
        QCOMPARE(icon->data, ico.data);
    }

    // Checks the version in both forms the record holds, the packed numbers and the strings.
    void versionRecord()
    {
        const ResEntry* version = FindEntry(entries_, RtVersion);
        QVERIFY(version);
        QMap<QString, QByteArray> nodes;
        ReadVersionNode(version->data, 0, version->data.size(), QString(), nodes);

        // The project's version as four 16-bit numbers, missing ones 0.
        QStringList parts = QString(PROJECT_VERSION).split('.');
        QVERIFY(!parts.isEmpty() && parts.size() <= 4);
        while (parts.size() < 4)
            parts << "0";
        quint32 number[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            number[i] = parts[i].toUInt(&ok);
            // Two numbers share one 32-bit word below, so each must fit in 16 bits.
            QVERIFY(ok && number[i] <= 0xffff);
        }
        // VS_FIXEDFILEINFO: signature, structure version, then file and product versions
        // as most and least significant halves.
        const QByteArray fixed = nodes.value("VS_VERSION_INFO");
        QCOMPARE(fixed.size(), 52);
        QCOMPARE(ReadLe32(fixed, 0), 0xfeef04bdu);
        // Version 1.2.3 is padded to 1, 2, 3, 0 and gives 0x00010002 here and 0x00030000 in the
        // next word.
        QCOMPARE(ReadLe32(fixed, 8), number[0] << 16 | number[1]);
        QCOMPARE(ReadLe32(fixed, 12), number[2] << 16 | number[3]);
        QCOMPARE(ReadLe32(fixed, 16), number[0] << 16 | number[1]);
        QCOMPARE(ReadLe32(fixed, 20), number[2] << 16 | number[3]);

        const QString strings = "VS_VERSION_INFO/StringFileInfo/040904E4/";
        // The strings carry the version as the project writes it, without the padding: 1.2 stays
        // "1.2".
        QCOMPARE(nodes.value(strings + "FileVersion"), Utf16z(PROJECT_VERSION));
        QCOMPARE(nodes.value(strings + "ProductVersion"), Utf16z(PROJECT_VERSION));
        QCOMPARE(nodes.value(strings + "ProductName"), Utf16z("Tarvolin"));
        QCOMPARE(nodes.value(strings + "FileDescription"), Utf16z("Tarvolin"));
        // US English (0x0409) with code page 1252 (0x04e4).
        QCOMPARE(nodes.value("VS_VERSION_INFO/VarFileInfo/Translation"), QByteArray::fromHex("0904e404"));
    }

    void manifest()
    {
        const ResEntry* manifest = FindEntry(entries_, RtManifest);
        QVERIFY(manifest);
        // Windows takes a program's own manifest from the resource with id 1.
        QCOMPARE(manifest->name.number, 1);
        QCOMPARE(manifest->data, ReadWholeFile(WindowsPath("tarvolin.manifest")));

        QXmlStreamReader xml(manifest->data);
        bool commonControls = false, asInvoker = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"assemblyIdentity" && a.value("name") == u"Microsoft.Windows.Common-Controls") {
                commonControls = a.value("version") == u"6.0.0.0" && a.value("processorArchitecture") == u"*"
                              && a.value("publicKeyToken") == u"6595b64144ccf1df" && a.value("language") == u"*"
                              && a.value("type") == u"win32";
            }
            if (xml.name() == u"requestedExecutionLevel")
                asInvoker = a.value("level") == u"asInvoker" && a.value("uiAccess") == u"false";
        }
        // The loop also ends at a parse error, so without this check a manifest broken after both
        // elements would pass.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(commonControls);
        QVERIFY(asInvoker);
    }
};

// No GUI application is needed: the only image work is on QImage.
QTEST_GUILESS_MAIN(PicturesWindowsRc)
#include "windows_rc_test.moc"
