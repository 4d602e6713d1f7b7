#include "comments/xml_comment_import.h"

#include "comments/command_words.h"
#include "comments/json_number.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace lumaflux {

bool looksLikeXml(const QByteArray& utf8)
{
    for (const char c : utf8) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '<';
    }
    return false;
}

QString nearestColourWord(quint32 rgb)
{
    const int r = int((rgb >> 16) & 0xff), g = int((rgb >> 8) & 0xff), b = int(rgb & 0xff);
    // Squared distance to a #rrggbb colour.
    auto distance = [&](QStringView hex) {
        const int dr = hex.mid(1, 2).toInt(nullptr, 16) - r;
        const int dg = hex.mid(3, 2).toInt(nullptr, 16) - g;
        const int db = hex.mid(5, 2).toInt(nullptr, 16) - b;
        return dr * dr + dg * dg + db * db;
    };
    QString nearest;
    int best = distance(u"#ffffff"); // white: no word
    for (const CommandWord& word : kCommandWords) {
        if (word.category != CommandCategory::Color)
            continue;
        const int d = distance(word.color);
        if (d < best) {
            best = d;
            nearest = word.word.toString();
        }
    }
    return nearest;
}

namespace {

// A finite number written in decimal, or none.
std::optional<double> decimal(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

class XmlCommentReader {
public:
    XmlCommentReader(const QByteArray& utf8, const ImportContext& context, TextPool& pool)
        // White space before the declaration is not XML, but files have it.
        : m_xml(QString::fromUtf8(utf8).trimmed()), m_context(context), m_pool(pool)
    {
        m_instant = CommentValue::text(m_pool.addText(context.importInstant));
    }

    bool read(std::vector<Comment>& out)
    {
        if (!m_xml.readNextStartElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("no root element"));
        const QStringView root = m_xml.name();
        if (root == u"packet")
            readChildren(u"chat", out, &XmlCommentReader::readChat);
        else if (root == u"i")
            readChildren(u"d", out, &XmlCommentReader::readD);
        else
            return fail(QStringLiteral("the root is neither <packet> nor <i>"));
        if (!m_error.isEmpty())
            return false;
        // Nothing but comments and white space may follow the root.
        while (!m_xml.atEnd())
            m_xml.readNext();
        return !m_xml.hasError() || fail(m_xml.errorString());
    }

    const QString& error() const { return m_error; }
    qsizetype offset() const { return m_offset; }

private:
    using ReadOne = bool (XmlCommentReader::*)(Comment&);

    // Reads the root's children named `element` as comments and skips the others.
    void readChildren(QStringView element, std::vector<Comment>& out, ReadOne readOne)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != element) {
                m_xml.skipCurrentElement();
                continue;
            }
            Comment& comment = out.emplace_back();
            if (!(this->*readOne)(comment))
                return;
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // <chat vpos="centiseconds" mail="words" user_id="…" date="unix seconds" no="…" premium="1">
    bool readChat(Comment& c)
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        c.id = randomId();
        c.no = CommentValue::number(0);
        if (attributes.hasAttribute(QLatin1String("no"))) {
            const QStringView no = attributes.value(QLatin1String("no"));
            if (const auto number = decimal(no))
                c.no = CommentValue::number(*number);
            else
                c.no = CommentValue::text(m_pool.addText(no));
        }
        c.vposMs = 0;
        if (attributes.hasAttribute(QLatin1String("vpos"))) {
            const auto vpos = decimal(attributes.value(QLatin1String("vpos")));
            if (!vpos)
                return fail(QStringLiteral("vpos is not a number"));
            c.vposMs = *vpos * 10;
        }
        c.commands = splitAtSpaces(attributes.value(QLatin1String("mail")));
        c.userId = attributes.hasAttribute(QLatin1String("user_id"))
            ? m_pool.addText(attributes.value(QLatin1String("user_id")))
            : QStringView(u"user");
        c.isPremium = decimal(attributes.value(QLatin1String("premium"))) == 1.0;
        const double usec = decimal(attributes.value(QLatin1String("date_usec"))).value_or(0);
        c.postedAt = postedAt(decimal(attributes.value(QLatin1String("date"))), usec);
        return readBody(c);
    }

    // <d p="seconds,mode,size,colour,timestamp,pool,user,id">; modes 4 and 5 stand at the
    // bottom and the top, every other one scrolls.
    bool readD(Comment& c)
    {
        const QString p = m_xml.attributes().value(QLatin1String("p")).toString();
        const QList<QStringView> fields = QStringView(p).split(u',');
        auto field = [&fields](int i) { return i < fields.size() ? fields[i].trimmed() : QStringView(); };

        c.vposMs = 0;
        if (!field(0).isEmpty()) {
            const auto seconds = decimal(field(0));
            if (!seconds)
                return fail(QStringLiteral("the time of p is not a number"));
            c.vposMs = *seconds * 1000;
        }
        m_words.clear();
        const int mode = int(decimal(field(1)).value_or(1));
        if (mode == 4)
            m_words.push_back(QStringLiteral("shita"));
        else if (mode == 5)
            m_words.push_back(QStringLiteral("ue"));
        const double size = decimal(field(2)).value_or(25);
        if (size <= 21)
            m_words.push_back(QStringLiteral("small"));
        else if (size >= 31)
            m_words.push_back(QStringLiteral("big"));
        if (const auto colour = decimal(field(3)); colour && *colour >= 0 && *colour <= 0xffffff) {
            const QString word = nearestColourWord(quint32(*colour));
            if (!word.isEmpty())
                m_words.push_back(word);
        }
        m_values.clear();
        for (const QString& word : m_words)
            m_values.push_back(CommentValue::text(m_pool.addText(word)));
        c.commands = m_pool.addValues(m_values);

        c.postedAt = postedAt(decimal(field(4)), 0);
        c.userId = field(6).isEmpty() ? QStringView(u"user") : m_pool.addText(field(6));
        c.id = field(7).isEmpty() ? randomId() : CommentValue::text(m_pool.addText(field(7)));
        c.no = CommentValue::number(0);
        c.isPremium = false;
        return readBody(c);
    }

    // The element's text, entities and CDATA sections decoded.
    bool readBody(Comment& c)
    {
        const QString body = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        c.body = m_pool.addText(body);
        return true;
    }

    // Unix seconds as the ISO 8601 instant the records hold; the import instant when
    // absent or out of the calendar's range.
    CommentValue postedAt(std::optional<double> seconds, double usec)
    {
        constexpr double kYear9999 = 253402300799.0;
        if (!seconds || *seconds < 0 || *seconds > kYear9999)
            return m_instant;
        const qint64 ms = qint64(std::floor(*seconds)) * 1000 + qint64(std::clamp(usec, 0.0, 999999.0) / 1000);
        const QString text = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
        return CommentValue::text(m_pool.addText(text));
    }

    CommentValue randomId()
    {
        const std::string key = jsNumberText(m_context.random());
        return CommentValue::text(m_pool.addText(QString::fromLatin1(key.data(), qsizetype(key.size()))));
    }

    // Command words split at every space, as the JSON import splits a "mail" text.
    std::span<const CommentValue> splitAtSpaces(QStringView text)
    {
        if (text.isEmpty())
            return {};
        const QStringView pooled = m_pool.addText(text);
        m_values.clear();
        for (const QStringView word : pooled.split(u' '))
            m_values.push_back(CommentValue::text(word));
        return m_pool.addValues(m_values);
    }

    bool fail(const QString& why)
    {
        if (m_error.isEmpty()) {
            m_error = why;
            m_offset = qsizetype(m_xml.characterOffset());
        }
        return false;
    }

    QXmlStreamReader m_xml;
    const ImportContext& m_context;
    TextPool& m_pool;
    CommentValue m_instant;
    QString m_error;
    qsizetype m_offset = 0;
    QStringList m_words;
    std::vector<CommentValue> m_values;
};

} // namespace

ImportResult importXmlComments(const QByteArray& utf8, const ImportContext& context)
{
    CommentBatch batch;
    XmlCommentReader reader(utf8, context, *batch.pool);
    ImportResult result;
    if (!reader.read(batch.comments)) {
        result.failureDetail = reader.error();
        result.failureOffset = reader.offset();
        return result;
    }
    sortByTime(batch.comments);
    result.batch = std::move(batch);
    return result;
}

} // namespace lumaflux
