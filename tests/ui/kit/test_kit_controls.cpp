// Controls: what only a live widget can show (clicks, keys, painting, recolouring).
#include "kit/veltrum_button.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_line_edit.h"
#include "kit/veltrum_list.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_palette.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_selectable_text.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

// Drives live widgets with simulated clicks and keys, then checks what they paint, report to their
// handlers or expose to a screen reader. Qt Test runs the private slots as test functions, calls
// init() before them, and feeds a slot from the one of the same name ending in _data. The controls
// hand a change to a handler rather than keep it, so a test either collects the reports or has its
// handler write the value back. Brightness is set on the shared theme, outside any widget, and so
// outlives the test that changes it.
class TestKitControls : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. paletteSwitchRecolours() leaves the shared
    // theme dark, so without this reset later tests would compare light colours with dark widgets.
    void init() { VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light); }

    void textRendersWithRealGlyphs()
    {
        // Without a usable font every glyph has the same box and both runs measure alike.
        const VeltrumTextStyle body = VeltrumText::body(VeltrumPalette::light());
        // Ten letters add up a difference that one might lose to rounding. A font that gives W and
        // i the same advance fails here too, since both runs then measure alike.
        QVERIFY(body.width("WWWWWWWWWW") > 1.5 * body.width("iiiiiiiiii"));
        QCOMPARE(body.font.pixelSize(), 13);
        QCOMPARE(VeltrumText::caption(VeltrumPalette::light(), VeltrumPalette::light().danger).font.pixelSize(), 11);

        // And the glyphs reach the screen: a label's pixels differ from its empty background.
        VeltrumLabel label("WWWW");
        // No layout sizes this label, so it takes its own size hint before it is grabbed.
        label.resize(label.sizeHint());
        const QImage image = label.grab().toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        QVERIFY(ink > 20);
    }

    void wrappedLabelGetsEveryLineInALayout()
    {
        // Inside a box layout beside a taller neighbour, as in a banner or a form row.
        QWidget box;
        auto column = new QVBoxLayout(&box);
        // Without margins the label gets the full 150 px of the box, the same width that is passed
        // to heightForWidth() below.
        column->setContentsMargins(0, 0, 0, 0);
        auto label = new VeltrumLabel(QStringLiteral("A sentence long enough to need more than one line here."));
        // Wrapping makes the height depend on the width, so the column has to ask for the height
        // at 150 px instead of using one fixed hint.
        label->setWordWrap(true);
        column->addWidget(label);
        // The stretch takes the spare part of the 300 px, so the label's height can be compared
        // with what it asked for.
        column->addStretch(1);
        box.resize(150, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Two lines are the least that prove a wrap. The line height is rounded down first, so
        // that a fractional one, say 18.5, asks for 36 px and not 37.
        QVERIFY(label->heightForWidth(150) >= 2 * std::floor(label->style().lineHeight));
        QCOMPARE(label->height(), label->heightForWidth(150));
    }

    // Works on the style values alone, without a widget. A style brings its own colour, such as
    // secondaryText for a caption, until the caller passes another, and passing one leaves the
    // font size as it was.
    void textStylesTakeTheirColours()
    {
        const VeltrumPalette& p = VeltrumPalette::light();
        QCOMPARE(VeltrumText::body(p).color, p.text);
        QCOMPARE(VeltrumText::body(p, p.danger).color, p.danger);
        QCOMPARE(VeltrumText::body(p, p.danger).font.pixelSize(), VeltrumText::body(p).font.pixelSize());
        QCOMPARE(VeltrumText::caption(p).color, p.secondaryText);
        QCOMPARE(VeltrumText::headline(p).font.weight(), QFont::DemiBold);
        QCOMPARE(VeltrumText::title(p).font.weight(), QFont::Bold);
        QCOMPARE(p.toneColor(VeltrumTone::neutral), p.secondaryText);
    }

    // The enabled row expects 3 because the test sends three inputs, a click, Space and Return,
    // and each must count once. The column types have to match the ones QFETCH names in the test.
    void disabledAndBusyButtonsIgnoreClicksAndKeys_data()
    {
        QTest::addColumn<bool>("hasHandler");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("expected");
        QTest::newRow("enabled") << true << false << 3;
        QTest::newRow("busy with handler") << true << true << 0;
        QTest::newRow("no handler") << false << false << 0;
    }

    void disabledAndBusyButtonsIgnoreClicksAndKeys()
    {
        QFETCH(bool, hasHandler);
        QFETCH(bool, busy);
        QFETCH(int, expected);
        int presses = 0;
        QWidget window;
        auto button = new VeltrumButton("Save", {}, VeltrumButtonKind::primary, &window);
        // Leaving the handler out is what disables the button in the "no handler" row; nothing
        // here calls setEnabled().
        if (hasHandler)
            button->setOnPressed([&] { ++presses; });
        button->setBusy(busy);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        // Both keys are sent to the button itself, whatever has the focus, so a count of 0 means
        // that the button turned them down and not that they went elsewhere.
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(presses, expected);
        // An expected count above 0 stands for a usable button. That one is a Tab stop, while a
        // busy button or one without a handler must not be.
        QCOMPARE(button->focusPolicy() == Qt::TabFocus, expected > 0);
    }

    // A usable button has the policy Qt::TabFocus, which leaves out focus by click, so someone
    // typing in a field can press a button and go on typing.
    void clickingAButtonDoesNotTakeFocus()
    {
        QWidget window;
        auto field = new VeltrumTextField(&window);
        auto button = new VeltrumButton(
            "Go", [] {}, VeltrumButtonKind::secondary, &window);
        // Both widgets start at the window's origin; moved down, the button no longer covers the
        // field.
        button->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        // The focus given to the field ends up on its inner editor, so that is the widget to ask.
        QVERIFY(field->editor()->hasFocus());
    }

    void tabShowsTheFocusRing()
    {
        QWidget window;
        auto field = new VeltrumTextField(&window);
        auto button = new VeltrumButton(
            "Go", [] {}, VeltrumButtonKind::secondary, &window);
        button->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        // One pixel in from the left edge and halfway down, away from the corners. The same point
        // is read before and after Tab, so only the ring can turn it into the accent colour.
        const QPoint edge(1, button->height() / 2);
        QVERIFY(button->grab().toImage().pixelColor(edge) != VeltrumPalette::light().accent);
        // The key goes to the inner editor, which holds the focus, and from there Tab has to leave
        // the field and arrive at the button.
        QTest::keyClick(field->editor(), Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage().pixelColor(edge), VeltrumPalette::light().accent);
    }

    void buttonSizesFollowPadding()
    {
        VeltrumButton iconOnly({}, [] {});
        iconOnly.setIconRole(VeltrumIconRole::plus);
        // 14 px icon, no gap, 12 px padding and a 1 px border on each side.
        QCOMPARE(iconOnly.sizeHint().width(), 14 + 2 * 12 + 2);
        VeltrumButton plain(
            {}, [] {}, VeltrumButtonKind::plain);
        plain.setIconRole(VeltrumIconRole::plus);
        plain.setCompact(true);
        // A compact plain button has no border to add: 14 + 2 * 8 = 30 px wide and 14 + 2 * 3 = 20
        // px high.
        QCOMPARE(plain.sizeHint(), QSize(14 + 2 * 8, 14 + 2 * 3));
    }

    void segmentedReportsPicksOnlyWithHandler()
    {
        QWidget window;
        auto seg = new VeltrumSegmented(&window);
        // Each segment pairs a value with its title. The values 1 and 2 differ from the indexes 0
        // and 1, so a mix-up of the two would show in the checks below.
        seg->setSegments({{1, "Day"}, {2, "Week"}});
        seg->setValue(1);
        seg->resize(seg->sizeHint());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVariant picked;
        // segmentRect() takes an index, so this aims at "Week", whose value is 2.
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(1).center());
        QVERIFY(!picked.isValid());
        // With this attribute the mouse passes through to whatever lies behind the control.
        // Setting a handler must make it clickable again, which the next click shows.
        QVERIFY(seg->testAttribute(Qt::WA_TransparentForMouseEvents));

        seg->setOnChanged([&](QVariant v) { picked = v; });
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(1).center());
        QCOMPARE(picked, QVariant(2));
        // The control does not move its own thumb: the screen sets the value.
        QCOMPARE(seg->selectedIndex(), 0);
        // No segment has the value 7. The index becomes -1, meaning that none is selected, instead
        // of staying on the old segment or falling back to the first.
        seg->setValue(7);
        QCOMPARE(seg->selectedIndex(), -1);
    }

    void switchWithLabelWithoutHandlerIgnoresClicks()
    {
        QWidget window;
        auto sw = new VeltrumSwitch(&window);
        sw->setLabel("Enabled");
        sw->resize(sw->sizeHint());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<bool> reports;
        // Five pixels in from the right end, to hit the label and not the switch beside it: the
        // label is part of the clickable area.
        const QPoint onLabel(sw->width() - 5, sw->height() / 2);
        QTest::mouseClick(sw, Qt::LeftButton, {}, onLabel);
        QVERIFY(reports.isEmpty());
        sw->setOnChanged([&](bool v) { reports << v; });
        QTest::mouseClick(sw, Qt::LeftButton, {}, onLabel);
        QCOMPARE(reports, QList<bool>{true});
        // The handler only records the report and never calls setValue(), so the switch still
        // reads false after it has reported true.
        QVERIFY(!sw->value());
    }

    // Obscuring wins over setMaxLines(3). QPlainTextEdit has no echo mode to hide text with, so
    // the field changes to a QLineEdit, carries the text across and returns to the height of a
    // one-line field.
    void obscuredFieldStaysOneLine()
    {
        VeltrumTextField field;
        field.setMaxLines(3);
        QVERIFY(field.isMultiLine());
        QVERIFY(qobject_cast<QPlainTextEdit*>(field.editor()));
        field.setText("hunter2");
        field.setObscure(true);
        // The editor was replaced by setObscure(), so it has to be asked for again; a pointer
        // taken before the call would belong to the old one.
        auto line = qobject_cast<QLineEdit*>(field.editor());
        QVERIFY(line);
        QCOMPARE(line->echoMode(), QLineEdit::Password);
        QCOMPARE(field.text(), QString("hunter2"));
        VeltrumTextField single;
        QCOMPARE(field.height(), single.height());
    }

    void textFieldReportsEditsAndReturn()
    {
        VeltrumTextField field;
        QStringList changes, submits;
        field.setOnChanged([&](QString t) { changes << t; });
        field.setOnSubmitted([&](QString t) { submits << t; });
        field.setText("set by the screen");  // not a user edit
        auto line = qobject_cast<QLineEdit*>(field.editor());
        // clear() changes the text from code, as setText() did, and must not be reported either.
        // Only the two typed letters are, as "a" and then "ab".
        line->clear();
        QTest::keyClicks(line, "ab");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(changes, (QStringList{"a", "ab"}));
        QCOMPARE(submits, QStringList{"ab"});
    }

    void searchClearButtonEmptiesAndReports()
    {
        QWidget window;
        auto search = new VeltrumSearchField(&window);
        search->setFieldWidth(220);
        QStringList changes;
        search->setOnChanged([&](QString t) { changes << t; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!search->clearButtonVisible());
        search->setText("news");
        QVERIFY(search->clearButtonVisible());
        // The clear button is an area of the search field and not a widget here, so the click goes
        // to the field at the centre of that area.
        QTest::mouseClick(search, Qt::LeftButton, {}, search->clearButtonRect().center());
        QCOMPARE(search->text(), QString());
        // There is exactly one report, the empty text: setText("news") came from code and stays
        // silent, while clearing by click counts as the user's edit.
        QCOMPARE(changes, QStringList{QString()});
    }

    void selectableTextReplacesTextDespiteSelection()
    {
        VeltrumSelectableText text("first words");
        // Selects the five letters of "first", so the new text arrives while a selection is in
        // place.
        text.setSelection(0, 5);
        QVERIFY(text.hasSelectedText());
        text.setText("other");
        QCOMPARE(text.text(), QString("other"));
    }

    void paletteSwitchRecolours()
    {
        VeltrumTextField field;
        field.resize(200, field.height());
        // The middle of an empty field shows its fill, with no text in the way.
        const QPoint inside(field.width() / 2, field.height() / 2);
        QCOMPARE(field.grab().toImage().pixelColor(inside), VeltrumPalette::light().control);
        // Only the theme is told. The field must pick up the new palette by itself, with no call
        // on it between the two grabs.
        VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::dark);
        QCOMPARE(field.grab().toImage().pixelColor(inside), VeltrumPalette::darkPalette().control);
        auto line = qobject_cast<QLineEdit*>(field.editor());
        // The text is drawn by the inner editor from its own palette, so the colour has to reach
        // that palette as well as the painted fill.
        QCOMPARE(line->palette().color(QPalette::Text), VeltrumPalette::darkPalette().text);
    }

    // Every painted control is a Tab stop with keys of its own and a visible ring, and a
    // screen reader finds it named, with its role and value.
    void controlsWorkFromTheKeyboard()
    {
        QWidget window;
        auto layout = new QVBoxLayout(&window);
        auto segmented = new VeltrumSegmented;
        segmented->setSegments({{1, "Day"}, {2, "Week"}, {3, "Month"}});
        segmented->setValue(1);
        QList<QVariant> picks;
        // Writing the value back is what moves the selection. Without it each Right would start
        // from "Day" again and report 2 every time.
        segmented->setOnChanged([&](QVariant v) {
            picks << v;
            segmented->setValue(v);
        });
        auto toggle = new VeltrumSwitch;
        toggle->setLabel("Live");
        bool live = false;
        toggle->setOnChanged([&](bool v) {
            live = v;
            toggle->setValue(v);
        });
        auto select = new VeltrumSelect(160);
        select->setOptions({{"c", "Channel"}, {"e", "Event"}, {"p", "Pattern"}, {"r", "Revision"}});
        select->setValue("c");
        select->setOnChanged([&](QVariant v) { select->setValue(v); });
        layout->addWidget(segmented);
        layout->addWidget(toggle);
        layout->addWidget(new VeltrumFormRow("Object", select, 80));
        window.show();
        // Being exposed is not enough here: QApplication::focusWidget() and real focus changes
        // need the window to be the active one.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Tab reaches each in turn, and the one with the focus shows a ring.
        toggle->setFocus(Qt::TabFocusReason);
        // Taken while the toggle has the focus, so the later grab differs by the focus alone.
        const QImage ringless = segmented->grab().toImage();
        segmented->setFocus(Qt::TabFocusReason);
        QVERIFY(segmented->grab().toImage() != ringless);
        QList<QWidget*> reached;
        // Each Tab goes to whichever widget holds the focus by then. Two presses from the
        // segmented control must reach the toggle and then the select, with no extra stop on the
        // form row around it.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(reached, (QList<QWidget*>{toggle, select}));
        segmented->setFocus(Qt::TabFocusReason);
        QTest::keyClick(segmented, Qt::Key_Right);
        QTest::keyClick(segmented, Qt::Key_Right);
        QTest::keyClick(segmented, Qt::Key_Right);  // stays on the last
        QTest::keyClick(segmented, Qt::Key_Home);
        // Four keys give three reports: Right goes from 1 to 2, Right to 3, the third Right has
        // nowhere to go and reports nothing, and Home returns to 1.
        QCOMPARE(picks, (QList<QVariant>{2, 3, 1}));

        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(live);

        // The list is still closed here, so a typed letter chooses straight away through the
        // handler.
        QTest::keyClick(select, Qt::Key_R);  // typed: the next option that starts so
        QCOMPARE(select->value(), QVariant("r"));
        QTest::keyClick(select, Qt::Key_Space);
        QVERIFY(!VeltrumOverlay::openIn(&window).isEmpty());
        // Escape goes to the widget that took the focus when the list opened. It leaves the choice
        // alone, and the select still reads "Revision" at the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        // Qt keeps the interfaces it hands out, so the test must not delete them. The segments are
        // exposed as children although the test finds them only as areas of one widget.
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(segmented);
        QCOMPARE(tabs->role(), QAccessible::PageTabList);
        QCOMPARE(tabs->text(QAccessible::Value), QString("Day"));
        QCOMPARE(tabs->childCount(), 3);
        QCOMPARE(tabs->child(1)->text(QAccessible::Name), QString("Week"));
        QCOMPARE(tabs->child(1)->role(), QAccessible::PageTab);
        QVERIFY(tabs->child(0)->state().selected && !tabs->child(1)->state().selected);
        // Pressing through accessibility must take the same way as a click: index 2 is "Month",
        // and the handler receives its value 3.
        tabs->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(picks.last(), QVariant(3));

        QAccessibleInterface* check = QAccessible::queryAccessibleInterface(toggle);
        QCOMPARE(check->role(), QAccessible::CheckBox);
        QCOMPARE(check->text(QAccessible::Name), QString("Live"));
        // Checked because the Space above reported true and the handler wrote it back to the
        // toggle.
        QVERIFY(check->state().checked);

        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(select);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QCOMPARE(combo->text(QAccessible::Name), QString("Object"));  // from its form row
        QCOMPARE(combo->text(QAccessible::Value), QString("Revision"));
    }

    void labelsAndFieldsAreNamed()
    {
        VeltrumLabel title("Channels", VeltrumTextRole::title);
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(&title);
        QCOMPARE(label->role(), QAccessible::StaticText);
        QCOMPARE(label->text(QAccessible::Name), QString("Channels"));
        title.setText("40 of 40 shown");
        // The interface fetched before setText() is asked again, so the name has to follow the
        // current text and not a copy from the start.
        QCOMPARE(label->text(QAccessible::Name), QString("40 of 40 shown"));

        auto password = new VeltrumTextField;
        password->setObscure(true);
        VeltrumFormRow row("Password", password, 80);
        // The name must sit on the inner editor, because that is where the focus lands. The field
        // was obscured first, so this asks the editor now in use.
        QCOMPARE(QAccessible::queryAccessibleInterface(password->editor())->text(QAccessible::Name),
                 QString("Password"));
        VeltrumSearchField search;
        // No label stands beside a search field, so its placeholder has to serve as its name.
        search.setPlaceholder("Search channels");
        QCOMPARE(QAccessible::queryAccessibleInterface(search.editor())->text(QAccessible::Name),
                 QString("Search channels"));

        VeltrumButton refresh;
        refresh.setIconRole(VeltrumIconRole::refresh);
        // A button with only an icon has no text to read out. This one label supplies both the
        // accessible name and the tooltip.
        refresh.setIconLabel("Refresh");
        QCOMPARE(QAccessible::queryAccessibleInterface(&refresh)->text(QAccessible::Name), QString("Refresh"));
        QCOMPARE(refresh.toolTip(), QString("Refresh"));
    }

    void sidebarAndRowsWorkFromTheKeyboard()
    {
        VeltrumSidebar sidebar;
        sidebar.setItems({{"channels", "Channels", VeltrumIconRole::television, "40"},
                          {"timeline", "Timeline", VeltrumIconRole::calendar, {}},
                          {"audit", "Audit", VeltrumIconRole::documentMagnifier, {}}});
        sidebar.setSelectedId("channels");
        QStringList chosen;
        sidebar.setOnSelect([&](const QString& id) {
            chosen << id;
            sidebar.setSelectedId(id);
        });
        sidebar.resize(200, 400);
        sidebar.show();
        QWidget* list = sidebar.list();
        // Tests the Tab bit alone, so a policy that also accepts clicks passes.
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Up);
        // Down goes from "channels" to "timeline", End to "audit", and Up back to "timeline". This
        // works because the handler stores each choice as the new starting point.
        QCOMPARE(chosen, (QStringList{"timeline", "audit", "timeline"}));
        QAccessibleInterface* sections = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(sections->role(), QAccessible::List);
        QCOMPARE(sections->childCount(), 3);
        QCOMPARE(sections->child(0)->text(QAccessible::Name), QString("Channels"));
        // The count is kept out of the name: it is read as the description, and the name stays
        // plain "Channels".
        QCOMPARE(sections->child(0)->text(QAccessible::Description), QString("40"));
        QVERIFY(sections->child(1)->state().selected && !sections->child(0)->state().selected);

        QStringList tapped;
        QList<QWidget*> rows;
        for (const char* name : {"TV One", "TV Two"}) {
            auto row = new VeltrumRow(name, "tv");
            // The name is captured by value because the loop variable has moved on by the time a
            // row is tapped; the list outlives the taps and is captured by reference.
            row->setOnTap([&tapped, name] { tapped << name; });
            rows << row;
        }
        VeltrumList channels(rows);
        channels.resize(200, 300);
        channels.show();
        QApplication::setActiveWindow(&channels);
        QVERIFY(QTest::qWaitForWindowActive(&channels));
        rows[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows[0], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        QTest::keyClick(rows[1], Qt::Key_Return);
        QTest::keyClick(rows[1], Qt::Key_Up);
        QTest::keyClick(rows[0], Qt::Key_Space);
        // The arrows move the focus without tapping. Return taps the second row, Up goes back, and
        // Space taps the first, hence this order.
        QCOMPARE(tapped, (QStringList{"TV Two", "TV One"}));
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(rows[1]);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), QString("TV Two"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&channels)->role(), QAccessible::List);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots of the class.
QTEST_MAIN(TestKitControls)
#include "test_kit_controls.moc"
