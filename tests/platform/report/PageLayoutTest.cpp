// The page size that a print gives its device before each page: a printer
// that is printing warns on standard error each time it is given a layout,
// so a page of the size it has already is not given one.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include "platform/report/PageItems.h"

namespace {

// A PDF writer that counts the layouts it is given.
class CountingWriter : public QPdfWriter {
public:
    explicit CountingWriter(QIODevice *out) : QPdfWriter(out) {}
    bool setPageLayout(const QPageLayout &layout) override
    {
        ++given;
        return QPdfWriter::setPageLayout(layout);
    }
    int given = 0;
};

TEST(PageLayout, APageOfTheSizeTheDeviceHasIsGivenNoLayout)
{
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    CountingWriter device(&out);
    QPainter painter;
    struct Page {
        QSizeF mm;
        int givenAfter;  // layouts given so far, after this page
    };
    const Page pages[] = {{{210, 297}, 1}, {{210, 297}, 1}, {{210, 297}, 1}, {{297, 210}, 2}, {{297, 210}, 2},
                          {{210, 297}, 3}};
    bool first = true;
    for (const Page &p : pages) {
        report::setPageLayoutOf(device, p.mm);
        if (first) {
            ASSERT_TRUE(painter.begin(&device));
            first = false;
        } else {
            ASSERT_TRUE(device.newPage());
        }
        painter.drawText(QPointF(100, 100), QStringLiteral("Seite"));
        EXPECT_EQ(device.given, p.givenAfter) << p.mm.width() << "x" << p.mm.height();
        EXPECT_EQ(device.pageLayout().fullRect(QPageLayout::Millimeter).size().toSize(), p.mm.toSize());
    }
    painter.end();
    EXPECT_TRUE(out.data().startsWith("%PDF"));
}

}  // namespace
