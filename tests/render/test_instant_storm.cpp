// A storm at one instant: 100,000 comments with the same time. Every comment
// gets its lane by the rules (the lanes run out, so the rest pile up on lane 0
// and on the first top and bottom rows), but a pile draws only its newest
// PILE_DEPTH comments: a frame measures and draws a bounded number of them,
// keeps a bounded number of sprites, and shows exactly the frame of the
// comments on top alone. Built and run under AddressSanitizer too.
#include "comments/comment_rules.h"
#include "render/comment_pass.h"
#include "render/emoji_fallback.h"
#include "render_test_support.h"

#include <QGuiApplication>
#include <QTest>

#include <map>
#include <set>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

constexpr int kStormSize = 100000;
constexpr double kInstant = 1000;
const QRectF kBox(0, 0, 850, 478); // passFrame's picture: 9 lanes
// One comment a lane and row, and three piles.
const int kMostShown = computeFrameGeometry(kBox, 5).totalLanes + 2 * FIXED_ROWS + 3 * PILE_DEPTH;

// Bodies of a busy thread, each made unique by its number.
std::vector<CommentSpec> stormAtOneInstant(int count)
{
    static const QStringList bodies{QStringLiteral("こんにちは！"), QStringLiteral("初見です よろしく"),
        QStringLiteral("wwwwwwww"), QStringLiteral("(*´ω｀*)"), QStringLiteral("神回きた👏✨"),
        QStringLiteral("ここ好き❤️"), QStringLiteral("👍🏻👍🏽👍🏿"), QStringLiteral("🇯🇵がんばれ"),
        QStringLiteral("家族👨‍👩‍👧‍👦きた"), QStringLiteral("ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!"),
        QStringLiteral("長いコメントとても長いコメントとても長いコメントとても長いコメント"), QStringLiteral("草")};
    static const std::vector<QStringList> commands{
        {}, {}, {}, {"red"}, {"big"}, {"small", "cyan"}, {"ue"}, {"shita", "yellow"}, {"ue", "big"}, {}};
    std::vector<CommentSpec> specs;
    specs.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        specs.push_back(CommentSpec{
            kInstant, bodies[i % bodies.size()] + QStringLiteral(" %1").arg(i), commands[size_t(i) % commands.size()]});
    return specs;
}

CommentPosition positionOf(const Comment& c)
{
    return parseCommands(c.commands, QString()).position;
}

// The lanes the rules give comments that all begin together: the free lanes
// in order, then, every lane being blocked by a comment of the same time,
// lane 0 (the lowest of the earliest) for all the others.
std::vector<int> lanesByTheRules(std::span<const Comment> comments, int totalLanes)
{
    std::map<CommentPosition, int> placed;
    std::vector<int> lanes;
    for (const Comment& c : comments) {
        const CommentPosition position = positionOf(c);
        const int available = position == CommentPosition::Naka ? totalLanes : FIXED_ROWS;
        const int k = placed[position]++;
        lanes.push_back(k < available ? k : 0);
    }
    return lanes;
}

// Of the comments visible at t, the newest PILE_DEPTH of each lane.
std::set<size_t> onTopAt(std::span<const Comment> comments, const std::vector<int>& lanes, double t)
{
    std::map<std::pair<CommentPosition, int>, int> depth;
    std::set<size_t> shown;
    for (size_t i = comments.size(); i-- > 0;) {
        const Comment& c = comments[i];
        const double elapsed = t - c.vposMs;
        if (!(elapsed >= 0 && elapsed <= getDuration(c.body) * 1000))
            continue;
        if (++depth[{positionOf(c), lanes[i]}] <= PILE_DEPTH)
            shown.insert(i);
    }
    return shown;
}

} // namespace

class InstantStormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        fillStore(m_store, stormAtOneInstant(kStormSize));
        m_lanes = lanesByTheRules(m_store.comments(), computeFrameGeometry(kBox, 5).totalLanes);
    }

    // Frames from the instant over the next 4.5 s: the lanes follow the rules,
    // each frame draws exactly the comments on top of their piles and measures
    // no more than it draws, the sprite cache holds sprites for those alone,
    // and every comment is handed to speech once, in store order.
    void pilesDrawOnlyTheirNewestComments()
    {
        const QColor background(30, 60, 90);
        int frames = 0;
        for (const double t : {kInstant, kInstant + 8, kInstant + 17, kInstant + 1500, kInstant + 2600, kInstant + 4500}) {
            passFrame(m_pass, m_store, TextEffect::None, t, background);
            ++frames;
            const std::set<size_t> shown = onTopAt(m_store.comments(), m_lanes, t);
            QVERIFY(shown.size() <= size_t(kMostShown));
            QCOMPARE(m_pass.drawnCount(), int(shown.size()));
            QCOMPARE(m_pass.buriedCount() + m_pass.drawnCount(), visibleAt(m_store, t));
            QVERIFY2(m_pass.measuredCount() <= m_pass.drawnCount(), qPrintable(QString::number(m_pass.measuredCount())));
            if (frames == 1) {
                for (size_t i = 0; i < m_lanes.size(); ++i)
                    QCOMPARE(m_store.comments()[i].assignedLane, m_lanes[i]);
            }
        }
        QVERIFY2(m_pass.painter().cache().count() <= size_t(frames * kMostShown),
            qPrintable(QString::number(m_pass.painter().cache().count())));
        QCOMPARE(m_spoken.size(), size_t(kStormSize));
        QVERIFY(m_spoken.front() == m_store.comments().front().body);
        QVERIFY(m_spoken.back() == m_store.comments().back().body);
    }

    // Forgotten ids are read again; so are the comments of another store of
    // the same size, whatever the last frames handed over.
    void forgottenAndNewIdsAreReadAgain()
    {
        m_pass.speech().resetSpokenIds();
        passFrame(m_pass, m_store, TextEffect::None, kInstant + 100, Qt::black);
        passFrame(m_pass, m_store, TextEffect::None, kInstant + 108, Qt::black);
        QCOMPARE(m_spoken.size(), size_t(2 * kStormSize));
        std::vector<CommentSpec> specs = stormAtOneInstant(kStormSize);
        for (size_t i = 0; i < specs.size(); ++i)
            specs[i].id = QStringLiteral("other%1").arg(i);
        CommentStore another;
        fillStore(another, specs);
        passFrame(m_pass, another, TextEffect::None, kInstant + 116, Qt::black);
        QCOMPARE(m_spoken.size(), size_t(3 * kStormSize));
    }

    // The storm's frame equals, pixel for pixel, the frame of the comments on
    // top alone, drawn in the same lanes.
    void theFrameIsThatOfTheCommentsOnTop_data()
    {
        QTest::addColumn<double>("t");
        QTest::newRow("as they come in") << kInstant + 8;
        QTest::newRow("the long ones gone, others come up") << kInstant + 2600;
    }
    void theFrameIsThatOfTheCommentsOnTop()
    {
        QFETCH(double, t);
        const QColor background(30, 60, 90);
        const QImage storm = passFrame(m_pass, m_store, TextEffect::None, t, background);
        const std::set<size_t> shown = onTopAt(m_store.comments(), m_lanes, t);
        std::vector<CommentSpec> specs;
        for (const size_t i : shown) {
            const Comment& c = m_store.comments()[i];
            QStringList words;
            for (const CommentValue& word : c.commands)
                words << word.textView().toString();
            specs.push_back(CommentSpec{c.vposMs, c.body.toString(), words});
        }
        CommentStore alone;
        fillStore(alone, specs);
        size_t k = 0;
        for (const size_t i : shown)
            alone.commentsForRenderer()[k++].assignedLane = m_store.comments()[i].assignedLane;
        CommentPass pass;
        const QImage onTop = passFrame(pass, alone, TextEffect::None, t, background);
        QCOMPARE(pass.drawnCount(), int(shown.size()));
        QCOMPARE(differingShare(storm, onTop, 0), 0.0);
    }

    // A busy stream is no pile, however many comments share a lane: 250 a
    // second, up to some 170 a lane on screen at once, every one of them drawn.
    void aDenseStreamIsAllDrawn()
    {
        static const QStringList bodies{QStringLiteral("草"), QStringLiteral("888888"), QStringLiteral("神回👏🏽"),
            QStringLiteral("wwwwwwwwww"), QStringLiteral("🇯🇵🇯🇵"), QStringLiteral("ここ好き")};
        std::vector<CommentSpec> specs;
        for (int i = 0; i < 2000; ++i)
            specs.push_back(CommentSpec{i * 4.0, bodies[i % bodies.size()]});
        CommentStore store;
        fillStore(store, specs);
        CommentPass pass;
        for (const double t : {3000.0, 6000.0, 7000.0}) {
            passFrame(pass, store, TextEffect::None, t, Qt::black);
            const int visible = visibleAt(store, t);
            QVERIFY(visible > 9 * PILE_DEPTH);
            QCOMPARE(pass.buriedCount(), 0);
            QCOMPARE(pass.drawnCount(), visible);
        }
    }

    // Placing ahead frame by frame looks only at the comments that began since
    // the last frame; a jump back, another speed or another store looks again.
    void placingAheadLooksAgainWhenTimeSpeedOrStoreChange_data()
    {
        QTest::addColumn<double>("firstSpeed");
        QTest::addColumn<double>("secondTime");
        QTest::addColumn<double>("secondSpeed");
        QTest::addColumn<bool>("anotherStore");
        QTest::addColumn<int>("which"); // the comment that must get its lane at the second time
        // The long comment at 0 shows for 2 s at speed 1, 1 s at 2 and 4 s at
        // 0.5: the first call, at 3000, finds it gone. The short one at 10
        // shows for 6 s at speed 1.
        QTest::newRow("jump back") << 1.0 << 1000.0 << 1.0 << false << 0;
        QTest::newRow("slower speed") << 2.0 << 3008.0 << 0.5 << false << 0;
        QTest::newRow("another store") << 1.0 << 3008.0 << 1.0 << true << 1;
    }
    void placingAheadLooksAgainWhenTimeSpeedOrStoreChange()
    {
        QFETCH(double, firstSpeed);
        QFETCH(double, secondTime);
        QFETCH(double, secondSpeed);
        QFETCH(bool, anotherStore);
        QFETCH(int, which);
        const std::vector<CommentSpec> specs{
            {0, QStringLiteral("長いコメントとても長いコメントとても長いコメントとても長い🎉")},
            {10, QStringLiteral("後")}};
        CommentStore first;
        CommentStore second;
        fillStore(first, specs);
        fillStore(second, specs);
        CommentPass pass;
        FrameSettings settings;
        settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
        settings.commentSpeed = firstSpeed;
        pass.placeOnly(first.commentsForRenderer(), 3000, kBox, settings);
        CommentStore& then = anotherStore ? second : first;
        QVERIFY(!then.comments()[size_t(which)].hasLane());
        settings.commentSpeed = secondSpeed;
        pass.placeOnly(then.commentsForRenderer(), secondTime, kBox, settings);
        QVERIFY(then.comments()[size_t(which)].hasLane());
    }

private:
    static int visibleAt(const CommentStore& store, double t)
    {
        int visible = 0;
        for (const Comment& c : store.comments())
            visible += (t - c.vposMs >= 0 && t - c.vposMs <= getDuration(c.body) * 1000) ? 1 : 0;
        return visible;
    }

    CommentStore m_store;
    std::vector<int> m_lanes;
    std::vector<QStringView> m_spoken;
    CommentPass m_pass{[this](QStringView body) { m_spoken.push_back(body); }};
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    preferColourEmojiFallback(); // emoji faces as the program picks them
    InstantStormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instant_storm.moc"
