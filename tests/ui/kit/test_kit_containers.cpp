// Containers, the context-menu region and the theme following the system, as widgets.
#include "kit/veltrum_banner.h"
#include "kit/veltrum_context_menu_region.h"
#include "kit/veltrum_hairline_column.h"
#include "kit/veltrum_label.h"
#include "kit/veltrum_layout.h"
#include "kit/veltrum_nav_bar.h"
#include "kit/veltrum_overlay.h"
#include "kit/veltrum_sidebar.h"
#include "kit/veltrum_theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPalette>
#include <QTest>

namespace {
// Paints `widget` on a known background so pixel checks do not depend on the platform.
QImage onWhite(QWidget* widget)
{
    // One image pixel per logical pixel, so widget coordinates can be used directly as image
    // coordinates. DrawChildren alone replaces the default flags and leaves out the window
    // background, so areas the widget does not paint itself stay white.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Source-over blending of `top` on an opaque `bottom`: each channel is top * a + bottom * (1 - a),
// and the result is opaque. A channel of 0 at alpha 0.12 over white gives 0.88, about 224 of 255.
QColor over(QColor top, QColor bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Compares channel by channel, since painting and fromRgbF may round a blend differently. Alpha is
// ignored.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}
}  // namespace

// The tests share the theme singleton and the application palette, so a test that changes either
// must leave it usable for the next. init() takes care of the brightness only.
class TestKitContainers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests decide the appearance; no desktop portal may answer for them.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // Runs before each test, so a test that releases the forced brightness does not affect the one
    // after it.
    void init() { VeltrumTheme::instance()->setForcedBrightness(VeltrumBrightness::light); }

    void sidebarSelectsAndSelectionWinsOverHover()
    {
        VeltrumSidebar sidebar;
        sidebar.setItems({{"channels", "Channels", VeltrumIconRole::television, {}},
                          {"timeline", "Timeline", VeltrumIconRole::calendar, {}}});
        sidebar.setSelectedId("channels");
        QStringList picked;
        sidebar.setOnSelect([&](QString id) { picked << id; });
        sidebar.resize(200, 300);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        const QRect second = sidebar.rowRect(1);
        // 14 px spacer, 6 px list padding, then 1 px margin above each row.
        QCOMPARE(sidebar.rowRect(0).top(), 14 + 6 + 1);
        QCOMPARE(second.left(), 8);
        // QTest delivers the click straight to the widget it is given, so the child under the row
        // has to be found first and the point translated from sidebar to child coordinates.
        QWidget* rows = sidebar.childAt(second.center());
        QVERIFY(rows);
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->mapFrom(&sidebar, second.center()));
        QCOMPARE(picked, QStringList{"timeline"});

        // The click only reported "timeline"; the selection is still the "channels" set above. Row
        // 0 is therefore selected and hovered at once, and the exact accent colour shows that
        // hover adds nothing on top.
        sidebar.showHoveredForPreview(0);
        const QRect first = sidebar.rowRect(0);
        // Close to the right edge and clear of the label, so the pixel shows the row's fill and
        // not text.
        const QPoint plain(first.right() - 4, first.center().y());
        QCOMPARE(sidebar.grab().toImage().pixelColor(plain), VeltrumPalette::light().accent);
    }

    void hairlinesOnlyBetweenChildren()
    {
        // The separator colour may be translucent, so the expected pixel is its blend with the
        // white of onWhite().
        const QColor separator = over(VeltrumPalette::light().separator, Qt::white);
        VeltrumHairlineColumn one(12);
        auto only = new QWidget;
        only->setFixedHeight(20);
        one.addChild(only);
        one.resize(200, 20);
        const QImage single = onWhite(&one);
        // x = 50 lies well past the 12 px inset, so a line at any height would cross this column.
        for (int y = 0; y < single.height(); ++y)
            QCOMPARE(single.pixelColor(50, y), QColor(Qt::white));

        VeltrumHairlineColumn two(12);
        for (int i = 0; i < 2; ++i) {
            auto child = new QWidget;
            child->setFixedHeight(20);
            two.addChild(child);
        }
        // 20 + 1 + 20: the children cover rows 0-19 and 21-40, which leaves row 20 for the
        // hairline.
        two.resize(200, 41);
        two.show();
        QVERIFY(QTest::qWaitForWindowExposed(&two));
        const QImage image = onWhite(&two);
        QVERIFY(near(image.pixelColor(50, 20), separator));
        QCOMPARE(image.pixelColor(11, 20), QColor(Qt::white));  // the line starts 12 px in
    }

    void dangerBannerIsTintedInItsTone()
    {
        const VeltrumPalette& p = VeltrumPalette::light();
        VeltrumBanner banner("Something failed", VeltrumTone::danger);
        banner.resize(400, banner.sizeHint().height());
        const QImage image = onWhite(&banner);
        const QColor inside = image.pixelColor(banner.width() - 20, banner.height() / 2);
        QVERIFY(near(inside, over(veltrumWithAlpha(p.danger, 0.12), Qt::white)));
        // The border is painted over the tinted fill, so the expected value blends twice. A
        // channel of 0 goes from 255 to about 224 under the fill, then to about 135 under the
        // border. The middle of the top edge keeps clear of the corners.
        const QColor border = image.pixelColor(banner.width() / 2, 0);
        QVERIFY(
            near(border, over(veltrumWithAlpha(p.danger, 0.4), over(veltrumWithAlpha(p.danger, 0.12), Qt::white)), 8));
        // Glyph edges are antialiased, so one pixel close to the full tone is enough; both loops
        // stop at the first hit.
        bool redText = false;
        for (int x = 0; x < 150 && !redText; ++x)
            for (int y = 0; y < image.height() && !redText; ++y)
                redText = near(image.pixelColor(x, y), p.danger, 12);
        QVERIFY(redText);
    }

    void navBarCentresTitleWithOrWithoutSubtitle()
    {
        VeltrumNavBar bare("Timeline");
        bare.resize(600, 46);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        QCOMPARE(bare.height(), 46);
        QVERIFY(bare.subtitleLabel()->isHidden());
        const QRect title = bare.titleLabel()->geometry();
        // QRect::center() of a 46 px high rectangle is (0 + 45) / 2 = 22, hence the 46 - 1. One
        // pixel of slack covers odd heights.
        QVERIFY(std::abs(title.center().y() - (46 - 1) / 2) <= 1);

        VeltrumNavBar full("Channels", "128 channels");
        full.resize(600, 46);
        full.show();
        QVERIFY(QTest::qWaitForWindowExposed(&full));
        // Title and subtitle are centred as one block: the midpoint from the title's top to the
        // subtitle's bottom must be at 22, not either label alone.
        const int top = full.titleLabel()->geometry().top();
        const int bottom = full.subtitleLabel()->geometry().bottom();
        QVERIFY(std::abs((top + bottom) / 2 - (46 - 1) / 2) <= 1);
    }

    void contextRegionOpensMenuAtPointerOnlyWithItems()
    {
        QWidget window;
        window.resize(400, 300);
        auto child = new QWidget;
        // Captured by reference, so the region's callback sees whatever the list holds when it is
        // called; filling it later needs no new region.
        QList<VeltrumMenuItem> items;
        auto region = new VeltrumContextMenuRegion(
            child, [&] { return items; }, &window);
        region->setGeometry(50, 50, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(child, Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(VeltrumOverlay::openIn(&window).isEmpty());

        items = {{"Copy", [] {}}};
        QTest::mouseClick(child, Qt::RightButton, {}, QPoint(10, 10));
        const auto open = VeltrumOverlay::openIn(&window);
        QCOMPARE(open.size(), 1);
        // The region sits at (50, 50) and the click is at (10, 10) inside it, so the panel belongs
        // at (60, 60).
        QCOMPARE(open.first()->panel()->pos(), QPoint(60, 60));
    }

    void followsThePlatformPaletteWhenNotForced()
    {
        const QPalette original = QApplication::palette();
        VeltrumTheme::instance()->setForcedBrightness(std::nullopt);
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QApplication::setPalette(dark);
        // Retries while events are processed, because the theme may learn of the new palette only
        // through the event loop.
        QTRY_COMPARE(VeltrumTheme::instance()->brightness(), VeltrumBrightness::dark);
        // Compares addresses: of() must hand out the shared dark palette itself, not an equal
        // copy.
        QCOMPARE(&VeltrumTheme::of(), &VeltrumPalette::darkPalette());
        QPalette light = original;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        QApplication::setPalette(light);
        QTRY_COMPARE(VeltrumTheme::instance()->brightness(), VeltrumBrightness::light);
        // The palette is application-wide and init() does not reset it.
        QApplication::setPalette(original);
    }

    void layoutBuilderMakesTheBoxesItDescribes()
    {
        using namespace VeltrumLayout;
        QWidget host;
        auto top = new QWidget;
        auto grow = new QWidget;
        auto aligned = new QWidget;
        auto left = new QWidget;
        auto right = new QWidget;
        QBoxLayout* column =
            Column{
                Margins{1, 2, 3, 4},         Spacing{5}, top, Grow{grow, 2}, Align{aligned, Qt::AlignRight}, Space{7},
                Row{left, Stretch{}, right},
            }
                .attachTo(&host);
        QCOMPARE(host.layout(), column);
        QCOMPARE(column->direction(), QBoxLayout::TopToBottom);
        QCOMPARE(column->contentsMargins(), QMargins(1, 2, 3, 4));
        QCOMPARE(column->spacing(), 5);
        // Seven parts make five items: Margins and Spacing configure the box, leaving top, grow,
        // aligned, the space and the row at indexes 0 to 4.
        QCOMPARE(column->count(), 5);
        QCOMPARE(column->stretch(1), 2);
        QCOMPARE(column->itemAt(2)->alignment(), Qt::AlignRight);
        QVERIFY(column->itemAt(3)->spacerItem());
        QCOMPARE(column->itemAt(3)->sizeHint().height(), 7);
        auto row = qobject_cast<QBoxLayout*>(column->itemAt(4)->layout());
        QVERIFY(row);
        QCOMPARE(row->direction(), QBoxLayout::LeftToRight);
        QCOMPARE(row->contentsMargins(), QMargins());  // nothing said, nothing added
        QCOMPARE(row->spacing(), 0);
        QCOMPARE(row->count(), 3);
        QVERIFY(row->itemAt(1)->spacerItem());
        // A layout cannot be a widget's parent, so widgets in the nested row belong to the host.
        QCOMPARE(right->parentWidget(), &host);

        // The grown widget takes the free height; the others keep their hints.
        host.resize(200, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Of 400 px, margins take 6, the space 7 and the gaps at most 20, which leaves about 367.
        QVERIFY(grow->height() > 300);
        QCOMPARE(right->x() + right->width(), 200 - 3);

        // widget() returns a parentless widget, so the caller deletes it, and its children go with
        // it.
        QWidget* made = Row{new QWidget}.widget();
        QVERIFY(qobject_cast<QBoxLayout*>(made->layout()));
        delete made;

        // A nested box can take the free space too.
        QBoxLayout* withGrowingBox = Row{Grow{Column{new QWidget}, 3}, new QWidget}.layout();
        QVERIFY(qobject_cast<QBoxLayout*>(withGrowingBox->itemAt(0)->layout()));
        QCOMPARE(withGrowingBox->stretch(0), 3);
        // layout() returns a box not yet attached to a widget; setLayout() makes `holder` the
        // owner of the box and the parent of its widgets.
        QWidget holder;
        holder.setLayout(withGrowingBox);

        // A part some users do not get (a null widget or layout) is left out, not added as a gap.
        QWidget* absent = nullptr;
        QLayout* absentBox = nullptr;
        // Null is skipped whether it comes bare, inside Grow or Align, or as a layout: five parts
        // go in and one item comes out.
        QWidget* sparse = Row{absent, Grow{absent}, Align{absent, Qt::AlignLeft}, absentBox, new QWidget}.widget();
        QCOMPARE(sparse->layout()->count(), 1);
        delete sparse;
    }
};

QTEST_MAIN(TestKitContainers)
#include "test_kit_containers.moc"
