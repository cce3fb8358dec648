/*
 * Turns the output of two RTF converters into the same shape: paragraphs of text with one look for
 * each UTF-16 unit. The HTML side walks tokens and carries a single running look; the flat ODT
 * side walks XML and works out the look from a stack of open elements at each run of text. Both
 * add text through Append, which keeps text and looks in step. Reading through LibreOffice runs
 * the converter first, then parses the file it left in the scratch directory. Failures come back
 * as an error string, which a caller has to check before it compares paragraphs.
 */
#include "tests/support/rtf_readers.h"

#include "tests/support/read_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

namespace test_support {

namespace {

// A property set by an open element; unset parts fall through to the elements below it.
struct Overlay {
    QString tag;
    std::optional<int> points;
    std::optional<QString> family;
    std::optional<QString> colour;
};

// Goes from the outermost element to the innermost, so the last to set a part wins: a 10 pt
// paragraph holding a 14 pt span gives 14, with the paragraph's family where the span sets none. A
// part that no element sets stays 0 or empty.
CharLook LookOf(const QList<Overlay>& stack)
{
    CharLook look {0, QString(), QString()};
    for (const Overlay& open : stack) {
        if (open.points)
            look.points = *open.points;
        if (open.family)
            look.family = *open.family;
        if (open.colour)
            look.colour = *open.colour;
    }
    return look;
}

// Adds a look for each QChar, so a surrogate pair gets two and looks[i] belongs to text[i].
void Append(Paragraph& paragraph, const QString& text, const CharLook& look)
{
    paragraph.text += text;
    for (qsizetype i = 0; i < text.size(); ++i)
        paragraph.looks.append(look);
}

// The name goes into the pattern as it is, so it must hold no regular expression characters. A
// missing attribute and an empty one both give an empty string.
QString Attribute(const QString& tag, const QString& name)
{
    const QRegularExpression pattern(name + QStringLiteral("=\"([^\"]*)\""));
    const QRegularExpressionMatch match = pattern.match(tag);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

ReadBack ParseUnrtfHtml(const QByteArray& html)
{
    // unrtf's fixed HTML sizes: <font size="k"> stands for exactly these point sizes.
    static const QHash<QString, int> BucketPoints {{"1", 8}, {"2", 10}, {"3", 12}, {"4", 14}, {"5", 18}, {"6", 24}};
    // The lookup is case-sensitive, as entity names are: OElig and oelig, or Yuml and yuml, are
    // different characters.
    static const QHash<QString, QChar> Named {{"nbsp", QChar(0xa0)}, {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'},
        {"quot", u'"'}, {"eacute", QChar(0xe9)}, {"uuml", QChar(0xfc)}, {"iexcl", QChar(0xa1)}, {"yuml", QChar(0xff)},
        {"euro", QChar(0x20ac)}, {"ndash", QChar(0x2013)}, {"lsquo", QChar(0x2018)}, {"rsquo", QChar(0x2019)},
        {"hellip", QChar(0x2026)}, {"OElig", QChar(0x152)}, {"oelig", QChar(0x153)}, {"Yuml", QChar(0x178)},
        {"fnof", QChar(0x192)}, {"trade", QChar(0x2122)}};
    // Cuts the body into three kinds of piece: a whole tag, an entity up to its semicolon, or a
    // run of plain text.
    static const QRegularExpression Token(QStringLiteral("<[^>]*>|&[^;\\s]*;|[^<&]+"));
    // A closing tag has a slash after its bracket, so it captures no name and matches neither
    // branch below.
    static const QRegularExpression TagName(QStringLiteral("^<([A-Za-z0-9]+)"));
    // Matches whole points alone: "font-size: 12pt" gives 12, while a fraction such as 12.5pt does
    // not match and leaves the size in force.
    static const QRegularExpression FontSize(QStringLiteral("font-size:\\s*([0-9]+)pt"));
    ReadBack read;
    const QString text = QString::fromUtf8(html);
    const qsizetype body = text.indexOf(QStringLiteral("<body>"));
    if (body < 0) {
        read.error = QStringLiteral("no <body> in unrtf's output");
        return read;
    }
    // Text before the first <br> needs a paragraph to go into, and last() needs a list that is not
    // empty.
    read.paragraphs.append(Paragraph {});
    // unrtf closes its tags at every paragraph end but opens them again only when a value
    // changes: the value in force is the one last opened, whatever was closed since.
    CharLook look {0, QString(), QString()};
    // The 6 is the length of "<body>", so the walk starts just after it.
    for (auto it = Token.globalMatch(text, body + 6); it.hasNext();) {
        const QString piece = it.next().captured();
        if (piece.startsWith(u'<')) {
            const QString tag = TagName.match(piece).captured(1).toLower();
            if (tag == QStringLiteral("br")) {
                read.paragraphs.append(Paragraph {});
            } else if (tag == QStringLiteral("font") || tag == QStringLiteral("span")) {
                const QString size = Attribute(piece, QStringLiteral("size"));
                // A size outside the table becomes -1, which no real text has, so a comparison
                // fails instead of passing on the size before it.
                if (!size.isEmpty())
                    look.points = BucketPoints.value(size, -1);
                // Read after the size attribute, so the style's size wins in a tag that has both.
                const QRegularExpressionMatch points = FontSize.match(Attribute(piece, QStringLiteral("style")));
                if (points.hasMatch())
                    look.points = points.captured(1).toInt();
                const QString face = Attribute(piece, QStringLiteral("face"));
                if (!face.isEmpty())
                    look.family = face;
            }
            continue; // closing tags and other tags carry nothing compared here
        }
        QString decoded;
        if (piece.startsWith(u'&')) {
            // Drops the ampersand and the semicolon: "&euro;" becomes "euro".
            const QString name = piece.mid(1).chopped(1);
            if (name.startsWith(u'#')) {
                // The number is read as decimal: "&#8364;" gives U+20AC. The two halves of a
                // surrogate pair meet again in the paragraph's text, appended one after the other.
                decoded = QChar(static_cast<char16_t>(name.mid(1).toUInt())); // surrogates come one by one
            } else if (Named.contains(name)) {
                decoded = Named.value(name);
            } else {
                // Stops at a name the table lacks, so that it shows as an error and not as a
                // character missing from the text.
                read.error = QStringLiteral("unknown entity in unrtf's output: ") + piece;
                return read;
            }
        } else {
            decoded = piece;
            decoded.remove(u'\n').remove(u'\r'); // unrtf's own line ends in its HTML
        }
        Append(read.paragraphs.last(), decoded, look);
    }
    // The last paragraph mark ends the last line; nothing follows it.
    if (read.paragraphs.size() > 1 && read.paragraphs.last().text.isEmpty()) {
        // "a<br>b<br>" makes three paragraphs, the last one empty, and ends as two. Just one is
        // removed, so blank lines before it stay, and an empty body keeps its single paragraph.
        read.paragraphs.removeLast();
    }
    return read;
}

// Works in one pass, so font faces must come before the styles that name them, and styles before
// the text that uses them.
ReadBack ParseFlatOdt(const QByteArray& fodt)
{
    ReadBack read;
    QHash<QString, QString> fontFamilies; // font-face name -> family
    QHash<QString, Overlay> styles;
    QXmlStreamReader xml(fodt);
    QList<Overlay> stack;
    // Set between the start and end of a style:style and empty elsewhere, so text properties under
    // another parent, such as a default style, are passed over.
    QString currentStyle;
    bool inText = false;
    int paragraphDepth = 0; // > 0 while inside a text:p or text:h
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QStringLiteral("style:font-face")) {
                QString family = attributes.value(QStringLiteral("svg:font-family")).toString();
                // A family name with blanks can come in quotes, as 'Courier New'; the bare name is
                // what gets compared.
                family.remove(u'\'');
                fontFamilies.insert(attributes.value(QStringLiteral("style:name")).toString(), family);
            } else if (name == QStringLiteral("style:style")) {
                currentStyle = attributes.value(QStringLiteral("style:name")).toString();
                // Entered even if no text properties follow. A parent style is not looked up, so a
                // style counts for what it sets itself.
                styles.insert(currentStyle, Overlay {});
            } else if (name == QStringLiteral("style:text-properties") && !currentStyle.isEmpty()) {
                Overlay& style = styles[currentStyle];
                const QString size = attributes.value(QStringLiteral("fo:font-size")).toString();
                // Sizes in other units, such as a percentage, leave the points unset. Fractions
                // are rounded: "10.5pt" becomes 11.
                if (size.endsWith(QStringLiteral("pt")))
                    style.points = qRound(size.chopped(2).toDouble());
                const QString font = attributes.value(QStringLiteral("style:font-name")).toString();
                // A font with no font-face entry stands for its own family.
                if (!font.isEmpty())
                    style.family = fontFamilies.value(font, font);
                const QString colour = attributes.value(QStringLiteral("fo:color")).toString();
                // Lower case makes #FF0000 and #ff0000 compare equal.
                if (!colour.isEmpty())
                    style.colour = colour.toLower();
            } else if (name == QStringLiteral("office:text")) {
                inText = true;
            } else if (inText) {
                // An element with no style, or with one not in the table, gets an empty overlay;
                // it still goes on the stack, because its end tag will take one off.
                Overlay open = styles.value(attributes.value(QStringLiteral("text:style-name")).toString());
                open.tag = name;
                if (name == QStringLiteral("text:p") || name == QStringLiteral("text:h")) {
                    // The outermost paragraph alone starts a new entry; one nested in it, as in a
                    // text frame, adds its text to the same entry.
                    if (paragraphDepth++ == 0) {
                        read.paragraphs.append(Paragraph {});
                        // The paragraph mark takes the paragraph's own style, whatever the spans
                        // inside it set.
                        read.paragraphs.last().mark = LookOf({open});
                    }
                } else if (paragraphDepth > 0) {
                    // This element is not on the stack yet, so tabs, breaks and blanks take the
                    // look of the text around them.
                    if (name == QStringLiteral("text:tab")) {
                        Append(read.paragraphs.last(), QStringLiteral("\t"), LookOf(stack));
                    } else if (name == QStringLiteral("text:line-break")) {
                        Append(read.paragraphs.last(), QString(QChar(0x2028)), LookOf(stack));
                    } else if (name == QStringLiteral("text:s")) {
                        // Without text:c the element stands for one blank; text:c="3" stands for
                        // three.
                        const int count = attributes.hasAttribute(QStringLiteral("text:c"))
                                            ? attributes.value(QStringLiteral("text:c")).toInt()
                                            : 1;
                        Append(read.paragraphs.last(), QString(count, u' '), LookOf(stack));
                    }
                }
                stack.append(open);
            }
        } else if (xml.isEndElement()) {
            if (name == QStringLiteral("style:style"))
                currentStyle.clear();
            // Cleared before the pop below: office:text itself was never put on the stack, so its
            // end must take nothing off.
            if (name == QStringLiteral("office:text"))
                inText = false;
            if (inText && !stack.isEmpty()) {
                stack.removeLast();
                if (name == QStringLiteral("text:p") || name == QStringLiteral("text:h"))
                    --paragraphDepth;
            }
        } else if (xml.isCharacters() && paragraphDepth > 0) {
            // The depth check keeps out the white space between elements outside paragraphs.
            Append(read.paragraphs.last(), xml.text().toString(), LookOf(stack));
        }
    }
    // A parse error also ends the loop, so the paragraphs read up to that point stay beside the
    // message.
    if (xml.hasError())
        read.error = QStringLiteral("fodt: ") + xml.errorString();
    return read;
}

ToolRun ConvertToFlatOdt(const QStringList& rtfFiles, const QString& outDir, const QString& scratchDir)
{
    // The profile option takes a URL, not a path, hence fromLocalFile. All the input files go at
    // the end of one command line.
    return RunTool(QStringLiteral("soffice"),
        QStringList {QStringLiteral("-env:UserInstallation=")
                         + QUrl::fromLocalFile(QDir(scratchDir).filePath(QStringLiteral("profile"))).toString(),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
            QStringLiteral("--outdir"), outDir}
            + rtfFiles);
}

ReadBack ReadWithLibreOffice(const QString& rtfPath, const QString& scratchDir)
{
    const ToolRun run = ConvertToFlatOdt({rtfPath}, scratchDir, scratchDir);
    if (!run.ok)
        return {{}, run.error};
    // The output keeps all of the input's name but the last suffix: a.b.rtf becomes a.b.fodt.
    // baseName would stop at "a" and miss the file.
    return ParseFlatOdt(
        ReadFile(QDir(scratchDir).filePath(QFileInfo(rtfPath).completeBaseName() + QStringLiteral(".fodt"))));
}

} // namespace test_support
