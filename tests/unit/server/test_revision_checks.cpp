// The seven checks of a feed revision, and the diff that decides what a feed changes.
#include <QTest>

#include <functional>
#include <set>

#include "guide/feed_diff.h"
#include "guide/revision_checks.h"

namespace epg = veltrum::epg::v1;
using tavrel::server::CheckInput;

namespace {
// A fixed moment, so results do not depend on the clock of the machine that runs the tests.
constexpr int64_t kNow = 1800000000;
constexpr int64_t kHour = 3600;

// An empty title leaves the map without an entry, which differs from an "en" entry holding empty
// text.
epg::Event ev(int64_t start, int64_t end, const std::string& title)
{
    epg::Event e;
    e.mutable_start()->set_seconds(start);
    e.mutable_end()->set_seconds(end);
    if (!title.empty())
        (*e.mutable_title())["en"] = title;
    return e;
}

// Two days of hourly programmes from now, all different titles.
std::vector<epg::Event> twoDays()
{
    std::vector<epg::Event> out;
    // Each programme ends where the next begins, so the list has neither gaps nor overlaps, and it
    // reaches 48 hours ahead.
    for (int i = 0; i < 48; ++i)
        out.push_back(ev(kNow + i * kHour, kNow + (i + 1) * kHour, "Show " + std::to_string(i)));
    return out;
}

using Mutate = std::function<void(CheckInput&)>;
}  // namespace

// Lets a std::function be a column of the test table. Each row then holds the change it makes to
// the input instead of a full copy of it.
Q_DECLARE_METATYPE(Mutate)

class TestRevisionChecks : public QObject {
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void diff();
    void contentIsEveryFieldButBookkeeping();
};

// A row names the checks that must fail after its change. The others must still pass, so a change
// should upset as little else as possible.
void TestRevisionChecks::checks_data()
{
    QTest::addColumn<Mutate>("mutate");
    QTest::addColumn<QStringList>("failing");

    // The untouched input passes all seven checks, which is what allows a failure in the other
    // rows to be put down to their change.
    QTest::newRow("clean") << Mutate([](CheckInput&) {}) << QStringList{};
    // Leaves ten hours of programmes instead of 48.
    QTest::newRow("too little ahead") << Mutate([](CheckInput& in) { in.proposed.resize(10); })
                                      << QStringList{"min_ahead"};
    QTest::newRow("overlap") << Mutate([](CheckInput& in) {
        // Programme 3 should end at hour 4; it now runs 60 seconds into programme 4.
        in.proposed[3].mutable_end()->set_seconds(kNow + 4 * kHour + 60);
    }) << QStringList{"no_overlap"};
    QTest::newRow("shifted an hour") << Mutate([](CheckInput& in) {
        // The copy has to be taken before the loop, or both lists would be shifted alike and there
        // would be nothing to detect. The changed fraction stays at 0, which keeps max_change
        // quiet.
        in.current = in.proposed;
        for (auto& e : in.proposed) {
            e.mutable_start()->set_seconds(e.start().seconds() + kHour);
            e.mutable_end()->set_seconds(e.end().seconds() + kHour);
        }
    }) << QStringList{"tz_shift"};
    // Two kinds of placeholder: a stock word, found despite its spaces and lower case, and the
    // channel's own name, found in a language other than "en". The check is reported once for
    // both.
    QTest::newRow("placeholders") << Mutate([](CheckInput& in) {
        (*in.proposed[1].mutable_title())["en"] = " tba ";
        (*in.proposed[2].mutable_title())["tl"] = "Kalayaan TV";
    }) << QStringList{"placeholder_titles"};
    QTest::newRow("most of the day changed") << Mutate([](CheckInput& in) {
        // Needed because max_change ignores an empty guide, as the next row shows.
        in.current = in.proposed;
        in.changedFraction24h = 0.6;
    }) << QStringList{"max_change"};
    QTest::newRow("a big change to an empty guide is fine")
        << Mutate([](CheckInput& in) { in.changedFraction24h = 1.0; }) << QStringList{};
    QTest::newRow("no title") << Mutate([](CheckInput& in) { in.proposed[5].clear_title(); })
                              << QStringList{"titles_present"};
    // A title of spaces only counts as missing, just like no title at all.
    QTest::newRow("blank title") << Mutate([](CheckInput& in) { (*in.proposed[5].mutable_title())["en"] = "  "; })
                                 << QStringList{"titles_present"};
    QTest::newRow("durations") << Mutate([](CheckInput& in) {
        // One programme of 30 seconds and one of 13 hours. They start at hours 60 and 70, after
        // the 48 hours already filled, so that no overlap is reported as well.
        in.proposed.push_back(ev(kNow + 60 * kHour, kNow + 60 * kHour + 30, "Short"));
        in.proposed.push_back(ev(kNow + 70 * kHour, kNow + 83 * kHour, "Long"));
    }) << QStringList{"durations"};
}

void TestRevisionChecks::checks()
{
    QFETCH(Mutate, mutate);
    QFETCH(QStringList, failing);
    // The members are, in order, the proposed programmes, the current ones, the channel's name,
    // the changed fraction and the time now. The name has to match the title used in the
    // placeholders row.
    CheckInput in{twoDays(), {}, "Kalayaan TV", 0.0, kNow};
    mutate(in);
    const auto results = tavrel::server::runChecks(in);
    QStringList names, failed;
    for (const auto& r : results) {
        names << QString::fromStdString(r.name());
        if (!r.passed()) {
            failed << QString::fromStdString(r.name());
            // A failed check must also say why.
            QVERIFY2(!r.detail().empty(), r.name().c_str());
        }
    }
    // The names are compared in order and for each row, so checks that pass are reported too. The
    // outer brackets keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(names, (QStringList{"min_ahead", "no_overlap", "tz_shift", "placeholder_titles", "max_change",
                                 "titles_present", "durations"}));
    QCOMPARE(failed, failing);
}

void TestRevisionChecks::diff()
{
    // Identity is the start: same start, other content is a change that keeps the old id.
    std::vector<epg::Event> current = {ev(kNow, kNow + kHour, "A"), ev(kNow + kHour, kNow + 2 * kHour, "B"),
                                       ev(kNow + 2 * kHour, kNow + 3 * kHour, "C")};
    // Only the current events get an id, a version and a layer; the proposed ones have none, like
    // programmes just read from a feed.
    for (size_t i = 0; i < current.size(); ++i) {
        current[i].set_id("ev-" + std::to_string(i));
        current[i].set_version(4);
        current[i].set_layer(epg::LAYER_FEED);
    }
    std::vector<epg::Event> proposed = {ev(kNow, kNow + kHour, "A"), ev(kNow + kHour, kNow + 2 * kHour, "B2"),
                                        ev(kNow + 3 * kHour, kNow + 4 * kHour, "D")};
    // A has the same start and title on both sides and appears in no list, although its id,
    // version and layer differ.
    const auto d = tavrel::server::diffFeed(current, proposed, kNow);
    QCOMPARE(d.diff.added_size(), 1);
    QCOMPARE(d.diff.added(0).title().at("en"), std::string("D"));
    QCOMPARE(d.diff.changed_size(), 1);
    QCOMPARE(d.diff.changed(0).before().id(), std::string("ev-1"));
    QCOMPARE(d.diff.changed(0).after().id(), std::string("ev-1"));
    QCOMPARE(d.diff.changed(0).after().title().at("en"), std::string("B2"));
    QCOMPARE(d.diff.removed_size(), 1);
    QCOMPARE(d.diff.removed(0).id(), std::string("ev-2"));
    // Hours 1 to 4 of the day changed.
    QCOMPARE(d.changedFraction24h, 3.0 / 24.0);

    // Comparing a list with itself must give no additions, changes or removals.
    const auto same = tavrel::server::diffFeed(current, current, kNow);
    QCOMPARE(same.diff.added_size() + same.diff.changed_size() + same.diff.removed_size(), 0);
}

// Changes each field of an event in turn through reflection, so a field added to events
// later counts as content unless it is added to the bookkeeping fields.
void TestRevisionChecks::contentIsEveryFieldButBookkeeping()
{
    const std::set<std::string> bookkeeping = {"id", "channel_id", "layer", "origin", "locked", "conflict", "version"};
    // The start, end, title and synopsis are filled in; the remaining fields stay at their
    // defaults, so the non-default values set below are real changes.
    epg::Event base = ev(kNow, kNow + kHour, "A");
    (*base.mutable_synopsis())["en"] = "About A";
    const auto* descriptor = epg::Event::descriptor();
    const auto* reflection = epg::Event::GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const auto* field = descriptor->field(i);
        // A new copy on each pass keeps the difference to a single field.
        epg::Event other = base;
        // Must be tested first: protobuf reports a map field's type as message too, so the next
        // branch would take it. An entry for a second language is added, and the "en" one is left
        // alone.
        if (field->is_map()) {
            auto* entry = reflection->AddMessage(&other, field);
            entry->GetReflection()->SetString(entry, field->message_type()->map_key(), "tl");
            entry->GetReflection()->SetString(entry, field->message_type()->map_value(), "Iba");
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
            // Message fields are expected to have an int64 "seconds", like the start and end. One
            // minute before kNow differs from both of those.
            auto* time = reflection->MutableMessage(&other, field);
            time->GetReflection()->SetInt64(time, time->GetDescriptor()->FindFieldByName("seconds"), kNow - 60);
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING) {
            reflection->SetString(&other, field, "changed");
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT32) {
            reflection->SetInt32(&other, field, 7);
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT64) {
            reflection->SetInt64(&other, field, 7);
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_BOOL) {
            reflection->SetBool(&other, field, true);
        } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_ENUM) {
            reflection->SetEnumValue(&other, field, 1);
        } else {
            // A field of a type not handled above stops the test, since an unchanged copy would
            // tell nothing about that field.
            QFAIL(("no change made for the field " + field->name()).c_str());
        }
        // Works in both directions: a bookkeeping field must leave the content equal, and a change
        // to another field must make it differ. The field's name is printed on failure.
        QVERIFY2(tavrel::server::sameContent(base, other) == (bookkeeping.count(field->name()) > 0),
                 field->name().c_str());
    }
}

// Provides main() for a run without a display.
QTEST_GUILESS_MAIN(TestRevisionChecks)
#include "test_revision_checks.moc"
