// ReplaceFile puts the whole contents under the name or leaves what was there untouched.

#include "tests/support/file_size_limit.h"
#include "tests/support/read_file.h"

#include "report/byte_sink.h"
#include "report/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Runs report::ReplaceFile against real files, each test in a temporary folder of its own, and
// judges the outcome by the error text, the bytes then under the name and the folder's listing,
// which would show a leftover temporary file. WriteAll sets up the earlier file, FailureOf turns a
// thrown error into a string, and Entries lists what is there. A failed check inside WriteAll
// leaves only WriteAll by default, not the test that called it. The umask and the file size limit
// hold for the whole process, so they are changed just around the call under test. Some rows need
// root, for chown and mknod.
void WriteAll(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// Hidden and System matter: without them a temporary file with a leading dot, a FIFO or a device
// node would be missing from the list, and the checks for leftovers would prove less.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Returns the failure message, or a null string when nothing was thrown.
QString FailureOf(const std::filesystem::path& path, const QByteArray& contents)
{
    try {
        report::ReplaceFile(path, contents);
    } catch (const std::runtime_error& error) {
        // Never null, even for an error with an empty text, so isNull() on the result tells
        // success from failure.
        return QString::fromStdString(error.what());
    }
    return {};
}

// For paths that QString can hold; toStdString gives their UTF-8 bytes. Names that are not UTF-8
// have to go through the overload above.
QString FailureOf(const QString& path, const QByteArray& contents)
{
    return FailureOf(std::filesystem::path(path.toStdString()), contents);
}

// Takes a filesystem path because a QString could not carry a name that is not UTF-8. A file that
// cannot be opened reads as empty, which the callers notice since they expect text.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

const QByteArray Rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\plain\\f0\\fs20 new\\par}");

} // namespace

// Qt Test runs each private slot as a test; one with a partner ending in _data runs once for each
// row that the partner adds. No test relies on files left by another.
class FileReplaceTest : public QObject {
    Q_OBJECT

private slots:
    // The row with 10000 old bytes would show a tail of 'o' if the file were overwritten without
    // being cut. In the last row 251 letters and ".rtf" make 255 bytes, the usual limit for one
    // name on Linux file systems, so a temporary name made by adding to it would be too long.
    void writesExactContents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("before"); // null: no file there yet
        QTest::newRow("new .rtf") << "pane.rtf" << QByteArray();
        QTest::newRow("new .txt") << "pane.txt" << QByteArray();
        QTest::newRow("new, no extension") << "pane" << QByteArray();
        QTest::newRow("replaces a longer file") << "pane.rtf" << QByteArray(10000, 'o');
        QTest::newRow("replaces a shorter file") << "pane.rtf" << QByteArray("old");
        // No room in the name for the temporary file's suffix.
        QTest::newRow("longest name a folder takes") << QString(251, u'n') + ".rtf" << QByteArray("old");
    }
    void writesExactContents()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        // isNull, not isEmpty: a null array means that no file is made, while an empty one would
        // make a file of zero bytes.
        if (!before.isNull())
            WriteAll(path, before);

        report::ReplaceFile(path.toStdString(), Rtf);

        QCOMPARE(test_support::ReadFile(path), Rtf);
        QCOMPARE(Entries(dir.path()), QStringList {name}); // no temporary file left beside it
    }

    // File names are bytes: a name that is not UTF-8 is written as it is, so two names that
    // differ only in such bytes are two files. A message shows those bytes, and control
    // characters, as \xHH.
    void namesAreBytes()
    {
        QTemporaryDir dir;
        const std::filesystem::path folder = QFile::encodeName(dir.path()).toStdString();
        // Neither 0xff nor 0xfe can occur in UTF-8. Decoding the names to text and back would turn
        // both bytes into the same replacement character and fold the two files into one.
        const std::string first = "bad\xff\xfe.txt";
        const std::string second = "bad\xfe\xff.txt";
        report::ReplaceFile(folder / first, QByteArray("first"));
        report::ReplaceFile(folder / second, QByteArray("second"));
        // Writes the first name again to show that replacing works for such names too and leaves
        // the second file alone.
        report::ReplaceFile(folder / first, QByteArray("first, again"));
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().native());
        QVERIFY(names == (std::set<std::string> {first, second}));
        QCOMPARE(ReadBytes(folder / first), "first, again");
        QCOMPARE(ReadBytes(folder / second), "second");

        // The folder is missing, so this fails and the message has to show the path. A lone e9 is
        // not valid UTF-8 and appears as the four characters \xe9; c3 a9 is a valid é and stays a
        // letter; the line feed appears as \x0a.
        const QString message = FailureOf(folder / "missing\xe9" / "caf\xc3\xa9\n.rtf", Rtf);
        const QString shown = dir.path() + QString::fromUtf8("/missing\\xe9/caf\u00e9\\x0a.rtf");
        // Only the start is compared, as the reason after the colon is not fixed here.
        QVERIFY2(message.startsWith("Cannot create \"" + shown + "\": "), qPrintable(message));
    }

    // The new file keeps the old one's owner, group and mode, whatever the umask; a file
    // without any write permission is refused as not writable, for root too, and stays.
    // A new file gets the usual mode under the umask.
    void keepsOwnerGroupAndMode_data()
    {
        QTest::addColumn<bool>("otherUser"); // the file belongs to nobody:nogroup
        QTest::addColumn<int>("mode"); // -1: no file before
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another user's 0640 file") << true << 0640 << 022 << false;
        QTest::newRow("another user's 0444 file") << true << 0444 << 022 << true;
        QTest::newRow("our own 0444 file") << false << 0444 << 022 << true;
        // With umask 0 a newly created file could come out as wide as 0666, so 0600 here shows
        // that the old mode is carried over.
        QTest::newRow("our own 0600 file, umask 0") << false << 0600 << 0 << false;
        // The opposite case: creation under umask 077 would cut 0666 down to 0600, so the mode has
        // to be set apart from creation.
        QTest::newRow("our own 0666 file, umask 077") << false << 0666 << 077 << false;
        // With no old file to copy from, the result is 0666 & ~027 = 0640.
        QTest::newRow("new file, umask 027") << false << -1 << 027 << false;
    }
    void keepsOwnerGroupAndMode()
    {
        QFETCH(bool, otherUser);
        QFETCH(int, mode);
        QFETCH(int, mask);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        const QByteArray name = QFile::encodeName(path);
        // The owner and group expected for files this process makes itself; the rows for another
        // user overwrite both below.
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        if (mode >= 0) {
            WriteAll(path, "old");
            if (otherUser) {
                // Looked up by name because the numbers differ between systems.
                const passwd* user = ::getpwnam("nobody");
                const struct group* userGroup = ::getgrnam("nogroup");
                QVERIFY(user && userGroup);
                owner = user->pw_uid;
                group = userGroup->gr_gid;
                QVERIFY2(::chown(name.constData(), owner, group) == 0, "chown failed (needs root)");
            }
            // Set after the contents are written: without root, a file that is already 0444 could
            // not be opened for writing.
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        }
        // Set as late as possible and put back before the first check, since a failing QCOMPARE or
        // QVERIFY returns at once and would leave the mask to the tests that follow.
        const mode_t savedMask = ::umask(mode_t(mask));
        const QString message = FailureOf(path, Rtf);
        ::umask(savedMask);

        if (refused) {
            QVERIFY2(message.endsWith("Existing file " + path + " is not writable"), qPrintable(message));
            QCOMPARE(test_support::ReadFile(path), QByteArray("old"));
        } else {
            QVERIFY2(message.isNull(), qPrintable(message));
            QCOMPARE(test_support::ReadFile(path), Rtf);
        }
        // Checked for refused rows as well: there the old file must still have its owner, group
        // and mode.
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, group);
        // 07777 drops the file type bits and keeps the permissions together with the set-user-ID,
        // set-group-ID and sticky bits, so one that was added would be noticed.
        QCOMPARE(after.st_mode & 07777, mode_t(mode >= 0 ? mode : 0666 & ~mask));
        QCOMPARE(Entries(dir.path()), QStringList {QStringLiteral("pane.rtf")});
    }

    void emptyContentsEmptyTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        WriteAll(path, "old contents");
        // A null array as contents means zero bytes to write; the file must still be there
        // afterwards.
        report::ReplaceFile(path.toStdString(), QByteArray());
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void missingFolderThrowsAndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/pane.rtf"));
        const QString message = FailureOf(path, Rtf);
        QVERIFY2(!message.isNull(), "no error for a missing folder");
        QVERIFY2(message.contains(path), qPrintable(message));
        // The missing folder must not be created on the way either.
        QVERIFY(Entries(dir.path()).isEmpty());
    }

    void targetThatIsAFolderIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        QVERIFY(QDir().mkdir(path));
        // The file inside shows that the folder is still the same one, not removed and made anew.
        WriteAll(path + QStringLiteral("/inside"), "kept");
        const QString message = FailureOf(path, Rtf);
        QVERIFY2(!message.isNull(), "no error for a folder in the file's place");
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(test_support::ReadFile(path + QStringLiteral("/inside")), QByteArray("kept"));
        QCOMPARE(Entries(dir.path()), QStringList {QStringLiteral("pane.rtf")});
    }

    // A FIFO or a device node in the file's place (directly or behind a symbolic link) is
    // refused and stays the very node it was; a link to a regular file is followed.
    void nodeThatIsNoRegularFileIsLeftAlone_data()
    {
        QTest::addColumn<mode_t>("type"); // 0: a regular file
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << mode_t(S_IFIFO) << false;
        QTest::newRow("character device") << mode_t(S_IFCHR) << false;
        QTest::newRow("link to a FIFO") << mode_t(S_IFIFO) << true;
        QTest::newRow("link to a character device") << mode_t(S_IFCHR) << true;
        QTest::newRow("link to a regular file") << mode_t(0) << true;
    }
    void nodeThatIsNoRegularFileIsLeftAlone()
    {
        QFETCH(mode_t, type);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString node = dir.filePath(QStringLiteral("node"));
        const QByteArray nodeName = QFile::encodeName(node);
        if (type == 0) {
            WriteAll(node, "old contents");
        } else {
            // The same device numbers as /dev/null, so nothing happens should it be opened.
            const dev_t device = type == S_IFCHR ? makedev(1, 3) : 0;
            // The type bits choose the kind of node; the device number counts only for the
            // character device. Making a device node takes root.
            QVERIFY2(::mknod(nodeName.constData(), type | 0666, device) == 0, "mknod failed (needs root)");
        }
        QString path = node;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("link.rtf"));
            QVERIFY(QFile::link(node, path));
        }
        // lstat on the node's own name, also in the link rows, so that before and after describe
        // the node and not the link.
        struct stat before {};
        QCOMPARE(::lstat(nodeName.constData(), &before), 0);

        // Opening a FIFO for writing normally waits for a reader. There is none here, so an
        // implementation that simply opened the path could hang instead of failing.
        const QString message = FailureOf(path, Rtf);

        struct stat after {};
        QCOMPARE(::lstat(nodeName.constData(), &after), 0);
        if (type == 0) {
            QVERIFY2(message.isNull(), qPrintable(message));
            // Read by the node's name, not the link's: the new contents must have reached the file
            // that the link points to.
            QCOMPARE(test_support::ReadFile(node), Rtf);
            QVERIFY(QFileInfo(path).isSymLink()); // the link stays a link
            return;
        }
        QVERIFY2(!message.isNull(), "no error for a node that is no regular file");
        // The message must name the path the caller gave, which in the link rows is the link and
        // not its target.
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(after.st_mode & S_IFMT, type);
        // The same inode and device numbers rule out a node that was deleted and replaced by a
        // similar one.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_rdev, before.st_rdev);
        if (throughLink)
            QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(Entries(dir.path()).size(), throughLink ? 2 : 1); // no temporary file left
    }

    // The write breaks off part-way (the file size limit, as on a full disk): the old file
    // keeps its contents and no half document appears under any name.
    void failedWriteKeepsWhatWasThere_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("over an existing file") << QByteArray("the earlier save");
        QTest::newRow("no file before") << QByteArray();
    }
    void failedWriteKeepsWhatWasThere()
    {
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        if (!before.isNull())
            WriteAll(path, before);
        // 262144 bytes against a limit of 65536, so the write fails after a good part could
        // already have gone out.
        const QByteArray large(256 * 1024, 'x');

        QString message;
        {
            // Lives in a block of its own, so the guard is destroyed before the results are
            // checked. The earlier file was written before it.
            test_support::FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.Active());
            message = FailureOf(path, large);
        }
        QVERIFY2(!message.isNull(), "no error when the write failed");
        QVERIFY2(message.contains(path), qPrintable(message));
        if (before.isNull()) {
            QVERIFY(Entries(dir.path()).isEmpty());
        } else {
            QCOMPARE(test_support::ReadFile(path), before);
            QCOMPARE(Entries(dir.path()), QStringList {QStringLiteral("pane.rtf")});
        }
    }

    // Streamed contents go to the file as they are made, through a small buffer.
    void streamedContentsArriveWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        WriteAll(path, "old");
        QByteArray expected;
        // Ends up holding the last count reported. It must equal the whole size, so progress is a
        // running total and not the size of one portion.
        std::uint64_t lastProgress = 0;
        report::ReplaceFile(path.toStdString(), [&](QFileDevice& file) {
            report::ByteSink sink(
                [&](std::string_view bytes) { report::WriteOrThrow(file, bytes.data(), qint64(bytes.size())); }, 1000);
            sink.SetProgress([&](std::uint64_t bytes) { lastProgress = bytes; });
            // The pieces are "0, " to "4999, ": 10 of 3 bytes, 90 of 4, 900 of 5 and 4000 of 6,
            // together 28890 bytes. That is many times the 1000-byte buffer and no multiple of it.
            for (int i = 0; i < 5000; ++i) {
                const QByteArray piece = QByteArray::number(i) + ", ";
                sink.Put(std::string_view(piece.constData(), std::size_t(piece.size())));
                expected += piece;
            }
            // Needed before the callback returns: the end of the contents may still be waiting in
            // the sink's buffer.
            sink.Flush();
        });
        QCOMPARE(test_support::ReadFile(path), expected);
        QCOMPARE(lastProgress, std::uint64_t(expected.size()));
        QCOMPARE(Entries(dir.path()), QStringList {QStringLiteral("pane.rtf")});
    }

    // A streamed write that stops part-way, by Cancel, by the writer's own failure or by
    // the file size limit, leaves the old file (or none) and no temporary file; Cancel
    // comes out as itself, the others as a failure naming the file. So does a Cancel that
    // comes after the last byte, while the file is synced.
    void streamedWriteThatStopsKeepsWhatWasThere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("before");
        // Four ways to stop, each with and without an earlier file, make eight rows. The text in
        // "how" steers the test body, so both have to be changed together.
        for (const char* how : {"cancel", "cancel after the last byte", "writer fails", "size limit"}) {
            QTest::addRow("%s, over a file", how) << QString::fromLatin1(how) << QByteArray("the earlier save");
            QTest::addRow("%s, no file before", how) << QString::fromLatin1(how) << QByteArray();
        }
    }
    void streamedWriteThatStopsKeepsWhatWasThere()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pane.rtf"));
        if (!before.isNull())
            WriteAll(path, before);
        // One flag, handed to the sink and to ReplaceFile, so that a cancel can be noticed during
        // the writing and after it.
        std::atomic<bool> cancel = false;
        bool cancelled = false;
        QString message;
        {
            test_support::FileSizeLimit limit(how == QLatin1String("size limit") ? 64 * 1024 : 0);
            try {
                report::ReplaceFile(
                    path.toStdString(),
                    [&](QFileDevice& file) {
                        report::ByteSink sink([&](std::string_view bytes) { report::WriteThrough(file, bytes); }, 4096);
                        sink.SetCancelFlag(&cancel);
                        // At i == 50, 51 pieces or 208896 bytes have been put, and 49 more follow
                        // in which the sink can notice the flag. The size limit of 65536 bytes is
                        // passed well before that.
                        for (int i = 0; i < 100; ++i) {
                            // The temporary array lives until the end of this statement, so the
                            // view stays valid for the whole of Put.
                            sink.Put(std::string_view(QByteArray(4096, 'x').constData(), 4096));
                            if (i == 50 && how == QLatin1String("cancel"))
                                cancel = true;
                            if (i == 50 && how == QLatin1String("writer fails"))
                                throw std::runtime_error("the generator gave up");
                        }
                        sink.Flush();
                        // Set after the last Flush, when the sink no longer looks at the flag:
                        // only ReplaceFile itself can still act on it.
                        if (how == QLatin1String("cancel after the last byte"))
                            cancel = true;
                    },
                    &cancel);
            } catch (const report::WriteCancelled&) {
                // If a cancel were wrapped in an ordinary write error, the handler below would
                // take it and this would stay false.
                cancelled = true;
            } catch (const std::runtime_error& error) {
                message = QString::fromStdString(error.what());
            }
        }
        // True for both rows whose name begins with "cancel" and false for the other two.
        QCOMPARE(cancelled, how.startsWith(QLatin1String("cancel")));
        if (!cancelled) {
            // Also fails when nothing was thrown, because the message is then null and contains no
            // path.
            QVERIFY2(message.contains(path), qPrintable(message));
            if (how == QLatin1String("writer fails"))
                QVERIFY2(message.contains(QLatin1String("the generator gave up")), qPrintable(message));
        }
        if (before.isNull()) {
            QVERIFY(Entries(dir.path()).isEmpty());
        } else {
            QCOMPARE(test_support::ReadFile(path), before);
            QCOMPARE(Entries(dir.path()), QStringList {QStringLiteral("pane.rtf")});
        }
    }
};

// Needs no display, as only a QCoreApplication is created. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FileReplaceTest)
#include "file_replace_test.moc"
