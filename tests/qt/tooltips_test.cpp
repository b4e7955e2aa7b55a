// What a reader can read whole: a status too long for its part is cut with
// "…" and shown whole as a tooltip, with a tip line under it; list cells show
// their whole text as a tooltip, with their tip's lines under it.
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include "qt/window_fixture.h"
#include "support/bytes.h"

namespace vellumara {
namespace {

using test::Gbk;

TEST_F(WindowTest, ALongStatusIsCutAndReadWholeInItsTooltip) {
  StatusText* part = window_->状态条1->PartLabel(1);
  SetStatus(Gbk("书籍:短"));
  EXPECT_FALSE(part->Elided());
  EXPECT_TRUE(part->ToolTipText().isEmpty());  // nothing more to read

  const Text longName = Gbk("一个非常非常非常非常非常非常非常非常非常非常长的书名");
  const Text status = Gbk("书籍:") + longName + Gbk("的所有章节已生成TXT文本在程序目录下");
  SetStatus(status);
  EXPECT_TRUE(part->Elided());
  EXPECT_EQ(part->text(), DisplayText(status));
  EXPECT_EQ(part->ToolTipText(), DisplayText(status));

  // the tip comes under the whole text, and goes with the next status
  SetStatusTip("/home/reader/Vellumara/" + longName + ".txt");
  EXPECT_EQ(part->ToolTipText(), DisplayText(status) + "\n" +
                                     DisplayText("/home/reader/Vellumara/" + longName + ".txt"));
  SetStatus(Gbk("书籍:短"));
  EXPECT_TRUE(part->ToolTipText().isEmpty());
}

TEST_F(WindowTest, ListCellsShowTheirWholeTextAsTooltip) {
  const int row = ListAppendRow(c_.超级列表框1);
  const Text intro = Gbk("一本很长很长的简介，") + Text(300, 'x');
  ListSetCell(c_.超级列表框1, row, 2, intro);
  EXPECT_EQ(window_->超级列表框1->topLevelItem(row)->toolTip(2), DisplayText(intro));
}

// ShownTip: the tooltip on screen now; null when none is.
QWidget* ShownTip() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
  }
  return nullptr;
}

// AskForTip: what the pointer resting at point of widget does.
void AskForTip(QWidget* widget, QPoint point) {
  QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
  QApplication::sendEvent(widget, &help);
}

// A long tooltip comes out as several lines within the screen, however long
// its text, with spaces to break at or none.
TEST_F(WindowTest, ALongTooltipWrapsWithinTheScreen) {
  const Text path = "/home/reader/" + Text(40, 'v') + "/" + Gbk("一本书名非常非常长的书") +
                    Text(120, 'x') + ".txt";
  const int row = ListAppendRow(c_.超级列表框1);
  ListSetCell(c_.超级列表框1, row, 2, Gbk("一本很长很长的简介，") + Text(300, 'y'));
  StatusText* part = window_->状态条1->PartLabel(1);
  struct Case {
    const char* name;
    QWidget* widget;
    QPoint point;
  } cases[] = {
      {"status tip", part, QPoint(5, 5)},
      {"list cell", window_->超级列表框1->viewport(),
       window_->超级列表框1->visualItemRect(window_->超级列表框1->topLevelItem(row)).center()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStatus(Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
    SetStatusTip(path);
    AskForTip(c.widget, c.point);
    QWidget* tip = ShownTip();
    ASSERT_NE(tip, nullptr);
    const QRect screen = c.widget->screen()->availableGeometry();
    EXPECT_LE(tip->width(), screen.width());
    EXPECT_GE(tip->height(), 3 * tip->fontMetrics().height()) << "no line was wrapped";
    QToolTip::hideText();
  }
}

// A cell's tip comes under the cell's text, a line each, shown as written:
// a title that looks like markup stays as it is.
TEST_F(WindowTest, ACellsTipShowsUnderItsTextAsPlainLines) {
  QTreeWidget* list = window_->超级列表框1;
  const int row = ListAppendRow(c_.超级列表框1);
  ListSetCell(c_.超级列表框1, row, 4, Gbk("缺2章"));
  ListSetCellTip(c_.超级列表框1, row, 4, Gbk("第5章 <b>路</b>\n第9章 &amp; 桥"));
  AskForTip(list->viewport(), list->visualRect(list->model()->index(row, 4)).center());
  auto* tip = qobject_cast<QLabel*>(ShownTip());
  ASSERT_NE(tip, nullptr);
  QTextDocument shown;
  shown.setHtml(tip->text());
  EXPECT_EQ(shown.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')),
            Shown("缺2章\n第5章 <b>路</b>\n第9章 &amp; 桥"));
  QToolTip::hideText();
}

}  // namespace
}  // namespace vellumara
