// The group creation dialog the main window opens ("Create Group") offers
// the window's cameras in list order, by their names; the group made there
// is stored, and holds those cameras until every camera and group goes
// (groups first).
#include <QTest>

#include "lists_fixture.h"
#include "view/QuadWindowCreateWindow.h"

namespace {

using liststest::ListsTest;

TEST_F(ListsTest, GroupDialogOffersTheWindowsCamerasInListOrder) {
  listDevices({{"CAM-3"}, {"CAM-1"}, {"CAM-2"}});
  buildList();
  QStringList offered;
  ASSERT_TRUE(inGroupDialog([&](QuadWindowCreateWindow& d) {
    for (const QuadWindowCreateCell* cell : d.cells) offered << cell->deviceId + " " + cell->nameLabel.text();
    QTest::keyClicks(&d.nameEdit, "front");
    QTest::mouseClick(d.findChild<MyLabel*>("CAM-2"), Qt::LeftButton);
    QTest::mouseClick(d.findChild<MyLabel*>("CAM-3"), Qt::LeftButton);
    QTest::mouseClick(&d.createButton, Qt::LeftButton);
  }));
  EXPECT_EQ(offered, (QStringList{"CAM-3 Cam CAM-3", "CAM-1 Cam CAM-1", "CAM-2 Cam CAM-2"}));
  EXPECT_EQ(groupRows(), QStringLiteral("front|CAM-2|CAM-3||\n"));
  ASSERT_NE(group("front"), nullptr);
  window_->mainWindow_deleteAllDevice();
  EXPECT_TRUE(fake_tessan::flush());
}

}  // namespace
