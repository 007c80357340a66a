/*
 * Builds the sample pages that show the kit's widgets in their various states, with fixed demo
 * data and handlers that mostly do nothing. galleryPages lists them, pairing a name with a
 * function that builds a fresh page and, for some, a second function that acts on the built page.
 * That second step gives focus or opens an overlay, and finds its targets by the object names
 * "focus-me" and "open-me", so the builders and the steps must agree on them. States such as hover
 * are set through preview calls, so no real mouse is needed.
 */
#include "gallery_pages.h"

#include "kit/veltrum_badge.h"
#include "kit/veltrum_dialog.h"
#include "kit/veltrum_menu.h"
#include "kit/veltrum_select.h"
#include "kit/veltrum_sheet.h"
#include "kit/veltrum_table.h"
#include "kit/veltrum_banner.h"
#include "kit/veltrum_button.h"
#include "kit/veltrum_empty.h"
#include "kit/veltrum_list.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_row.h"
#include "kit/veltrum_scaffold.h"
#include "kit/veltrum_section.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_split_pane.h"
#include "kit/veltrum_split_view.h"
#include "kit/veltrum_form_row.h"
#include "kit/veltrum_icon.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_search_field.h"
#include "kit/veltrum_segmented.h"
#include "kit/veltrum_selectable_text.h"
#include "kit/veltrum_switch.h"
#include "kit/veltrum_text_field.h"
#include "kit/veltrum_theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The page background: the screen background of the current palette.
class Canvas : public QWidget {
public:
    // A size of 0 leaves that direction free, so Canvas(420) is 420 wide and takes its height from
    // its layout. Pages that place a child by hand pass both sizes, as a fixed size resizes the
    // widget at once and rect() can be used right away.
    explicit Canvas(int width = 0, int height = 0)
    {
        if (width > 0)
            setFixedWidth(width);
        if (height > 0)
            setFixedHeight(height);
    }

protected:
    // The palette is looked up at each paint, not stored, so a repaint after a theme change uses
    // the new background.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VeltrumTheme::of(this).background); }
};

VeltrumLabel* caption(const QString& text)
{
    return new VeltrumLabel(text, VeltrumTextRole::caption);
}

QWidget* textStyles()
{
    auto page = new Canvas(420);
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new VeltrumLabel("Title 22 bold", VeltrumTextRole::title));
    column->addWidget(new VeltrumLabel("Headline 15 semibold", VeltrumTextRole::headline));
    column->addWidget(new VeltrumLabel("Body 13 regular", VeltrumTextRole::body));
    auto danger = new VeltrumLabel("Body 13 in danger", VeltrumTextRole::body);
    // The colour is given as a function of the palette and not as a fixed value, so the label can
    // follow the palette in use.
    danger->setColor([](const VeltrumPalette& p) { return p.danger; });
    column->addWidget(danger);
    column->addWidget(new VeltrumLabel("Secondary 13", VeltrumTextRole::secondary));
    column->addWidget(new VeltrumLabel("Caption 11", VeltrumTextRole::caption));
    // Very narrow letters, very wide ones and digits in one line make the font's spacing easy to
    // compare.
    column->addWidget(new VeltrumLabel("iiiiiiiiii WWWWWWWWWW 0123456789", VeltrumTextRole::body));
    return page;
}

QWidget* palette()
{
    auto page = new Canvas(560);
    auto grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    // Each entry pairs the printed name with a pointer to the palette member, so a swatch can read
    // its colour from whichever palette applies when it paints. A colour added to the palette
    // shows up here only once it is listed.
    const QList<std::pair<QString, QColor VeltrumPalette::*>> colours = {
        {"bar", &VeltrumPalette::bar},
        {"sidebar", &VeltrumPalette::sidebar},
        {"background", &VeltrumPalette::background},
        {"surface", &VeltrumPalette::surface},
        {"control", &VeltrumPalette::control},
        {"separator", &VeltrumPalette::separator},
        {"text", &VeltrumPalette::text},
        {"secondaryText", &VeltrumPalette::secondaryText},
        {"tertiaryText", &VeltrumPalette::tertiaryText},
        {"accent", &VeltrumPalette::accent},
        {"onAccent", &VeltrumPalette::onAccent},
        {"hover", &VeltrumPalette::hover},
        {"selection", &VeltrumPalette::selection},
        {"pressed", &VeltrumPalette::pressed},
        {"danger", &VeltrumPalette::danger},
        {"success", &VeltrumPalette::success},
        {"warning", &VeltrumPalette::warning}};
    int i = 0;
    for (const auto& [name, field] : colours) {
        // A widget that paints one palette colour, chosen by the member pointer it was built with.
        class Swatch : public QWidget {
        public:
            explicit Swatch(QColor VeltrumPalette::*f)
                : m_field(f)
            {
                setFixedSize(40, 24);
            }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                const VeltrumPalette& pal = VeltrumTheme::of(this);
                // Three layers: the text colour fills all 40 by 24 pixels and stays visible as a
                // one-pixel frame, the background covers the inner 38 by 22, and the colour goes
                // on top. The middle layer matters for translucent colours, which would otherwise
                // blend with the frame colour and not with the background they are meant to sit
                // on.
                p.fillRect(rect(), pal.text);
                p.fillRect(rect().adjusted(1, 1, -1, -1), pal.background);
                p.fillRect(rect().adjusted(1, 1, -1, -1), pal.*m_field);
            }
            QColor VeltrumPalette::*m_field;
        };
        // Two swatches per row, each followed by its name, which makes four grid columns. Entry 5
        // goes to row 2, columns 2 and 3; the last of the 17, entry 16, stands alone in row 8.
        grid->addWidget(new Swatch(field), i / 2, (i % 2) * 2);
        grid->addWidget(new VeltrumLabel(name), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    return page;
}

QWidget* buttons()
{
    auto page = new Canvas(760);
    auto grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    // These strings are both the column captions and the keys the loop below compares with, so
    // renaming one here without its comparison leaves that column in the normal state.
    const QStringList states = {"normal", "hover", "pressed", "focused", "disabled", "busy", "compact", "icon"};
    // Column 0 is kept for the names of the kinds and row 0 for these captions, hence the c + 1
    // here and the row counter that starts at 1.
    for (int c = 0; c < states.size(); ++c)
        grid->addWidget(caption(states[c]), 0, c + 1);
    const QList<std::pair<QString, VeltrumButtonKind>> kinds = {{"primary", VeltrumButtonKind::primary},
                                                                {"secondary", VeltrumButtonKind::secondary},
                                                                {"destructive", VeltrumButtonKind::destructive},
                                                                {"plain", VeltrumButtonKind::plain}};
    int row = 1;
    for (const auto& [name, kind] : kinds) {
        grid->addWidget(caption(name), row, 0);
        for (int c = 0; c < states.size(); ++c) {
            auto b = new VeltrumButton(
                c == 7 ? QString() : "Save", [] {}, kind);
            const QString& s = states[c];
            if (s == "hover")
                b->showHoveredForPreview(true);
            if (s == "pressed")
                b->setDown(true);
            // There is no separate disabled flag here: an empty handler is what makes the button a
            // disabled one.
            if (s == "disabled")
                b->setOnPressed({});
            if (s == "busy")
                b->setBusy(true);
            if (s == "compact")
                b->setCompact(true);
            if (s == "icon")
                b->setIconRole(VeltrumIconRole::plus);
            // Focus is not set while the page is being built; the name marks the button for
            // focusMarked, which runs on the finished page.
            if (s == "focused")
                b->setObjectName("focus-me");
            grid->addWidget(b, row, c + 1, Qt::AlignLeft);
        }
        ++row;
    }
    // The loop has left the row counter at 5, just below the four kinds.
    auto withIcon = new VeltrumButton(
        "Add source", [] {}, VeltrumButtonKind::secondary);
    withIcon->setIconRole(VeltrumIconRole::plus);
    grid->addWidget(caption("icon + label"), row, 0);
    // Spans three columns, so that the longer label does not widen the "normal" column of the grid
    // above.
    grid->addWidget(withIcon, row, 1, 1, 3, Qt::AlignLeft);
    return page;
}

// A page with a caption over its content, for the pages of one component.
QVBoxLayout* captionedPage(QWidget* page, const QString& text)
{
    // Installs the layout on the page, which must not have one yet, as a widget holds a single
    // layout. The caller adds its content to the returned column, below the caption.
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(caption(text));
    return column;
}

QWidget* segmentedControls()
{
    auto page = new Canvas(660);
    auto column = captionedPage(page, "segmented: enabled, without handler, value not a key");
    // The enabled flag only decides whether a handler is attached, so the variant without one
    // shows the control as it looks when nobody listens.
    auto segmented = [](bool enabled, QVariant value) {
        auto s = new VeltrumSegmented;
        s->setSegments({{1, "Day"}, {2, "Week"}, {3, "Month"}});
        s->setValue(value);
        if (enabled)
            s->setOnChanged([](QVariant) {});
        return s;
    };
    auto row = new QHBoxLayout;
    row->addWidget(segmented(true, 2));
    row->addWidget(segmented(false, 1));
    // 9 is not among the keys 1 to 3, so this one shows the control with a value that matches no
    // segment.
    row->addWidget(segmented(true, 9));
    row->addStretch(1);
    column->addLayout(row);
    return page;
}

QWidget* switches()
{
    auto page = new Canvas(560);
    auto column = captionedPage(page, "switch: on, off, labelled, labelled without handler");
    auto row = new QHBoxLayout;
    // The index encodes the four variants of the caption: 0 is on and 1 is off, both unlabelled; 2
    // is on with a label; 3 is off with a label and is the only one without a handler.
    for (int i = 0; i < 4; ++i) {
        auto sw = new VeltrumSwitch;
        sw->setValue(i == 0 || i == 2);
        if (i != 3)
            sw->setOnChanged([](bool) {});
        if (i >= 2)
            sw->setLabel(i == 2 ? "Watch changes" : "Read only");
        row->addWidget(sw);
    }
    row->addStretch(1);
    column->addLayout(row);
    return page;
}

QWidget* textFields()
{
    auto page = new Canvas(560);
    auto column = captionedPage(page, "text fields: placeholder, text, focused, obscured, disabled, three lines");
    auto placeholder = new VeltrumTextField;
    placeholder->setPlaceholder("Channel name");
    column->addWidget(placeholder);
    auto filled = new VeltrumTextField;
    filled->setText("Tavrel One");
    column->addWidget(filled);
    auto focused = new VeltrumTextField;
    focused->setText("Focused field");
    // Marks the field for focusMarked, which gives it the focus once the page is built.
    focused->setObjectName("focus-me");
    column->addWidget(focused);
    auto obscured = new VeltrumTextField;
    obscured->setObscure(true);
    // Asks for three lines on an obscured field as well, so the page also shows what the field
    // makes of the two settings together.
    obscured->setMaxLines(3);
    obscured->setText("secret");
    column->addWidget(obscured);
    auto disabled = new VeltrumTextField;
    disabled->setText("Disabled");
    disabled->setEnabled(false);
    column->addWidget(disabled);
    auto multi = new VeltrumTextField;
    // Minimum and maximum are both 3 while the text has two lines, so the page shows whether the
    // field keeps room for the third.
    multi->setMaxLines(3);
    multi->setMinLines(3);
    multi->setText("First line\nSecond line");
    column->addWidget(multi);
    return page;
}

QWidget* searchFields()
{
    auto page = new Canvas(520);
    auto column = captionedPage(page, "search: empty, with text, focused");
    auto row = new QHBoxLayout;
    // Two fields cover the three states of the caption: the first stays empty and shows its
    // placeholder, the second has text and is also the one marked for focus.
    for (int i = 0; i < 2; ++i) {
        auto search = new VeltrumSearchField;
        search->setPlaceholder("Search channels");
        search->setFieldWidth(220);
        if (i == 1) {
            search->setText("news");
            search->setObjectName("focus-me");
        }
        row->addWidget(search);
    }
    row->addStretch(1);
    column->addLayout(row);
    return page;
}

QWidget* formRows()
{
    auto page = new Canvas(520);
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    // No spacing and no caption here, so any distance between the rows comes from the form rows
    // themselves, as it would in a real form.
    column->setSpacing(0);
    auto name = new VeltrumTextField;
    name->setText("Tavrel One");
    column->addWidget(new VeltrumFormRow("Name", name, 120));
    auto url = new VeltrumTextField;
    url->setPlaceholder("https://");
    auto urlRow = new VeltrumFormRow("Feed URL", url, 120);
    // The only row with a help text, to compare its height and alignment with the plain rows
    // around it.
    urlRow->setHelp("XMLTV or JSON; the server fetches it every hour.");
    column->addWidget(urlRow);
    auto sw = new VeltrumSwitch;
    sw->setValue(true);
    sw->setOnChanged([](bool) {});
    sw->setLabel("Enabled");
    column->addWidget(new VeltrumFormRow("Status", sw, 120));
    // A long text in place of an input shows how a row deals with content that wraps.
    column->addWidget(new VeltrumFormRow(
        "Notes",
        new VeltrumSelectableText("Selectable text that wraps over more than one line when it is long enough."), 120));
    return page;
}

QWidget* icons()
{
    auto page = new Canvas(560);
    auto grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    // The names are written out by hand next to their roles, so a new icon role has to be added
    // here to appear on the page.
    const QList<std::pair<QString, VeltrumIconRole>> roles = {{"television", VeltrumIconRole::television},
                                                              {"calendar", VeltrumIconRole::calendar},
                                                              {"checkSeal", VeltrumIconRole::checkSeal},
                                                              {"link", VeltrumIconRole::link},
                                                              {"compass", VeltrumIconRole::compass},
                                                              {"documentArrow", VeltrumIconRole::documentArrow},
                                                              {"circularArrows", VeltrumIconRole::circularArrows},
                                                              {"documentMagnifier", VeltrumIconRole::documentMagnifier},
                                                              {"gear", VeltrumIconRole::gear},
                                                              {"padlock", VeltrumIconRole::padlock},
                                                              {"padlockOpen", VeltrumIconRole::padlockOpen},
                                                              {"warning", VeltrumIconRole::warning},
                                                              {"plus", VeltrumIconRole::plus},
                                                              {"chevronDown", VeltrumIconRole::chevronDown},
                                                              {"chevronUp", VeltrumIconRole::chevronUp},
                                                              {"chevronLeft", VeltrumIconRole::chevronLeft},
                                                              {"chevronRight", VeltrumIconRole::chevronRight},
                                                              {"checkmark", VeltrumIconRole::checkmark},
                                                              {"magnifier", VeltrumIconRole::magnifier},
                                                              {"circledCross", VeltrumIconRole::circledCross},
                                                              {"trash", VeltrumIconRole::trash},
                                                              {"upload", VeltrumIconRole::upload},
                                                              {"refresh", VeltrumIconRole::refresh}};
    int i = 0;
    for (const auto& [name, role] : roles) {
        // Three icons per row, each followed by its name, which makes six grid columns. The last
        // of the 23, entry 22, lands in row 7, columns 2 and 3.
        grid->addWidget(new VeltrumIcon(role, 15), i / 3, (i % 3) * 2);
        grid->addWidget(new VeltrumLabel(name), i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    return page;
}

// Shared by the badge and banner pages, so both show the same tones in the same order; the name
// doubles as the visible text.
const QList<std::pair<QString, VeltrumTone>> kTones = {{"neutral", VeltrumTone::neutral},
                                                       {"accent", VeltrumTone::accent},
                                                       {"success", VeltrumTone::success},
                                                       {"warning", VeltrumTone::warning},
                                                       {"danger", VeltrumTone::danger}};

QWidget* badges()
{
    auto page = new Canvas(420);
    auto column = captionedPage(page, "badge per tone");
    auto row = new QHBoxLayout;
    for (const auto& [name, tone] : kTones)
        row->addWidget(new VeltrumBadge(name, tone));
    row->addStretch(1);
    column->addLayout(row);
    return page;
}

QWidget* banners()
{
    auto page = new Canvas(560);
    auto column = captionedPage(page, "banner per tone; with an action");
    for (const auto& [name, tone] : kTones) {
        // Stays null for the other tones, which gives banners without an action; only the danger
        // one gets a button.
        QWidget* action = nullptr;
        if (tone == VeltrumTone::danger)
            action = new VeltrumButton(
                "Retry", [] {}, VeltrumButtonKind::secondary);
        column->addWidget(new VeltrumBanner("A " + name + " banner tells something in its tone.", tone, action));
    }
    return page;
}

// Fills a sidebar with the demo entries for both the full shell and the page of the sidebar alone,
// so the two stay alike. It creates no sidebar: the caller makes it, decides its parent and gets
// the same pointer back.
QWidget* sidebarItemsDemo(VeltrumSidebar* sidebar)
{
    // Each entry has an id, a label, an icon and a count as text; an empty count stands for an
    // entry without one. Only Channels and Review carry counts, so both forms can be seen.
    sidebar->setItems({{"channels", "Channels", VeltrumIconRole::television, "128"},
                       {"timeline", "Timeline", VeltrumIconRole::calendar, {}},
                       {"review", "Review", VeltrumIconRole::checkSeal, "3"},
                       {"sources", "Sources", VeltrumIconRole::link, {}},
                       {"scout", "Scout", VeltrumIconRole::compass, {}},
                       {"import", "Import", VeltrumIconRole::documentArrow, {}},
                       {"patterns", "Patterns", VeltrumIconRole::circularArrows, {}},
                       {"audit", "Audit", VeltrumIconRole::documentMagnifier, {}},
                       {"settings", "Settings", VeltrumIconRole::gear, {}}});
    // Has to be one of the ids above, not a label.
    sidebar->setSelectedId("channels");
    sidebar->setOnSelect([](QString) {});
    sidebar->setFooter(new VeltrumLabel("  Signed in as operator", VeltrumTextRole::caption));
    return sidebar;
}

QWidget* shell()
{
    // The shell: sidebar split, a screen with its nav bar, a section and a list.
    auto sidebar = new VeltrumSidebar;
    sidebarItemsDemo(sidebar);
    sidebar->showHoveredForPreview(3);
    // An empty label with an icon gives an icon-only button next to the labelled "Add" in the bar.
    auto refresh = new VeltrumButton(
        {}, [] {}, VeltrumButtonKind::plain);
    refresh->setIconRole(VeltrumIconRole::refresh);
    auto add = new VeltrumButton(
        "Add", [] {}, VeltrumButtonKind::primary);
    add->setIconRole(VeltrumIconRole::plus);
    auto nav = new VeltrumNavBar("Channels", "128 channels · 3 waiting for review", {refresh, add});

    auto list = new VeltrumList;
    QList<QWidget*> rows;
    // Five rows with one state each where possible: even indexes have a subtitle and odd ones
    // none, index 1 carries a badge, index 2 is selected and index 3 is hovered. The selected row
    // reads "Tavrel 3", the name the details on the right repeat, so a change to one should be
    // made in the other.
    for (int i = 0; i < 5; ++i) {
        auto row = new VeltrumRow(QString("Tavrel %1").arg(i + 1), i % 2 ? QString() : QString("Manila · HD"),
                                  i == 1 ? new VeltrumBadge("New", VeltrumTone::accent) : nullptr);
        row->setOnTap([] {});
        row->setSelected(i == 2);
        if (i == 3)
            row->showHoveredForPreview(true);
        rows << row;
    }
    list->setChildren(rows);

    auto side = new QWidget;
    auto sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(16, 16, 16, 16);
    sideColumn->addWidget(new VeltrumSection(
        "Details", {new VeltrumRow("Name", "Tavrel 3"), new VeltrumRow("Time zone", "Asia/Manila")}));
    // A section with a single row is the edge case where the first row is also the last.
    sideColumn->addWidget(new VeltrumSection("One child", {new VeltrumRow("Only row")}));
    // Takes up the spare height, so the sections stay at the top of the pane.
    sideColumn->addStretch(1);
    auto pane = new VeltrumSplitPane(list, side, 320, 320);
    auto screen = new VeltrumScaffold(nav, pane);
    auto page = new Canvas(1000, 560);
    auto split = new VeltrumSplitView(sidebar, screen, 200, page);
    // The page has no layout, so the split view is sized by hand. This is enough because the page
    // is fixed at 1000 by 560 and does not resize later.
    split->setGeometry(page->rect());
    return page;
}

QWidget* sidebarPage()
{
    auto page = new Canvas(220, 340);
    auto sidebar = new VeltrumSidebar(page);
    sidebarItemsDemo(sidebar);
    // Placed by hand as well, to fill the fixed 220 by 340 page from edge to edge.
    sidebar->setGeometry(page->rect());
    sidebar->showHoveredForPreview(3);
    return page;
}

QWidget* sections()
{
    auto page = new Canvas(360);
    auto column = new QVBoxLayout(page);
    // No bottom margin and no spacing, so the space below and between the sections is what they
    // bring along themselves.
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    column->addWidget(new VeltrumSection(
        "Details", {new VeltrumRow("Name", "Tavrel 3"), new VeltrumRow("Time zone", "Asia/Manila"),
                    new VeltrumRow("Source", "feed-12", new VeltrumBadge("Live", VeltrumTone::success))}));
    column->addWidget(new VeltrumSection("One child", {new VeltrumRow("Only row")}));
    return page;
}

QWidget* lists()
{
    auto page = new Canvas(420, 300);
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto list = new VeltrumList;
    QList<QWidget*> rows;
    // The position in this list decides the state: the loop tests index 1 for the badge, 2 for the
    // selection and 3 for the hover, and prints the string as subtitle. Reordering the strings
    // alone would make the subtitles wrong. The last "normal" row shows how the list returns to
    // its plain look after the hovered one.
    const QStringList states = {"normal", "with trailing", "selected", "hover", "normal"};
    for (int i = 0; i < states.size(); ++i) {
        auto row = new VeltrumRow(QString("Tavrel %1").arg(i + 1), states[i],
                                  i == 1 ? new VeltrumBadge("New", VeltrumTone::accent) : nullptr);
        row->setOnTap([] {});
        row->setSelected(i == 2);
        if (i == 3)
            row->showHoveredForPreview(true);
        rows << row;
    }
    list->setChildren(rows);
    column->addWidget(list);
    return page;
}

QWidget* navBars()
{
    auto page = new Canvas(600);
    auto column = new QVBoxLayout(page);
    // The bars reach the side edges of the page, without margins, as they do at the top of a
    // screen.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    // The smallest form: a title with neither subtitle nor actions.
    column->addWidget(new VeltrumNavBar("Timeline", {}, {}));
    column->addWidget(
        new VeltrumNavBar("A very long title that has to end in an ellipsis because the actions need room",
                          "And a subtitle that is just as long and also ends in an ellipsis at the end",
                          {new VeltrumButton("Action", [] {})}));
    return page;
}

QWidget* empties()
{
    auto page = new Canvas(560, 200);
    auto row = new QHBoxLayout(page);
    row->addWidget(new VeltrumEmpty("No channels match the search."));
    // The second one also passes true, for the loading variant, next to the plain one.
    row->addWidget(new VeltrumEmpty("Loading channels…", true));
    return page;
}

// One row of the demo table. The key identifies the row for selection, while tone and status
// describe the same condition as colour and as text.
struct DemoChannel {
    QString key;
    QString name;
    int number;
    QString zone;
    VeltrumTone tone;
    QString status;
};

// Builds a table with the given number of rows. The content depends only on the row index, so the
// pages look the same on each run, and 0 rows gives the table with its empty text.
VeltrumTable* demoTable(int rows)
{
    auto table = new VeltrumTable;
    QList<DemoChannel> channels;
    const QStringList names = {"Tavrel One", "Tavrel News", "Kids", "Sports HD", "Cinema", "Music", "Docs", "Weather"};
    for (int i = 0; i < rows; ++i) {
        // Every fifth row is stale, every seventh failing, the rest live. The test for five comes
        // first, so row 0, which fits both, is a warning; row 7 is the first failing one.
        const VeltrumTone tone =
            i % 5 == 0 ? VeltrumTone::warning : (i % 7 == 0 ? VeltrumTone::danger : VeltrumTone::success);
        // The names repeat after eight, with a counter that keeps them apart: row 0 is "Tavrel One
        // 1" and row 8 "Tavrel One 2", with key "ch8" and number 124. Rows whose index divides by
        // three are in UTC.
        channels.append({QString("ch%1").arg(i), names[i % names.size()] + QString(" %1").arg(i / names.size() + 1),
                         100 + i * 3, i % 3 ? "Asia/Manila" : "UTC", tone,
                         tone == VeltrumTone::success ? "Live" : (tone == VeltrumTone::warning ? "Stale" : "Failing")});
    }
    VeltrumTableRows<DemoChannel> spec;
    spec.rows = channels;
    // Selections name rows by this key and not by position, so it has to be unique within the
    // table; "ch" plus the index is.
    spec.rowKey = [](const DemoChannel& c) { return c.key; };
    // A column has one function for what the cell shows and another for its bare value. The second
    // returns the number as an int, because compared as text "1000" would come before "103". The
    // status column leaves that function empty.
    spec.columns = {{"number", "No.",
                     [](const DemoChannel& c, const VeltrumPalette&) { return VeltrumCell{QString::number(c.number)}; },
                     [](const DemoChannel& c) { return QVariant(c.number); }, 60, 1, Qt::AlignRight},
                    {"name", "Name",
                     [](const DemoChannel& c, const VeltrumPalette& p) {
                         VeltrumCell cell{c.name};
                         cell.icon = VeltrumIconRole::television;
                         // Colours come from the palette handed to the function, so the cells hold
                         // no colour of their own between themes.
                         cell.iconColor = p.accent;
                         return cell;
                     },
                     [](const DemoChannel& c) { return QVariant(c.name); }, std::nullopt, 2},
                    {"zone", "Time zone",
                     [](const DemoChannel& c, const VeltrumPalette& p) {
                         return VeltrumCell{c.zone, p.secondaryText};
                     },
                     [](const DemoChannel& c) { return QVariant(c.zone); }, std::nullopt, 1},
                    {"status",
                     "Status",
                     [](const DemoChannel& c, const VeltrumPalette&) {
                         VeltrumCell cell{c.status};
                         // The badge takes the row's tone, so its colour agrees with the word in
                         // the cell, which was derived from the same tone.
                         cell.badge = c.tone;
                         return cell;
                     },
                     {},
                     90,
                     1}};
    table->setRows(spec);
    // Refers to a column by its id, the first string of the column above, not by the heading
    // "No.".
    table->setInitialSort("number", true);
    table->setMultiSelect(true);
    table->setEmptyText("No channels");
    return table;
}

QWidget* tables()
{
    auto page = new Canvas(900, 330);
    auto row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto table = demoTable(14);
    // Both keys exist because the table has 14 rows, "ch0" to "ch13". Two neighbouring rows show a
    // multiple selection, and the hovered row lies apart from them.
    table->setSelected({"ch2", "ch3"});
    table->showHoveredForPreview(5);
    table->setObjectName("focus-me");
    // Stretch factors 3 and 2 share the width: of 900 pixels less 16 of spacing, roughly 530 go to
    // this table and 354 to the column beside it, as far as the widgets' own size limits allow.
    row->addWidget(table, 3);
    // Has a selection but no focus mark, so that a selected row can be compared with and without
    // focus on the same page.
    auto unfocused = demoTable(6);
    unfocused->setSelected({"ch1"});
    auto column = new QVBoxLayout;
    column->addWidget(unfocused);
    // No rows at all, for the text "No channels".
    column->addWidget(demoTable(0));
    row->addLayout(column, 2);
    return page;
}

QWidget* windowPage()
{
    // A window-sized page with some content under the modal surface.
    auto page = new Canvas(900, 560);
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new VeltrumNavBar("Channels", "128 channels",
                                        {new VeltrumButton(
                                            "Add", [] {}, VeltrumButtonKind::primary)}));
    // The stretch of 1 lets the table take the height the nav bar leaves, so there is content
    // behind all of an overlay.
    column->addWidget(demoTable(20), 1);
    return page;
}

void openSheet(QWidget* page)
{
    // The content is built inside the function handed over, which captures nothing; the widgets
    // are created only when the sheet calls for them.
    showVeltrumSheet(page, [] {
        auto body = new QWidget;
        auto form = new QVBoxLayout(body);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(0);
        auto current = new VeltrumTextField;
        current->setObscure(true);
        current->setText("secret");
        form->addWidget(new VeltrumFormRow("Current", current, 120));
        auto next = new VeltrumTextField;
        next->setObscure(true);
        next->setPlaceholder("At least 12 characters");
        form->addWidget(new VeltrumFormRow("New", next, 120));
        auto select = new VeltrumSelect(180);
        // The keys are the numbers, the strings only what is shown; the 2 set below therefore
        // picks "Every day".
        select->setOptions({{1, "Every hour"}, {2, "Every day"}});
        select->setValue(2);
        select->setOnChanged([](QVariant) {});
        form->addWidget(new VeltrumFormRow("Check", select, 120));
        form->addWidget(new VeltrumBanner("The password was changed elsewhere.", VeltrumTone::warning));
        auto cancel = new VeltrumButton("Cancel");
        auto save = new VeltrumButton(
            "Change Password", [] {}, VeltrumButtonKind::primary);
        // Attached after construction because the handler needs the button's own pointer. The
        // button holds the handler, so the pointer is valid whenever the handler runs, and passing
        // the button tells popVeltrumRoute where in the widget tree to start.
        cancel->setOnPressed([cancel] { popVeltrumRoute(cancel); });
        return new VeltrumSheet("Change password", "Signed in as operator@tavrel", body, {cancel, save}, 440);
    });
}

void openDialog(QWidget* page)
{
    // The answer is not used: the page needs the dialog open, not its result.
    showVeltrumDialog<bool>(page, "Changed by someone else",
                            "Another user saved this channel while you were editing it.",
                            {{"Keep editing", false, false}, {"Reload", true, true}});
}

void openMenu(QWidget* page)
{
    showVeltrumMenu(
        page,
        {{"Open", [] {}, std::nullopt}, {"Copy ID", [] {}, std::nullopt}, {"Delete", [] {}, VeltrumIconRole::trash}},
        QPoint(page->width() - 10, 120));
    // The mouse over the second row.
    const QList<VeltrumOverlay*> open = VeltrumOverlay::openIn(page);
    // last() must not be called on an empty list, which is what there would be if no overlay had
    // opened.
    if (open.isEmpty())
        return;
    // Takes the last overlay in the list as the menu just opened.
    QWidget* panel = open.last()->panel();
    // With three entries of equal height, the middle of the panel falls on the second one. Adding
    // or removing an entry moves the highlight.
    const QPointF at(panel->width() / 2.0, panel->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the panel and handled before the call returns, so the event may live on the
    // stack. The real mouse pointer stays where it is.
    QApplication::sendEvent(panel, &move);
}

QWidget* selects()
{
    auto page = new Canvas(640, 220);
    auto column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto row = new QHBoxLayout;
    const VeltrumSelect::Options options = {{"xmltv", "XMLTV"}, {"json", "JSON feed"}, {"csv", "CSV file"}};
    auto chosen = new VeltrumSelect(180);
    chosen->setOptions(options);
    chosen->setValue("json");
    chosen->setOnChanged([](QVariant) {});
    // openSelect looks for this name; it must stay unique among the selects of the page.
    chosen->setObjectName("open-me");
    auto placeholder = new VeltrumSelect(180);
    placeholder->setOptions(options);
    // Not one of the option keys, so this select has a value without a matching option.
    placeholder->setValue("other");
    placeholder->setOnChanged([](QVariant) {});
    // Has a valid value but gets no handler, which is how this page makes a disabled select.
    auto disabled = new VeltrumSelect(180);
    disabled->setOptions(options);
    disabled->setValue("xmltv");
    row->addWidget(chosen);
    row->addWidget(placeholder);
    row->addWidget(disabled);
    row->addStretch(1);
    column->addLayout(row);
    // Keeps the row of selects at the top of the page instead of centring it in the 220 pixels of
    // height.
    column->addStretch(1);
    return page;
}

void openSelect(QWidget* page)
{
    // Finds the select by type and name together; on a page without one, nothing happens.
    if (auto select = page->findChild<VeltrumSelect*>("open-me")) {
        // Imitates the end of a left click just inside the top left corner. The button is named as
        // the cause but not as still held, as Qt reports it for a real release.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), select->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(select, &release);
    }
}

void focusMarked(QWidget* page)
{
    // The search goes through all levels below the page. A window has one focus widget, so with
    // several marked, as on the button page, each later one takes the focus from the one before.
    for (QWidget* w : page->findChildren<QWidget*>("focus-me")) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace

QList<GalleryPage> galleryPages()
{
    // Each entry gives a name, the builder and the step for the finished page, empty where the
    // page needs none. The steps rely on the marks their builder sets, so a builder that uses
    // "focus-me" needs focusMarked beside it. The sheet, dialog and menu entries share windowPage;
    // as it creates a new page on each call, their overlays do not meet.
    return {
        {"palette", palette, {}},
        {"text-styles", textStyles, {}},
        {"icons", icons, {}},
        {"buttons", buttons, focusMarked},
        {"segmented", segmentedControls, {}},
        {"switch", switches, {}},
        {"text-field", textFields, focusMarked},
        {"search-field", searchFields, focusMarked},
        {"form-row", formRows, {}},
        {"badge", badges, {}},
        {"banner", banners, {}},
        {"nav-bar", navBars, {}},
        {"sidebar", sidebarPage, {}},
        {"section", sections, {}},
        {"list", lists, {}},
        {"split-view", shell, {}},
        {"empty", empties, {}},
        {"table", tables, focusMarked},
        {"select", selects, openSelect},
        {"sheet", windowPage, openSheet},
        {"dialog", windowPage, openDialog},
        {"menu", windowPage, openMenu},
    };
}
