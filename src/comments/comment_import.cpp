/*
 * Reads the bytes of a comment file into a batch of comments sorted by time. The bytes are first
 * made UTF-8; XML goes to its own importer, and JSON is read in one forward pass by
 * CommentFileReader. That reader descends to the comment lists, gathers the known keys of each
 * comment in slots and then maps the slots to a Comment, with fallbacks for what is absent. Texts
 * are copied into the batch's pool and the comments hold views of them, so the two belong
 * together. The first error ends the import with a message and an offset, and no comments are
 * handed over.
 */
#include "comments/comment_import.h"

#include "comments/json_cursor.h"
#include "comments/json_number.h"
#include "comments/text_codec.h"
#include "comments/xml_comment_import.h"

#include <QDateTime>

#include <mutex>
#include <random>

namespace lumaflux {

// Only the ending counts here, in upper or lower case; whether the content is read as XML or JSON
// is decided from the bytes at import.
bool isCommentFileName(const QString& name)
{
    return name.endsWith(u".json", Qt::CaseInsensitive) || name.endsWith(u".xml", Qt::CaseInsensitive);
}

ImportContext defaultImportContext()
{
    ImportContext context;
    // Taken once for the context, so all comments without a posting time get the same instant.
    context.importInstant = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    context.random = [] {
        // The engine is shared by every context made here, and the lock lets imports on several
        // threads draw from it.
        static std::mutex mutex;
        static std::mt19937_64 engine{std::random_device{}()};
        std::lock_guard lock(mutex);
        return double(engine() >> 11) * 0x1.0p-53; // 53 random bits in [0, 1)
    };
    return context;
}

namespace {

// The last value seen for one known key of a comment object.
struct Slot {
    // The only field reset between comments; the others may still hold an earlier comment's data
    // and mean something only while this is true.
    bool present = false;
    CommentValue value;  // scalars, texts and trees
    bool isList = false; // a "commands" list
    std::span<const CommentValue> list;

    // Present and none of null, false, 0 and the empty text.
    bool given() const
    {
        if (!present)
            return false;
        // A list counts even when it is empty, unlike the empty text.
        if (isList)
            return true;
        switch (value.kind()) {
        case CommentValue::Kind::Null: return false;
        case CommentValue::Kind::Bool: return value.toBool();
        case CommentValue::Kind::Number: return value.toNumber() != 0;
        case CommentValue::Kind::Text: return !value.textView().isEmpty();
        case CommentValue::Kind::Tree: return true;
        }
        return false;
    }
};

// The values before KeyCount index m_slots, so a new key belongs above it and needs an entry in
// both branches of keyOf. Unknown lies outside the slots and must be sorted out before indexing.
enum Key {
    Id,
    No,
    VposMs,
    Vpos,
    Body,
    Content,
    Commands,
    Mail,
    UserId,
    UserIdAlt,
    IsPremium,
    Premium,
    PostedAt,
    KeyCount,
    Unknown
};

// Finds the known key for a member name, or Unknown. The table and the switch must accept the same
// names, or a key would be known in one spelling and skipped in another.
Key keyOf(const JsonKey& key)
{
    if (!key.isPlain) {
        static const std::pair<std::string_view, Key> known[] = {
            {"id", Id},
            {"no", No},
            {"vposMs", VposMs},
            {"vpos", Vpos},
            {"body", Body},
            {"content", Content},
            {"commands", Commands},
            {"mail", Mail},
            {"userId", UserId},
            {"user_id", UserIdAlt},
            {"isPremium", IsPremium},
            {"premium", Premium},
            {"postedAt", PostedAt},
        };
        for (const auto& [name, id] : known) {
            if (key == name)
                return id;
        }
        return Unknown;
    }
    // Plain keys: one comparison after a switch on the length.
    const std::string_view k = key.plain;
    auto is = [&k](std::string_view name, Key id) { return k == name ? id : Unknown; };
    // Length and first letter leave one candidate, which is then compared in full: "xpos" falls
    // through to "mail", differs and gives Unknown.
    switch (k.size()) {
    case 2: return k[0] == 'i' ? is("id", Id) : is("no", No);
    case 4: return k[0] == 'v' ? is("vpos", Vpos) : k[0] == 'b' ? is("body", Body) : is("mail", Mail);
    case 6: return k[0] == 'v' ? is("vposMs", VposMs) : is("userId", UserId);
    case 7:
        return k[0] == 'c' ? is("content", Content) : k[0] == 'u' ? is("user_id", UserIdAlt) : is("premium", Premium);
    case 8: return k[0] == 'c' ? is("commands", Commands) : is("postedAt", PostedAt);
    case 9: return is("isPremium", IsPremium);
    default: return Unknown;
    }
}

// A recursive reader with one function for each level of the layout. It keeps references to the
// context and the pool, and its cursor points into the bytes given, so all three must outlive it.
// Its scratch buffers are reused from comment to comment, so whatever a Comment keeps has to be in
// the pool first.
class CommentFileReader {
public:
    CommentFileReader(const QByteArray& utf8, const ImportContext& context, TextPool& pool)
        : m_cursor(utf8.constData(), utf8.constData() + utf8.size()), m_context(context), m_pool(pool)
    {
        // Pooled once and shared by every comment that lacks a posting time.
        m_instant = CommentValue::text(m_pool.addText(context.importInstant));
    }

    bool read(std::vector<Comment>& out)
    {
        m_cursor.skipWhitespace();
        bool ok = false;
        // An object is searched for "data" and a bare list is taken as the comments. A text,
        // number or boolean is valid but yields none, while null is an error.
        switch (m_cursor.peek()) {
        case '{': ok = readTopObject(out, 0); break;
        case '[': ok = readCommentList(out, kCommentListDepth); break;
        case 'n': ok = m_cursor.readLiteral("null", 4) && m_cursor.fail("the top level is null"); break;
        default: ok = m_cursor.skipValue(0); break; // another kind of value: no comments
        }
        if (!ok)
            return false;
        m_cursor.skipWhitespace();
        // Only white space may follow the value; anything else fails the import even though the
        // comments were read.
        return m_cursor.atEnd() || m_cursor.fail("text after the value");
    }

    const JsonCursor& cursor() const { return m_cursor; }

private:
    // Nesting is counted as in the thread-list layout, {"data":{"threads":[{"comments":[...]}]}},
    // where a comment list is four levels deep. A bare list counts from there too, so
    // that whatever imports can be exported in that layout and imported again.
    static constexpr int kCommentListDepth = 4;

    // Walks the members of the object at the cursor; onMember finds the key in
    // m_key and the cursor on the member's value, which it must read or skip.
    template <typename OnMember>
    bool readMembers(OnMember onMember)
    {
        // Callers have already seen the brace with peek, so it is certain to be there.
        m_cursor.consume('{');
        bool done = false;
        for (bool first = true;; first = false) {
            // m_key is one buffer for all levels, and a nested object overwrites it. A callback
            // must therefore test the key before it reads the value.
            if (!m_cursor.nextMember(first, done, m_key))
                return false;
            if (done)
                return true;
            if (!onMember())
                return false;
        }
    }

    // Walks the elements of the list at the cursor; onElement finds the cursor on
    // the element, which it must read or skip.
    template <typename OnElement>
    bool readElements(OnElement onElement)
    {
        m_cursor.consume('[');
        bool done = false;
        for (bool first = true;; first = false) {
            if (!m_cursor.nextElement(first, done))
                return false;
            if (done)
                return true;
            if (!onElement())
                return false;
        }
    }

    // Each reader below is given the nesting depth of the value it reads.

    bool readTopObject(std::vector<Comment>& out, int depth)
    {
        return readMembers([&] {
            if (!(m_key == "data"))
                return m_cursor.skipValue(depth + 1);
            // A file may repeat the key: comments gathered from an earlier "data" are dropped,
            // even when the later one holds none.
            out.clear(); // the last "data" wins
            return readData(out, depth + 1);
        });
    }

    // Only an object can hold a "threads" list; any other value yields nothing.
    bool readData(std::vector<Comment>& out, int depth)
    {
        if (m_cursor.peek() != '{')
            return m_cursor.skipValue(depth);
        return readMembers([&] {
            if (!(m_key == "threads"))
                return m_cursor.skipValue(depth + 1);
            out.clear(); // the last "threads" wins; a non-list gives none
            return m_cursor.peek() == '[' ? readThreads(out, depth + 1) : m_cursor.skipValue(depth + 1);
        });
    }

    bool readThreads(std::vector<Comment>& out, int depth)
    {
        return readElements([&] {
            switch (m_cursor.peek()) {
            // A null thread fails the import, while a number, text, boolean or list in its place
            // is passed over. The literal is read first, so a misspelt null is reported as such.
            case 'n': return m_cursor.readLiteral("null", 4) && m_cursor.fail("a thread is null");
            case '{': return readThread(out, depth + 1);
            default: return m_cursor.skipValue(depth + 1);
            }
        });
    }

    // Appends the thread's comments to out.
    bool readThread(std::vector<Comment>& out, int depth)
    {
        // Marks where the comments of earlier threads end. With 3 comments before this thread and
        // 2 from its first "comments" list, a second such list cuts out back from 5 to 3 and
        // leaves the other threads alone.
        const size_t start = out.size();
        return readMembers([&] {
            if (!(m_key == "comments"))
                return m_cursor.skipValue(depth + 1);
            out.resize(start); // the last "comments" wins; a non-list gives none
            return m_cursor.peek() == '[' ? readCommentList(out, depth + 1) : m_cursor.skipValue(depth + 1);
        });
    }

    bool readCommentList(std::vector<Comment>& out, int depth)
    {
        return readElements([&] {
            switch (m_cursor.peek()) {
            // The reference to the new element stays valid because nothing is added to out while
            // the object is read.
            case '{': return readCommentObject(out.emplace_back(), depth + 1);
            case 'n': return m_cursor.readLiteral("null", 4) && m_cursor.fail("a comment is null");
            default:
                // A list, number, text or boolean has none of the keys.
                if (!m_cursor.skipValue(depth + 1))
                    return false;
                // With no slot present the mapping gives a comment of defaults alone: a random id,
                // time 0, an empty body and the user id "user". So the list [5] imports as one
                // comment.
                clearSlots();
                return mapComment(out.emplace_back());
            }
        });
    }

    // Members can come in any order and one key can stand in for another, so the values are only
    // collected here and mapped when the object has ended. A repeated key overwrites its slot,
    // which makes the last one count.
    bool readCommentObject(Comment& out, int depth)
    {
        clearSlots();
        const bool read = readMembers([&] {
            const Key key = keyOf(m_key);
            if (key == Unknown)
                return m_cursor.skipValue(depth + 1);
            Slot& slot = m_slots[key];
            slot.present = true;
            // Needed when "commands" appears twice, first as a list and then as a text; otherwise
            // the old list would be taken.
            slot.isList = false;
            if (key == Commands && m_cursor.peek() == '[') {
                slot.isList = true;
                return readValueList(slot.list, depth + 1);
            }
            return readValue(slot.value, depth + 1);
        });
        return read && mapComment(out);
    }

    void clearSlots()
    {
        for (Slot& slot : m_slots)
            slot.present = false;
    }

    // Reads any value into out. Scalars are held directly, while a text or a nested list or object
    // goes into the pool, with out referring to it there.
    bool readValue(CommentValue& out, int depth)
    {
        switch (m_cursor.peek()) {
        case '"':
            if (!m_cursor.readString(m_text))
                return false;
            // m_text is overwritten by the next string, so the characters must be copied to the
            // pool before a view of them is kept.
            out = CommentValue::text(m_pool.addText(QStringView(m_text.data(), qsizetype(m_text.size()))));
            return true;
        case 't': out = CommentValue::boolean(true); return m_cursor.readLiteral("true", 4);
        case 'f': out = CommentValue::boolean(false); return m_cursor.readLiteral("false", 5);
        case 'n': out = CommentValue(); return m_cursor.readLiteral("null", 4);
        case '[':
        case '{': {
            JsonValue tree;
            if (!m_cursor.readValue(tree, depth))
                return false;
            out = CommentValue::tree(m_pool.addTree(std::move(tree)));
            return true;
        }
        default: {
            // Whatever starts like none of the other kinds is tried as a number, so a stray
            // character is reported by readNumber.
            double number = 0;
            if (!m_cursor.readNumber(number))
                return false;
            out = CommentValue::number(number);
            return true;
        }
        }
    }

    bool readValueList(std::span<const CommentValue>& out, int depth)
    {
        m_values.clear();
        // A list inside this list is read as a tree by readValue and does not come back here, so
        // m_values is not cleared halfway through.
        if (!readElements([&] { return readValue(m_values.emplace_back(), depth + 1); }))
            return false;
        out = m_pool.addValues(m_values);
        return true;
    }

    // Command words split at every U+0020; the words are views into the pooled text.
    std::span<const CommentValue> splitAtSpaces(QStringView text)
    {
        m_values.clear();
        qsizetype start = 0;
        // The loop runs one past the end so that the last word is closed too. "ue red" gives "ue"
        // at i = 2 and "red" at i = 6; two spaces in a row give an empty word between them, which
        // is kept.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u' ') {
                m_values.push_back(CommentValue::text(text.mid(start, i - start)));
                start = i + 1;
            }
        }
        return m_pool.addValues(m_values);
    }

    // For a slot that is given: a value of another kind fails the whole import with the message
    // what, rather than falling back to the next key.
    bool takeText(const Slot& slot, QStringView& out, const char* what)
    {
        if (!slot.value.isText())
            return m_cursor.fail(what);
        out = slot.value.textView();
        return true;
    }

    // Fills the comment from the slots. A value that is null, false, 0 or an empty text is treated
    // as absent, so the next key or the default takes its place; a given value of an unsuitable
    // kind is an error.
    bool mapComment(Comment& c)
    {
        const Slot* s = m_slots;
        if (s[Id].given()) {
            // The id 0 or an empty id is not given and gets a random one, whereas true or a list
            // reaches this test and fails.
            if (!s[Id].value.isText() && !s[Id].value.isNumber())
                return m_cursor.fail("an id that is neither text nor number");
            c.id = s[Id].value;
        } else {
            const std::string key = jsNumberText(m_context.random());
            c.id = CommentValue::text(m_pool.addText(QString::fromLatin1(key.data(), qsizetype(key.size()))));
        }

        // The kind is not checked, as the number is only carried along and written out again by
        // the export.
        c.no = s[No].given() ? s[No].value : CommentValue::number(0);

        if (s[VposMs].given()) {
            if (!s[VposMs].value.isNumber())
                return m_cursor.fail("vposMs is not a number");
            c.vposMs = s[VposMs].value.toNumber();
        } else if (s[Vpos].given()) {
            // vpos counts in steps of 10 ms, so 150 becomes 1500. It is also used when vposMs is
            // present but 0.
            if (!s[Vpos].value.isNumber())
                return m_cursor.fail("vpos is not a number");
            c.vposMs = s[Vpos].value.toNumber() * 10;
        } else {
            c.vposMs = 0;
        }

        c.body = QStringView(u"");
        if (s[Body].given()) {
            if (!takeText(s[Body], c.body, "body is not a text"))
                return false;
        } else if (s[Content].given()) {
            if (!takeText(s[Content], c.body, "content is not a text"))
                return false;
        }

        // A list wins even when empty: "commands": [] beside "mail": "red" gives no commands,
        // while "commands": "" lets the mail text through and gives "red".
        if (s[Commands].present && s[Commands].isList) {
            c.commands = s[Commands].list;
        } else if (s[Commands].given()) {
            QStringView words;
            if (!takeText(s[Commands], words, "commands is neither a list nor a text"))
                return false;
            c.commands = splitAtSpaces(words);
        } else if (s[Mail].given()) {
            QStringView words;
            if (!takeText(s[Mail], words, "mail is not a text"))
                return false;
            c.commands = splitAtSpaces(words);
        }

        // A view of a literal, which lives as long as the program and needs no place in the pool.
        c.userId = QStringView(u"user");
        if (s[UserId].given()) {
            if (!takeText(s[UserId], c.userId, "userId is not a text"))
                return false;
        } else if (s[UserIdAlt].given()) {
            if (!takeText(s[UserIdAlt], c.userId, "user_id is not a text"))
                return false;
        }

        // The two keys are read differently: any given isPremium counts, be it true, 1 or a text,
        // but premium counts only as the number 1, so "premium": true does not.
        c.isPremium = s[IsPremium].given()
            || (s[Premium].present && s[Premium].value.isNumber() && s[Premium].value.toNumber() == 1);
        // Any given kind of value is accepted and kept as it came.
        c.postedAt = s[PostedAt].given() ? s[PostedAt].value : m_instant;
        return true;
    }

    JsonCursor m_cursor;
    const ImportContext& m_context;
    TextPool& m_pool;
    CommentValue m_instant;
    Slot m_slots[KeyCount];
    JsonKey m_key;
    std::u16string m_text;
    std::vector<CommentValue> m_values;
};

} // namespace

ImportResult importCommentFile(const QByteArray& fileBytes, const ImportContext& context)
{
    // The reader's cursor points into this array, so it has to stay alive until reading has ended
    // and the error has been fetched.
    const QByteArray utf8 = fileBytesAsUtf8(fileBytes);
    if (looksLikeXml(utf8))
        return importXmlComments(utf8, context);
    CommentBatch batch;
    // The reader fills the pool of this very batch, so the texts live on with the comments when
    // the batch is moved into the result.
    CommentFileReader reader(utf8, context, *batch.pool);
    ImportResult result;
    // Comments read before the error are in the local batch and vanish with it; the result carries
    // only the message and where the cursor stood.
    if (!reader.read(batch.comments)) {
        result.failureDetail = QString::fromLatin1(reader.cursor().error());
        result.failureOffset = reader.cursor().offset();
        return result;
    }
    // The file's order need not be that of time, and the lists of several threads were simply put
    // one after another.
    sortByTime(batch.comments);
    result.batch = std::move(batch);
    return result;
}

} // namespace lumaflux
